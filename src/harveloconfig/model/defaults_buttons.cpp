#include "harveloconfig/model/defaults_buttons.h"

#include <array>
#include <utility>

#include "common/cipher/stored_password.h"
#include "common/ini/ini_file.h"
#include "common/ini/job_file_keys.h"
#include "harveloconfig/model/control_table.h"
#include "harveloconfig/model/job_file_form.h"
#include "harveloconfig/model/save_checks.h"
#include "harveloconfig/model/selection_rules.h"

namespace harvelo::editor {
namespace {

namespace k = jobfile::keys;
using Values = std::initializer_list<std::pair<const char*, const char*>>;

void SetTexts(ControlSet& c, Values values) {
  for (const auto& [edit, text] : values) c.SetText(edit, text);
}

// The two preconditions of the mapping-page buttons; false (after reporting) when one fails.
bool MappingPreconditions(DefaultsContext& context, bool tobitAndGroupwiseCount) {
  const ControlSet& c = context.controls;
  if (!AnyDestinationChecked(c)) {
    context.report(std::string(kPageDestination), "No destination selected");
    return false;
  }
  if (!(tobitAndGroupwiseCount ? AnySourceChecked(c) : AnyMappedSourceChecked(c))) {
    context.report(std::string(kPageSource), "No source selected");
    return false;
  }
  return true;
}

void SourceTableDefaults(DefaultsContext& context) {
  if (!MappingPreconditions(context, true)) return;
  ControlSet& c = context.controls;
  const auto& fields = PhoneBookFieldNames();
  for (int n = 1; n <= k::Quelle::kMapSize; ++n) {
    c.SetText(SourceFieldEdit(n), n <= static_cast<int>(fields.size()) ? fields[n - 1] : "");
  }
  for (int n = 1; n <= k::Quelle::kMapSize; ++n) c.SetChecked(SourceAkzBox(n), false);
  const std::string& folder = context.programFolder;
  if (c.Checked("CheckBox11")) {
    c.SetText("Edit137", folder + "query.sql");
    c.SetText("Edit138", "Enter ODBC DSN name here");
    c.SetText("Edit139", "");
  } else if (c.Checked("CheckBox14")) {
    c.SetText("Edit137", "");
    c.SetText("Edit138", folder + "data");
    c.SetText("Edit139", "input.dbf");
  } else {
    return;
  }
  SetTexts(c, {{"Edit140", "ID"}, {"Edit141", "ID"}, {"Edit142", ""}, {"Edit143", ""}, {"Edit144", ""}});
  c.SetChecked("CheckBox36", false);
}

void DestinationTableDefaults(DefaultsContext& context) {
  if (!MappingPreconditions(context, true)) return;
  ControlSet& c = context.controls;
  const auto& fields = PhoneBookFieldNames();
  for (int n = 1; n <= k::Ziel::kMapSize; ++n) {
    c.SetText(DestinationFieldEdit(n), n <= static_cast<int>(fields.size()) ? fields[n - 1] : "");
  }
  c.SetText("Edit182", "sourcefield");
  const std::string data = context.programFolder + "data";
  struct Row {
    const char* box;
    std::array<std::string, 5> values;  // database, table, index, key, reminder
  };
  const Row rows[] = {
      {"CheckBox19", {"morvane", "ldap", "name", "", ""}},
      {"CheckBox68", {"morvane", "outlook_shared", "name", "", ""}},
      {"CheckBox6", {data, "phone1.dat", "id", "id", "merker"}},
      {"CheckBox15", {data, "standard.dbf", "id", "id", "merker"}},
      {"CheckBox7", {"morvane", "phone5", "id", "id", "merker"}},
      {"CheckBox8", {"Enter DSN Name", "Enter table or view", "id", "id", "merker"}},
      {"CheckBox12", {"morvane", "phone5", "info3", "info3", "merker"}},  // Notes source, any destination
  };
  const char* edits[] = {"Edit176", "Edit177", "Edit178", "Edit179", "Edit180"};
  for (const auto& row : rows) {
    if (!c.Checked(row.box)) continue;
    for (std::size_t i = 0; i < row.values.size(); ++i) c.SetText(edits[i], row.values[i]);
  }
}

void LdapMappingDefaults(DefaultsContext& context) {
  if (!MappingPreconditions(context, false)) return;
  SetTexts(context.controls, {{"Edit25", "displayname"},
                              {"Edit26", "l"},
                              {"Edit27", ""},
                              {"Edit28", "department"},
                              {"Edit29", "telephonenumber"},
                              {"Edit30", "othertelephone"},
                              {"Edit31", "mobile"},
                              {"Edit32", "othermobile"},
                              {"Edit33", "homephone"},
                              {"Edit34", "otherhomephone"},
                              {"Edit35", ""},
                              {"Edit36", "mail"},
                              {"Edit37", "facsimiletelephonenumber"},
                              {"Edit38", "cn"},
                              {"Edit244", "thumbnailPhoto"}});
}

void NotesMappingDefaults(DefaultsContext& context) {
  if (!MappingPreconditions(context, false)) return;
  ControlSet& c = context.controls;
  const std::pair<int, const char*> items[] = {
      {1, "lastname"},   {2, "firstname"},  {4, "department"},           {5, "city"},
      {6, "jobtitle"},   {7, "assistent"},  {8, "company"},              {11, "officezip"},
      {12, "location"},  {14, "officestreetaddress"}, {16, "country"},   {17, "officephonenumber"},
      {18, "cellphonenumber"}, {20, "phonenumber"}, {21, "officefaxnumber"}, {22, "mailaddress"}};
  for (int n = 1; n <= k::QuelleNotes::kMapSize; ++n) c.SetText(NotesFieldEdit(n), "");
  for (const auto& [n, item] : items) c.SetText(NotesFieldEdit(n), item);
  c.SetText("Edit245", "ContactPhoto");
  for (auto box : {"CheckBox32", "CheckBox33", "CheckBox34", "CheckBox35"}) c.SetChecked(box, true);
}

void TobitMappingDefaults(DefaultsContext& context) {
  ControlSet& c = context.controls;
  ResetTobitGrid(c);
  const char* fields[] = {"lastname", "firstname", "salutation", "department", "", "title", "", "company", "", "",
                          "zipcode", "city", "", "street", "", "country", "phoneoffice", "phonemobile", "",
                          "phoneprivate", "faxnumber", "email", "altemail", "", "", "website", "", "_id", ""};
  for (int row = 1; row <= 29; ++row) c.SetCell("StringGrid3", 1, row, fields[row - 1]);
}

void LdapSourceDefaults(DefaultsContext& context) {
  ControlSet& c = context.controls;
  c.SetText("Edit20", std::string(kLdapUserPlaceholder));
  SetTexts(c, {{"Edit21", ""}, {"Edit24", "0"}, {"Edit183", "0"}});
  c.SetText("Edit22", std::string(k::QuelleLdap::Suchbasis.programDefault));
  c.SetText("Edit23", std::string(k::QuelleLdap::Suchstring.programDefault));
  c.SetChecked("CheckBox18", false);
  c.SetItems("Memo3", {});
}

void OutlookSourceDefaults(DefaultsContext& context) {
  ControlSet& c = context.controls;
  SetTexts(c, {{"Edit232", "0"}, {"Edit230", "49"}, {"Edit231", "0"}});
  c.SetChecked("CheckBox73", true);
  c.SetChecked("CheckBox74", false);
  c.SetChecked("CheckBox75", false);
}

void TobitSourceDefaults(DefaultsContext& context) {
  ControlSet& c = context.controls;
  SetTexts(c, {{"Edit238", "0"}, {"Edit236", "49"}, {"Edit237", "0"}});
  c.SetChecked("CheckBox160", false);
  c.SetChecked("CheckBox161", true);
  c.SetChecked("CheckBox544", false);
}

void GroupwiseSourceDefaults(DefaultsContext& context) {
  ControlSet& c = context.controls;
  SetTexts(c, {{"Edit241", "0"}, {"Edit239", "49"}, {"Edit240", "0"}});
  c.SetChecked("CheckBox173", false);
  c.SetChecked("CheckBox174", true);
  c.SetChecked("CheckBox180", false);
}

void WendrixNamesDefaults(DefaultsContext& context) {
  ControlSet& c = context.controls;
  if (!c.Checked("CheckBox69")) return;
  SetTexts(c, {{"Edit39", "wxnames"},
               {"Edit40", "fileas"},
               {"Edit41", ""},
               {"Edit42", "businesstelephonenumber"},
               {"Edit43", "0"},
               {"Edit44", ""}});
  c.SetChecked("CheckBox23", true);
}

void OutlookFieldsHelpButton(DefaultsContext& context) {
  context.controls.SetItems("Memo4", OutlookFieldsHelp());
  context.controls.SetVisible("Memo4", true);
}

void LdsDefaults(DefaultsContext& context) {
  namespace l = k::LDS;
  ControlSet& c = context.controls;
  c.SetText("Edit247", "localhost");
  c.SetText("Edit248", "389");
  c.SetText("Edit249", std::string(l::user.programDefault));
  const std::string stored = context.jobIni != nullptr ? context.jobIni->readString(l::kSection, l::password.key, "") : "";
  c.SetText("Edit250", DecryptLdsPassword(context.decrypt, stored));
  const std::string table = c.Text("Edit177");
  c.SetText("Edit251", "OU=" + table + ",OU=phonebooks," + std::string(k::kDefaultDirectoryDomain));
  std::string query = "???";
  if (c.Checked("CheckBox7")) {
    query = context.programFolder + "LDSphonebook.sql";
  } else if (c.Checked("CheckBox19")) {
    query = context.programFolder + "LDSldap.sql";
  } else if (c.Checked("CheckBox68")) {
    query = context.programFolder + "LDSoutlook.sql";
  }
  c.SetText("Edit252", query);
  c.SetText("Edit253", table);
  c.SetText("Edit254", "uid");
  c.SetText("Edit255", std::string(l::objectClass.programDefault));
  c.SetText("Edit256", std::string(l::merker.programDefault));
  c.SetText("Edit257", "cn");
}

}  // namespace

const std::vector<std::string>& OutlookFieldsHelp() {
  static const std::vector<std::string> lines{
      "Possible standard fields are:", "fileas", "firstname", "lastname", "companyname", "department",
      "businessfaxnumber", "email1address", "webpage", "businesstelephonenumber", "business2telephonenumber",
      "mobiletelephonenumber", "hometelephonenumber", "home2telephonenumber", "othertelephonenumber",
      "primarytelephonenumber", "cartelephonenumber", "isdnnnumber", "assistanttelephonenumber",
      "companymaintelephonenumber", "or any other userdefined field"};
  return lines;
}

bool RunDefaultsButton(const std::string& name, DefaultsContext& context) {
  static const std::pair<const char*, void (*)(DefaultsContext&)> kButtons[] = {
      {"Button7", &SourceTableDefaults},     {"Button4", &DestinationTableDefaults},
      {"Button9", &LdapMappingDefaults},     {"Button8", &NotesMappingDefaults},
      {"Button22", &TobitMappingDefaults},   {"Button12", &LdapSourceDefaults},
      {"Button13", &OutlookSourceDefaults},  {"Button17", &TobitSourceDefaults},
      {"Button21", &GroupwiseSourceDefaults}, {"Button14", &WendrixNamesDefaults},
      {"Button15", &OutlookFieldsHelpButton}, {"Button23", &LdsDefaults},
  };
  for (const auto& [button, run] : kButtons) {
    if (name == button) {
      run(context);
      return true;
    }
  }
  return false;
}

void StringGrid3SelectCell(ControlSet& controls, int column, int row) {
  controls.SetGridEditing("StringGrid3", !(column == 0 || row == 0 || row == 26));
}

}  // namespace harvelo::editor
