// Tables written by the engine, read back by the engine and by an independent reader (dbfread).
#include <gtest/gtest.h>

#include "dbase_test_support.h"
#include "platform/dbase/dbase_error.h"
#include "temp_dir.h"

namespace harvelo::dbase {
namespace {

using harvelo::test::TempDir;
using namespace harvelo::dbase::test;

void appendRow(DbaseTable& t, const std::vector<std::pair<std::string, std::string>>& values) {
  t.append();
  for (const auto& [field, value] : values) t.setText(field, value);
  t.post();
}

TEST(DbfRoundTrip, EveryFieldTypeReadsBackInTheEngineAndInDbfread) {
  TempDir dir;
  auto path = dir / "typen.dbf";
  createTable(path,
              {{"NAME", 'C', 12, 0}, {"BETRAG", 'N', 10, 2}, {"ANTEIL", 'F', 8, 3}, {"DATUM", 'D', 8, 0},
               {"AKTIV", 'L', 1, 0}, {"NOTIZ", 'M', 10, 0}, {"BILD", 'B', 10, 0}});
  {
    DbaseTable t;
    t.open(path, Access::Exclusive);
    appendRow(t, {{"NAME", "Meier"}, {"BETRAG", "1234.5"}, {"ANTEIL", "0,125"}, {"DATUM", "2024-02-29"},
                  {"AKTIV", "T"}, {"NOTIZ", "Zeile 1\r\nZeile 2"}});
    t.append();
    t.setText("NAME", "Leer");
    t.setBlob("BILD", std::string("\xFF\xD8\x00\x1A\x01JPEG", 9));
    t.post();
    t.first();
    EXPECT_EQ(t.text("BETRAG"), "1234.50");
    EXPECT_EQ(t.text("anteil"), "0.125");  // names without regard to case
    EXPECT_EQ(t.text("DATUM"), "2024-02-29");
    EXPECT_EQ(t.text("AKTIV"), "T");
    EXPECT_EQ(t.text("NOTIZ"), "Zeile 1\r\nZeile 2");
    t.next();
    EXPECT_TRUE(t.isNull("BETRAG"));
    EXPECT_EQ(t.text("DATUM"), "");
    EXPECT_EQ(t.text("AKTIV"), "");
    EXPECT_EQ(t.blob("BILD"), std::string("\xFF\xD8\x00\x1A\x01JPEG", 9));
  }
  EXPECT_EQ(dbfreadRows(path, "NAME,BETRAG,ANTEIL,DATUM,AKTIV,NOTIZ"),
            "Meier|1234.5|0.125|2024-02-29|T|Zeile 1\r\nZeile 2\n"
            "Leer|||||\n");
}

TEST(DbfRoundTrip, UmlautsSurviveCp850AndCp1252Tables) {
  for (const char* page : {"CP850", "CP1252"}) {
    SCOPED_TRACE(page);
    TempDir dir;
    auto path = dir / "umlaut.dbf";
    CreateOptions options;
    options.codePage = page;
    createTable(path, {{"NAME", 'C', 20, 0}, {"INFO", 'M', 10, 0}}, {}, options);
    {
      DbaseTable t;
      t.open(path, Access::Shared);
      EXPECT_EQ(t.codePageName(), page);
      appendRow(t, {{"NAME", "Müller-Lüdenscheidt ß"}, {"INFO", "Öl Äpfel"}});
      EXPECT_THROW(appendRow(t, {{"NAME", "Snowman ☃"}}), DbaseError);
      t.cancel();
      t.first();
      EXPECT_EQ(t.text("NAME"), "Müller-Lüdenscheidt");  // cut at 20 bytes of the code page
      EXPECT_EQ(t.text("INFO"), "Öl Äpfel");
    }
    // The stored bytes are the code page's, and dbfread decodes them from the language driver.
    std::string raw = readFile(path);
    std::string expected = std::string(page) == "CP850" ? "M\x81ller" : "M\xFCller";
    EXPECT_NE(raw.find(expected), std::string::npos);
    EXPECT_EQ(dbfreadRows(path, "NAME,INFO"), "Müller-Lüdenscheidt|Öl Äpfel\n");
  }
}

TEST(DbfRoundTrip, DeletedRecordsAreHiddenEverywhere) {
  TempDir dir;
  auto path = dir / "del.dbf";
  createTable(path, {{"NAME", 'C', 10, 0}});
  DbaseTable t;
  t.open(path, Access::Exclusive);
  for (const char* n : {"A", "B", "C", "D"}) appendRow(t, {{"NAME", n}});
  t.first();
  t.next();
  t.deleteRecord();  // B goes, C becomes current
  EXPECT_EQ(t.text("NAME"), "C");
  EXPECT_EQ(t.recNo(), 3u);
  t.last();
  t.deleteRecord();  // D goes: nothing follows
  EXPECT_TRUE(t.eof());
  EXPECT_EQ(t.recordCount(), 2u);
  EXPECT_EQ(t.physicalRecordCount(), 4u);
  t.close();
  EXPECT_EQ(dbfreadRows(path, "NAME"), "A\nC\n");
}

TEST(DbfRoundTrip, HeaderCountAndDateAreVisibleToOtherReadersAfterEachPost) {
  TempDir dir;
  auto path = dir / "count.dbf";
  createTable(path, {{"NAME", 'C', 10, 0}});
  DbaseTable writer;
  writer.open(path, Access::Shared);
  appendRow(writer, {{"NAME", "eins"}});
  appendRow(writer, {{"NAME", "zwei"}});
  // Still open: another reader sees both records and today's date.
  EXPECT_EQ(dbfreadRows(path, "NAME"), "eins\nzwei\n");
  std::string raw = readFile(path);
  std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  EXPECT_EQ(static_cast<unsigned char>(raw[1]), tm.tm_year);
  EXPECT_EQ(static_cast<unsigned char>(raw[2]), tm.tm_mon + 1);
  DbaseTable reader;
  reader.open(path, Access::Shared);
  appendRow(writer, {{"NAME", "drei"}});
  EXPECT_EQ(reader.recordCount(), 2u);
  reader.refresh();
  EXPECT_EQ(reader.recordCount(), 3u);
}

TEST(DbfRoundTrip, MemosOfBothStylesReadInDbfreadAndSurviveRewrites) {
  for (int level : {3, 4}) {
    SCOPED_TRACE(level);
    TempDir dir;
    auto path = dir / "memo.dbf";
    CreateOptions options;
    options.level = level;
    createTable(path, {{"NAME", 'C', 10, 0}, {"INFO", 'M', 10, 0}}, {}, options);
    std::string longText(1500, 'x');
    longText += "Ende";
    {
      DbaseTable t;
      t.open(path, Access::Exclusive);
      appendRow(t, {{"NAME", "kurz"}, {"INFO", "eine Zeile"}});
      appendRow(t, {{"NAME", "lang"}, {"INFO", longText}});
      appendRow(t, {{"NAME", "ohne"}});
      t.first();
      t.edit();
      t.setText("INFO", "neu geschrieben");
      t.post();
    }
    std::string raw = readFile(dir / "memo.dbt");
    if (level == 3) {
      EXPECT_EQ(raw[16], 0x03);
    } else {
      EXPECT_EQ(static_cast<unsigned char>(raw[512]), 0xFF);
      EXPECT_EQ(raw[514], 0x08);
    }
    EXPECT_EQ(dbfreadRows(path, "NAME,INFO"), "kurz|neu geschrieben\nlang|" + longText + "\nohne|\n");
    DbaseTable t;
    t.open(path, Access::ReadOnly);
    t.next();
    EXPECT_EQ(t.text("INFO"), longText);
  }
}

}  // namespace
}  // namespace harvelo::dbase
