// The empty dBase phone book under examples/dbase-phonebook/: what the generator writes, as an independent
// reader sees it, and usable by harvelo as docs/dbase-phonebook.md says (a run into a copy of it).
#include <gtest/gtest.h>

#include <array>
#include <chrono>

#include "dbase_test_support.h"
#include "harvelo/phonebook_tables/dbase_phonebook.h"
#include "platform/dbase/dbase_table.h"
#include "program_copy.h"
#include "temp_dir.h"
#include "test_env.h"

namespace harvelo::phonebook {
namespace {

namespace fs = std::filesystem;

const fs::path kExample = "examples/dbase-phonebook/phonebook.dbf";

std::string FieldList(const std::vector<dbase::FieldDef>& fields) {
  std::string out;
  for (const auto& f : fields) out += f.name + " " + f.type + std::to_string(f.length) + ",";
  return out;
}

std::string TagList(const std::vector<dbase::IndexDef>& tags) {
  std::string out;
  for (const auto& t : tags) out += t.name + "=" + t.expression + ",";
  return out;
}

TEST(DbasePhoneBook, StandardFieldsWithDbaseNames) {
  const std::string fields = FieldList(dbasePhoneBookFields());
  EXPECT_EQ(fields,
            "NAME C50,VORNAME C50,ANREDE C50,ABTEILUNG C50,STANDORT C50,FUNKTION C50,VERTRETER C50,FIRMA C100,"
            "FIRMA2 C100,PLZ C15,BES_PLZ C15,ORT C100,ORTSTEIL C50,STRASSE C100,POSTFACH C15,LAND C50,BUERO C30,"
            "MOBIL C30,ALTERNATIV C30,PRIVAT C30,TELEFAX C30,EMAIL C50,EMAIL2 C50,STICHWORT C60,BRANCHE C50,"
            "INFO1 C254,INFO2 C254,INFO3 C254,INFO4 C254,BUERO_NR C30,MOBIL_NR C30,ALTERN_NR C30,PRIVAT_NR C30,"
            "KPX L1,INFO M10,ID C50,IMAGE B10,MERKER C254,REFCODE C254,DATEVID C80,SOURCEFLD C80,");
}

// The shipped files are what the generator writes today (the header dates aside), read by our engine and by
// Debian's python3-dbfread.
TEST(DbasePhoneBook, ShippedExampleIsWhatTheGeneratorWrites) {
  test::TempDir dir;
  for (const char* ext : {".dbf", ".dbt", ".mdx"}) {
    fs::copy_file(test::sourceDir() / fs::path(kExample).replace_extension(ext), dir / ("phonebook" + std::string(ext)));
  }
  dbase::DbaseTable table;
  table.open(dir / "phonebook.dbf", dbase::Access::ReadOnly);
  EXPECT_EQ(FieldList(table.fields()), FieldList(dbasePhoneBookFields()));
  EXPECT_EQ(TagList(table.indexDefs()), "ID=ID,NAME=NAME+VORNAME,BUERO_NR=BUERO_NR,MOBIL_NR=MOBIL_NR,"
                                        "ALTERN_NR=ALTERN_NR,PRIVAT_NR=PRIVAT_NR,");
  EXPECT_EQ(table.recordCount(), 0);
  table.close();

  const std::string script =
      "import sys\n"
      "from dbfread import DBF\n"
      "t = DBF(sys.argv[1])\n"
      "print(','.join(f.name + ' ' + f.type + str(f.length) for f in t.fields) + ',', len(t))\n";
  EXPECT_EQ(dbase::test::runPython(script, dir / "phonebook.dbf"), FieldList(dbasePhoneBookFields()) + " 0\n");
}

// A job set up as docs/dbase-phonebook.md shows it, run unattended twice into a copy of the example: records
// appended with key, source name and KPX numbers; the second run finds them again and deletes the one the
// source no longer holds.
TEST(DbasePhoneBook, HarveloSynchronisesIntoACopy) {
  test::ProgramCopy program;
  for (const char* ext : {".dbf", ".dbt", ".mdx"}) {
    fs::copy_file(test::sourceDir() / fs::path(kExample).replace_extension(ext), program / ("phonebook" + std::string(ext)));
  }
  dbase::createTable(program / "people.dbf", {{"ID", 'C', 10}, {"NAME", 'C', 30}, {"BUERO", 'C', 30}});
  const auto put = [&](const std::vector<std::array<const char*, 3>>& rows) {
    dbase::DbaseTable people;
    people.open(program / "people.dbf", dbase::Access::Exclusive);
    people.emptyTable();
    for (const auto& row : rows) {
      people.append();
      people.setText("ID", row[0]);
      people.setText("NAME", row[1]);
      people.setText("BUERO", row[2]);
      people.post();
    }
  };
  dbase::test::writeFile(program / "job.ini",
                      "[Defaults]\nDESTINATION_dbase=1\nLoesche_nicht_vorhandene=1\nBestaetige_Loeschen=0\n"
                      "Frage_bei_Mehreren=0\nGeneriere_KPX=1\nAKZ=0\nVorwahl=30\nlocation_index=0\n"
                      "[Quelle]\nDataBaseName=" + program.folder().string() +
                      "\nTableName=people.dbf\nSchluessel=ID\nAnzahl=2\nq1=NAME\nq2=BUERO\n"
                      "[Ziel]\nDataBaseName=" + program.folder().string() +
                      "\nTableName=phonebook.dbf\nIndexName=ID\nSchluessel=ID\nMerkerfeld=MERKER\n"
                      "Quellenfeld=SOURCEFLD\nsichtbares_schluesselfeld=REFCODE\nz1=NAME\nz2=BUERO\n");
  const auto run = [&] {
    const auto result = program.run({"/AUTO", "/INI:" + (program / "job.ini").string()}, std::chrono::seconds(60));
    ASSERT_TRUE(result.has_value()) << program.logText();
    EXPECT_EQ(result->exitStatus, 0) << program.logText() << result->errorOutput;
  };
  const auto rows = [&] {
    dbase::DbaseTable book;
    book.open(program / "phonebook.dbf", dbase::Access::ReadOnly);
    book.setIndexName("ID");
    std::string out;
    for (book.first(); !book.eof(); book.next()) {
      out += book.text("ID") + "|" + book.text("NAME") + "|" + book.text("BUERO_NR") + "|" + book.text("SOURCEFLD") +
             "|" + book.text("MERKER") + ";";
    }
    return out;
  };

  put({{"1", "Meier", "030 1234"}, {"2", "Schulz", "089 5678"}, {"3", "Gone", ""}});
  run();
  EXPECT_EQ(rows(), "1|Meier|1234|harveloJOB|;2|Schulz|00895678|harveloJOB|;3|Gone||harveloJOB|;");
  put({{"1", "Meier-Lange", "030 1234"}, {"2", "Schulz", "089 5678"}});
  run();
  EXPECT_EQ(rows(), "1|Meier-Lange|1234|harveloJOB|;2|Schulz|00895678|harveloJOB|;");
}

}  // namespace
}  // namespace harvelo::phonebook
