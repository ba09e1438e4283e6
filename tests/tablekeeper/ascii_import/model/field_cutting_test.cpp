// Reading the text file and cutting its lines into fields: the format guess, delimiters and qualifiers,
// column breaks and the start line.
#include <gtest/gtest.h>

#include <fstream>

#include "tablekeeper/ascii_import/model/import_wizard_model.h"
#include "tablekeeper/ascii_import/model/text_lines.h"
#include "temp_dir.h"

namespace harvelo::tablekeeper {
namespace {

using Fields = std::vector<std::string>;

// Reduces grid rows to their field strings so whole previews can be compared with EXPECT_EQ.
std::vector<Fields> asFields(const std::vector<GridRow>& rows) {
  std::vector<Fields> out;
  for (const auto& r : rows) out.push_back(r.fields());
  return out;
}

// Only the comma is ticked; an empty qualifier switches quoting off, as the case with
// "\"a\",\"b\"" below shows.
DelimiterSettings commas(bool ignore = false, std::string qualifier = "\"") {
  DelimiterSettings s;
  s.comma = true;
  s.ignoreConsecutive = ignore;
  s.qualifier = std::move(qualifier);
  return s;
}

// Files are written byte for byte: CRLF, a lone CR and a lone LF each end a line, an empty line in
// the middle is kept and a last line without an end still counts.
TEST(TextImportLines, LineEndsAndEncodings) {
  harvelo::test::TempDir dir;
  auto write = [&](const std::string& name, const std::string& bytes) {
    std::ofstream(dir / name, std::ios::binary) << bytes;
    return readTextLines(dir / name);
  };
  auto lines = [&](const std::string& name, const std::string& bytes) { return write(name, bytes).toVector();
  };
  EXPECT_EQ(lines("mixed.txt", "eins\r\nzwei\rdrei\nvier\r\n"), (Fields{"eins", "zwei", "drei", "vier"}));
  EXPECT_EQ(lines("last.txt", "a\n\nb"), (Fields{"a", "", "b"}));
  // The UTF-8 byte order mark is dropped and the file is not flagged as Windows-1252.
  auto utf8 = write("utf8.txt", "\xEF\xBB\xBFM\xC3\xBCller;K\xC3\xB6ln\n");
  EXPECT_EQ(utf8.toVector(), (Fields{"Müller;Köln"}));
  EXPECT_FALSE(utf8.windows1252);
  // The literal is split after "\xDF" because a hex escape would otherwise take the following "e"
  // as one more hex digit; bytes that are not UTF-8 are read as Windows-1252 and converted.
  auto ansi = write("ansi.txt", "M\xFCller;K\xF6ln;Stra\xDF" "e\n");
  EXPECT_EQ(ansi.toVector(), (Fields{"Müller;Köln;Straße"}));
  EXPECT_TRUE(ansi.windows1252);
  EXPECT_TRUE(write("empty.txt", "").empty());
}

// Two lines of digits with colons are proposed as fixed width, plain letters as delimited;
// proposalText puts the given program name in front of the proposal.
TEST(TextImportLines, FormatGuess) {
  ImportWizardModel model;
  model.loadLines({"12:30", "13:45"}, "/tmp/zeiten.txt");
  EXPECT_EQ(model.proposedFormat(), FileFormat::FixedWidth);
  EXPECT_EQ(model.proposalText("tablekeeper"), "tablekeeper schlägt folgendes Format vor: Feste Breite");
  model.loadLines({"ABC", "DEF", "G H"}, "/tmp/x.txt");
  EXPECT_EQ(model.proposedFormat(), FileFormat::Delimited);
  EXPECT_EQ(model.proposalText("tablekeeper"), "tablekeeper schlägt folgendes Format vor: Getrennt");
  // A TAB, ";" or "," on the second line is enough to make the chosen format delimited.
  for (const char* line : {"a;b", "a\tb", "a,b"}) {
    model.loadLines({"xyz", line}, "/tmp/x.txt");
    EXPECT_EQ(model.format(), FileFormat::Delimited) << line;
  }
}

// A file proposed as delimited gets its delimiter ticked: of TAB, ";", "," and the blank the first that every
// line holds equally often outside double quotes, else the one most lines hold; the blank ticks "consecutive
// delimiters as one" too.
TEST(TextImportLines, DelimiterGuess) {
  // Each case lists the lines and the ticked delimiters as letters: t for TAB, ";", ",", b for
  // blank.
  struct Case {
    std::vector<std::string> lines;
    const char* ticked;  // t ; , b
  };
  // Worked cases: the TAB case ticks TAB because three lines hold it and the empty line none, so
  // no delimiter is equal on every line; in "a,b;c" the comma counts are 1, 1, 2, but all three
  // lines hold a comma; in "a b;c" both ";" and the blank occur once, and ";" comes first in the
  // order.
  const Case cases[] = {
      {{"Name;Vorname;Telefon", "Meier;Hans;0711 1", "Abel;Eva;0711 2"}, ";"},
      {{"NAME\tORT", "Meier, Dr.\tUlm", "", "Abel\tBonn"}, "t"},
      {{"\"NAME\",\"FIRMA\"", "\"Meier\",\"Müller, Söhne; GmbH\"", "\"Abel\",\"x\""}, ","},
      {{"Meier  Hans  0711", "Abel Eva 0711"}, "b"},
      {{"a,b;c", "d,e", "f,g,h"}, ","},
      {{"a b;c"}, ";"},
  };
  for (const Case& c : cases) {
    ImportWizardModel model;
    model.loadLines(c.lines, "/tmp/x.txt");
    const DelimiterSettings& d = model.delimiters();
    std::string ticked = std::string(d.tab ? "t" : "") + (d.semicolon ? ";" : "") + (d.comma ? "," : "") +
                         (d.blank ? "b" : "") + (d.other ? "o" : "");
    EXPECT_EQ(ticked, c.ticked) << c.lines.front();
    // In every case "consecutive delimiters as one" follows the blank.
    EXPECT_EQ(d.ignoreConsecutive, d.blank) << c.lines.front();
  }
  // A file proposed as fixed width gets no delimiter ticked at all.
  ImportWizardModel fixed;
  fixed.loadLines({"12:30", "13:45"}, "/tmp/zeiten.txt");
  EXPECT_FALSE(fixed.delimiters().tab || fixed.delimiters().semicolon || fixed.delimiters().comma ||
               fixed.delimiters().blank || fixed.delimiters().other);
}

TEST(TextImportDelimited, FieldsQualifiersAndConsecutiveDelimiters) {
  struct Case {
    std::string line;
    DelimiterSettings settings;
    Fields fields;
  };
  DelimiterSettings tabs;
  tabs.tab = true;
  DelimiterSettings other;
  other.other = true;
  other.otherChar = "§";
  // Cases: a qualifier keeps the comma in a field; an empty field between two commas is kept
  // unless consecutive delimiters count as one; a trailing comma adds no empty field; an empty
  // line gives one empty field; a doubled qualifier in unquoted text vanishes; the other delimiter
  // may be a multi-byte character.
  for (const auto& c : {
           Case{"\"Meier, Hans\",12", commas(), {"Meier, Hans", "12"}},
           Case{"a,,b", commas(), {"a", "", "b"}},
           Case{"a,,b", commas(true), {"a", "b"}},
           Case{"a,b,", commas(), {"a", "b"}},
           Case{"", commas(), {""}},
           Case{"\"a\",\"b\"", commas(false, ""), {"\"a\"", "\"b\""}},
           Case{"'x,y',z", commas(false, "'"), {"x,y", "z"}},
           Case{"ab\"\"cd,e", commas(), {"abcd", "e"}},
           Case{"Meier\t0711 4711", tabs, {"Meier", "0711 4711"}},
           Case{"Köln§Bonn", other, {"Köln", "Bonn"}},
       }) {
    EXPECT_EQ(SplitDelimitedLine(c.settings, c.line), c.fields) << c.line;
  }
  DelimiterSettings none;
  // DelimiterChars lists the ticked characters in the order TAB, ";", ",", blank, then the other
  // character.
  EXPECT_EQ(DelimiterChars(none), "");
  DelimiterSettings every{true, true, true, true, true, "|", false, "\"", false};
  EXPECT_EQ(DelimiterChars(every), "\t;, |");
}

// A break at column n starts a new field at the n-th character, counted from 1: breaks 5 and 9 cut
// "ABCDEFGHIJ" into "ABCD", "EFGH", "IJ". A second add at the same column is refused.
TEST(TextImportFixedWidth, BreaksCutLines) {
  FieldBreaks breaks;
  EXPECT_TRUE(breaks.add(5));
  EXPECT_TRUE(breaks.add(9));
  EXPECT_FALSE(breaks.add(9));
  EXPECT_EQ(SplitFixedLine(breaks, "ABCDEFGHIJ"), (Fields{"ABCD", "EFGH", "IJ"}));
  EXPECT_EQ(TakeFixedField(breaks, "ABCDEFGHIJ", 2), "EFGH");
  // Columns count characters, not bytes: the four umlaut characters fill the first field, and a
  // line ending before the last break gives an empty last field.
  EXPECT_EQ(SplitFixedLine(breaks, "ÄÖÜßEFG"), (Fields{"ÄÖÜß", "EFG", ""}));
  EXPECT_EQ(TakeFixedField(breaks, "ABC", 3), "");
  // The break at 9 moves to 3, leaving breaks 3 and 5; moving onto column 1 or onto the existing
  // break 5 is refused.
  EXPECT_TRUE(breaks.move(9, 3));
  EXPECT_FALSE(breaks.move(3, 1));
  EXPECT_FALSE(breaks.move(3, 5));
  EXPECT_EQ(SplitFixedLine(breaks, "ABCDEFGHIJ"), (Fields{"AB", "CD", "EFGHIJ"}));
  FieldBreaks first;
  first.add(1);
  // A break at column 1 gives an empty first field; removing a break that is no longer there
  // returns false.
  EXPECT_EQ(SplitFixedLine(first, "ABC"), (Fields{"", "ABC"}));
  EXPECT_TRUE(first.remove(1));
  EXPECT_FALSE(first.remove(1));
}

// The start line counts from 1, so 3 begins at "a,1"; the type grid pads every row to the widest
// row, here three columns, and a new column's type choice is "Auto".
TEST(TextImportModel, StartLineLimitsTheTypeGrid) {
  ImportWizardModel model;
  model.loadLines({"Kopf", "----", "a,1", "b,2,x", "c"}, "/tmp/t.csv");
  model.delimiters() = commas();
  model.setStartLine(3);
  EXPECT_EQ(asFields(model.delimitedPreview()), (std::vector<Fields>{{"a", "1"}, {"b", "2", "x"}, {"c"}}));
  model.BuildTypeGrid();
  EXPECT_EQ(model.fieldColumns(), 3);
  EXPECT_EQ(asFields(model.typeGrid()), (std::vector<Fields>{{"a", "1", ""}, {"b", "2", "x"}, {"c", "", ""}}));
  EXPECT_EQ(model.typeChoice(2), "Auto");
  model.setStartLine(0);
  EXPECT_EQ(model.firstShownLine(), 0u);
  model.setStartLine(99);
  EXPECT_EQ(model.startLine(), 5);
}

// Component option bits map onto the delimiter page: the first string becomes the other delimiter,
// and a qualifier that is not among the choices gives none.
TEST(TextImportModel, ComponentOptionsSetTheDelimiterPage) {
  ImportWizardModel model;
  model.applyOptions(optionBit(TImportOption::ioSemiColon) | optionBit(TImportOption::ioOther) |
                         optionBit(TImportOption::ioIgnoreConsDels),
                     "#", "*");
  const auto& d = model.delimiters();
  EXPECT_FALSE(d.tab);
  EXPECT_TRUE(d.semicolon);
  EXPECT_TRUE(d.other);
  EXPECT_EQ(d.otherChar, "#");
  EXPECT_TRUE(d.ignoreConsecutive);
  EXPECT_EQ(d.qualifier, "");  // "*" is no qualifier choice: {none}
}

}  // namespace
}  // namespace harvelo::tablekeeper
