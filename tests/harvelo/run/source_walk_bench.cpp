// Benchmark program of scripts/bench/dbase_source_walk.sh (not a test): what a run from a dBase source with the
// delete option on does to read its source as it stands when the read ends, on the source the script's harvelo
// runs read.
//   harvelo_source_walk_bench make <dbf> <records>
//       writes the source: ID (C10, "C0000001" ...), NAME, VORNAME, FIRMA, BUERO, MOBIL, EMAIL; tags ID and NAME
//   harvelo_source_walk_bench walk <dbf> <tag> <key field>
//       opens it shared in the tag's order as the run does, gathers the keys as the record loop meets them
//       (untimed), then prints two numbers: the milliseconds of one reading of the record count from the header
//       (the median of 101), and the seconds of the second walk before the delete phase when the loop met every
//       key (a run during which nothing changed: the walk reads every record's key and sends nothing)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include "db/dbase/dbase_dataset.h"
#include "harvelo/run/record_key.h"
#include "harvelo/run/source_key_walk.h"
#include "platform/dbase/dbase_table.h"
#include "platform/dbase/table_operations.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

double SecondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

std::string Numbered(const char* prefix, int n, int width) {
  std::string digits = std::to_string(n);
  return prefix + std::string(static_cast<std::size_t>(std::max(0, width - static_cast<int>(digits.size()))), '0') +
         digits;
}

int Make(const fs::path& dbf, int records) {
  using harvelo::dbase::Access;
  harvelo::dbase::createTable(dbf,
                              {{"ID", 'C', 10, 0},
                               {"NAME", 'C', 30, 0},
                               {"VORNAME", 'C', 30, 0},
                               {"FIRMA", 'C', 40, 0},
                               {"BUERO", 'C', 20, 0},
                               {"MOBIL", 'C', 20, 0},
                               {"EMAIL", 'C', 40, 0}},
                              {{"ID", "ID", "", false, false}, {"NAME", "NAME", "", false, false}});
  harvelo::dbase::DbaseTable table;
  table.open(dbf, Access::Exclusive);
  for (int n = 1; n <= records; ++n) {
    const std::string i = std::to_string(n);
    table.append();
    table.setText("ID", Numbered("C", n, 7));
    table.setText("NAME", "Name" + i);
    table.setText("VORNAME", "First" + i);
    table.setText("FIRMA", "Company " + std::to_string(n % 977));
    table.setText("BUERO", "030 " + std::to_string(100000 + n));
    table.setText("MOBIL", "0171 " + std::to_string(200000 + n));
    table.setText("EMAIL", "p" + i + "@example.org");
    table.post();
  }
  return 0;
}

int Walk(const fs::path& dbf, const std::string& tag, const std::string& keyField) {
  harvelo::db::DbaseDataSet table;
  table.setDatabaseName(dbf.parent_path().string());
  table.setTableName(dbf.filename().string());
  table.setIndexName(tag);
  table.open();
  const std::vector<std::string> fields{keyField};
  const harvelo::run::KeyRules rules;
  const harvelo::run::FieldTextReader read = [&table](const std::string& field) { return table.text(field); };
  std::unordered_set<std::string> seen;
  for (table.first(); !table.eof(); table.next()) seen.insert(harvelo::run::SourceRecordKey(fields, read, rules));

  std::vector<double> readings;
  for (int i = 0; i < 101; ++i) {
    const auto start = Clock::now();
    table.readRecordCountAgain();
    readings.push_back(SecondsSince(start) * 1000);
  }
  std::nth_element(readings.begin(), readings.begin() + 50, readings.end());

  int missed = 0;
  const auto start = Clock::now();
  const bool walked = harvelo::run::WalkMissedRecords(
      table, 1, seen,
      [&]() -> std::optional<std::string> { return harvelo::run::SourceRecordKey(fields, read, rules); },
      [&missed] {
        ++missed;
        return true;
      },
      [](const std::function<void()>& move) {
        move();
        return true;
      });
  const double seconds = SecondsSince(start);
  if (!walked || missed != 0) {
    std::fprintf(stderr, "the walk %s and met %d records whose key the loop did not meet\n",
                 walked ? "ended" : "failed", missed);
    return 1;
  }
  std::printf("%.4f %.3f\n", readings[50], seconds);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    const std::string what = argc > 1 ? argv[1] : "";
    if (what == "make" && argc == 4) return Make(argv[2], std::atoi(argv[3]));
    if (what == "walk" && argc == 5) return Walk(argv[2], argv[3], argv[4]);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
  std::fprintf(stderr, "usage: %s make <dbf> <records> | walk <dbf> <tag> <key field>\n", argv[0]);
  return 2;
}
