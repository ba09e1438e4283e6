/*
 * Decides whether the job form may be saved by running a fixed, ordered table of completeness
 * checks and then a pass over the numeric edits. Each table entry pairs a condition over the
 * ControlSet with the page, the message and the candidate fields. FirstFailingCheck stops at the
 * first entry whose condition holds, picks the field at fault with AtFault and, where field names
 * are given, appends the name of that field. Only when every entry passes does FirstInvalidNumber
 * walk the editor's controls, skipping edits that are empty or that the chosen source and
 * destination do not use.
 */
#include "harveloconfig/model/save_checks.h"

#include <algorithm>
#include <functional>
#include <initializer_list>
#include <string_view>

#include "common/ini/ini_value_rules.h"
#include "harveloconfig/model/control_table.h"
#include "harveloconfig/model/selection_rules.h"

namespace harvelo::editor {
namespace {

using Condition = std::function<bool(const ControlSet&)>;

// A true result from `fails` blocks saving. When `fieldNames` is given it must be no longer than
// `fields`, because FirstFailingCheck indexes both with the same position.
struct SaveCheck {
  Condition fails;
  std::string_view page;
  std::string_view message;
  std::vector<std::string_view> fields;  // the first empty one is at fault, else the first
  // When given (one per field): the message ends with the name of the field at fault in parentheses.
  std::vector<std::string_view> fieldNames = {};
};

// The first listed field that is an edit with empty text wins; otherwise the first field, or an
// empty name for an empty list. Wendrix names with Edit39 filled and Edit40 empty gives "Edit40";
// the destination check gives "GroupBox3", which is not an edit.
std::string AtFault(const ControlSet& c, const std::vector<std::string_view>& fields) {
  for (auto field : fields) {
    if (c.Kind(field) == ControlKind::Edit && c.Text(field).empty()) return std::string(field);
  }
  return fields.empty() ? std::string() : std::string(fields.front());
}

// True as soon as one named control has empty text; an empty list gives false.
bool AnyEmpty(const ControlSet& c, std::initializer_list<std::string_view> edits) {
  for (auto edit : edits) {
    if (c.Text(edit).empty()) return true;
  }
  return false;
}

// A group and an edit of it that the chosen source and destination use, the edit empty.
Condition UsedAndEmpty(std::string_view group, std::string_view edit) {
  // Both the group and the edit must be in use, so a field of a source that is not chosen never
  // fails. For example, Edit139 counts only while the dBase box is on and the ODBC box is off.
  return [group, edit](const ControlSet& c) {
    return UsedByChoice(c, group) && UsedByChoice(c, edit) && c.Text(edit).empty();
  };
}

// A field of the source or destination table group on the mapping page that must not be empty.
SaveCheck MappingField(std::string_view group, std::string_view edit, std::string_view message) {
  return {UsedAndEmpty(group, edit), kPageMapping, message, {edit}};
}

// Built once, on the first call, and kept for the program's life. The order of entries is the
// order in which failures are found: a missing destination is reported before a missing source,
// and both before any incomplete group.
const std::vector<SaveCheck>& Checks() {
  static const std::vector<SaveCheck> checks{
      {[](const ControlSet& c) { return !AnyDestinationChecked(c); }, kPageDestination, "No destination selected",
       {"GroupBox3"}},
      {[](const ControlSet& c) { return !AnySourceChecked(c); }, kPageSource, "No source selected", {"GroupBox2"}},
      {[](const ControlSet& c) { return c.Checked("CheckBox20") && AnyEmpty(c, {"Edit39", "Edit40", "Edit42"}); },
       kPageWendrix, "Wendrix Names configuration not complete (wxnames, name field1 or phone field)",
       {"Edit39", "Edit40", "Edit42"}},
      {[](const ControlSet& c) {
         return c.Checked("CheckBox70") && AnyEmpty(c, {"Edit216", "Edit217", "Edit218", "Edit219", "Edit225"});
       },
       kPageWendrix,
       "Wendrix Template configuration not complete (databasename, tablename, templatename, line field or phone "
       "field)",
       {"Edit216", "Edit217", "Edit218", "Edit219", "Edit225"}},
      {[](const ControlSet& c) { return c.Checked("CheckBox69") && c.Items("ListBox6").empty(); }, kPageSource,
       "No Outlook Folders configured", {"ListBox6"}},
      {[](const ControlSet& c) {
         // An empty Tobit folder list passes while CheckBox160 or CheckBox161 is on.
         return c.Checked("CheckBox82") && c.Items("ListBox3").empty() && !c.Checked("CheckBox160") &&
                !c.Checked("CheckBox161");
       },
       kPageSource, "No Tobit Folders configured", {"ListBox3"}},
      {[](const ControlSet& c) {
         return c.Checked("CheckBox83") && c.Items("ListBox9").empty() && !c.Checked("CheckBox173") &&
                !c.Checked("CheckBox174");
       },
       kPageSource, "No Groupwise Folders configured", {"ListBox9"}},
      // An empty port saves the program's default port.
      {[](const ControlSet& c) {
         // This entry has field names. With Edit233 filled and Edit234 empty, the fault is Edit234
         // and the message becomes "postgres destination configuration not complete (dbpassword)".
         return UsedByChoice(c, "GroupBox17") && AnyEmpty(c, {"Edit233", "Edit234", "Edit8"});
       },
       kPageDestination, "postgres destination configuration not complete", {"Edit233", "Edit234", "Edit8"},
       {"dbuser", "dbpassword", "host"}},
      {[](const ControlSet& c) { return UsedByChoice(c, "GroupBox9") && AnyEmpty(c, {"Edit22", "Edit23"}); },
       kPageSource, "ldap source configuration not complete (searchbase or searchstring)", {"Edit22", "Edit23"}},
      {[](const ControlSet& c) { return UsedByChoice(c, "Groupbox8") && AnyEmpty(c, {"Edit18", "Edit19"}); },
       kPageSource, "Notes source configuration not complete (database or view)", {"Edit18", "Edit19"}},
      {[](const ControlSet& c) { return UsedByChoice(c, "GroupBox7") && AnyEmpty(c, {"Edit12"}); }, kPageSource,
       "CSV source configuration not complete (path", {"Edit12"}},
      {[](const ControlSet& c) {
         return UsedByChoice(c, "GroupBox6") && AnyEmpty(c, {"Edit10", "Edit11", "Edit15", "Edit16"});
       },
       kPageSource, "Excel source configuration not complete (path, worksheet, start, continue)",
       {"Edit10", "Edit11", "Edit15", "Edit16"}},
      MappingField("GroupBox11", "Edit137", "Source configuration not complete (path to sql file)"),
      MappingField("GroupBox11", "Edit138", "Source configuration not complete (database name)"),
      MappingField("GroupBox11", "Edit139", "Source configuration not complete (table name)"),
      MappingField("GroupBox11", "Edit140", "Source configuration not complete (index name)"),
      MappingField("GroupBox11", "Edit141", "Source configuration not complete (key field)"),
      MappingField("GroupBox12", "Edit176", "Destination table configuration not complete (database name)"),
      MappingField("GroupBox12", "Edit177", "Destination table configuration not complete (tablename name)"),
      MappingField("GroupBox12", "Edit178", "Destination table configuration not complete (index name)"),
      MappingField("GroupBox12", "Edit179", "Destination table configuration not complete (key field)"),
      MappingField("GroupBox12", "Edit180", "Destination table configuration not complete (reminder field)"),
  };
  return checks;
}

// --- Numbers

// Whether the edit is in use: it and each group around it belong to the chosen source and destination, the
// names and template groups to their options when they are on.
bool InUse(const ControlSet& c, std::string_view name) {
  // Walks from the control up through its parents until FindControl returns null, so every
  // enclosing group must be in use too. The names group GroupBox10 also needs CheckBox20 on, and
  // the template group GroupBox16 needs CheckBox70 on.
  for (const ControlSpec* control = FindControl(name); control != nullptr; control = FindControl(control->parent)) {
    if (control->name == "GroupBox10" && !c.Checked("CheckBox20")) return false;
    if (control->name == "GroupBox16" && !c.Checked("CheckBox70")) return false;
    if (!UsedByChoice(c, control->name)) return false;
  }
  return true;
}

// The nearest enclosing control of kind Page names the tab to show; the result is empty when the
// chain holds none.
std::string PageOf(std::string_view name) {
  for (const ControlSpec* control = FindControl(name); control != nullptr; control = FindControl(control->parent)) {
    if (control->kind == ControlKind::Page) return control->name;
  }
  return {};
}

// Why a text is not a number of that kind, or nothing.
std::optional<std::string> NumberProblem(NumberKind kind, std::string_view text) {
  // Outside-line codes are checked as text and not parsed, so leading zeros are kept and count
  // towards the limit. "0044" passes whenever kOutsideLineCodeDigits is at least 4.
  if (kind == NumberKind::OutsideLineCode) {
    const bool digits = std::all_of(text.begin(), text.end(), [](char ch) { return ch >= '0' && ch <= '9'; });
    if (digits && text.size() <= kOutsideLineCodeDigits) return std::nullopt;
    return "is not an outside-line code (digits only, at most " + std::to_string(kOutsideLineCodeDigits) + ")";
  }
  // Every other kind needs parseIniInteger to yield a value. A Port text of "70000" parses but
  // fails the range and gets the port message.
  const std::optional<int> number = ini_detail::parseIniInteger(text);
  switch (kind) {
    case NumberKind::NotNegative:
      if (number && *number >= 0) return std::nullopt;
      return "is not a whole number of 0 or more";
    case NumberKind::Positive:
      if (number && *number >= 1) return std::nullopt;
      return "is not a whole number of 1 or more";
    case NumberKind::Port:
      if (number && *number >= 1 && *number <= 65535) return std::nullopt;
      return "is not a port number from 1 to 65535";
    // Any other kind only has to parse.
    default:
      if (number) return std::nullopt;
      return "is not a whole number";
  }
}

// The first edit in use whose text is not a number of its kind. An empty edit saves its key's default.
std::optional<CheckFailure> FirstInvalidNumber(const ControlSet& c) {
  // Controls are visited in EditorControls order, so the first invalid one in that order is
  // reported. The cheap tests for kind, empty text and use come before any parsing.
  for (const auto& control : EditorControls()) {
    if (control.number == NumberKind::None || c.Text(control.name).empty() || !InUse(c, control.name)) continue;
    if (auto problem = NumberProblem(control.number, c.Text(control.name))) {
      // A caption Port with text 70000 gives the message Port: "70000" is not a port number from 1
      // to 65535, with the page found from the control's parents.
      return CheckFailure{PageOf(control.name), control.caption + ": \"" + c.Text(control.name) + "\" " + *problem, control.name};
    }
  }
  return std::nullopt;
}

}  // namespace

std::optional<CheckFailure> FirstFailingCheck(const ControlSet& controls) {
  for (const auto& check : Checks()) {
    if (!check.fails(controls)) continue;
    const std::string control = AtFault(controls, check.fields);
    std::string message(check.message);
    // Appends the parenthesised name of the field at fault; without field names the message stays
    // as written.
    for (std::size_t i = 0; i < check.fieldNames.size(); ++i) {
      if (check.fields[i] == control) message += " (" + std::string(check.fieldNames[i]) + ")";
    }
    return CheckFailure{std::string(check.page), message, control};
  }
  return FirstInvalidNumber(controls);
}

// Counts only the table entries; the number pass is not included.
int SaveCheckCount() { return static_cast<int>(Checks().size()); }

}  // namespace harvelo::editor
