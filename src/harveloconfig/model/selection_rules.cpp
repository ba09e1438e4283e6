/*
 * Applies the editor's source and destination choices to the ControlSet. A table of source rules
 * says which groups each source shows and which other boxes it leaves alone, while the destination
 * layout is coded in DestinationOn. RunToggleRule sends a changed box to its rule, and a source
 * rule then reruns the destination rules because the destination layout depends on the source.
 * UsedByChoice answers from box states alone, using the same table, so a group that a box turned
 * off left visible does not count.
 */
#include "harveloconfig/model/selection_rules.h"

#include <algorithm>
#include <vector>
#include <string_view>

namespace harvelo::editor {
namespace {

using Names = std::vector<std::string_view>;

enum class Source { Odbc, Notes, Ldap, Outlook, Tobit, Groupwise, Dbase, Excel, Csv };

const Names kSourceGroups{"GroupBox4", "GroupBox6", "GroupBox7", "Groupbox8",
                              "GroupBox9", "GroupBox15", "GroupBox18", "GroupBox19"};
const Names kMappingGroups{"GroupBox11", "GroupBox13", "GroupBox14", "GroupBox20"};
const Names kSourceBoxes{"CheckBox11", "CheckBox12", "CheckBox13", "CheckBox69", "CheckBox82",
                             "CheckBox83", "CheckBox14", "CheckBox16", "CheckBox17"};
// In the order their rules run again after a source rule.
const Names kDestinationBoxes{"CheckBox6", "CheckBox7", "CheckBox8", "CheckBox15", "CheckBox19", "CheckBox68"};
// These are the destinations that the LDAP and Outlook sources disable and the other sources
// enable; CheckBox19 and CheckBox68 are switched by their check state instead.
const Names kPlainDestinations{"CheckBox6", "CheckBox7", "CheckBox8", "CheckBox15"};
// The table fields of the destination table group.
const Names kTableFields{"Edit178", "Edit179", "Edit180", "Edit182", "Panel3"};

bool Contains(const Names& names, std::string_view name) { return std::find(names.begin(), names.end(), name) != names.end(); }

struct SourceRule {
  Source kind;
  std::string_view box;
  Names sourceGroups;   // shown on page "Source"
  Names mappingGroups;  // shown on the mapping page
  Names sourceGroupsKept;  // neither shown nor hidden
  Names boxesKept;         // source boxes not turned off
};

// OdbcSourceClick reaches the ODBC rule as index 0, so it must stay first. The dBase rule leaves
// the Excel and CSV groups and boxes as they are, and the Excel and CSV rules keep the dBase box
// on, which SourceOn then turns on.
const SourceRule kSourceRules[] = {
    {Source::Odbc, "CheckBox11", {"GroupBox4"}, {"GroupBox11"}, {}, {}},
    {Source::Notes, "CheckBox12", {"Groupbox8"}, {"GroupBox14"}, {}, {}},
    {Source::Ldap, "CheckBox13", {"GroupBox9"}, {"GroupBox13"}, {}, {}},
    {Source::Outlook, "CheckBox69", {"GroupBox15"}, {}, {}, {}},
    {Source::Tobit, "CheckBox82", {"GroupBox18"}, {"GroupBox20"}, {}, {}},
    {Source::Groupwise, "CheckBox83", {"GroupBox19"}, {}, {}, {}},
    {Source::Dbase, "CheckBox14", {}, {"GroupBox11"}, {"GroupBox6", "GroupBox7"}, {"CheckBox16", "CheckBox17"}},
    {Source::Excel, "CheckBox16", {"GroupBox6"}, {"GroupBox11"}, {}, {"CheckBox14"}},
    {Source::Csv, "CheckBox17", {"GroupBox7"}, {"GroupBox11"}, {}, {"CheckBox14"}},
};

const SourceRule* FindSourceRule(std::string_view box) {
  for (const auto& rule : kSourceRules) {
    if (rule.box == box) return &rule;
  }
  return nullptr;
}

void SetDestinationsEnabled(ControlSet& c, bool enabled) {
  for (auto box : kPlainDestinations) c.SetEnabled(box, enabled);
}

bool TobitOrGroupwiseSource(const ControlSet& c) { return c.Checked("CheckBox82") || c.Checked("CheckBox83"); }

void SetTableFields(ControlSet& c, bool shown) {
  for (auto name : kTableFields) c.SetVisible(name, shown);
}

enum class TableFields { All, SourceNameOnly, None };

// The table fields a destination shows, with the source that is chosen.
TableFields TableFieldsOf(const ControlSet& c, std::string_view box) {
  // The LDAP-structure destination, or an LDAP source with CheckBox6 or CheckBox7, shows only
  // Edit182. CheckBox68 shows no table fields, and neither do CheckBox6 or CheckBox7 with a Tobit
  // or GroupWise source. Every other case shows all five.
  const bool turboDbOrPostgres = box == "CheckBox6" || box == "CheckBox7";
  // The ldap layout: of the table fields only the source-name column.
  if (box == "CheckBox19" || (c.Checked("CheckBox13") && turboDbOrPostgres)) return TableFields::SourceNameOnly;
  if (box == "CheckBox68") return TableFields::None;
  if (turboDbOrPostgres && TobitOrGroupwiseSource(c)) return TableFields::None;
  return TableFields::All;
}

// The "on" branch of a destination rule.
void DestinationOn(ControlSet& c, std::string_view box) {
  // Destinations are exclusive: every other destination box is turned off before the layout is
  // set.
  for (auto other : kDestinationBoxes) {
    if (other != box) c.SetChecked(other, false);
  }
  c.SetVisible("GroupBox12", true);
  const bool ldapStructure = box == "CheckBox19";
  const bool outlookStructure = box == "CheckBox68";
  const bool postgres = box == "CheckBox7";
  const bool odbc = box == "CheckBox8";

  // The template group is enabled only for the LDAP-structure destination; for any other
  // destination its box is cleared.
  c.SetEnabled("GroupBox16", ldapStructure);
  if (!ldapStructure) c.SetChecked("CheckBox70", false);
  c.SetVisible("GroupBox5", odbc);
  c.SetVisible("GroupBox17", postgres || ldapStructure || outlookStructure);
  const bool names = postgres || ldapStructure || outlookStructure;
  c.SetEnabled("GroupBox10", names);
  if (!names) c.SetChecked("CheckBox20", false);

  const TableFields fields = TableFieldsOf(c, box);
  // All table fields are shown or hidden together first; for SourceNameOnly, Edit182 is then shown
  // alone. Edit181 is hidden for every destination.
  SetTableFields(c, fields == TableFields::All);
  if (fields == TableFields::SourceNameOnly) c.SetVisible("Edit182", true);
  c.SetVisible("Edit181", false);
  UpdateLdsOption(c);
}

void DestinationRule(ControlSet& c, std::string_view box) {
  if (c.Checked(box)) {
    DestinationOn(c, box);
  } else {
    UpdateLdsOption(c);
  }
}

void RerunDestinationRules(ControlSet& c, Source kind) {
  if (kind == Source::Tobit || kind == Source::Groupwise) {
    // A Tobit or GroupWise source allows only CheckBox6 and CheckBox7, and SourceOn has already
    // turned one on. When both are on, the CheckBox6 rule runs and turns CheckBox7 off.
    DestinationRule(c, c.Checked("CheckBox6") ? "CheckBox6" : "CheckBox7");
    return;
  }
  // Each box is tested when it is reached, and the first on-rule clears the others. So only the
  // first checked box in kDestinationBoxes order stays on and sets the layout.
  for (auto box : kDestinationBoxes) {
    if (c.Checked(box)) DestinationRule(c, box);
  }
}

void SourceOn(ControlSet& c, const SourceRule& rule) {
  // Groups in sourceGroupsKept keep their visibility; every other source group is shown only when
  // the rule lists it.
  for (auto group : kSourceGroups) {
    if (Contains(rule.sourceGroupsKept, group)) continue;
    c.SetVisible(group, Contains(rule.sourceGroups, group));
  }
  for (auto group : kMappingGroups) c.SetVisible(group, Contains(rule.mappingGroups, group));
  // The ODBC source shows Edit137 and hides Edit139; the table sources in GroupBox11 do the
  // reverse. Other sources leave both as they were.
  if (rule.kind == Source::Odbc) {
    c.SetVisible("Edit137", true);
    c.SetVisible("Edit139", false);
  } else if (Contains(rule.mappingGroups, "GroupBox11")) {
    c.SetVisible("Edit139", true);
    c.SetVisible("Edit137", false);
  }
  for (auto box : kSourceBoxes) {
    if (box != rule.box && !Contains(rule.boxesKept, box)) c.SetChecked(box, false);
  }

  // LDAP forces the LDAP-structure destination and Outlook the Outlook-structure one, each
  // disabling the plain destinations. Tobit and GroupWise allow only CheckBox6 and CheckBox7, with
  // CheckBox7 as the default. The rest re-enable the plain destinations and clear both structure
  // destinations.
  switch (rule.kind) {
    case Source::Ldap:
      c.SetChecked("CheckBox19", true);
      SetDestinationsEnabled(c, false);
      break;
    case Source::Outlook:
      c.SetChecked("CheckBox68", true);
      SetDestinationsEnabled(c, false);
      c.SetChecked("CheckBox19", false);
      break;
    case Source::Tobit:
    case Source::Groupwise:
      c.SetEnabled("CheckBox6", true);
      c.SetEnabled("CheckBox7", true);
      c.SetEnabled("CheckBox8", false);
      c.SetEnabled("CheckBox15", false);
      c.SetChecked("CheckBox19", false);
      c.SetChecked("CheckBox68", false);
      if (!c.Checked("CheckBox6") && !c.Checked("CheckBox7")) c.SetChecked("CheckBox7", true);
      break;
    default:
      SetDestinationsEnabled(c, true);
      c.SetChecked("CheckBox19", false);
      c.SetChecked("CheckBox68", false);
      break;
  }
  if (rule.kind != Source::Outlook && rule.kind != Source::Tobit && rule.kind != Source::Groupwise) {
    c.SetChecked("CheckBox65", false);
  }
  if (rule.kind == Source::Excel || rule.kind == Source::Csv) c.SetChecked("CheckBox14", true);
  // The destination rules rerun after the source boxes are settled, so TableFieldsOf sees the new
  // source. Switching from ODBC to Tobit with CheckBox7 on hides every table field.
  RerunDestinationRules(c, rule.kind);
  UpdateLdsOption(c);
}

void SourceRuleFor(ControlSet& c, const SourceRule& rule) {
  if (c.Checked(rule.box)) {
    SourceOn(c, rule);
  } else if (rule.kind == Source::Dbase) {
    c.SetVisible("GroupBox6", false);
    c.SetVisible("GroupBox7", false);
    c.SetChecked("CheckBox16", false);
    c.SetChecked("CheckBox17", false);
    RerunDestinationRules(c, Source::Dbase);
    UpdateLdsOption(c);
  } else {
    UpdateLdsOption(c);
  }
}

// CheckBox11Click: also bound to the convert-to-canonical boxes and the Outlook option boxes.
void OdbcSourceClick(ControlSet& c) { SourceRuleFor(c, kSourceRules[0]); }

// Each of these boxes runs the whole ODBC source rule, which does nothing beyond UpdateLdsOption
// unless CheckBox11 is on.
const Names kBoundToOdbcRule{"CheckBox24", "CheckBox25", "CheckBox26", "CheckBox27", "CheckBox28", "CheckBox29",
                                 "CheckBox30", "CheckBox31", "CheckBox73", "CheckBox74", "CheckBox75"};

}  // namespace

void UpdateLdsOption(ControlSet& c) {
  if (c.Checked("CheckBox7") || c.Checked("CheckBox19") || c.Checked("CheckBox68")) {
    c.SetEnabled("CheckBox79", true);
  } else {
    c.SetChecked("CheckBox79", false);
    c.SetEnabled("CheckBox79", false);
  }
}

void RunToggleRule(ControlSet& c, const std::string& name) {
  // Source boxes match first, then destinations, then the boxes bound to the ODBC rule. CheckBox70
  // and CheckBox20 exclude each other: turning CheckBox70 on clears CheckBox20 and CheckBox18, and
  // CheckBox20 being on clears CheckBox70, also after a change to CheckBox79.
  if (const SourceRule* rule = FindSourceRule(name)) {
    SourceRuleFor(c, *rule);
  } else if (Contains(kDestinationBoxes, name)) {
    DestinationRule(c, name);
  } else if (Contains(kBoundToOdbcRule, name)) {
    OdbcSourceClick(c);
  } else if (name == "CheckBox70") {
    if (c.Checked("CheckBox70")) {
      c.SetChecked("CheckBox20", false);
      c.SetChecked("CheckBox18", false);
    }
  } else if (name == "CheckBox20" || name == "CheckBox79") {
    if (c.Checked("CheckBox20")) c.SetChecked("CheckBox70", false);
  }
}

bool UsedByChoice(const ControlSet& c, std::string_view name) {
  if (Contains(kSourceGroups, name) || Contains(kMappingGroups, name)) {
    // A source or mapping group is used when any checked source lists it. dBase's kept groups are
    // not listed, so with only CheckBox14 on GroupBox6 is unused; with Excel and dBase on, it is
    // used through the Excel rule.
    return std::any_of(std::begin(kSourceRules), std::end(kSourceRules), [&](const SourceRule& rule) {
      return c.Checked(rule.box) && (Contains(rule.sourceGroups, name) || Contains(rule.mappingGroups, name));
    });
  }
  if (name == "Edit137") return c.Checked("CheckBox11");
  // Table name and index name belong to the table source (and the Excel and CSV imports into it); an ODBC
  // source reads its query's rows as they come.
  if (name == "Edit139" || name == "Edit140") return c.Checked("CheckBox14") && !c.Checked("CheckBox11");
  if (name == "GroupBox5") return c.Checked("CheckBox8");
  if (name == "GroupBox17") return c.Checked("CheckBox7") || c.Checked("CheckBox19") || c.Checked("CheckBox68");
  if (Contains(kTableFields, name)) {
    // The first checked destination in kDestinationBoxes order decides, matching the layout
    // DestinationOn gave it. With no destination on, no table field is used.
    for (auto box : kDestinationBoxes) {
      if (!c.Checked(box)) continue;
      const TableFields fields = TableFieldsOf(c, box);
      return fields == TableFields::All || (fields == TableFields::SourceNameOnly && name == "Edit182");
    }
    return false;
  }
  return true;
}

bool AnyDestinationChecked(const ControlSet& c) {
  return std::any_of(kDestinationBoxes.begin(), kDestinationBoxes.end(), [&](auto box) { return c.Checked(box); });
}

bool AnySourceChecked(const ControlSet& c) {
  for (auto box : {"CheckBox11", "CheckBox12", "CheckBox13", "CheckBox69", "CheckBox82", "CheckBox83", "CheckBox14"}) {
    if (c.Checked(box)) return true;
  }
  return false;
}

bool AnyMappedSourceChecked(const ControlSet& c) {
  for (auto box : {"CheckBox11", "CheckBox12", "CheckBox13", "CheckBox69", "CheckBox14"}) {
    if (c.Checked(box)) return true;
  }
  return false;
}

bool IsDirectorySourceWithoutTable(const ControlSet& c) {
  return c.Checked("CheckBox12") || c.Checked("CheckBox13") || c.Checked("CheckBox69");
}

}  // namespace harvelo::editor
