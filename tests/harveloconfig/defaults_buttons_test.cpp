// The defaults buttons and the Tobit grid's editing rule.
#include <gtest/gtest.h>

#include "common/cipher/stored_password.h"
#include "editor_fixture.h"
#include "harveloconfig/model/control_table.h"

namespace harvelo::editor {
namespace {

using test::EditorFixture;

std::vector<std::string> Texts(const ControlSet& c, std::initializer_list<const char*> edits) {
  std::vector<std::string> texts;
  for (const char* edit : edits) texts.push_back(c.Text(edit));
  return texts;
}

TEST(DefaultsButtons, DestinationTableByDestinationAndSource) {
  struct Case {
    const char* job;
    std::vector<std::string> expected;  // database, table, index, key, reminder
  };
  const std::string data = "{folder}data";
  const Case cases[] = {
      {"[Defaults]\nnotes=1\n", {"morvane", "phone5", "info3", "info3", "merker"}},  // the Notes row wins
      {"[Defaults]\nldap=1\n", {"morvane", "ldap", "name", "", ""}},
      {"[Defaults]\noutlook=1\n[OutlookShared]\nfolder_count=1\nfolder0=C\n", {"morvane", "outlook_shared", "name", "", ""}},
      {"[Defaults]\nDESTINATION_TurboDB=1\n", {data, "phone1.dat", "id", "id", "merker"}},
      {"[Defaults]\nDESTINATION_dbase=1\n", {data, "standard.dbf", "id", "id", "merker"}},
      {"[Defaults]\nDESTINATION_SQL=1\n", {"Enter DSN Name", "Enter table or view", "id", "id", "merker"}},
      {"[Defaults]\n", {"morvane", "phone5", "id", "id", "merker"}},
  };
  for (const auto& testCase : cases) {
    EditorFixture f;
    f.loadText("job.ini", testCase.job);
    auto& c = f.controls();
    c.SetText(DestinationFieldEdit(30), "x");
    f.editor().Click("Button4");
    auto expected = testCase.expected;
    if (expected[0] == data) expected[0] = f.editor().ProgramFolder() + "data";
    EXPECT_EQ(Texts(c, {"Edit176", "Edit177", "Edit178", "Edit179", "Edit180"}), expected) << testCase.job;
    EXPECT_EQ(c.Text("Edit182"), "sourcefield");
    EXPECT_EQ(c.Text(DestinationFieldEdit(1)), "name");
    EXPECT_EQ(c.Text(DestinationFieldEdit(29)), "info4");
    EXPECT_EQ(c.Text(DestinationFieldEdit(30)), "");
    EXPECT_TRUE(f.dialogs().messages.empty());
  }
}

TEST(DefaultsButtons, SourceTableBySource) {
  EditorFixture f;
  f.loadText("job.ini", "[Defaults]\nsource_sql=1\n[Quelle]\nAKZ5=1\nSchluessel2=x\nQuellenname_in_Schluessel=1\n");
  auto& c = f.controls();
  f.editor().Click("Button7");
  const std::string folder = f.editor().ProgramFolder();
  EXPECT_EQ(Texts(c, {"Edit137", "Edit138", "Edit139", "Edit140", "Edit141", "Edit142"}),
            (std::vector<std::string>{folder + "query.sql", "Enter ODBC DSN name here", "", "ID", "ID", ""}));
  EXPECT_FALSE(c.Checked("CheckBox36"));
  EXPECT_FALSE(c.Checked(SourceAkzBox(5)));
  c.SetChecked("CheckBox17", true);  // CSV counts as dBase
  f.editor().Click("Button7");
  EXPECT_EQ(Texts(c, {"Edit137", "Edit138", "Edit139", "Edit140", "Edit141"}),
            (std::vector<std::string>{"", folder + "data", "input.dbf", "ID", "ID"}));

  // Other sources get the field names only.
  EditorFixture g;
  g.loadText("job.ini", "[Defaults]\ntobit=1\nDESTINATION_postgres=1\n[Quelle]\nAKZ5=1\nq1=x\nq30=y\nDataBaseName=keep\n");
  g.editor().Click("Button7");
  EXPECT_EQ(g.controls().Text(SourceFieldEdit(1)), "name");
  EXPECT_EQ(g.controls().Text(SourceFieldEdit(30)), "");
  EXPECT_FALSE(g.controls().Checked(SourceAkzBox(5)));
  EXPECT_EQ(g.controls().Text("Edit138"), "keep");
}

TEST(DefaultsButtons, MappingButtonsNeedASourceAndADestination) {
  struct Case {
    const char* job;
    const char* button;
    const char* message;  // nullptr: runs
    const char* page;
  };
  const Case cases[] = {
      {"[Defaults]\ntobit=1\nDESTINATION_postgres=1\n", "Button9", "No source selected", "TabSheet2"},
      {"[Defaults]\ngroupwise=1\nDESTINATION_TurboDB=1\n", "Button8", "No source selected", "TabSheet2"},
      {"[Defaults]\ntobit=1\n", "Button7", "No destination selected", "TabSheet3"},  // no destination flag
      {"[Defaults]\ntobit=1\nDESTINATION_postgres=1\n", "Button7", nullptr, nullptr},
      {"[Defaults]\nsource_sql=1\n", "Button9", nullptr, nullptr},
  };
  for (const auto& testCase : cases) {
    EditorFixture f;
    f.loadText("job.ini", testCase.job);
    f.controls().SetText("Edit244", "before");
    f.editor().Click(testCase.button);
    if (testCase.message) {
      EXPECT_EQ(f.dialogs().messages, std::vector<std::string>{testCase.message}) << testCase.button;
      EXPECT_EQ(f.editor().CurrentPage(), testCase.page);
    } else {
      EXPECT_TRUE(f.dialogs().messages.empty()) << testCase.button;
    }
  }
  EditorFixture f;
  f.loadText("job.ini", "[Defaults]\nsource_sql=1\n");
  f.controls().SetChecked("CheckBox7", false);
  f.controls().SetChecked("CheckBox11", false);
  f.editor().Click("Button4");
  EXPECT_EQ(f.dialogs().messages, std::vector<std::string>{"No destination selected"});
  EXPECT_EQ(f.editor().CurrentPage(), "TabSheet3");
}

TEST(DefaultsButtons, LdapAndNotesMappings) {
  EditorFixture f;
  f.loadText("job.ini", "[Defaults]\nnotes=1\n[QuelleNotes]\nq3=x\nAKZ17=0\n");
  auto& c = f.controls();
  f.editor().Click("Button9");
  EXPECT_EQ(Texts(c, {"Edit25", "Edit26", "Edit27", "Edit38", "Edit244"}),
            (std::vector<std::string>{"displayname", "l", "", "cn", "thumbnailPhoto"}));
  f.editor().Click("Button8");
  EXPECT_EQ(c.Text(NotesFieldEdit(3)), "");
  EXPECT_EQ(c.Text(NotesFieldEdit(22)), "mailaddress");
  EXPECT_EQ(c.Text("Edit245"), "ContactPhoto");
  EXPECT_TRUE(c.Checked("CheckBox32"));
}

TEST(DefaultsButtons, SourceGroupButtonsLeaveTheirListsAlone) {
  EditorFixture f;
  f.loadText("job.ini",
             "[Defaults]\ngroupwise=1\n[Groupwise]\nfolder_count=1\nfolder0=Book\nmultilogin=1\nUser=u\nLKZ=43\n"
             "personal=1\nglobal=0\ndelete=1\n[Tobit]\nLKZ=41\nempty=1\n[OutlookShared]\nassistant=1\nProfile=P\n"
             "[QuelleLdap]\nLKZ=33\nPasswort=x\n");
  auto& c = f.controls();
  for (const char* button : {"Button12", "Button13", "Button17", "Button21"}) f.editor().Click(button);
  EXPECT_EQ(Texts(c, {"Edit20", "Edit21", "Edit24", "Edit183", "Edit229"}),
            (std::vector<std::string>{std::string(kLdapUserPlaceholder), "", "0", "0", "33"}));
  EXPECT_EQ(Texts(c, {"Edit230", "Edit231", "Edit232", "Edit246"}), (std::vector<std::string>{"49", "0", "0", "P"}));
  EXPECT_EQ(Texts(c, {"Edit236", "Edit237", "Edit238"}), (std::vector<std::string>{"49", "0", "0"}));
  EXPECT_EQ(Texts(c, {"Edit239", "Edit240", "Edit241", "Edit242"}), (std::vector<std::string>{"49", "0", "0", "u"}));
  EXPECT_TRUE(c.Checked("CheckBox73"));
  EXPECT_FALSE(c.Checked("CheckBox74"));
  EXPECT_FALSE(c.Checked("CheckBox544"));
  EXPECT_FALSE(c.Checked("CheckBox173"));
  EXPECT_TRUE(c.Checked("CheckBox174"));
  EXPECT_FALSE(c.Checked("CheckBox180"));
  EXPECT_TRUE(c.Checked("CheckBox78"));
  EXPECT_EQ(c.Items("ListBox9"), std::vector<std::string>{"Book"});
}

TEST(DefaultsButtons, WendrixNamesOnlyForOutlook) {
  EditorFixture f;
  f.loadText("job.ini", "[WendrixNames]\nininame=keep\n");
  f.editor().Click("Button14");
  EXPECT_EQ(f.controls().Text("Edit39"), "keep");
  f.controls().SetChecked("CheckBox69", true);
  f.editor().Click("Button14");
  EXPECT_EQ(Texts(f.controls(), {"Edit39", "Edit40", "Edit42", "Edit43"}),
            (std::vector<std::string>{"wxnames", "fileas", "businesstelephonenumber", "0"}));
  EXPECT_FALSE(f.controls().Visible("Memo4"));
  f.editor().Click("Button15");
  EXPECT_TRUE(f.controls().Visible("Memo4"));
  EXPECT_EQ(f.controls().Items("Memo4").front(), "Possible standard fields are:");
  EXPECT_EQ(f.controls().Items("Memo4").size(), 21u);
}

TEST(DefaultsButtons, LdsDefaultsFromTheDestination) {
  EditorFixture f;
  const std::string stored = EncryptLdsPassword("lds-pw");
  f.loadText("job.ini", "[Defaults]\nDESTINATION_TurboDB=1\n[Ziel]\nTableName=phone5\n[LDS]\npassword=" + stored + "\n");
  auto& c = f.controls();
  EXPECT_EQ(c.Text("Edit250"), "lds-pw");
  c.SetText("Edit250", "typed");
  f.editor().Click("Button23");
  EXPECT_EQ(c.Text("Edit250"), "lds-pw");  // the stored password again
  EXPECT_EQ(c.Text("Edit252"), "???");
  EXPECT_EQ(c.Text("Edit251"), "OU=phone5,OU=phonebooks,DC=example,DC=com");
  EXPECT_EQ(Texts(c, {"Edit247", "Edit248", "Edit249", "Edit253", "Edit254", "Edit255", "Edit256", "Edit257"}),
            (std::vector<std::string>{"localhost", "389", "CN=writer,CN=User,DC=example,DC=com", "phone5", "uid",
                                      "mvPbEntry", "mvPbMerker", "cn"}));
  c.SetChecked("CheckBox7", true);
  f.editor().Click("Button23");
  EXPECT_EQ(c.Text("Edit252"), f.editor().ProgramFolder() + "LDSphonebook.sql");
}

TEST(DefaultsButtons, TobitGridDefaultsAndEditing) {
  EditorFixture f;
  f.loadText("job.ini", "[Tobit]\na_name=nom\na_standort=site\n");
  auto& c = f.controls();
  EXPECT_EQ(c.Cell("StringGrid3", 1, 1), "nom");
  f.editor().Click("Button22");
  EXPECT_EQ(c.Cell("StringGrid3", 1, 1), "lastname");
  EXPECT_EQ(c.Cell("StringGrid3", 1, 5), "");
  EXPECT_EQ(c.Cell("StringGrid3", 1, 26), "website");
  EXPECT_EQ(c.Cell("StringGrid3", 0, 1), "Name");
  const struct {
    int column, row;
    bool editing;
  } cells[] = {{0, 5, false}, {1, 0, false}, {1, 26, false}, {1, 28, true}, {1, 1, true}};
  for (const auto& cell : cells) {
    f.editor().SelectCell(cell.column, cell.row);
    EXPECT_EQ(c.GridEditing("StringGrid3"), cell.editing) << cell.column << "," << cell.row;
  }
}

}  // namespace
}  // namespace harvelo::editor
