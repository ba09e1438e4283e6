// The pickers' Add and Remove on the editor's search lists, and where a picker window opens.
#include <gtest/gtest.h>

#include "common/registry/registry_store.h"
#include "editor_fixture.h"
#include "harveloconfig/model/picker_geometry.h"
#include "harveloconfig/model/picker_selection.h"
#include "temp_dir.h"

namespace harvelo::editor {
namespace {

using Strings = std::vector<std::string>;

struct OutlookLists : test::EditorFixture {
  OutlookLists() {
    controls().SetItems("ListBox6", {"Mailbox->CONTACTS", "Public->Team"});
    controls().SetItems("ListBox7", {"E0", "E1"});
    controls().SetItems("ListBox8", {"S0", "S1"});
  }
  PickerSelection picker{SearchList::OutlookFolders(controls())};
};

TEST(PickerAdd, AppendsTheTrimmedEntryWithItsIdsInStep) {
  OutlookLists f;
  f.picker.Select(" Mailbox->Contacts 2 ", " E2 ", "S2\t");
  const auto outcome = f.picker.Button1Click();
  EXPECT_EQ(outcome.kind, SearchListOutcome::Added);
  EXPECT_EQ(outcome.index, 2);
  EXPECT_EQ(f.controls().Items("ListBox6"), (Strings{"Mailbox->CONTACTS", "Public->Team", "Mailbox->Contacts 2"}));
  EXPECT_EQ(f.controls().Items("ListBox7"), (Strings{"E0", "E1", "E2"}));
  EXPECT_EQ(f.controls().Items("ListBox8"), (Strings{"S0", "S1", "S2"}));
  EXPECT_EQ(f.picker.Status(), " Mailbox->Contacts 2  added");
}

// Adding an entry that is listed (in another case of letters) offers to take it out; the list stays as it
// is until the question is answered Yes.
TEST(PickerAdd, ListedEntryAsksToRemoveIt) {
  OutlookLists f;
  f.picker.Select("Mailbox->Contacts", "E9", "S9");
  const auto outcome = f.picker.Button1Click();
  EXPECT_EQ(outcome.kind, SearchListOutcome::AskRemove);
  EXPECT_EQ(outcome.index, 0);
  EXPECT_EQ(outcome.text, "This folder is already configured.\r\nDo you want to remove folder from list?");
  EXPECT_EQ(f.controls().Items("ListBox6").size(), 2u);
  EXPECT_EQ(f.picker.Status(), "");
  f.picker.RemoveConfirmed(outcome);
  EXPECT_EQ(f.controls().Items("ListBox6"), Strings{"Public->Team"});
  EXPECT_EQ(f.controls().Items("ListBox7"), Strings{"E1"});
  EXPECT_EQ(f.controls().Items("ListBox8"), Strings{"S1"});
  EXPECT_EQ(f.picker.Status(), "Mailbox->Contacts removed");
}

TEST(PickerAdd, NothingSelectedDoesNothing) {
  OutlookLists f;
  for (const char* entry : {"", "  ", "\t"}) {
    f.picker.Select(entry);
    EXPECT_EQ(f.picker.Button1Click().kind, SearchListOutcome::Nothing);
    EXPECT_EQ(f.picker.Button4Click().kind, SearchListOutcome::Nothing);
  }
  EXPECT_EQ(f.controls().Items("ListBox6").size(), 2u);
}

TEST(PickerAdd, AtMostAHundredEntries) {
  test::EditorFixture f;
  PickerSelection picker(SearchList::TobitArchives(f.controls()));
  Strings archives;
  for (int n = 0; n < 99; ++n) archives.push_back("A" + std::to_string(n));
  f.controls().SetItems("ListBox3", archives);
  picker.Select("B1");
  EXPECT_EQ(picker.Button1Click().kind, SearchListOutcome::Added);
  picker.Select("B2");
  const auto full = picker.Button1Click();
  EXPECT_EQ(full.kind, SearchListOutcome::LimitReached);
  EXPECT_EQ(full.text, "Max. 100 allowed");
  EXPECT_EQ(f.controls().Items("ListBox3").size(), 100u);
  EXPECT_EQ(f.controls().Items("ListBox3").back(), "B1");
  EXPECT_EQ(picker.Status(), "B1 added");
  // A listed entry is still offered for removal when the list is full.
  picker.Select("a5");
  EXPECT_EQ(picker.Button1Click().kind, SearchListOutcome::AskRemove);
}

// Remove compares the selection as it is, not trimmed.
TEST(PickerRemove, AsksForTheListedEntryOrSaysItIsNotListed) {
  test::EditorFixture f;
  f.controls().SetItems("ListBox9", {"Frequent Contacts", "Sales"});
  PickerSelection picker(SearchList::GroupwiseBooks(f.controls()));
  picker.Select("SALES");
  const auto listed = picker.Button4Click();
  EXPECT_EQ(listed.kind, SearchListOutcome::AskRemove);
  EXPECT_EQ(listed.text, "Sales remove from search list?");
  picker.RemoveConfirmed(listed);
  EXPECT_EQ(f.controls().Items("ListBox9"), Strings{"Frequent Contacts"});
  EXPECT_EQ(picker.Status(), "SALES removed");

  picker.Select(" Frequent Contacts");
  const auto missing = picker.Button4Click();
  EXPECT_EQ(missing.kind, SearchListOutcome::NotInList);
  EXPECT_EQ(missing.text, " Frequent Contacts not in the search list.");
  EXPECT_EQ(f.controls().Items("ListBox9"), Strings{"Frequent Contacts"});
}

// A hand-written job file may give fewer IDs than folders: a new folder's IDs still land at its index.
TEST(PickerAdd, ShortIdListsAreFilledUpToKeepTheIndex) {
  test::EditorFixture f;
  f.controls().SetItems("ListBox6", {"A", "B"});
  f.controls().SetItems("ListBox7", {"E0"});
  PickerSelection picker(SearchList::OutlookFolders(f.controls()));
  picker.Select("C", "E2", "S2");
  picker.Button1Click();
  EXPECT_EQ(f.controls().Items("ListBox7"), (Strings{"E0", "", "E2"}));
  EXPECT_EQ(f.controls().Items("ListBox8"), (Strings{"", "", "S2"}));
}

TEST(PickerGeometry, DefaultsAndStoredValuesPerPicker) {
  test::TempDir dir;
  EditorSettings settings(RegistryStore(RegistryRoot::CurrentUser, dir / "reg"));
  const auto defaults = ReadPickerGeometry(settings, kOutlookPickerPrefix);
  EXPECT_EQ((std::vector<int>{defaults.top, defaults.left, defaults.width, defaults.height}),
            (std::vector<int>{20, 20, 484, 489}));
  WritePickerGeometry(settings, kGroupwisePickerPrefix, {100, 50, 600, 700});
  EXPECT_EQ(settings.ReadString("Window", "gw_conf_height", ""), "700");
  EXPECT_EQ(settings.ReadString("Window", "gw_conf_left", ""), "50");
  settings.WriteString("Window", "gw_conf_top", "high");
  const auto stored = ReadPickerGeometry(settings, kGroupwisePickerPrefix);
  EXPECT_EQ((std::vector<int>{stored.top, stored.left, stored.width, stored.height}),
            (std::vector<int>{20, 50, 600, 700}));
  EXPECT_EQ(ReadPickerGeometry(settings, kTobitPickerPrefix).height, 489);
}

}  // namespace
}  // namespace harvelo::editor
