// Production indexes: the tree under many changes, what perl XBase reads, stale indexes, tag management.
#include <gtest/gtest.h>

#include <map>
#include <random>
#include <set>

#include "dbase_test_support.h"
#include "platform/dbase/dbase_error.h"
#include "platform/dbase/mdx_file.h"
#include "platform/dbase/number_key.h"
#include "german_locale.h"
#include "temp_dir.h"

namespace harvelo::dbase {
namespace {

using harvelo::test::TempDir;
using harvelo::test::GermanLocale;
using namespace harvelo::dbase::test;

std::string padded(const std::string& s, std::size_t n) {
  std::string out = s;
  out.resize(n, ' ');
  return out;
}

// A table with one character field NAME, a tag on it and the given records.
void makeNameTable(const std::filesystem::path& path, const std::vector<std::string>& names) {
  createTable(path, {{"NAME", 'C', 10, 0}}, {{"NAME", "NAME", "", false, false}});
  DbaseTable t;
  t.open(path, Access::Exclusive);
  for (const auto& n : names) {
    t.append();
    t.setText("NAME", n);
    t.post();
  }
}

TEST(Mdx, ThousandsOfRandomChangesKeepTheTreeEqualToAModel) {
  TempDir dir;
  auto path = dir / "big.dbf";
  createTable(path, {{"NAME", 'C', 12, 0}, {"NR", 'N', 8, 0}},
              {{"NAME", "NAME", "", false, false}, {"NR", "NR", "", false, true}});
  std::multiset<std::pair<std::string, std::uint32_t>> model;  // (name, recno)
  std::map<std::uint32_t, std::string> names;
  std::mt19937 rng(42);
  auto randomName = [&] {
    std::string s;
    int len = 1 + static_cast<int>(rng() % 8);
    for (int i = 0; i < len; ++i) s += static_cast<char>('A' + rng() % 6);  // many duplicates
    return s;
  };
  {
    DbaseTable t;
    t.open(path, Access::Exclusive);
    for (int i = 0; i < 6000; ++i) {
      std::string name = randomName();
      t.append();
      t.setText("NAME", name);
      t.setText("NR", std::to_string(i));
      t.post();
      names[t.recNo()] = name;
      model.insert({name, t.recNo()});
    }
    // Rename a third of them through the index, walking by record number.
    t.setIndexName("");
    int step = 0;
    for (t.first(); !t.eof(); t.next()) {
      if (++step % 3 != 0) continue;
      std::string name = randomName();
      t.edit();
      t.setText("NAME", name);
      t.post();
      model.erase(model.find({names[t.recNo()], t.recNo()}));
      names[t.recNo()] = name;
      model.insert({name, t.recNo()});
    }
    t.setIndexName("NAME");
    std::vector<std::pair<std::string, std::uint32_t>> seen;
    for (t.first(); !t.eof(); t.next()) seen.push_back({t.text("NAME"), t.recNo()});
    std::vector<std::pair<std::string, std::uint32_t>> expected(model.begin(), model.end());
    ASSERT_EQ(seen, expected);
    t.setIndexName("NR");  // descending numeric
    t.first();
    EXPECT_EQ(t.text("NR"), "5999");
    t.setRange({"123"});
    EXPECT_EQ(t.recNo(), 124u);
  }
  // perl XBase walks the same tree.
  auto entries = perlTagEntries(dir / "big.mdx", "NAME");
  ASSERT_EQ(entries.size(), model.size());
  auto it = model.begin();
  for (const auto& [key, recno] : entries) {
    EXPECT_EQ(key, it->first);
    EXPECT_EQ(static_cast<std::uint32_t>(recno), it->second);
    ++it;
  }
  DbaseTable again;
  again.open(path, Access::Shared);  // the census finds every tag complete
  EXPECT_EQ(again.recordCount(), 6000u);
}

TEST(Mdx, NumericKeysEncodeInOrder) {
  std::vector<double> values = {-1000.5, -3, -0.25, 0, 0.001, 0.5, 1, 2, 10, 99.99, 100, 123456789};
  for (std::size_t i = 0; i < values.size(); ++i) {
    std::string key = encodeNumberKey(values[i]);
    EXPECT_DOUBLE_EQ(decodeNumberKey(key.data()), values[i]);
    if (i > 0) {
      EXPECT_LT(compareNumberKeys(encodeNumberKey(values[i - 1]).data(), key.data()), 0) << values[i];
    }
  }
}

TEST(Mdx, ExpressionTagsAsPerlReadsThem) {
  TempDir dir;
  auto path = dir / "expr.dbf";
  createTable(path, phoneBookFields(),
              {{"KEY", "UPPER(NAME)+LEFT(VORNAME,3)", "", false, false},
               {"ORTNAME", "SUBSTR(ORT,2,3)+TRIM(NAME)", "", false, false}});
  DbaseTable t;
  t.open(path, Access::Exclusive);
  auto add = [&](const char* n, const char* v, const char* o) {
    t.append();
    t.setText("NAME", n);
    t.setText("VORNAME", v);
    t.setText("ORT", o);
    t.post();
  };
  add("müller", "Hans", "Köln");
  add("Abt", "Maria", "Berlin");
  t.close();
  auto key = perlTagEntries(dir / "expr.mdx", "KEY");
  ASSERT_EQ(key.size(), 2u);
  EXPECT_EQ(key[0].first, padded("ABT", 20) + "Mar");
  EXPECT_EQ(key[1].first, padded("M\xDCLLER", 20) + "Han");  // upper case in the code page
  auto ort = perlTagEntries(dir / "expr.mdx", "ORTNAME");
  ASSERT_EQ(ort.size(), 2u);
  EXPECT_EQ(ort[0].first, "erlAbt");
  EXPECT_EQ(ort[1].first, "\xF6lnmüller" == std::string() ? "" : std::string("\xF6ln") + "m\xFCller");
}

TEST(Mdx, UnsupportedExpressionsAreRefusedByName) {
  TempDir dir;
  auto path = dir / "bad.dbf";
  for (const char* expr : {"SOUNDEX(NAME)", "NAME+", "NOFIELD", "NAME+PLZ", "INFO"}) {
    try {
      createTable(path, phoneBookFields(), {{"X", expr, "", false, false}});
      FAIL() << expr;
    } catch (const DbaseError& e) {
      EXPECT_NE(std::string(e.what()).find(expr), std::string::npos) << e.what();
    }
  }
}

TEST(Mdx, IndexMadeStaleBehindTheEnginesBackIsOutOfDateUntilRegenerated) {
  TempDir dir;
  auto path = dir / "stale.dbf";
  makeNameTable(path, {"b", "a"});
  // Another program appends a record to the .dbf without touching the index.
  std::string raw = readFile(path);
  raw.pop_back();  // end-of-file mark
  raw += " c         \x1A";
  raw[4] = 3;
  writeFile(path, raw);
  DbaseTable t;
  try {
    t.open(path, Access::Exclusive);
    FAIL() << "stale index not noticed";
  } catch (const DbaseError& e) {
    EXPECT_EQ(e.numericCode(), 0x2F02);
  }
  t.open(path, Access::Exclusive, false);  // without the index, to repair it
  EXPECT_FALSE(t.hasIndexFile());
  EXPECT_THROW(t.append(), DbaseError);  // changes would leave the index behind
  t.regenerateIndexes();
  t.close();
  t.open(path, Access::Exclusive);
  t.setIndexName("NAME");
  std::string order;
  for (t.first(); !t.eof(); t.next()) order += t.text("NAME");
  EXPECT_EQ(order, "abc");
}

TEST(Mdx, RegenerateRepairsAnIndexThatLostEntries) {
  TempDir dir;
  auto path = dir / "regen.dbf";
  makeNameTable(path, {"x", "y", "z"});
  DbaseTable t;
  std::string mdx = readFile(dir / "regen.mdx");
  std::string saved = mdx;
  // Drop one leaf entry: the tag now holds 2 entries for 3 records.
  auto entries = perlTagEntries(dir / "regen.mdx", "NAME");
  ASSERT_EQ(entries.size(), 3u);
  std::size_t leaf = mdx.find(std::string("\x01\x00\x00\x00x", 5));
  ASSERT_NE(leaf, std::string::npos);
  mdx[leaf - 8] = 2;
  mdx[leaf + 2 * 16 + 0] = 0;  // the record number after the last entry stays 0 in a leaf
  writeFile(dir / "regen.mdx", mdx);
  EXPECT_THROW(t.open(path, Access::Exclusive), DbaseError);
  writeFile(dir / "regen.mdx", saved);
  t.open(path, Access::Exclusive);
  t.regenerateIndexes();
  EXPECT_EQ(perlTagEntries(dir / "regen.mdx", "NAME").size(), 3u);
}

TEST(Mdx, AChangeThatFindsTheIndexWrongIsReportedAndRepairedAtTheNextOpen) {
  TempDir dir;
  auto path = dir / "wrong.dbf";
  makeNameTable(path, {"x", "y"});
  // Swap the record numbers of the two leaf entries: the counts still match.
  std::string mdx = readFile(dir / "wrong.mdx");
  std::size_t x = mdx.find(std::string("\x01\x00\x00\x00x", 5));
  ASSERT_NE(x, std::string::npos);
  mdx[x] = 2;
  mdx[x + 16] = 1;
  writeFile(dir / "wrong.mdx", mdx);
  {
    DbaseTable t;
    t.open(path, Access::Shared);
    t.edit();
    t.setText("NAME", "z");
    try {
      t.post();
      FAIL() << "a missing index entry went unnoticed";
    } catch (const DbaseError& e) {
      EXPECT_EQ(e.code(), ErrorCode::IndexOutOfDate);
    }
    t.cancel();
  }
  EXPECT_EQ(readFile(path)[14], 1);  // still marked as in change
  DbaseTable t;
  t.open(path, Access::Exclusive);  // rebuilt from the records, which kept their values
  t.setIndexName("NAME");
  std::string order;
  for (t.first(); !t.eof(); t.next()) order += t.text("NAME") + std::to_string(t.recNo());
  EXPECT_EQ(order, "x1y2");
}

TEST(Mdx, TagsAreAddedAndDroppedWithTheirDefinitionsKept) {
  TempDir dir;
  auto path = dir / "tags.dbf";
  createTable(path, phoneBookFields());
  DbaseTable t;
  t.open(path, Access::Exclusive);
  for (const char* n : {"b", "a"}) {
    t.append();
    t.setText("NAME", n);
    t.setText("PLZ", "5");
    t.post();
  }
  EXPECT_FALSE(t.hasIndexFile());
  t.addIndex({"NAME", "NAME", "", false, false});
  t.addIndex({"PLZDESC", "PLZ", "PLZ > 1", true, true});
  EXPECT_THROW(t.addIndex({"NAME", "ORT", "", false, false}), DbaseError);
  t.close();
  t.open(path, Access::Shared);
  auto defs = t.indexDefs();
  ASSERT_EQ(defs.size(), 2u);
  EXPECT_EQ(defs[1].name, "PLZDESC");
  EXPECT_EQ(defs[1].expression, "PLZ");
  EXPECT_EQ(defs[1].forExpression, "PLZ > 1");
  EXPECT_TRUE(defs[1].unique);
  EXPECT_TRUE(defs[1].descending);
  t.close();
  t.open(path, Access::Exclusive);
  t.deleteIndex("NAME");
  EXPECT_EQ(t.indexDefs().size(), 1u);
  t.deleteIndex("PLZDESC");
  EXPECT_FALSE(t.hasIndexFile());
  EXPECT_FALSE(std::filesystem::exists(dir / "tags.mdx"));
  EXPECT_EQ(static_cast<int>(readFile(path)[28]), 0);
}

TEST(Mdx, HeadersCarryTheLanguageDriverAndTheCountersDbaseFillsIn) {
  TempDir dir;
  auto path = dir / "kopf.dbf";
  CreateOptions options;
  options.codePage = "CP850";
  createTable(path, phoneBookFields(), {{"NAME", "NAME", "", false, false}, {"PLZ", "PLZ", "PLZ > 1", false, false}},
              options);
  auto u8 = [](const std::string& s, std::size_t at) { return static_cast<unsigned>(static_cast<unsigned char>(s[at])); };
  auto u32 = [&](const std::string& s, std::size_t at) { return u8(s, at) | u8(s, at + 1) << 8 | u8(s, at + 2) << 16 | u8(s, at + 3) << 24; };
  auto tagHeader = [&](const std::string& mdx, int tag) { return mdx.substr(u32(mdx, 544 + 32 * tag) * 512, 1024); };
  std::string mdx = readFile(dir / "kopf.mdx");
  const unsigned driver = u8(readFile(path), 29);
  ASSERT_NE(driver, 0u);
  EXPECT_EQ(u8(mdx, 30), 3u);  // the next tag number
  EXPECT_EQ(u8(mdx, 31), driver);
  for (int tag = 0; tag < 2; ++tag) {
    std::string th = tagHeader(mdx, tag);
    EXPECT_EQ(u8(th, 11), driver);
    EXPECT_EQ(u32(th, 4), 2u);  // the empty root block
    EXPECT_EQ(u8(th, 20), 1u);
    EXPECT_EQ(u8(th, 246), 0u);
  }
  std::string plz = tagHeader(mdx, 1);
  EXPECT_EQ(u8(plz, 245), 1u);
  EXPECT_EQ(plz.substr(762, 8), std::string("PLZ > 1") + '\0');
  {
    DbaseTable t;
    t.open(path, Access::Shared);
    for (int i = 0; i < 300; ++i) {
      t.append();
      t.setText("NAME", "n" + std::to_string(i));
      t.post();
    }
  }
  mdx = readFile(dir / "kopf.mdx");
  std::string name = tagHeader(mdx, 0);
  EXPECT_EQ(u8(name, 246), 1u);
  EXPECT_GT(u8(name, 20), 1u) << "every change counts";
  EXPECT_GE(u32(name, 4), 2u * (300 / 63 + 1)) << "the tag's blocks are counted";
  EXPECT_EQ(u8(tagHeader(mdx, 1), 246), 0u) << "PLZ > 1 holds no record yet";
  DbaseTable again;
  again.open(path, Access::Exclusive);
  EXPECT_EQ(again.indexDefs()[1].forExpression, "PLZ > 1");
}

}  // namespace
}  // namespace harvelo::dbase

