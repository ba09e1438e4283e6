// Speed of the table tool's main window on a large table: the time from choosing the file to the first rows
// painted, the time the count of the records then takes while the window waits, and the rows read when the
// grid is scrolled to its end, in physical and in index order.
//   harvelo_tablekeeper_bench [RECORDS] [WORK_DIR] [cold]
// The table (WORK_DIR/gross.dbf with a NAME tag) is made first when it is missing. With "cold" the table's
// files are dropped from the page cache before each open (a table not read since the machine started).
#include <QApplication>
#include <QHeaderView>
#include <QScrollBar>
#include <QTableView>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>

#include "platform/dbase/dbase_table.h"
#include "platform/dbase/table_operations.h"
#include "platform/tables/table.h"
#include "tablekeeper/gui/main_frm.h"
#include "tablekeeper/model/record_window.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using namespace harvelo;

double msSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

class QuietUi : public tablekeeper::TablekeeperUi {
 public:
  bool ConfirmInformation(const std::string&) override { return true; }
  bool Confirm(const std::string&) override { return true; }
  tablekeeper::SaveAnswer AskSaveChanges() override { return tablekeeper::SaveAnswer::No; }
  void ShowMessage(const std::string& text) override { std::fprintf(stderr, "message: %s\n", text.c_str()); }
  std::optional<fs::path> AskSaveFile(const tablekeeper::SaveFileRequest&) override { return std::nullopt; }
  void SetBusy(bool) override {}
  void SetProgressVisible(bool) override {}
};

void makeTable(const fs::path& file, std::uint32_t records) {
  auto start = Clock::now();
  dbase::createTable(file, {{"NAME", 'C', 30, 0}, {"VORNAME", 'C', 20, 0}, {"FIRMA", 'C', 40, 0},
                            {"ORT", 'C', 30, 0}, {"STRASSE", 'C', 40, 0}, {"PLZ", 'C', 5, 0},
                            {"BUERO", 'C', 25, 0}, {"MOBIL", 'C', 25, 0}, {"EMAIL", 'C', 50, 0},
                            {"INFO1", 'C', 40, 0}});
  dbase::DbaseTable t;
  t.open(file, dbase::Access::Exclusive);
  for (std::uint32_t i = 0; i < records; ++i) {
    t.append();
    t.setText("NAME", "Name " + std::to_string((i * 7919u) % records));
    t.setText("VORNAME", "Vorname " + std::to_string(i));
    t.setText("FIRMA", "Firma " + std::to_string(i % 1000));
    t.setText("ORT", "Stuttgart");
    t.setText("STRASSE", "Königstraße " + std::to_string(i % 200));
    t.setText("PLZ", "70173");
    t.setText("BUERO", "+49 711 " + std::to_string(100000 + i));
    t.setText("EMAIL", "person" + std::to_string(i) + "@example.org");
    t.post();
  }
  t.addIndex({"NAME", "NAME", "", false, false});
  t.close();
  std::printf("made %u records in %.1f s (%.0f MB)\n", records, msSince(start) / 1000,
              static_cast<double>(fs::file_size(file)) / 1e6);
}

// Drops the table's files from the page cache (written back first), so that the next open reads the disk.
void dropFromCache(const fs::path& dbf) {
  for (const char* ext : {".dbf", ".mdx"}) {
    fs::path file = dbf;
    file.replace_extension(ext);
    int fd = ::open(file.c_str(), O_RDONLY);
    if (fd < 0) continue;
    ::fdatasync(fd);
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
    ::close(fd);
  }
}

// Paints the grid now (the rows it shows are read) and returns how many rows it shows.
int paintGrid(QTableView* grid) {
  QApplication::processEvents();
  grid->viewport()->repaint();
  return grid->viewport()->height() / grid->verticalHeader()->defaultSectionSize() + 1;
}

void measure(tablekeeper::gui::TMainFrm& form, const char* order) {
  auto* grid = form.DBGrid1();
  tablekeeper::RecordWindow* window = form.Model().Grid();
  auto read0 = window->rowsRead();
  auto start = Clock::now();
  grid->scrollToBottom();
  int shown = paintGrid(grid);
  std::printf("%-9s scroll to the end: %7.1f ms, %llu rows read, %d rows shown, last row \"%s\"\n", order,
              msSince(start), static_cast<unsigned long long>(window->rowsRead() - read0), shown,
              grid->model()->index(grid->model()->rowCount() - 1, 0).data().toString().toUtf8().constData());
  read0 = window->rowsRead();
  start = Clock::now();
  grid->verticalScrollBar()->setValue(grid->verticalScrollBar()->maximum() / 2);
  paintGrid(grid);
  std::printf("%-9s jump to the middle: %6.1f ms, %llu rows read\n", order, msSince(start),
              static_cast<unsigned long long>(window->rowsRead() - read0));
}

}  // namespace

int main(int argc, char** argv) {
  std::uint32_t records = argc > 1 ? static_cast<std::uint32_t>(std::stoul(argv[1])) : 1000000u;
  fs::path work = argc > 2 ? fs::path(argv[2]) : fs::temp_directory_path() / "tablekeeper-bench";
  fs::create_directories(work);
  const bool cold = argc > 3 && std::string(argv[3]) == "cold";
  if (!fs::exists(work / "gross.dbf")) makeTable(work / "gross.dbf", records);
  if (cold) dropFromCache(work / "gross.dbf");

  {
    auto start = Clock::now();
    auto table = tables::openTable(work / "gross.dbf", tables::Access::Exclusive);
    double opened = msSince(start);
    start = Clock::now();
    std::uint32_t count = table->recordCount();
    std::printf("engine: open %.1f ms, count of %u records %.1f ms%s\n", opened, count, msSince(start),
                cold ? " (files read from disk)" : "");
  }

  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QApplication app(argc, argv);
  dbase::CallbackRegistry session;
  QuietUi ui;
  tablekeeper::gui::TMainFrm form(session, tablekeeper::Settings(work / "TABLEKEEPER.INI"), &ui);
  form.FormCreate(work);
  form.resize(900, 700);
  form.show();
  QApplication::processEvents();

  if (cold) dropFromCache(work / "gross.dbf");
  auto start = Clock::now();
  form.FileListBoxesChange("gross.dbf");
  int shown = paintGrid(form.DBGrid1());
  auto* window = form.Model().Grid();
  if (!window) return 1;
  std::printf("open and first rows: %.1f ms (%d records, %llu rows read, %d rows shown, panel \"%s\")\n",
              msSince(start), window->recordCount(), static_cast<unsigned long long>(window->rowsRead()), shown,
              form.Model().Panel1Caption().c_str());
  start = Clock::now();
  while (form.Model().CountPending()) QApplication::processEvents();
  std::printf("records counted while the window waits: %.1f ms more (panel \"%s\")\n", msSince(start),
              form.Model().Panel1Caption().c_str());
  measure(form, "physical");

  start = Clock::now();
  form.Model().IndexComboChange("NAME");
  form.Model().DataSource1DataChange();
  form.DBGrid1()->scrollToTop();
  shown = paintGrid(form.DBGrid1());
  std::printf("index order and first rows: %.1f ms\n", msSince(start));
  measure(form, "NAME");
  return 0;
}
