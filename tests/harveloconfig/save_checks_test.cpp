// The checks before a save, in their order, with the page they show.
#include <gtest/gtest.h>

#include <functional>

#include "common/ini/ini_file.h"
#include "editor_fixture.h"
#include "test_env.h"
#include "harveloconfig/model/save_checks.h"

namespace harvelo::editor {
namespace {

using test::EditorFixture;
using test::kValidTableJob;

// A valid LDAP job: LDAP source, LDAP structure, the PostgreSQL login filled.
const char* kValidLdapJob =
    "[Defaults]\nldap=1\nDESTINATION_DBPW=pw\n[Ziel]\nTableName=ldap\nDataBaseName=morvane\n";

struct Case {
  const char* job;
  std::function<void(ControlSet&)> change;
  const char* page;
  const char* message;
};

TEST(SaveChecks, EachCheckWithItsPageAndMessage) {
  const Case cases[] = {
      {kValidTableJob, [](ControlSet& c) { c.SetChecked("CheckBox7", false); }, "TabSheet3", "No destination selected"},
      {kValidTableJob, [](ControlSet& c) { c.SetChecked("CheckBox14", false); }, "TabSheet2", "No source selected"},
      {kValidTableJob, [](ControlSet& c) { c.SetChecked("CheckBox20", true); }, "TabSheet5",
       "Wendrix Names configuration not complete (wxnames, name field1 or phone field)"},
      {kValidLdapJob,
       [](ControlSet& c) {
         c.SetChecked("CheckBox70", true);
         c.SetText("Edit225", "");
       },
       "TabSheet5",
       "Wendrix Template configuration not complete (databasename, tablename, templatename, line field or phone "
       "field)"},
      {kValidTableJob, [](ControlSet& c) { c.SetChecked("CheckBox69", true); }, "TabSheet2",
       "No Outlook Folders configured"},
      {kValidTableJob,
       [](ControlSet& c) {
         c.SetChecked("CheckBox82", true);
         c.SetChecked("CheckBox161", false);
       },
       "TabSheet2", "No Tobit Folders configured"},
      {kValidTableJob,
       [](ControlSet& c) {
         c.SetChecked("CheckBox83", true);
         c.SetChecked("CheckBox174", false);
       },
       "TabSheet2", "No Groupwise Folders configured"},
      {kValidTableJob, [](ControlSet& c) { c.SetText("Edit8", ""); }, "TabSheet3",
       "postgres destination configuration not complete (host)"},
      {kValidLdapJob, [](ControlSet& c) { c.SetText("Edit23", ""); }, "TabSheet2",
       "ldap source configuration not complete (searchbase or searchstring)"},
      {kValidTableJob,
       [](ControlSet& c) {
         c.SetChecked("CheckBox12", true);
         c.SetText("Edit19", "");
       },
       "TabSheet2", "Notes source configuration not complete (database or view)"},
      {kValidTableJob, [](ControlSet& c) { c.SetChecked("CheckBox17", true); }, "TabSheet2",
       "CSV source configuration not complete (path"},
      {kValidTableJob, [](ControlSet& c) { c.SetChecked("CheckBox16", true); }, "TabSheet2",
       "Excel source configuration not complete (path, worksheet, start, continue)"},
      {kValidTableJob,
       [](ControlSet& c) {
         c.SetChecked("CheckBox11", true);
         c.SetText("Edit137", "");
       },
       "TabSheet4", "Source configuration not complete (path to sql file)"},
      {kValidTableJob, [](ControlSet& c) { c.SetText("Edit138", ""); }, "TabSheet4",
       "Source configuration not complete (database name)"},
      {kValidTableJob, [](ControlSet& c) { c.SetText("Edit139", ""); }, "TabSheet4",
       "Source configuration not complete (table name)"},
      {kValidTableJob, [](ControlSet& c) { c.SetText("Edit140", ""); }, "TabSheet4",
       "Source configuration not complete (index name)"},
      {kValidTableJob, [](ControlSet& c) { c.SetText("Edit141", ""); }, "TabSheet4",
       "Source configuration not complete (key field)"},
      {kValidTableJob, [](ControlSet& c) { c.SetText("Edit176", ""); }, "TabSheet4",
       "Destination table configuration not complete (database name)"},
      {kValidTableJob, [](ControlSet& c) { c.SetText("Edit177", ""); }, "TabSheet4",
       "Destination table configuration not complete (tablename name)"},
      {kValidTableJob, [](ControlSet& c) { c.SetText("Edit178", ""); }, "TabSheet4",
       "Destination table configuration not complete (index name)"},
      {kValidTableJob, [](ControlSet& c) { c.SetText("Edit179", ""); }, "TabSheet4",
       "Destination table configuration not complete (key field)"},
      {kValidTableJob, [](ControlSet& c) { c.SetText("Edit180", ""); }, "TabSheet4",
       "Destination table configuration not complete (reminder field)"},
  };
  ASSERT_EQ(std::size(cases), static_cast<std::size_t>(SaveCheckCount()));
  for (const auto& testCase : cases) {
    EditorFixture f;
    const auto file = f.loadText("job.ini", testCase.job);
    ASSERT_FALSE(FirstFailingCheck(f.controls())) << testCase.job << FirstFailingCheck(f.controls())->message;
    const std::string before = f.fileText("job.ini");
    testCase.change(f.controls());
    f.editor().ShowPage("TabSheet1");
    EXPECT_FALSE(f.editor().SaveJobFile(false)) << testCase.message;
    EXPECT_EQ(f.dialogs().messages, std::vector<std::string>{testCase.message});
    EXPECT_EQ(f.editor().CurrentPage(), testCase.page) << testCase.message;
    EXPECT_EQ(f.fileText("job.ini"), before) << testCase.message;
  }
}

TEST(SaveChecks, FirstFailingCheckWins) {
  EditorFixture f;
  f.loadText("job.ini", kValidTableJob);
  auto& c = f.controls();
  c.SetText("Edit180", "");
  c.SetText("Edit234", "");
  EXPECT_EQ(FirstFailingCheck(c)->message, "postgres destination configuration not complete (dbpassword)");
  c.SetChecked("CheckBox7", false);
  EXPECT_EQ(FirstFailingCheck(c)->message, "No destination selected");
}

// The PostgreSQL login names the one field at fault; an empty port is no fault: it saves the port the
// program reads for an empty one.
TEST(SaveChecks, PostgresLoginNamesTheFieldAndAnEmptyPortSavesTheDefault) {
  const std::pair<const char*, const char*> fields[] = {
      {"Edit233", "dbuser"}, {"Edit234", "dbpassword"}, {"Edit8", "host"}};
  for (const auto& [edit, name] : fields) {
    EditorFixture f;
    f.loadText("job.ini", kValidTableJob);
    f.controls().SetText(edit, "");
    const auto failure = FirstFailingCheck(f.controls());
    ASSERT_TRUE(failure) << edit;
    EXPECT_EQ(failure->message, std::string("postgres destination configuration not complete (") + name + ")");
    EXPECT_EQ(failure->control, edit);
  }
  EditorFixture f;
  const auto file =
      f.loadText("job.ini", "[Defaults]\nDESTINATION_postgres_port=6543\n" + std::string(kValidTableJob).substr(11));
  f.controls().SetText("Edit9", "");
  f.save();
  EXPECT_EQ(IniFile(file).readString("Defaults", "DESTINATION_postgres_port", ""), "5432");
}

// The source index name is asked only of the sources that open a table by it: the dBase table source and the
// Excel and CSV imports into it. An ODBC source reads its query's rows (the example job has no index name),
// the directory and groupware sources have no source table.
TEST(SaveChecks, EmptySourceIndexNameOnlyForTheTableSources) {
  const std::string csv = std::string(kValidTableJob) + "[CSV]\naktiv=1\npfad=/in.csv\n";
  const std::string excel = std::string(kValidTableJob) + "[Excel]\naktiv=1\npfad=/in.xlsx\nsheet=S\n";
  const std::string odbc =
      "[Defaults]\nsource_sql=1\nDESTINATION_DBPW=pw\n[Quelle]\nDataBaseName=crm\nsql=/q.sql\nSchluessel=id\n"
      "[Ziel]\nDataBaseName=morvane\nTableName=phone5\nindexName=id\nSchluessel=id\nMerkerfeld=m\n";
  const std::string notes = "[Defaults]\nnotes=1\nDESTINATION_DBPW=pw\n" + odbc.substr(odbc.find("[Ziel]"));
  const std::string outlook =
      "[Defaults]\noutlook=1\nDESTINATION_DBPW=pw\n[OutlookShared]\nfolder_count=1\nfolder0=Contacts\n"
      "[Ziel]\nDataBaseName=morvane\nTableName=outlook_shared\n";
  const std::string tobit = "[Defaults]\ntobit=1\nDESTINATION_TurboDB=1\n[Ziel]\nDataBaseName=/data\nTableName=t\n";
  const std::string groupwise =
      "[Defaults]\ngroupwise=1\nDESTINATION_TurboDB=1\n[Ziel]\nDataBaseName=/data\nTableName=t\n";
  const struct {
    const char* source;
    std::string job;
    bool asked;
  } cases[] = {
      {"dBase", kValidTableJob, true},  {"CSV", csv, true},       {"Excel", excel, true},
      {"ODBC", odbc, false},            {"Notes", notes, false},  {"LDAP", kValidLdapJob, false},
      {"Outlook", outlook, false},      {"Tobit", tobit, false},  {"GroupWise", groupwise, false},
  };
  for (const auto& testCase : cases) {
    EditorFixture f;
    f.loadText("job.ini", testCase.job);
    f.controls().SetText("Edit140", "");
    const auto failure = FirstFailingCheck(f.controls());
    if (testCase.asked) {
      ASSERT_TRUE(failure) << testCase.source;
      EXPECT_EQ(failure->message, "Source configuration not complete (index name)") << testCase.source;
    } else {
      EXPECT_FALSE(failure) << testCase.source << ": " << failure->message;
    }
  }
  // The example job of an ODBC source saves as it stands.
  EditorFixture f;
  const auto file = f.loadText("odbc.ini", test::ReadFile(test::sourceDir() / "examples/postgres/odbc-to-postgres.ini"));
  f.dialogs().clear();
  EXPECT_TRUE(f.editor().SaveJobFile(false)) << (f.dialogs().messages.empty() ? "" : f.dialogs().messages.back());
  EXPECT_EQ(IniFile(file).readString("Quelle", "DataBaseName", ""), "crm");
}

// Hidden fields are not checked: a Tobit source into TurboDB shows only database and table name.
TEST(SaveChecks, HiddenFieldsAreNotChecked) {
  EditorFixture f;
  f.loadText("job.ini", "[Defaults]\ntobit=1\nDESTINATION_TurboDB=1\n[Ziel]\nDataBaseName=/data\nTableName=t.dat\n");
  EXPECT_FALSE(FirstFailingCheck(f.controls()));
}

// A group that is no longer chosen does not block saving: a box turned off leaves its group shown, but the
// checks look at the chosen source and destination only.
TEST(SaveChecks, GroupNoLongerChosenIsNotChecked) {
  const std::function<void(ControlSet&)> changes[] = {
      [](ControlSet& c) {  // Excel ticked and unticked again: the dBase source stays
        c.SetChecked("CheckBox16", true);
        c.SetChecked("CheckBox16", false);
      },
      [](ControlSet& c) {
        c.SetChecked("CheckBox17", true);
        c.SetChecked("CheckBox17", false);
      },
  };
  for (const auto& change : changes) {
    EditorFixture f;
    f.loadText("job.ini", kValidTableJob);
    change(f.controls());
    const auto failure = FirstFailingCheck(f.controls());
    EXPECT_FALSE(failure) << failure->message;
    EXPECT_TRUE(f.editor().SaveJobFile(true));
  }
}

// An Outlook source fills a table of the Outlook structure: a save into another table (the phone book the job
// had before its source was switched) asks first; No saves nothing and shows the table name.
TEST(SaveChecks, OutlookSourceAsksBeforeSavingIntoAnotherTable) {
  EditorFixture f;
  const auto file = f.loadText("job.ini", kValidTableJob);
  auto& c = f.controls();
  c.SetChecked("CheckBox69", true);
  c.SetItems("ListBox6", {"Mailbox->Contacts"});
  c.SetItems("ListBox7", {"E0"});
  c.SetItems("ListBox8", {"S0"});
  const std::string before = f.fileText("job.ini");
  EXPECT_FALSE(f.editor().SaveJobFile(false));
  ASSERT_EQ(f.dialogs().questions.size(), 1u);
  EXPECT_EQ(f.dialogs().questions[0],
            "The Outlook source fills a table of the Outlook structure (outlook_shared). The destination table "
            "\"phone5\" must be one, or not exist yet (harvelo then creates it): a phone-book table cannot take "
            "Outlook contacts.\rSave with the destination table \"phone5\"?");
  EXPECT_EQ(f.editor().CurrentPage(), "TabSheet4");
  EXPECT_EQ(f.fileText("job.ini"), before);
  f.dialogs().answers.push_back(true);
  EXPECT_TRUE(f.editor().SaveJobFile(false));
  c.SetText("Edit177", "Outlook_Shared");
  f.dialogs().clear();
  EXPECT_TRUE(f.editor().SaveJobFile(false));
  EXPECT_TRUE(f.dialogs().questions.empty());
  EXPECT_EQ(IniFile(file).readString("Defaults", "outlook", ""), "1");
}

TEST(SaveChecks, SuccessfulSaveIsReported) {
  EditorFixture f;
  const auto file = f.loadText("job.ini", kValidTableJob);
  EXPECT_TRUE(f.editor().SaveJobFile(false));
  EXPECT_EQ(f.dialogs().messages, std::vector<std::string>{"Configuration saved as " + file.string()});
}

}  // namespace
}  // namespace harvelo::editor