namespace harvelo::dbase {
namespace {

// Qt programs take the user's locale; a decimal comma there must not change a single key.
TEST(Mdx, NumberKeysAndStrKeysDoNotDependOnTheProcessLocale) {
  TempDir dir;
  const std::vector<double> values{3.25, -16, 1023495, 0.5, 120};
  std::vector<std::string> keysInC;
  for (double value : values) keysInC.push_back(encodeNumberKey(value));

  GermanLocale german(dir.path());
  if (!german.active()) GTEST_SKIP() << "no German locale can be made here";
  for (std::size_t i = 0; i < values.size(); ++i) {
    EXPECT_EQ(encodeNumberKey(values[i]), keysInC[i]) << values[i];
    EXPECT_EQ(decodeNumberKey(keysInC[i].data()), values[i]);
  }
  auto path = dir / "preise.dbf";
  createTable(path, {{"PREIS", 'N', 10, 2}},
              {{"PREIS", "PREIS", "", false, false}, {"TEXT", "STR(PREIS,10,2)", "", false, false}});
  DbaseTable table;
  table.open(path, Access::Exclusive);
  for (const char* text : {"3.25", "-16.00", "1023495.00", "0.50", "120.00", "3.20"}) {
    table.append();
    table.setText("PREIS", text);
    table.post();
  }
  for (const std::string tag : {"PREIS", "TEXT"}) {
    table.setIndexName(tag);
    std::vector<std::string> order;
    for (table.first(); !table.eof(); table.next()) order.push_back(table.text("PREIS"));
    // STR() keys are compared as text: blanks sort before "-" and digits.
    const std::vector<std::string> expected =
        tag == "PREIS" ? std::vector<std::string>{"-16.00", "0.50", "3.20", "3.25", "120.00", "1023495.00"}
                       : std::vector<std::string>{"0.50", "3.20", "3.25", "-16.00", "120.00", "1023495.00"};
    EXPECT_EQ(order, expected) << tag;
  }
}

}  // namespace
}  // namespace harvelo::dbase
