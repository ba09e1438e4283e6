// scripts/bench/editor_load_save.sh: the job editor's load and save of a job file with every key set (every
// box filled, the Outlook, Tobit and GroupWise lists at 100 entries, 40 tab captions, the passwords set),
// each as the editor does it: LoadJobFile (the checks of the file, the settings value, the whole form in the load
// order with its rules) and SaveJobFile (the checks, the whole file written atomically).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "harveloconfig/model/control_table.h"
#include "harveloconfig/model/editor_dialogs.h"
#include "harveloconfig/model/job_editor.h"

namespace {

using namespace harvelo;
using BenchClock = std::chrono::steady_clock;

class SilentDialogs : public editor::EditorDialogs {
 public:
  bool AskYesNo(const std::string&) override { return true; }
  void ShowMessage(const std::string& text) override { lastMessage = text; }
  void ShowError(const std::string& text) override { std::fprintf(stderr, "error: %s\n", text.c_str()); }
  std::optional<std::filesystem::path> ChooseJobFileToOpen(const std::filesystem::path&) override { return {}; }
  std::optional<std::filesystem::path> ChooseJobFileToSave(const std::filesystem::path&,
                                                           const std::filesystem::path&) override {
    return {};
  }
  std::string lastMessage;
};

// Every box of the table filled; the lists full.
void FillEverything(editor::ControlSet& c) {
  for (const auto& spec : editor::EditorControls()) {
    if (spec.bindings.empty()) continue;
    if (spec.kind == editor::ControlKind::Edit && c.Text(spec.name).empty()) c.SetText(spec.name, "v_" + spec.name);
  }
  std::vector<std::string> folders, ids, stores, archives, books, tabs, prefixes;
  for (int i = 0; i < 100; ++i) {
    folders.push_back("Mailbox - Team " + std::to_string(i) + "->Contacts");
    ids.push_back(std::string(140, 'A') + std::to_string(i));
    stores.push_back(std::string(300, 'B') + std::to_string(i));
    archives.push_back("0x" + std::to_string(1000 + i));
    books.push_back("Book " + std::to_string(i));
  }
  for (int i = 0; i < 40; ++i) tabs.push_back("Tab " + std::to_string(i));
  for (int i = 0; i < 20; ++i) prefixes.push_back("07" + std::to_string(10 + i));
  c.SetItems("ListBox6", folders);
  c.SetItems("ListBox7", ids);
  c.SetItems("ListBox8", stores);
  c.SetItems("ListBox3", archives);
  c.SetItems("ListBox9", books);
  c.SetItems("Memo2", tabs);
  c.SetItems("Memo3", prefixes);
  for (const char* port : {"Edit9", "Edit248"}) c.SetText(port, "5432");
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  const std::filesystem::path folder =
      argc > 1 ? argv[1] : std::filesystem::temp_directory_path() / "harvelo-editor-bench";
  const int rounds = argc > 2 ? std::max(1, std::stoi(argv[2])) : 50;
  std::filesystem::create_directories(folder);
  const auto job = folder / "full.ini";
  std::filesystem::remove(job);

  SilentDialogs dialogs;
  editor::JobEditor editor(dialogs, editor::EditorSettings(RegistryStore(RegistryRoot::CurrentUser, folder / "reg")),
                           folder);
  if (!editor.LoadJobFile(job)) return 1;
  FillEverything(editor.Controls());
  if (!editor.SaveJobFile(true)) {
    std::fprintf(stderr, "the full job does not pass the checks: %s\n", dialogs.lastMessage.c_str());
    return 1;
  }
  std::printf("job file: %s, %ju bytes\n", job.c_str(), static_cast<std::uintmax_t>(std::filesystem::file_size(job)));

  std::vector<double> loads, saves, both;
  for (int i = 0; i < rounds; ++i) {
    const auto start = BenchClock::now();
    if (!editor.LoadJobFile(job)) return 1;
    const auto loaded = BenchClock::now();
    if (!editor.SaveJobFile(true)) return 1;
    const auto saved = BenchClock::now();
    loads.push_back(std::chrono::duration<double, std::milli>(loaded - start).count());
    saves.push_back(std::chrono::duration<double, std::milli>(saved - loaded).count());
    both.push_back(std::chrono::duration<double, std::milli>(saved - start).count());
  }
  std::printf("%d rounds: load %.2f ms, save %.2f ms, load+save %.2f ms (medians); slowest load+save %.2f ms\n",
              rounds, Median(loads), Median(saves), Median(both), *std::max_element(both.begin(), both.end()));
  std::printf("goal: load+save under 50 ms: %s\n", Median(both) < 50.0 ? "met" : "NOT met");
  return Median(both) < 50.0 ? 0 : 1;
}
