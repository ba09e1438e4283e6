// Job files that start-up refuses before anything is opened (switches and counts that are no number, field
// maps and role fields that would destroy the phone book), and whole numbers written as something else, which
// are read as their default and said once in the log.
#include <ostream>
#include <string>

#include <gtest/gtest.h>

#include "common/ini/job_file_keys.h"
#include "job_fixture.h"

namespace harvelo::engine {
namespace {

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

struct RefusalCase {
  const char* name;
  std::string jobText;
  const char* refusal;  // on standard error and as an "err" line; "" when the job is not refused
};

// A table source into PostgreSQL with the delete phase's fields and a key; each case adds its [Ziel] keys
// and, before the map, its [Quelle] keys (the first occurrence of a key counts).
std::string TableJob(const std::string& ziel, const std::string& quelle = "") {
  return "[Defaults]\nLoesche_nicht_vorhandene=1\n[Quelle]\nTableName=people.dbf\nSchluessel=ID\nAnzahl=2\n" + quelle +
         "q1=NAME\nq2=FIRMA\n[Ziel]\nTableName=phone\nIndexName=uid\nSchluessel=id\n"
         "Merkerfeld=merker\nQuellenfeld=sourcefield\nz1=name\n" +
         ziel;
}

void PrintTo(const RefusalCase& c, std::ostream* os) { *os << c.name; }

class StartRefusals : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(StartRefusals, NameTheKeyAndEndWithStatus2) {
  const RefusalCase& c = GetParam();
  test::StartedJob started(c.jobText, test::WithParameters({"/AUTO"}));
  const std::string log = started.maskedLog();
  if (*c.refusal == '\0') {
    EXPECT_FALSE(started.job().EndRequested()) << started.errors() << log;
    EXPECT_FALSE(Has(log, "(err)")) << log;
    return;
  }
  EXPECT_TRUE(started.job().EndRequested());
  EXPECT_EQ(started.job().GetExitStatus(), ExitStatus::CouldNotStart);
  EXPECT_TRUE(Has(started.errors(), c.refusal)) << started.errors();
  EXPECT_TRUE(Has(log, std::string("(err): ") + c.refusal)) << log;
}

const RefusalCase kRefusals[] = {
    // Switches: a ";" after a value is no comment, and the value would read as 0.
    {"SwitchWithComment", "[Defaults]\nDESTINATION_TurboDB=1 ; or DESTINATION_postgres=1\n",
     "[Defaults] DESTINATION_TurboDB \"1 ; or DESTINATION_postgres=1\" is not a whole number"},
    {"SourceSwitchWord", "[DEFAULTS]\nldap=yes\n", "[Defaults] ldap \"yes\" is not a whole number"},
    {"ImportSwitch", "[Excel]\naktiv=ja\n", "[Excel] aktiv \"ja\" is not a whole number"},
    {"EmptySwitchIsOff", "[Defaults]\nnotes=\nDESTINATION_postgres=0x1\n", ""},
    // Field maps.
    {"MarkerField", TableJob("z2=MERKER\n"),
     "[Ziel] z2 \"MERKER\" (from [Quelle] q2 \"FIRMA\") is the marker field [Ziel] Merkerfeld"},
    {"SourceNameField", TableJob("z2=sourcefield\n"),
     "[Ziel] z2 \"sourcefield\" (from [Quelle] q2 \"FIRMA\") is the source-name field [Ziel] Quellenfeld"},
    {"KeyFieldFromAnotherField", TableJob("z2=id\n"),
     "[Ziel] z2 \"id\" (from [Quelle] q2 \"FIRMA\") is the destination key field [Ziel] Schluessel"},
    {"KeyFieldFromTheKeyWithTheSourceName", TableJob("z2=ID\n", "q2=id\nQuellenname_in_Schluessel=1\n"),
     "[Ziel] z2 \"ID\" (from [Quelle] q2 \"id\") is the destination key field"},
    {"KeyFieldFromTheKey", TableJob("z2=ID\n", "q2=id\n"), ""},
    {"VisibleKeyField", TableJob("sichtbares_schluesselfeld=refcode\nz2=RefCode\n"),
     "[Ziel] z2 \"RefCode\" (from [Quelle] q2 \"FIRMA\") is the visible key field [Ziel] sichtbares_schluesselfeld"},
    {"VisibleKeyFieldFromTheKey", TableJob("sichtbares_schluesselfeld=refcode\nz2=refcode\n", "q2=id\n"), ""},
    {"MappingWithoutSourceField", TableJob("z2=merker\n", "q2=\n"), ""},
    {"NotesKeyField",
     "[Defaults]\nnotes=1\n[Quelle]\nAnzahl=1\n[QuelleNotes]\nq1=lastname\n[Ziel]\nSchluessel=id\nz1=id\n",
     "[Ziel] z1 \"id\" (from [QuelleNotes] q1 \"lastname\") is the destination key field"},
    {"LdapHasNoMap", "[Defaults]\nldap=1\n[Quelle]\nAnzahl=1\nq1=cn\n[Ziel]\nMerkerfeld=merker\nz1=merker\n", ""},
    // Role fields that name one column, compared without regard to case; empty names are none.
    {"VisibleKeyIsTheSourceName", TableJob("sichtbares_schluesselfeld=SourceField\n"),
     "[Ziel] sichtbares_schluesselfeld \"SourceField\" and [Ziel] Quellenfeld \"sourcefield\" name the same column"},
    {"NotesMarkerIsTheKey", "[Defaults]\nnotes=1\n[Ziel]\nSchluessel=id\nMerkerfeld=Id\n",
     "[Ziel] Schluessel \"id\" and [Ziel] Merkerfeld \"Id\" name the same column"},
    {"EmptyRoleFields", "[Ziel]\nSchluessel=id\nMerkerfeld=\nQuellenfeld=\nsichtbares_schluesselfeld=\n", ""},
    // Role fields with a table or schema in front name no column: no record would get the value.
    {"MarkerWithItsTable", "[Ziel]\nSchluessel=id\nMerkerfeld=phone.merker\n",
     "[Ziel] Merkerfeld: Invalid field name \"phone.merker\": only letters A-Z, digits and \"_\" are allowed"},
    {"SourceNameWithItsSchema", "[Ziel]\nSchluessel=id\nQuellenfeld=public.sourcefield\n",
     "[Ziel] Quellenfeld: Invalid field name \"public.sourcefield\""},
    {"KeyWithItsTable", "[Ziel]\nSchluessel=phone.id\n", "[Ziel] Schluessel: Invalid field name \"phone.id\""},
    {"VisibleKeyWithItsTable", "[Ziel]\nSchluessel=id\nsichtbares_schluesselfeld=phone.refcode\n",
     "[Ziel] sichtbares_schluesselfeld: Invalid field name \"phone.refcode\""},
    // Counts and columns of what is written: a value that is no whole number would read as the default.
    {"FieldCountWord", "[Quelle]\nAnzahl=two\nq1=NAME\n[Ziel]\nz1=name\n",
     "[Quelle] Anzahl \"two\" is not a whole number"},
    {"CsvCount", "[CSV]\naktiv=1\ncount=5 ; fields\n", "[CSV] count \"5 ; fields\" is not a whole number"},
    {"CsvColumn", "[CSV]\naktiv=1\nVORNAME=B\n", "[CSV] VORNAME \"B\" is not a whole number"},
    {"CsvStartLine", "[CSV]\naktiv=1\nstart_zeile=2 ; skip header\n",
     "[CSV] start_zeile \"2 ; skip header\" is not a whole number: it decides what the run writes and would be "
     "read as 1"},
    {"ExcelStartRow", "[Excel]\naktiv=1\nstart_zeile=2 ; skip header\n",
     "[Excel] start_zeile \"2 ; skip header\" is not a whole number"},
    {"ExcelContinueColumn", "[Excel]\naktiv=1\nCONTINUE=2 ; column B\n",
     "[Excel] CONTINUE \"2 ; column B\" is not a whole number"},
    {"ExcelColumnOfAnImportThatIsOff", "[Excel]\naktiv=0\nNAME=A\n", ""},
    {"TemplateTabCount", "[Defaults]\nldap=1\n[WendrixTemplate]\naktiv=1\ndest_TableName=t\ntab_count=2 tabs\n",
     "[WendrixTemplate] tab_count \"2 tabs\" is not a whole number"},
    {"TobitFolderCount", "[Defaults]\ntobit=1\n[Tobit]\nfolder_count=3x\n",
     "[Tobit] folder_count \"3x\" is not a whole number"},
    {"FieldCountOfALdapJob", "[Defaults]\nldap=1\n[Quelle]\nAnzahl=x\n", ""},
};

INSTANTIATE_TEST_SUITE_P(JobFiles, StartRefusals, ::testing::ValuesIn(kRefusals),
                         [](const auto& info) { return std::string(info.param.name); });

// A whole number written as something else reads as its default and is said once, however often it is read.
TEST(MalformedNumbers, AreLoggedOnceWithTheValueRead) {
  test::StartedJob started("[Defaults]\nlog=yes\nFrage_bei_Mehreren=ja\nlocation_index=2 ; the office\n");
  started.job().LogLine("one", "inf");
  started.job().LogLine("two", "inf");
  (void)jobfile::read(*started.job().FJobIni, jobfile::keys::Defaults::location_index);
  (void)jobfile::read(*started.job().FJobIni, jobfile::keys::Defaults::location_index);
  const std::string log = started.maskedLog();
  for (const char* line : {"(inf): [Defaults] log \"yes\" is not a whole number; read as 1\n",
                           "(inf): [Defaults] Frage_bei_Mehreren \"ja\" is not a whole number; read as 1\n",
                           "(inf): [Defaults] location_index \"2 ; the office\" is not a whole number; read as 1\n"}) {
    EXPECT_EQ(log.find(line), log.rfind(line)) << line << log;
    EXPECT_TRUE(Has(log, line)) << line << log;
  }
  EXPECT_TRUE(started.job().FAskOnDuplicates);
  EXPECT_FALSE(started.job().EndRequested());
  // Logged after the start lines, which open every start's part of the log file.
  EXPECT_EQ(log.rfind("**********************startup", 0), 0u) << log;
}

}  // namespace
}  // namespace harvelo::engine
