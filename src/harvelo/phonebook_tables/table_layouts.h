#pragma once
// Column and index layouts of the PostgreSQL tables the synchronisation program creates: the standard
// phone book, the `ldap` table, the `outlook_shared` table and the picture tables.
#include <string>
#include <vector>

namespace harvelo::phonebook {

struct ColumnDefinition {
  std::string name;
  std::string type;  // as written in CREATE TABLE
};

struct IndexDefinition {
  std::string suffix;   // the index is named <table><r><suffix>
  std::string columns;  // column list as written in CREATE INDEX
};

struct TableLayout {
  std::vector<ColumnDefinition> columns;  // in table order, without the closing `uid` key
  std::vector<IndexDefinition> indexes;   // in creation order
};

const TableLayout& phoneBookLayout();
const TableLayout& ldapLayout();
const TableLayout& outlookLayout();
const TableLayout& pictureLayout();  // columns only: its two indexes have fixed names (createPictureTableScript)

// The creation text of the phone-book, ldap and outlook layouts: CREATE TABLE (ending with the primary key
// on `uid`) WITHOUT OIDS, owner postgres, all rights to postgres, morvane and mobile, then one btree index
// per layout index named <table without schema><r><suffix>. The table name is used unquoted.
std::string createTableScript(const TableLayout& layout, const std::string& table, int r);
// The creation text of a picture table.
std::string createPictureTableScript(const std::string& table);

}  // namespace harvelo::phonebook
