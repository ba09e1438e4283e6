// Field map, keys, template settings and their checks, as start-up reads them from the job file.
#include <gtest/gtest.h>

#include "harvelo/engine/job_file_reader.h"
#include "job_fixture.h"

namespace harvelo::engine {
namespace {

TEST(FieldMap, SlotsFromQuelleAndZiel) {
  test::StartedJob started(
      "[Quelle]\nAnzahl=3\nq1=lastname\nq2=phone\nconvert2=1\nq3=" + std::string(60, 'x') +
      "\nAKZ2=1\n[Ziel]\nz1=name\nz2=buero\nz3=info1\n");
  const Job& job = started.job();
  EXPECT_EQ(job.FFieldCount, 3);
  EXPECT_EQ(job.FSourceFields[1], "lastname");
  EXPECT_EQ(job.FSourceFields[3], std::string(50, 'x'));  // cut to 50 characters
  EXPECT_EQ(job.FDestFields[2], "buero");
  EXPECT_TRUE(job.FConvertDigits[2]);
  EXPECT_FALSE(job.FConvertDigits[1]);
  EXPECT_TRUE(job.FAddAkz[2]);
  EXPECT_TRUE(job.FAkzMapped);
  EXPECT_TRUE(job.FSourceFields[0].empty());  // slot 0 is never used
  EXPECT_TRUE(started.ui().IsVisible(Control::DBGrid1));
}

TEST(FieldMap, CutCountsCharactersNotBytes) {
  std::string umlauts;
  for (int i = 0; i < 55; ++i) umlauts += "\xC3\xBC";  // ü
  test::StartedJob started("[Quelle]\nAnzahl=1\nq1=" + umlauts + "\n");
  EXPECT_EQ(started.job().FSourceFields[1], umlauts.substr(0, 100));
}

TEST(FieldMap, NoMappingsWhenCountIsZero) {
  test::StartedJob started("[Quelle]\nAnzahl=0\nq1=lastname\nAKZ1=1\n");
  EXPECT_EQ(started.job().FFieldCount, 0);
  EXPECT_TRUE(started.job().FSourceFields[1].empty());
  EXPECT_FALSE(started.job().FAkzMapped);
}

TEST(FieldMap, NotesMapFromQuelleNotesWithCountFromQuelle) {
  test::StartedJob started(
      "[Defaults]\nNOTES=1\n[Quelle]\nAnzahl=2\nq1=ignored\n[QuelleNotes]\nq1=lastname\nq2=officephonenumber\n"
      "AKZ2=1\n[Ziel]\nz1=name\nz2=buero\n");
  EXPECT_EQ(started.job().FSourceFields[1], "lastname");
  EXPECT_EQ(started.job().FSourceFields[2], "officephonenumber");
  EXPECT_TRUE(started.job().FAkzMapped);
}

TEST(FieldMap, DirectorySourcesHaveNoMap) {
  test::StartedJob started("[Defaults]\ntobit=1\n[Quelle]\nAnzahl=2\nq1=lastname\nAKZ1=1\n");
  EXPECT_EQ(started.job().FFieldCount, 2);
  EXPECT_TRUE(started.job().FSourceFields[1].empty());
  EXPECT_TRUE(started.job().FAkzMapped);  // the count and the AKZ switch are read for every source
}

// The map has 39 slots: a larger count is clamped and said in the log instead of overrunning the map.
TEST(FieldMap, CountAboveSlotsIsClampedWithErrorLine) {
  test::StartedJob started("[Quelle]\nAnzahl=45\nq39=last\n[Ziel]\nz39=name\n");
  EXPECT_EQ(started.job().FFieldCount, 39);
  EXPECT_EQ(started.job().FSourceFields[39], "last");
  EXPECT_NE(started.maskedLog().find("<time> (err): [Quelle] Anzahl 45 is outside 0..39; 39 field mappings are used"),
            std::string::npos)
      << started.maskedLog();
  // The start lines still open the start's part of the log file.
  EXPECT_EQ(started.maskedLog().rfind("**********************startup************************\n", 0), 0u)
      << started.maskedLog();
  test::StartedJob negative("[Quelle]\nAnzahl=-2\n");
  EXPECT_EQ(negative.job().FFieldCount, 0);
}

TEST(Keys, SourceAndDestinationKeys) {
  test::StartedJob started(
      "[Quelle]\nSchluessel=id\nSchluessel2=" + std::string(70, 'k') +
      "\nSchluessel_convert=1\nQuellenname_in_Schluessel=1\n[Ziel]\nSchluessel=refcode\nMerkerfeld=merker\n"
      "sichtbares_schluesselfeld=datevid\nQuellenfeld=sourcefield\n[Defaults]\nFrage_bei_Mehreren=0\nAKZ=9\n"
      "Vorwahl=\n");
  const Job& job = started.job();
  EXPECT_EQ(job.FSourceKeyField, "id");
  EXPECT_EQ(job.FSourceKeyField2, std::string(50, 'k'));
  EXPECT_TRUE(job.FKeyDigitsOnly);
  EXPECT_TRUE(job.FSourceNameInKey);
  EXPECT_EQ(job.FDestKeyField, "refcode");
  EXPECT_EQ(job.FDestIdField, "uid");
  EXPECT_EQ(job.FMarkerField, "merker");
  EXPECT_EQ(job.FVisibleKeyField, "datevid");
  EXPECT_EQ(job.FSourceNameField, "sourcefield");
  EXPECT_FALSE(job.FAskOnDuplicates);
  EXPECT_EQ(job.FAkz, "9");
  EXPECT_EQ(job.FAreaCode, "999");  // present but empty
}

TEST(RawTel1Rule, PrefixesOnlyWithLength) {
  test::StartedJob started(
      "[QuelleLDAP]\nldap_rawtel1_length=4\nldap_rawtel1_list_count=3\nldap_rawtel1_list_1=49711\n"
      "ldap_rawtel1_list_2=\nldap_rawtel1_list_3=0711\n");
  EXPECT_EQ(started.job().FRawTel1MinLength, 4);
  EXPECT_EQ(started.job().FRawTel1Prefixes, (std::vector<std::string>{"49711", "0711"}));
  test::StartedJob off("[QuelleLDAP]\nldap_rawtel1_list_count=1\nldap_rawtel1_list_1=49711\n");
  EXPECT_TRUE(off.job().FRawTel1Prefixes.empty());
}

constexpr const char* kTemplateJob = "[Defaults]\nLDAP=1\n[WendrixTemplate]\naktiv=1\n";

TEST(TemplateSettings, DefaultsAndPrefixRule) {
  test::StartedJob started(std::string(kTemplateJob) +
                           "line_prefix=  ip office phone:  \nbuero_prefix= Tel: \nline_size=12\ntab_count=3\n");
  const Job& job = started.job();
  EXPECT_TRUE(job.FTemplateMode);
  EXPECT_EQ(job.FTemplateName, "wendrixtemplate");
  EXPECT_EQ(job.FTemplateLineField, "telephonenumber");
  EXPECT_EQ(job.FTemplateLinePrefix, "ip office phone: ");
  EXPECT_EQ(job.FTemplateBueroPrefix, "Tel:");
  EXPECT_EQ(job.FTemplateTabField, "department");
  EXPECT_EQ(job.FTemplateNameField1, "displayname");
  EXPECT_EQ(job.FTemplateOrderBy, "displayname");
  EXPECT_EQ(job.FTemplateLineSize, 12);
  EXPECT_EQ(job.FTemplateTabCount, 3);
  EXPECT_TRUE(job.FTemplateLineDigitsOnly);
  EXPECT_TRUE(job.FTemplateBueroDigitsOnly);
  EXPECT_TRUE(started.ui().messages.empty());
  EXPECT_FALSE(job.EndRequested());
}

TEST(TemplateSettings, EveryMissingSettingInCheckOrder) {
  test::StartedJob started(std::string(kTemplateJob) +
                           "name_field1=\nline_field=\nbuero_field=\ntemplate_name=\ntab_count=2\ntab_field=\n");
  EXPECT_EQ(started.ui().messages, (std::vector<std::string>{
                                       "[WendrixTemplate] name_field is not defined",
                                       "[WendrixTemplate] line_field is not defined",
                                       "[WendrixTemplate] buero_field is not defined",
                                       "[WendrixTemplate] template_name is is not defined",
                                       "[WendrixTemplate] tab_field_field is not defined",
                                   }));
  EXPECT_TRUE(started.job().EndRequested());
  EXPECT_EQ(started.job().GetExitStatus(), ExitStatus::CouldNotStart);
}

TEST(TemplateSettings, TabFieldNeededOnlyWithTabs) {
  test::StartedJob started(std::string(kTemplateJob) + "tab_count=0\ntab_field=\nname_field1=\n");
  EXPECT_EQ(started.ui().messages, std::vector<std::string>{"[WendrixTemplate] name_field is not defined"});
}

TEST(TemplateSettings, LdapConnectionFormFailureEndsStart) {
  JobPhases phases;
  phases.createLdapConnectionForm = [](Job&) { return false; };
  test::StartedJob started("[Defaults]\nLDAP=1\n", test::WithParameters({}, phases));
  EXPECT_EQ(started.ui().messages, std::vector<std::string>{"Could not initialise LDAP"});
  EXPECT_TRUE(started.job().EndRequested());
}

TEST(ImportButton, ExcelThenCsv) {
  test::StartedJob excel("[Excel]\naktiv=1\npfad=/data/list.xlsx\n");
  EXPECT_TRUE(excel.ui().IsVisible(Control::Button1));
  EXPECT_EQ(excel.ui().Text(Control::Button1), "Get data from Excel");
  EXPECT_EQ(excel.ui().Text(Control::Label10), "/data/list.xlsx");
  EXPECT_EQ(excel.ui().Text(Control::Label11), "kein Sheet");
  EXPECT_TRUE(excel.ui().IsVisible(Control::Label11));

  test::StartedJob csv("[CSV]\naktiv=1\n");
  EXPECT_TRUE(csv.ui().IsVisible(Control::Button1));
  EXPECT_EQ(csv.ui().Text(Control::Button1), "Get data from CSV");
  EXPECT_EQ(csv.ui().Text(Control::Label10), "kein Pfad");
  EXPECT_FALSE(csv.ui().IsVisible(Control::Label11));

  test::StartedJob none("");
  EXPECT_FALSE(none.ui().IsVisible(Control::Button1));
}

TEST(ModeLabels, AutoAndSchedule) {
  test::StartedJob scheduled("[Defaults]\nAuto=06:30\n", test::WithParameters({"/MIN"}));
  EXPECT_TRUE(scheduled.job().FAutomode);
  EXPECT_TRUE(scheduled.ui().IsVisible(Control::Label8));
  EXPECT_EQ(scheduled.ui().Text(Control::Label8), "Auto: 06:30");
  EXPECT_FALSE(scheduled.ui().IsVisible(Control::Label9));
  EXPECT_TRUE(scheduled.ui().minimized);

  // /AUTO ignores the daily start time.
  test::StartedJob unattended("[Defaults]\nAuto=06:30\n", test::WithParameters({"/auto"}));
  EXPECT_FALSE(unattended.job().FAutomode);
  EXPECT_FALSE(unattended.ui().IsVisible(Control::Label8));
  EXPECT_TRUE(unattended.ui().IsVisible(Control::Label9));
}

}  // namespace
}  // namespace harvelo::engine
