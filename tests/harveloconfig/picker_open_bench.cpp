// scripts/bench/picker_open.sh: how long the job editor's pickers take to open on stores of 10,000
// folders, windows included (offscreen): the Outlook logon with the first timer tick and the opening of the
// message store's top folder (10,000 folders below it), and the Tobit first tick whose top level holds
// 10,000 archives. Goal: each first level on the screen in under 200 ms.
#include <QApplication>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "common/widgets/display_platform.h"
#include "generated_stores.h"
#include "harveloconfig/form/tree_picker_window.h"
#include "harveloconfig/model/job_editor.h"

namespace {

using namespace harvelo;
using namespace harvelo::editor;
using BenchClock = std::chrono::steady_clock;

// Store size written for both products, and the exact count the checks below expect: the Outlook
// top folder's children and the Tobit top-level items.
constexpr int kFolders = 10000;
// Threshold for the two first-level medians; only these decide the exit code, not the
// folder-opening or model-only times.
constexpr double kGoalMs = 200.0;

// Answers every dialog without a person: questions get No, file choosers return nothing, and
// messages and errors go to stderr, so a failing logon still leaves a trace.
class SilentDialogs : public EditorDialogs, public form::PickerDialogs {
 public:
  bool AskYesNo(const std::string&) override { return false; }
  void ShowMessage(const std::string& text) override { std::fprintf(stderr, "message: %s\n", text.c_str()); }
  void ShowError(const std::string& text) override { std::fprintf(stderr, "error: %s\n", text.c_str()); }
  std::optional<std::filesystem::path> ChooseJobFileToOpen(const std::filesystem::path&) override { return {}; }
  std::optional<std::filesystem::path> ChooseJobFileToSave(const std::filesystem::path&,
                                                           const std::filesystem::path&) override {
    return {};
  }
  bool AskConfirmation(QWidget*, const std::string&) override { return false; }
  void ShowInformation(QWidget*, const std::string& text) override { ShowMessage(text); }
  void ShowError(QWidget*, const std::string& text) override { ShowError(text); }
};

// The windows with their first tick run at once instead of by their timer.
struct OutlookWindow : form::Toltreefrm {
  using Toltreefrm::FirstTick;
  using Toltreefrm::Toltreefrm;
};
struct TobitWindow : form::Ttobit_tree {
  using Ttobit_tree::FirstTick;
  using Ttobit_tree::Ttobit_tree;
};

// Converts a clock duration to fractional milliseconds, e.g. 1,234,000 ns gives 1.234.
double Ms(BenchClock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// Takes the vector by value, so sorting leaves the caller's list as it was. For an even count it
// returns the upper middle value; with the default 5 rounds it is the third smallest. It is never
// called empty, since rounds is at least 1 and every round either fills each vector or exits.
double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

}  // namespace

int main(int argc, char* argv[]) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s WORK_DIR [ROUNDS]\n", argv[0]);
    return 2;
  }
  const std::filesystem::path work = argv[1];
  // ROUNDS defaults to 5; a value that atoi reads as 0 or less, such as "abc" or "-3", still gives
  // one round.
  const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
  // Both registry directory variables point into WORK_DIR and are set before any RegistryStore is
  // constructed below.
  qputenv("HARVELO_REGISTRY_USER_DIR", QByteArray::fromStdString((work / "registry").string()));
  qputenv("HARVELO_REGISTRY_MACHINE_DIR", QByteArray::fromStdString((work / "machine").string()));
  // Must come before the QApplication construction, since Qt chooses its platform plugin there.
  widgets::UseOffscreenPlatformWithoutDisplay();
  QApplication app(argc, argv);

  // The stores are generated once, outside the rounds, so file writing never enters the timings.
  test::WriteOutlookStore(work / "outlook", 1, kFolders);
  test::WriteTobitStore(work / "tobit", 1, kFolders);

  SilentDialogs dialogs;
  JobEditor editor(dialogs, EditorSettings(), work);
  std::vector<double> outlookFirst, outlookOpen, tobitFirst, tobitModel;
  for (int round = 0; round < rounds; ++round) {
    {
      // The span starts before the connection is built, so logon, window construction, the first
      // tick and the first paint all count.
      const auto start = BenchClock::now();
      OutlookConnection connection(editor.Settings(), dialogs,
                                   {work / "outlook", RegistryStore(RegistryRoot::LocalMachine),
                                    RegistryStore(RegistryRoot::CurrentUser)});
      if (!connection.Connect()) return 1;
      OutlookWindow window(connection, editor.Controls(), editor.Settings(), dialogs);
      // Stopping the window's own timer leaves the direct FirstTick call as the only run of the
      // first tick, inside the measured span.
      window.findChild<QTimer*>("Timer1")->stop();
      window.show();
      window.FirstTick();
      // Delivers the pending show and paint events, so the first level is on the screen before the
      // timestamp.
      QApplication::processEvents();
      const auto shown = BenchClock::now();
      // Expanding the top item makes the tree read its children; only this step is timed as
      // opening.
      window.TreeView1()->expandItem(window.TreeView1()->topLevelItem(0));
      QApplication::processEvents();
      const auto opened = BenchClock::now();
      // A partial read would make the opening time meaningless, so any other child count fails the
      // run.
      if (window.TreeView1()->topLevelItem(0)->childCount() != kFolders) {
        std::fprintf(stderr, "the store's top folder shows %d folders\n", window.TreeView1()->topLevelItem(0)->childCount());
        return 1;
      }
      outlookFirst.push_back(Ms(shown - start));
      outlookOpen.push_back(Ms(opened - shown));
      window.reject();
    }
    {
      const auto start = BenchClock::now();
      // Model-only run: the picker without a window, reported beside tobitFirst to show what the
      // window adds.
      TobitConnection connection(work / "tobit");
      TobitPicker picker(connection, editor.Controls());
      // Fails if the first tick reports failure or the tree does not hold every archive.
      if (!picker.FirstTick() || picker.Tree()->Size() != kFolders) return 1;
      tobitModel.push_back(Ms(BenchClock::now() - start));
    }
    {
      const auto start = BenchClock::now();
      TobitConnection connection(work / "tobit");
      TobitWindow window(connection, editor.Controls(), editor.Settings(), dialogs);
      window.findChild<QTimer*>("Timer1")->stop();
      window.show();
      window.FirstTick();
      QApplication::processEvents();
      const auto shown = BenchClock::now();
      if (window.TreeView1()->topLevelItemCount() != kFolders) return 1;
      tobitFirst.push_back(Ms(shown - start));
      window.reject();
    }
  }
  const double outlook = Median(outlookFirst);
  const double open = Median(outlookOpen);
  const double tobit = Median(tobitFirst);
  std::printf("Outlook, store of %d folders: logon and first level %.1f ms; opening the top folder (%d folders) "
              "%.1f ms\n", kFolders, outlook, kFolders, open);
  std::printf("Tobit, %d archives at the top: logon and first level %.1f ms (without the window %.1f ms)\n",
              kFolders, tobit, Median(tobitModel));
  std::printf("goal: first level under %.0f ms (median of %d rounds)\n", kGoalMs, rounds);
  // Exit code 0 only when both first-level medians are under the goal; e.g. 150 ms and 210 ms give
  // 1.
  return outlook < kGoalMs && tobit < kGoalMs ? 0 : 1;
}
