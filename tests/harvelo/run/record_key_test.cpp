#include <gtest/gtest.h>

#include "harvelo/run/record_key.h"

namespace harvelo::run {
namespace {

TEST(RecordKey, ConvertedDigits) {
  const std::vector<std::pair<std::string, std::string>> cases{
      {"07-11", "711"},      {"042", "42"},           {"0000", "0"},
      {"abc", ""},           {"", ""},                {"2147483647", "2147483647"},
      {"2147483648", "2147483648"}, {"123456789012", "123456789012"}, {"+49 (30) 12", "493012"},
      {"00000000000000000012", "12"},
  };
  for (const auto& [value, expected] : cases) EXPECT_EQ(ConvertedDigits(value), expected) << value;
}

TEST(RecordKey, JoinsKeyFieldsAndFallsBackToIntegers) {
  const std::map<std::string, std::string> record{{"A", "x"}, {"B", "7"}};
  const FieldTextReader read = [&record](const std::string& field) {
    auto it = record.find(field);
    if (it == record.end()) throw std::runtime_error("no field " + field);
    return it->second;
  };
  EXPECT_EQ(JoinKeyFields(KeyFieldNames("A", "", "B", ""), read), "x7");
  EXPECT_THROW(JoinKeyFields(KeyFieldNames("A", "C", "", ""), read), std::runtime_error);
  EXPECT_THROW(JoinKeyFields(KeyFieldNames("", "", "", ""), [](const std::string&) -> std::string {
                 throw std::runtime_error("A key field of the source has no name");
               }),
               std::runtime_error);
}

// The key the record loop and the second walk of the source both build.
TEST(RecordKey, SourceRecordKeyConvertsAndPutsTheSourceNameInFront) {
  const std::map<std::string, std::string> record{{"A", "07-"}, {"B", "11"}, {"E", "x"}};
  const FieldTextReader read = [&record](const std::string& field) { return record.at(field); };
  const std::vector<std::string> fields = KeyFieldNames("A", "B", "", "");
  EXPECT_EQ(SourceRecordKey(fields, read, {}), "07-11");
  EXPECT_EQ(SourceRecordKey(fields, read, {true, false, "S"}), "711");
  EXPECT_EQ(SourceRecordKey(fields, read, {true, true, "S"}), "S_711");
  EXPECT_EQ(SourceRecordKey(fields, read, {false, true, ""}), "_07-11");
  EXPECT_EQ(SourceRecordKey(KeyFieldNames("E", "", "", ""), read, {true, true, "S"}), "");
  EXPECT_THROW(SourceRecordKey(KeyFieldNames("Z", "", "", ""), read, {}), std::exception);
}

}  // namespace
}  // namespace harvelo::run
