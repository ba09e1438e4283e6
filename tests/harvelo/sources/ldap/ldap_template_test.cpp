// The Wendrix tab template of an LDAP source against the test slapd and PostgreSQL: tab passes with the rest
// pass, the devices' line names and numbers, the row of the template table with another section kept, and a
// pass that fails.
#include <gtest/gtest.h>

#include <string>

#include "ldap_job_fixture.h"
#include "pg_test_database.h"
#include "private_slapd.h"
#include "test_env.h"

namespace harvelo::test {
namespace {

constexpr const char* kTemplateTable =
    "create table wxtemplates (ini_name varchar(100), ini_values text, date_time timestamp, uid serial primary key)";

// Tabs Sales and Service; the entries of other departments go to Service (the rest tab).
JobText& TemplateSettings(JobText& job, const PgTestDatabase& database) {
  // all_rest_tab 2 sends every department other than Sales and Service to Service. name_field2
  // adds the title after the displayName. The test expects line_size 3 to keep the last three
  // digits of ipPhone, for example "0711 / 47-11" gives 711. The prefix is written before each
  // LineNr with its outer blanks dropped.
  return job.set("WendrixTemplate", "aktiv", "1")
      .set("WendrixTemplate", "dest_DatabaseName", database.name())
      .set("WendrixTemplate", "dest_TableName", "wxtemplates")
      .set("WendrixTemplate", "tab_count", "2")
      .set("WendrixTemplate", "Tab1", "Sales")
      .set("WendrixTemplate", "Tab2", "Service")
      .set("WendrixTemplate", "all_rest_tab", "2")
      .set("WendrixTemplate", "name_field2", "title")
      .set("WendrixTemplate", "line_field", "ipPhone")
      .set("WendrixTemplate", "line_size", "3")
      .set("WendrixTemplate", "buero_prefix", " ip office phone: ");
}

class LdapTemplateTest : public ::testing::Test {
 protected:
  // Both the directory and PostgreSQL must be reachable, so a test without either environment
  // variable cannot run.
  void SetUp() override {
    HARVELO_REQUIRE_ENV("HARVELO_TEST_LDAP_URI");
    HARVELO_REQUIRE_ENV("HARVELO_TEST_PG_PORT");
  }
};

TEST_F(LdapTemplateTest, TabPassesGiveDevicesAndOneRowKeepsItsOtherSections) {
  LdapTestDirectory directory;
  PgTestDatabase database;
  database.exec(kTemplateTable);
  // The existing text has a [Client] section that must survive, and old [Groups] and [Devicelist]
  // entries that must be replaced.
  database.exec(
      "insert into wxtemplates (ini_name, ini_values) values ('wendrixtemplate', "
      "E'[Client]\\r\\nfont=Arial\\r\\n\\r\\n[Groups]\\r\\ncaption_1=Old\\r\\n\\r\\n[Devicelist]\\r\\nName1=Gone\\r\\n'), "
      "('other', 'untouched')");
  directory.addPerson("anna", {{"displayName", {"Anna"}}, {"title", {"Berg"}}, {"department", {"Sales"}},
                               {"ipPhone", {"0711 / 47-11"}}, {"telephoneNumber", {"0711 4711"}}});
  directory.addPerson("bernd", {{"displayName", {"Bernd"}}, {"department", {"Service"}}, {"ipPhone", {"4712"}}});
  directory.addPerson("carla", {{"displayName", {"Carla"}}, {"department", {"Lager"}}, {"ipPhone", {"12"}},
                                {"telephoneNumber", {"+49 711 13"}}});
  // Dora has no name and Erik no line, and the expected template leaves both out.
  directory.addPerson("dora", {{"department", {"Sales"}}, {"ipPhone", {"4714"}}});              // no name
  directory.addPerson("erik", {{"displayName", {"Erik"}}, {"department", {"Sales"}}});        // no line
  // A line without a digit: a device whose line name is empty (line_onlynumbers keeps no character).
  directory.addPerson("frida", {{"displayName", {"Frida"}}, {"department", {"Service"}}, {"ipPhone", {"n/a"}}});
  JobText text;
  LdapSource(text, directory);
  PostgresDestination(text, database, "", "ini_name");
  LdapJob job(TemplateSettings(text, database));
  job.Open();
  EXPECT_TRUE(job.job().FLdapOpen) << job.allLines();
  // The count of 6 covers all six persons, including the two the template later leaves out.
  EXPECT_TRUE(job.logged("(inf): count: 6")) << job.allLines();  // no tab restriction at the opening
  EXPECT_TRUE(job.ui().IsEnabled(engine::Control::BitBtn2));
  job.Run();
  // The four devices come from three passes: Anna from pass 1 (Sales), Bernd and Frida from pass 2
  // (Service), and Carla (Lager) from the rest pass on tab 2.
  EXPECT_TRUE(job.logged("(inf): total 4")) << job.allLines();
  EXPECT_EQ(job.lines().back(), "(inf): LDAP WX Template wendrixtemplate ready");
  // The rest-pass statement is logged with the template select list and the two blanks before its
  // first "and".
  EXPECT_TRUE(job.logged("(inf): select displayname,title,ipPhone,telephonenumber,department,displayname from '" +
                         directory.adsPath() +
                         "' WHERE objectCategory = 'person'  and department <> 'Sales' and department <> 'Service' "
                         "order by displayname"))
      << job.allLines();
  // [Client] is kept word for word, the captions replace "Old", and the device list replaces
  // "Gone". LineNr holds only the digits of telephoneNumber, so "+49 711 13" gives 4971113, and
  // Bernd, who has none, gets the prefix alone.
  EXPECT_EQ(database.scalar("select ini_values from wxtemplates where ini_name = 'wendrixtemplate'"),
            "[Client]\r\nfont=Arial\r\n\r\n"
            "[Groups]\r\ncaption_1=Sales\r\ncaption_2=Service\r\n\r\n"
            "[Devicelist]\r\n"
            "Name1=Anna Berg\r\nLineName1=711\r\nLineNr1=ip office phone: 07114711\r\nTabsheet1=1\r\nCount=5\r\n"
            "Name2=Bernd\r\nLineName2=712\r\nLineNr2=ip office phone: \r\nTabsheet2=2\r\n"
            "Name3=Frida\r\nLineName3=\r\nLineNr3=ip office phone: \r\nTabsheet3=2\r\n"
            "Name4=Carla\r\nLineName4=12\r\nLineNr4=ip office phone: 4971113\r\nTabsheet4=2\r\n");
  EXPECT_EQ(database.scalar("select count(*) from wxtemplates where date_time is not null"), "1");
  // A write keyed by ini_name touches only the template's own row.
  EXPECT_EQ(database.scalar("select ini_values from wxtemplates where ini_name = 'other'"), "untouched");
  EXPECT_TRUE(std::filesystem::exists(job.folder() / "WorkDir" / "worktmp.ini"));
}

TEST_F(LdapTemplateTest, APassThatFailsLeavesTheTemplateRow) {
  PrivateSlapd slapd;
  LdapTestDirectory directory{slapd.server()};
  PgTestDatabase database;
  database.exec(kTemplateTable);
  database.exec("insert into wxtemplates (ini_name, ini_values) values ('wendrixtemplate', 'old text')");
  directory.addPerson("anna", {{"displayName", {"Anna"}}, {"department", {"Sales"}}, {"ipPhone", {"4711"}}});
  JobText text;
  // The source keys are set by hand so that the search base points at the private server, which
  // the test can kill.
  text.set("Defaults", "ldap", "1").set("Defaults", "log", "1").set("QuelleLdap", "Suchbasis", directory.adsPath());
  PostgresDestination(text, database, "", "ini_name");
  LdapJob job(TemplateSettings(text, database));
  job.Open();
  ASSERT_TRUE(job.job().FLdapOpen) << job.allLines();
  // Status panel 1 showing "1" means the first pass has found its one device; killing the server
  // then makes the next pass fail.
  job.ui().onStatus = [&](int panel, const std::string& text) {
    if (panel == 1 && text == "1") slapd.kill();  // after the first pass, which found one device
  };
  job.Run();
  EXPECT_TRUE(job.logged("(err): LDAP Query failed")) << job.allLines();
  EXPECT_TRUE(job.logged("(err): The directory was not read completely: the template wendrixtemplate was left unchanged"))
      << job.allLines();
  EXPECT_EQ(job.lines().back(), "(inf): LDAP WX Template wendrixtemplate ready");
  // A failed pass leaves the row's old text in place, although the run still ends with its ready
  // line.
  EXPECT_EQ(database.scalar("select ini_values from wxtemplates"), "old text");
}

// The template's table is named when it is missing from the job file or from the database, not the ldap table.
TEST_F(LdapTemplateTest, AMissingTemplateTableIsNamed) {
  struct Case {
    const char* table;  // [WendrixTemplate] dest_TableName; "" leaves it out
    const char* message;  // beginning of a message the opening shows or logs
  };
  for (const Case& c : {Case{"", "[WendrixTemplate] dest_TableName is empty: name the table"},
                        Case{"wxtemplates", "Can not open destination wxtemplates"}}) {
    SCOPED_TRACE(c.table);
    LdapTestDirectory directory;
    PgTestDatabase database;
    JobText text;
    LdapSource(text, directory);
    PostgresDestination(text, database, "", "ini_name");
    TemplateSettings(text, database);
    // This is set after TemplateSettings so that it overrides the table name given there.
    if (*c.table == '\0') text.set("WendrixTemplate", "dest_TableName", "");
    LdapJob job(text);
    job.Open();
    EXPECT_FALSE(job.ui().IsEnabled(engine::Control::BitBtn2));
    bool named = false;
    // The message may come with other text around it, so any message that contains the expected
    // beginning is enough.
    for (const std::string& message : job.ui().messages) named = named || message.find(c.message) != std::string::npos;
    EXPECT_TRUE(named) << job.allLines();
    // The failure must name the template's table, never the ldap table.
    EXPECT_EQ(job.allLines().find("Can not open destination ldap"), std::string::npos) << job.allLines();
  }
}

}  // namespace
}  // namespace harvelo::test
