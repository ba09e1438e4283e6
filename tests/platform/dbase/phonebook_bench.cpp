// Speed of the dBase engine where a tag holds many equal keys (the KPX tags of a phone book are blank for
// every new record), and the helpers of scripts/bench/dbase_phonebook.sh:
//   harvelo_dbase_phonebook_bench equal-keys RECORDS TABLE  appends RECORDS records whose BLANK (C 30) and
//                                                           ZERO (N 8) tags hold one key for all, walks the
//                                                           BLANK tag, then gives every second record a key
//                                                           of its own; prints the seconds of each step
//   harvelo_dbase_phonebook_bench source RECORDS TABLE      writes a contact table (ID, NAME, VORNAME, FIRMA,
//                                                           BUERO, MOBIL, EMAIL) to load into a phone book
//   harvelo_dbase_phonebook_bench import SOURCE PHONEBOOK   the table tool's table-to-table import of SOURCE
//                                                           into PHONEBOOK; prints its seconds
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/dbase/dbase_table.h"
#include "platform/dbase/table_operations.h"
#include "platform/tables/table.h"
#include "tablekeeper/table_import/batch_move.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using namespace harvelo;

double seconds(Clock::time_point since) { return std::chrono::duration<double>(Clock::now() - since).count(); }

void equalKeys(long records, const fs::path& table) {
  dbase::createTable(table, {{"ID", 'C', 12, 0}, {"BLANK", 'C', 30, 0}, {"ZERO", 'N', 8, 0}},
                     {{"ID", "ID", "", false, false},
                      {"BLANK", "BLANK", "", false, false},
                      {"ZERO", "ZERO", "", false, false}});
  dbase::DbaseTable t;
  t.open(table, dbase::Access::Shared);
  auto start = Clock::now();
  for (long i = 1; i <= records; ++i) {
    t.append();
    t.setText("ID", "C" + std::to_string(i));
    t.setText("ZERO", "0");
    t.post();
  }
  const double append = seconds(start);
  start = Clock::now();
  t.setIndexName("BLANK");
  long walked = 0;
  for (t.first(); !t.eof(); t.next()) ++walked;
  const double walk = seconds(start);
  start = Clock::now();
  t.setIndexName("");
  for (t.first(); !t.eof(); t.next()) {
    if (t.recNo() % 2 != 0) continue;
    t.edit();
    t.setText("BLANK", "K" + std::to_string(t.recNo()));
    t.post();
  }
  const double edit = seconds(start);
  t.close();
  std::printf("%ld %.3f %.3f %.3f %ld\n", records, append, walk, edit, walked);
}

void writeSource(long records, const fs::path& table) {
  dbase::createTable(table, {{"ID", 'C', 12, 0}, {"NAME", 'C', 30, 0}, {"VORNAME", 'C', 20, 0},
                             {"FIRMA", 'C', 40, 0}, {"BUERO", 'C', 25, 0}, {"MOBIL", 'C', 25, 0},
                             {"EMAIL", 'C', 50, 0}});
  dbase::DbaseTable t;
  t.open(table, dbase::Access::Exclusive);
  for (long i = 1; i <= records; ++i) {
    t.append();
    t.setText("ID", "C" + std::to_string(1000000 + i));
    t.setText("NAME", "Name" + std::to_string((i * 7919) % records));
    t.setText("VORNAME", "Vorname" + std::to_string(i));
    t.setText("FIRMA", "Firma " + std::to_string(i % 977));
    t.setText("BUERO", "030 " + std::to_string(100000 + i));
    if (i % 3 == 0) t.setText("MOBIL", "0171 " + std::to_string(200000 + i));
    t.setText("EMAIL", "p" + std::to_string(i) + "@example.org");
    t.post();
  }
}

void importInto(const fs::path& source, const fs::path& phonebook) {
  auto from = tables::openTable(source, tables::Access::ReadOnly);
  auto to = tables::openTable(phonebook, tables::Access::Shared);
  auto start = Clock::now();
  auto result = tablekeeper::BatchMoveAppend(*from, *to,
                                             {"ID=ID", "NAME=NAME", "VORNAME=VORNAME", "FIRMA=FIRMA", "BUERO=BUERO",
                                              "MOBIL=MOBIL", "EMAIL=EMAIL"});
  to->close();
  std::printf("%u %.3f\n", result.appended, seconds(start));
  if (result.skipped) std::fprintf(stderr, "%u records skipped\n", result.skipped);
}

}  // namespace

int main(int argc, char** argv) {
  const std::string what = argc > 1 ? argv[1] : "";
  try {
    if (what == "equal-keys" && argc == 4) {
      equalKeys(std::atol(argv[2]), argv[3]);
    } else if (what == "source" && argc == 4) {
      writeSource(std::atol(argv[2]), argv[3]);
    } else if (what == "import" && argc == 4) {
      importInto(argv[2], argv[3]);
    } else {
      std::fprintf(stderr, "usage: %s equal-keys|source RECORDS TABLE, or import SOURCE PHONEBOOK\n", argv[0]);
      return 2;
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
  return 0;
}
