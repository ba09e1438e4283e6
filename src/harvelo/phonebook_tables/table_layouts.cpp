#include "harvelo/phonebook_tables/table_layouts.h"

#include "db/dataset/sql_identifiers.h"

namespace harvelo::phonebook {
namespace {

void addColumns(TableLayout& layout, std::initializer_list<const char*> names, const std::string& type) {
  for (const char* n : names) layout.columns.push_back({n, type});
}

void addSingleColumnIndexes(TableLayout& layout, std::initializer_list<const char*> columns) {
  for (const char* c : columns) layout.indexes.push_back({c, c});
}

std::string createTableText(const TableLayout& layout, const std::string& table) {
  std::string sql = "CREATE TABLE " + table + "\n(\n";
  for (const auto& c : layout.columns) sql += "  " + c.name + " " + c.type + ",\n";
  sql += "  uid serial NOT NULL,\n  PRIMARY KEY (uid)\n)\nWITHOUT OIDS;\n";
  sql += "ALTER TABLE " + table + " OWNER TO postgres;\n";
  for (const char* role : {"postgres", "morvane", "mobile"}) sql += "GRANT ALL ON TABLE " + table + " TO " + role + ";\n";
  return sql;
}

}  // namespace

const TableLayout& phoneBookLayout() {
  static const TableLayout layout = [] {
    TableLayout l;
    addColumns(l, {"name", "vorname", "anrede", "abteilung", "standort", "funktion", "vertreter"}, "varchar(50)");
    addColumns(l, {"firma", "firma2"}, "varchar(100)");
    addColumns(l, {"plz", "bes_plz"}, "varchar(15)");
    addColumns(l, {"ort"}, "varchar(100)");
    addColumns(l, {"ortsteil"}, "varchar(50)");
    addColumns(l, {"strasse"}, "varchar(100)");
    addColumns(l, {"postfach"}, "varchar(15)");
    addColumns(l, {"land"}, "varchar(50)");
    addColumns(l, {"buero", "mobil", "alternativ", "privat", "telefax"}, "varchar(30)");
    addColumns(l, {"email", "email2"}, "varchar(50)");
    addColumns(l, {"stichwort"}, "varchar(60)");
    addColumns(l, {"branche"}, "varchar(50)");
    addColumns(l, {"info1", "info2", "info3", "info4"}, "varchar(255)");
    addColumns(l, {"buero_nr", "mobil_nr", "altern_nr", "privat_nr"}, "varchar(30)");
    addColumns(l, {"kpx"}, "bool DEFAULT false");
    addColumns(l, {"info"}, "text");
    addColumns(l, {"id"}, "varchar(50)");
    addColumns(l, {"image"}, "bytea");
    addColumns(l, {"merker"}, "varchar(255)");
    addColumns(l, {"refcode"}, "varchar(255)");
    addColumns(l, {"datevid", "sourcefield"}, "varchar(80)");
    l.indexes = {{"name", "name, vorname"}, {"vorname", "vorname"}, {"firma", "firma, name"},
                 {"abteilung", "abteilung, name"}};
    addSingleColumnIndexes(l, {"standort", "ort", "anrede", "funktion", "vertreter", "info1", "info2", "info3",
                               "buero_nr", "mobil_nr", "altern_nr", "privat_nr", "refcode", "merker", "datevid"});
    l.indexes.push_back({"datevtyp", "info1, refcode"});
    l.indexes.push_back({"id", "id"});
    return l;
  }();
  return layout;
}

const TableLayout& ldapLayout() {
  static const TableLayout layout = [] {
    TableLayout l;
    addColumns(l, {"name"}, "varchar(50)");
    addColumns(l, {"tel1", "tel2", "tel3", "tel4", "tel5", "tel6"}, "varchar(35)");
    addColumns(l, {"tel7"}, "varchar(50)");
    addColumns(l, {"mail"}, "varchar(50)");
    addColumns(l, {"fax"}, "varchar(35)");
    addColumns(l, {"info1", "info2", "info3"}, "varchar(50)");
    addColumns(l, {"rawtel1", "rawtel2", "rawtel3", "rawtel4", "rawtel5", "rawtel6", "rawtel7"}, "varchar(50)");
    addColumns(l, {"merker", "refcode", "sourcefield"}, "varchar(255)");
    addColumns(l, {"image"}, "bytea");
    addSingleColumnIndexes(l, {"name", "info1", "merker", "refcode", "rawtel1", "rawtel2", "rawtel3", "rawtel4",
                               "rawtel5", "rawtel6", "rawtel7"});
    return l;
  }();
  return layout;
}

const TableLayout& outlookLayout() {
  static const TableLayout layout = [] {
    TableLayout l;
    const std::initializer_list<const char*> kpx = {
        "geschaeft_kpx", "geschaeft2_kpx", "mobil_kpx", "privat_kpx", "privat2_kpx", "alternativ_kpx",
        "haupt_kpx",     "auto_kpx",       "isdn_kpx",  "sekretariat_kpx", "firma_kpx"};
    addColumns(l, {"person", "name", "vorname", "ort", "firma", "abteilung", "telefax", "email", "web",
                   "geschaeft_no", "geschaeft2_no", "mobil_no", "privat_no", "privat2_no", "alternativ_no",
                   "haupt_no", "auto_no", "isdn_no", "sekretariat_no", "firma_no"},
               "varchar(100)");
    addColumns(l, kpx, "varchar(100)");
    addColumns(l, {"image"}, "bytea");
    addColumns(l, {"entry", "store", "folder_entry"}, "text");
    addColumns(l, {"merker"}, "varchar(50)");
    addColumns(l, {"sourcefield"}, "varchar(80)");
    l.indexes = {{"name", "person, firma, abteilung"}, {"firma", "firma, person"}, {"merker", "merker"},
                 {"abteilung", "abteilung, person"}, {"ort", "ort"}};
    addSingleColumnIndexes(l, kpx);
    return l;
  }();
  return layout;
}

const TableLayout& pictureLayout() {
  static const TableLayout layout = [] {
    TableLayout l;
    addColumns(l, {"picture_id"}, "varchar(100)");
    addColumns(l, {"line_name", "path", "source"}, "varchar(150)");
    addColumns(l, {"modified"}, "timestamp");
    addColumns(l, {"image"}, "bytea");
    return l;
  }();
  return layout;
}

std::string createTableScript(const TableLayout& layout, const std::string& table, int r) {
  std::string sql = createTableText(layout, table);
  const std::string prefix = std::string(db::tableWithoutSchema(table)) + std::to_string(r);
  for (const auto& index : layout.indexes)
    sql += "CREATE INDEX " + prefix + index.suffix + " ON " + table + " USING btree (" + index.columns + ");\n";
  return sql;
}

std::string createPictureTableScript(const std::string& table) {
  const std::string bare(db::tableWithoutSchema(table));
  return createTableText(pictureLayout(), table) +  //
         "CREATE INDEX " + bare + "_picture_id ON " + table + " USING btree (picture_id);\n" +
         "CREATE unique INDEX " + bare + "_line_name ON " + table + " USING btree (line_name);\n";
}

}  // namespace harvelo::phonebook
