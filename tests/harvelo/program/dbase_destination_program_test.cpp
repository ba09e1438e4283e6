// harvelo into a dBase phone book whose production index another program wrote (number keys in every
// writer's form, key values repeated), with the delete phase on: the run ends, and records and index are
// what the job asks for.
#include <algorithm>
#include <chrono>
#include <fstream>
#include <map>
#include <string>

#include <gtest/gtest.h>

#include "dbase_test_support.h"
#include "platform/dbase/dbase_table.h"
#include "platform/dbase/number_key.h"
#include "platform/dbase/table_operations.h"
#include "program_copy.h"

namespace {

namespace fs = std::filesystem;
using harvelo::test::ProgramCopy;
namespace dbase = harvelo::dbase;

TEST(HarveloProgram, DbaseDestinationWithAnIndexOfAnotherProgramRunsToTheEndWithTheDeletePhase) {
  ProgramCopy copy(HARVELO_PROGRAM_PATH);
  const fs::path data = copy.folder() / "daten";
  fs::create_directories(data);
  // The destination: 120 records whose NR values 0, 3, 16, -16, 100, 120 and 317 repeat.
  std::map<long, int> destinationCount;
  for (const auto& row : dbase::test::writeForeignTable(data / "ziel.dbf", 5, 120, "phonebook"))
    ++destinationCount[std::stol(row.at(1))];
  ASSERT_GT(destinationCount[16], 1);
  // The source: 3 and 16 (both repeated in the destination, 16 twice in the source too), 7000 twice (new),
  // 42 (new); 0, -16, 100, 120 and 317 are gone.
  const std::vector<std::pair<long, std::string>> source = {
      {3, "Drei"}, {16, "Sechzehn"}, {7000, "Neu"}, {16, "Sechzehn zwei"}, {7000, "Neu zwei"}, {42, "Zweiundvierzig"}};
  dbase::createTable(data / "quelle.dbf", {{"NR", 'N', 5, 0}, {"NAME", 'C', 20, 0}});
  {
    dbase::DbaseTable t;
    t.open(data / "quelle.dbf", dbase::Access::Exclusive);
    for (const auto& [nr, name] : source) {
      t.append();
      t.setText("NR", std::to_string(nr));
      t.setText("NAME", name);
      t.post();
    }
  }
  const fs::path job = copy.folder() / "telefon.ini";
  std::ofstream(job) << "[Defaults]\nDESTINATION_dbase=1\nLoesche_nicht_vorhandene=1\nBestaetige_Loeschen=0\n"
                        "Frage_bei_Mehreren=0\nGeneriere_KPX=0\nlog=1\n"
                        "[Quelle]\nDataBaseName=" << data.string() << "\nTableName=quelle.dbf\nSchluessel=NR\n"
                        "Anzahl=1\nq1=NAME\n"
                        "[Ziel]\nDataBaseName=" << data.string() << "\nTableName=ziel.dbf\nindexName=NR\n"
                        "Schluessel=NR\nMerkerfeld=MERKER\nz1=NAME\n";

  const auto finished = copy.run({"/AUTO", "/INI:" + job.string()}, std::chrono::seconds(60));
  ASSERT_TRUE(finished.has_value()) << "harvelo did not end:\n" << copy.logText();
  EXPECT_EQ(finished->exitStatus, 0) << finished->errorOutput << copy.logText();
  const std::string log = copy.logText();
  EXPECT_NE(log.find("Process finished without errors"), std::string::npos) << log;

  // Every record of a kept key stays (3 and 16 with all their records), each new key once; the others
  // are deleted; no marker is left.
  std::multimap<long, std::string> expected;
  for (long kept : {3L, 16L})
    for (int i = 0; i < destinationCount[kept]; ++i) expected.emplace(kept, "");
  expected.emplace(42, "Zweiundvierzig");
  expected.emplace(7000, "Neu zwei");
  dbase::DbaseTable t;
  t.open(data / "ziel.dbf", dbase::Access::Exclusive);  // the census finds the tag complete
  t.setIndexName("NR");
  std::multimap<long, std::string> seen;
  std::vector<std::uint32_t> order;
  for (t.first(); !t.eof(); t.next()) {
    EXPECT_EQ(t.text("MERKER"), "") << "record " << t.recNo();
    const long nr = std::stol(t.text("NR"));
    seen.emplace(nr, nr == 42 || nr == 7000 ? t.text("NAME") : "");
    order.push_back(t.recNo());
  }
  EXPECT_EQ(seen, expected);
  const std::uint32_t physical = t.physicalRecordCount();
  t.close();

  // perl walks the tag in value order, deleted records included; the keys harvelo wrote are the BDE's.
  const auto entries = dbase::test::perlTagEntries(data / "ziel.mdx", "NR", false);
  ASSERT_EQ(entries.size(), physical);
  for (std::size_t i = 1; i < entries.size(); ++i)
    EXPECT_LE(dbase::compareNumberKeys(entries[i - 1].first.data(), entries[i].first.data()), 0) << "entry " << i;
  for (const auto& [key, recno] : entries) {
    if (static_cast<std::uint32_t>(recno) <= 120) continue;
    EXPECT_TRUE(key == dbase::encodeNumberKey(42) || key == dbase::encodeNumberKey(7000)) << "record " << recno;
  }
  std::vector<std::uint32_t> visibleInPerlOrder;
  for (const auto& [key, recno] : entries)
    if (std::find(order.begin(), order.end(), static_cast<std::uint32_t>(recno)) != order.end())
      visibleInPerlOrder.push_back(static_cast<std::uint32_t>(recno));
  EXPECT_EQ(visibleInPerlOrder, order);
}

}  // namespace
