#pragma once
// The source and destination boxes of the job editor behave as exclusive choices: turning one on turns the
// others off, shows the groups that kind needs, hides the others and enables only the destinations the source
// allows. The rules run whenever a box changes state, by a person or by code (also while a job file loads).
// No rule restores the design state: turning a box off leaves the groups as the last rule set them.
#include <string>
#include <string_view>

#include "harveloconfig/model/control_set.h"

namespace harvelo::editor {

// Runs the rule bound to the check box `name` after its state changed (nothing for boxes without a rule).
void RunToggleRule(ControlSet& controls, const std::string& name);

// Enables the directory-export box for a PostgreSQL, LDAP-structure or Outlook-structure destination;
// otherwise turns it off and disables it.
void UpdateLdsOption(ControlSet& controls);

// Whether the source and destination that are chosen use the group or field `name`: what the rules of the
// boxes that are on show, whatever a box turned off left shown. Controls that no rule switches are used.
bool UsedByChoice(const ControlSet& controls, std::string_view name);

// Which source and destination boxes are on.
bool AnyDestinationChecked(const ControlSet& controls);
// ODBC, Notes, LDAP, Outlook, Tobit, GroupWise and dBase (the Excel and CSV boxes turn dBase on).
bool AnySourceChecked(const ControlSet& controls);
// The same without Tobit and GroupWise (the field-mapping defaults buttons of the LDAP and Notes maps).
bool AnyMappedSourceChecked(const ControlSet& controls);
// A Notes, LDAP or Outlook source: no source table.
bool IsDirectorySourceWithoutTable(const ControlSet& controls);

}  // namespace harvelo::editor
