// The type detection of the ASCII import: the class of single values and of columns.
#include <gtest/gtest.h>

#include "tablekeeper/ascii_import/model/import_wizard_model.h"
#include "tablekeeper/ascii_import/model/value_classes.h"

namespace harvelo::tablekeeper {
namespace {

TEST(ImportValueClasses, ClassOfSingleValues) {
  struct Case {
    const char* value;
    ValueClass expected;
  };
  // Cases: one hyphen between digits keeps an integer, two make text; a single point makes a
  // float, so "1.000" is one; dots as date separators, comma decimals, a sign "+" or a leading
  // blank make text; a leading zero makes text unless the zero stands alone or before the point,
  // while dates with leading zeros stay dates.
  for (const auto& c :
       {Case{"12", ValueClass::Integer}, Case{"-7", ValueClass::Integer}, Case{"711-12", ValueClass::Integer},
        Case{"3.5", ValueClass::Float}, Case{"1.000", ValueClass::Float}, Case{"-1.5", ValueClass::Float},
        Case{"12/05/1998", ValueClass::Date}, Case{"1/2", ValueClass::Date}, Case{"12.05.1998", ValueClass::Text},
        Case{"1.000.000", ValueClass::Text}, Case{"1,5", ValueClass::Text}, Case{"+49", ValueClass::Text},
        Case{" 12", ValueClass::Text}, Case{"abc", ValueClass::Text}, Case{"", ValueClass::Text},
        Case{"12€", ValueClass::Text}, Case{"711-12-13", ValueClass::Text}, Case{"1-2.3", ValueClass::Float},
        Case{"1:2", ValueClass::Text}, Case{"1-2.3/4", ValueClass::Float}, Case{"1/2:3", ValueClass::Text},
        // Leading zeros: only a text keeps them.
        Case{"0301234567", ValueClass::Text}, Case{"01099", ValueClass::Text}, Case{"-012", ValueClass::Text},
        Case{"00.5", ValueClass::Text}, Case{"0", ValueClass::Integer}, Case{"0.5", ValueClass::Float},
        Case{"-0.5", ValueClass::Float}, Case{"-0", ValueClass::Integer}, Case{"01/02/1998", ValueClass::Date},
        Case{"0711-12", ValueClass::Text}}) {
    EXPECT_EQ(ClassifyValue(c.value).valueClass, c.expected) << '"' << c.value << '"';
  }
  // Length counts characters, so "Müller" is 6.
  EXPECT_EQ(ClassifyValue("Müller").length, 6);
  EXPECT_EQ(ClassifyValue("").length, 0);
}

TEST(ImportValueClasses, ClassOfColumns) {
  // Column classes: integers with a float give Float; any text gives Text with the longest length,
  // 3 for "abc"; an empty value makes the column text, as does a date with an integer; no values
  // give no class.
  auto column = [](std::vector<std::string_view> values) { return *DetectClass(values); };
  EXPECT_EQ(column({"12", "3.5", "7"}).valueClass, ValueClass::Float);
  auto text = column({"12", "abc"});
  EXPECT_EQ(text.valueClass, ValueClass::Text);
  EXPECT_EQ(text.length, 3);
  EXPECT_EQ(column({"12", ""}).valueClass, ValueClass::Text);
  EXPECT_EQ(column({"1/2", "12/05/1998"}).valueClass, ValueClass::Date);
  EXPECT_EQ(column({"1/2", "3"}).valueClass, ValueClass::Text);
  EXPECT_FALSE(DetectClass({}).has_value());
}

TEST(ImportValueClasses, HeaderRowIsNoData) {
  ImportWizardModel model;
  model.loadLines({"Name,PLZ", "Meier,10115", "Schulz,70173"}, "/tmp/a.csv");
  model.delimiters().comma = true;
  model.BuildTypeGrid();
  // Columns count from 1; without the header flag "PLZ" is classed as data and the column becomes
  // text.
  EXPECT_EQ(model.DetectColumnType(2)->valueClass, ValueClass::Text);  // "PLZ" counts as data
  model.delimiters().firstRowNames = true;
  // Setting the flag changes detection without building the type grid again; column 1 then has
  // length 6 from "Schulz".
  EXPECT_EQ(model.DetectColumnType(2)->valueClass, ValueClass::Integer);
  EXPECT_EQ(model.DetectColumnType(1)->length, 6);
}

}  // namespace
}  // namespace harvelo::tablekeeper
