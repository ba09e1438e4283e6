// The source, destination and option rules of the job editor, on the controls alone.
#include <gtest/gtest.h>

#include "editor_fixture.h"
#include "harveloconfig/model/control_table.h"
#include "harveloconfig/model/selection_rules.h"

namespace harvelo::editor {
namespace {

using test::EditorFixture;

const std::vector<std::string> kSourceGroups{"GroupBox4",  "GroupBox6",  "GroupBox7",  "Groupbox8",
                                             "GroupBox9",  "GroupBox15", "GroupBox18", "GroupBox19"};
const std::vector<std::string> kMappingGroups{"GroupBox11", "GroupBox13", "GroupBox14", "GroupBox20"};
const std::vector<std::string> kDestinations{"CheckBox6", "CheckBox7", "CheckBox8", "CheckBox15", "CheckBox19",
                                             "CheckBox68"};

std::vector<std::string> Shown(const ControlSet& c, const std::vector<std::string>& names) {
  std::vector<std::string> shown;
  for (const auto& name : names) {
    if (c.Visible(name)) shown.push_back(name);
  }
  return shown;
}
std::vector<std::string> CheckedOf(const ControlSet& c, const std::vector<std::string>& names) {
  std::vector<std::string> checked;
  for (const auto& name : names) {
    if (c.Checked(name)) checked.push_back(name);
  }
  return checked;
}
std::vector<std::string> EnabledOf(const ControlSet& c, const std::vector<std::string>& names) {
  std::vector<std::string> enabled;
  for (const auto& name : names) {
    if (c.Enabled(name)) enabled.push_back(name);
  }
  return enabled;
}

// Each source chosen on the form of a new job (dBase source, PostgreSQL destination).
TEST(SourceRules, EachSourceShowsItsGroupsAndAllowsItsDestinations) {
  struct Case {
    const char* box;
    std::vector<std::string> sourceGroups;
    std::vector<std::string> mappingGroups;
    std::vector<std::string> destinationsOn;
    std::vector<std::string> destinationsEnabled;
    std::vector<std::string> sourcesOn;
  };
  const std::vector<std::string> plain{"CheckBox6", "CheckBox7", "CheckBox8", "CheckBox15"};
  const Case cases[] = {
      {"CheckBox11", {"GroupBox4"}, {"GroupBox11"}, {"CheckBox7"}, plain, {"CheckBox11"}},
      {"CheckBox12", {"Groupbox8"}, {"GroupBox14"}, {"CheckBox7"}, plain, {"CheckBox12"}},
      {"CheckBox13", {"GroupBox9"}, {"GroupBox13"}, {"CheckBox19"}, {}, {"CheckBox13"}},
      {"CheckBox69", {"GroupBox15"}, {}, {"CheckBox68"}, {}, {"CheckBox69"}},
      {"CheckBox82", {"GroupBox18"}, {"GroupBox20"}, {"CheckBox7"}, {"CheckBox6", "CheckBox7"}, {"CheckBox82"}},
      {"CheckBox83", {"GroupBox19"}, {}, {"CheckBox7"}, {"CheckBox6", "CheckBox7"}, {"CheckBox83"}},
      {"CheckBox16", {"GroupBox6"}, {"GroupBox11"}, {"CheckBox7"}, plain, {"CheckBox14", "CheckBox16"}},
      {"CheckBox17", {"GroupBox7"}, {"GroupBox11"}, {"CheckBox7"}, plain, {"CheckBox14", "CheckBox17"}},
  };
  const std::vector<std::string> sources{"CheckBox11", "CheckBox12", "CheckBox13", "CheckBox69", "CheckBox82",
                                         "CheckBox83", "CheckBox14", "CheckBox16", "CheckBox17"};
  for (const auto& testCase : cases) {
    EditorFixture f;
    f.loadNew("job.ini");
    auto& c = f.controls();
    c.SetChecked(testCase.box, true);
    EXPECT_EQ(Shown(c, kSourceGroups), testCase.sourceGroups) << testCase.box;
    EXPECT_EQ(Shown(c, kMappingGroups), testCase.mappingGroups) << testCase.box;
    EXPECT_EQ(CheckedOf(c, kDestinations), testCase.destinationsOn) << testCase.box;
    EXPECT_EQ(EnabledOf(c, kDestinations), testCase.destinationsEnabled) << testCase.box;
    EXPECT_EQ(CheckedOf(c, sources), testCase.sourcesOn) << testCase.box;
  }
}

TEST(SourceRules, SqlFileForOdbcTableNameForDbase) {
  EditorFixture f;
  f.loadNew("job.ini");
  auto& c = f.controls();
  c.SetChecked("CheckBox11", true);
  EXPECT_TRUE(c.Visible("Edit137"));
  EXPECT_FALSE(c.Visible("Edit139"));
  c.SetChecked("CheckBox14", true);
  EXPECT_FALSE(c.Visible("Edit137"));
  EXPECT_TRUE(c.Visible("Edit139"));
}

TEST(SourceRules, ExcelTurnsDbaseOnAndDbaseOffTurnsTheImportsOff) {
  EditorFixture f;
  f.loadNew("job.ini");
  auto& c = f.controls();
  c.SetChecked("CheckBox16", true);
  EXPECT_TRUE(c.Checked("CheckBox14"));
  EXPECT_TRUE(c.Visible("GroupBox6"));
  c.SetChecked("CheckBox17", true);  // CSV instead: Excel off, its group hidden
  EXPECT_FALSE(c.Checked("CheckBox16"));
  EXPECT_FALSE(c.Visible("GroupBox6"));
  EXPECT_TRUE(c.Visible("GroupBox7"));
  c.SetChecked("CheckBox14", false);
  EXPECT_FALSE(c.Checked("CheckBox17"));
  EXPECT_FALSE(c.Visible("GroupBox7"));
}

TEST(SourceRules, LdapThenOdbcLeavesNoDestination) {
  EditorFixture f;
  f.loadNew("job.ini");
  auto& c = f.controls();
  c.SetChecked("CheckBox13", true);
  EXPECT_EQ(CheckedOf(c, kDestinations), std::vector<std::string>{"CheckBox19"});
  c.SetChecked("CheckBox11", true);
  EXPECT_TRUE(CheckedOf(c, kDestinations).empty());
  EXPECT_EQ(EnabledOf(c, kDestinations), (std::vector<std::string>{"CheckBox6", "CheckBox7", "CheckBox8", "CheckBox15"}));
}

TEST(SourceRules, TobitKeepsTurboDbAndReplacesOdbc) {
  for (const auto& [destination, expected] :
       std::vector<std::pair<std::string, std::string>>{{"CheckBox8", "CheckBox7"}, {"CheckBox6", "CheckBox6"}}) {
    EditorFixture f;
    f.loadNew("job.ini");
    auto& c = f.controls();
    c.SetChecked(destination, true);
    c.SetChecked("CheckBox82", true);
    EXPECT_EQ(CheckedOf(c, kDestinations), std::vector<std::string>{expected}) << destination;
    // Only database and table name of the destination table.
    for (const char* field : {"Edit178", "Edit179", "Edit180", "Edit182", "Panel3"}) {
      EXPECT_FALSE(c.Visible(field)) << field;
    }
    EXPECT_TRUE(c.Visible("Edit176"));
    EXPECT_TRUE(c.Visible("Edit177"));
  }
}

TEST(SourceRules, DialCodeBoxOfQ29ClearedBySixSources) {
  for (const char* box : {"CheckBox11", "CheckBox12", "CheckBox13", "CheckBox69", "CheckBox82", "CheckBox83",
                          "CheckBox16", "CheckBox17"}) {
    EditorFixture f;
    f.loadText("job.ini", "[Defaults]\ngroupwise=1\n[Quelle]\nAKZ29=1\n");
    auto& c = f.controls();
    ASSERT_TRUE(c.Checked("CheckBox65"));
    c.SetChecked(box, true);
    const bool keeps = std::string(box) == "CheckBox69" || std::string(box) == "CheckBox82" ||
                       std::string(box) == "CheckBox83";
    EXPECT_EQ(c.Checked("CheckBox65"), keeps) << box;
  }
}

TEST(SourceRules, TurningASourceOffByHandLeavesItsGroupAndNoSource) {
  EditorFixture f;
  f.loadText("job.ini", "[Defaults]\nsource_sql=1\n");
  auto& c = f.controls();
  c.SetChecked("CheckBox11", false);
  EXPECT_TRUE(c.Visible("GroupBox4"));
  EXPECT_FALSE(AnySourceChecked(c));
}

TEST(DestinationRules, GroupsPerDestination) {
  struct Case {
    const char* source;  // nullptr: the dBase source of a new job
    const char* box;
    bool odbcLogin, postgresLogin, templateEnabled, namesEnabled;
    std::vector<std::string> tableFields;
  };
  const std::vector<std::string> all{"Edit178", "Edit179", "Edit180", "Edit182", "Panel3"};
  const Case cases[] = {
      {nullptr, "CheckBox6", false, false, false, false, all},
      {nullptr, "CheckBox7", false, true, false, true, all},
      {nullptr, "CheckBox8", true, false, false, false, all},
      {nullptr, "CheckBox15", false, false, false, false, all},
      {"CheckBox13", "CheckBox19", false, true, true, true, {"Edit182"}},
      {"CheckBox69", "CheckBox68", false, true, false, true, {}},
  };
  for (const auto& testCase : cases) {
    EditorFixture f;
    f.loadNew("job.ini");
    auto& c = f.controls();
    if (testCase.source) c.SetChecked(testCase.source, true);
    c.SetChecked(testCase.box, true);
    EXPECT_EQ(CheckedOf(c, kDestinations), std::vector<std::string>{testCase.box});
    EXPECT_EQ(c.Visible("GroupBox5"), testCase.odbcLogin) << testCase.box;
    EXPECT_EQ(c.Visible("GroupBox17"), testCase.postgresLogin) << testCase.box;
    EXPECT_EQ(c.Enabled("GroupBox16"), testCase.templateEnabled) << testCase.box;
    EXPECT_EQ(c.Enabled("GroupBox10"), testCase.namesEnabled) << testCase.box;
    EXPECT_EQ(Shown(c, all), testCase.tableFields) << testCase.box;
    EXPECT_FALSE(c.Visible("Edit181"));
    EXPECT_TRUE(c.Visible("GroupBox12"));
  }
}

TEST(OptionRules, TemplateAndNamesExcludeEachOther) {
  EditorFixture f;
  f.loadText("job.ini", "[Defaults]\nldap=1\n[QuelleLdap]\nBloecke_Anfangsbuchstaben=1\n[WendrixNames]\naktiv=1\n");
  auto& c = f.controls();
  EXPECT_TRUE(c.Checked("CheckBox20"));
  EXPECT_TRUE(c.Checked("CheckBox18"));
  c.SetChecked("CheckBox70", true);
  EXPECT_FALSE(c.Checked("CheckBox20"));
  EXPECT_FALSE(c.Checked("CheckBox18"));
  c.SetChecked("CheckBox20", true);
  EXPECT_FALSE(c.Checked("CheckBox70"));
  c.SetChecked("CheckBox70", true);
  c.SetChecked("CheckBox20", true);
  c.SetChecked("CheckBox70", true);
  c.SetChecked("CheckBox79", true);  // the LDS box shares the names handler; with names off the template stays
  EXPECT_TRUE(c.Checked("CheckBox70"));
}

TEST(OptionRules, BothWendrixOptionsInOneFileLoadAsTemplate) {
  EditorFixture f;
  f.loadText("job.ini", "[Defaults]\nldap=1\n[WendrixNames]\naktiv=1\n[WendrixTemplate]\naktiv=1\n");
  EXPECT_TRUE(f.controls().Checked("CheckBox70"));
  EXPECT_FALSE(f.controls().Checked("CheckBox20"));
}

TEST(OptionRules, OdbcDestinationTurnsOptionsAndLdsOff) {
  EditorFixture f;
  f.loadText("job.ini", "[WendrixNames]\naktiv=1\n[LDS]\naktiv=1\n");
  auto& c = f.controls();
  EXPECT_TRUE(c.Checked("CheckBox20"));
  EXPECT_TRUE(c.Checked("CheckBox79"));
  EXPECT_TRUE(c.Enabled("CheckBox79"));
  c.SetChecked("CheckBox8", true);
  EXPECT_FALSE(c.Checked("CheckBox20"));
  EXPECT_FALSE(c.Checked("CheckBox70"));
  EXPECT_FALSE(c.Checked("CheckBox79"));
  EXPECT_FALSE(c.Enabled("CheckBox79"));
}

TEST(OptionRules, TurboDbJobWithLdsLoadsWithLdsOff) {
  EditorFixture f;
  f.loadText("job.ini", "[Defaults]\nDESTINATION_TurboDB=1\n[LDS]\naktiv=1\n");
  EXPECT_FALSE(f.controls().Checked("CheckBox79"));
  EXPECT_FALSE(f.controls().Enabled("CheckBox79"));
}

// The convert-to-canonical and Outlook option boxes run the ODBC rule again while ODBC is the source.
TEST(OptionRules, CanonicalBoxesRerunTheOdbcRule) {
  EditorFixture f;
  f.loadText("job.ini", "[Defaults]\nsource_sql=1\n[Quelle]\nAKZ29=1\n");
  auto& c = f.controls();
  ASSERT_TRUE(c.Checked("CheckBox65"));
  c.SetVisible("GroupBox6", true);
  c.SetChecked("CheckBox24", true);
  EXPECT_FALSE(c.Checked("CheckBox65"));
  EXPECT_FALSE(c.Visible("GroupBox6"));
}

}  // namespace
}  // namespace harvelo::editor
