#include <gtest/gtest.h>

#include "db/dataset/key_range.h"
#include "db/dataset/packed_row.h"
#include "db/dataset/sql_identifiers.h"

using namespace harvelo::db;

namespace {

TEST(SqlIdentifiers, TableAndColumnNameRules) {
  struct Case {
    std::string name;
    bool column, table;
  };
  for (const auto& c : std::vector<Case>{{"phone", true, true},
                                         {"Telefon_Buch2", true, true},
                                         {"_x", true, true},
                                         {"crm.phone", false, true},
                                         {"", false, false},
                                         {"2phone", false, false},
                                         {"a.b.c", false, false},
                                         {".phone", false, false},
                                         {"crm.", false, false},
                                         {"phone; drop table x", false, false},
                                         {"a\"b", false, false},
                                         {"o'neil", false, false},
                                         {"name vorname", false, false},
                                         {"Müller", false, false},
                                         {"tab\tname", false, false}}) {
    EXPECT_EQ(isValidColumnName(c.name), c.column) << c.name;
    EXPECT_EQ(isValidTableName(c.name), c.table) << c.name;
  }
}

TEST(SqlIdentifiers, RefusalNamesTheValueAndWhatItIs) {
  try {
    requireTableName("phone; drop table x");
    FAIL();
  } catch (const InvalidIdentifierError& e) {
    EXPECT_EQ(std::string(e.what()).rfind("Invalid table name \"phone; drop table x\": ", 0), 0u) << e.what();
  }
  try {
    requireColumnName("a\"b", "key field");
    FAIL();
  } catch (const DataSetError& e) {
    EXPECT_EQ(std::string(e.what()).rfind("Invalid key field \"a\"b\": ", 0), 0u) << e.what();
  }
}

TEST(SqlIdentifiers, IndexFieldLists) {
  EXPECT_EQ(parseIndexFieldList("name"), std::vector<std::string>{"name"});
  EXPECT_EQ(parseIndexFieldList("name;vorname"), (std::vector<std::string>{"name", "vorname"}));
  EXPECT_EQ(parseIndexFieldList(" firma , name ;ort"), (std::vector<std::string>{"firma", "name", "ort"}));
  for (std::string bad : {"", "  ", "name;", ";name", "name;;ort", "name vorname", "name,1x", "name) desc"})
    EXPECT_THROW(parseIndexFieldList(bad), InvalidIdentifierError) << bad;
  EXPECT_EQ(tableWithoutSchema("crm.phone"), "phone");
  EXPECT_EQ(tableWithoutSchema("phone"), "phone");
  EXPECT_EQ(quoteIdentifier("we\"ird"), "\"we\"\"ird\"");
}

TEST(KeyRange, ConditionComparesLeadingIndexFieldsAsRowValues) {
  KeyRange range;
  std::vector<std::string> params;
  auto mark = [](std::size_t n) { return "$" + std::to_string(n); };
  EXPECT_EQ(range.condition({"name", "vorname"}, params, mark), "");
  range.set({"M"}, {"N", "Z"}, 2, "table phone");
  EXPECT_EQ(range.condition({"name", "vorname"}, params, mark), "(name) >= ($1) AND (name, vorname) <= ($2, $3)");
  EXPECT_EQ(params, (std::vector<std::string>{"M", "N", "Z"}));
  EXPECT_THROW(range.set({"a", "b", "c"}, {}, 2, "table phone"), DataSetError);
  EXPECT_THROW(range.set({"a"}, {"a"}, 0, "table phone"), DataSetError);
  EXPECT_THROW(requireKeyWidth(0, 2, "table phone"), DataSetError);
  EXPECT_NO_THROW(requireKeyWidth(2, 2, "table phone"));
}

TEST(PackedRow, KeepsNullEmptyTextAndBytesApart) {
  const std::vector<FieldValue> values = {std::nullopt, std::string(), std::string("Müller"),
                                          std::string("\0\xff\x01", 3), std::nullopt, std::string(70000, 'x')};
  PackedRow row(values);
  EXPECT_EQ(row.size(), values.size());
  EXPECT_EQ(row.unpack(), values);
  EXPECT_EQ(PackedRow(std::vector<FieldValue>{}).size(), 0u);
  EXPECT_THROW(row.get(6), DataSetError);
}

}  // namespace
