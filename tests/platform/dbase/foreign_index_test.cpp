// Tables and production indexes written by other programs (foreign_writer.py writes them byte by byte the
// way dBase IV and the Borland Database Engine do): number keys in every writer's form navigate, take
// changes and read back through perl's XBase::Index in the order the engine keeps.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <map>
#include <random>
#include <set>
#include <sstream>

#include "dbase_test_support.h"
#include "platform/dbase/dbase_error.h"
#include "platform/dbase/number_key.h"
#include "temp_dir.h"

namespace harvelo::dbase {
namespace {

using harvelo::test::TempDir;
using namespace harvelo::dbase::test;

std::string bytes(std::initializer_list<int> values) {
  std::string out(kNumberKeyLength, '\0');
  std::size_t i = 0;
  for (int v : values) out[i++] = static_cast<char>(v);
  return out;
}

std::string hex(const std::string& s) {
  std::ostringstream out;
  for (unsigned char c : s) out << "0123456789abcdef"[c >> 4] << "0123456789abcdef"[c & 15];
  return out.str();
}

TEST(NumberKeys, ValuesCompareAlikeInEveryWritersFormAndNewKeysTakeTheBdeForm) {
  struct Fact {
    double value;
    std::vector<std::string> forms;  // the first is the BDE's, which the engine writes too
  };
  const std::vector<Fact> facts = {
      {-120, {bytes({0x37, 0xFD, 0x12}), bytes({0x37, 0x88, 0x12})}},
      {-16, {bytes({0x36, 0xFD, 0x16}), bytes({0x36, 0x88, 0x16}), bytes({0x36, 0xA9, 0x16})}},
      {0, {bytes({0x34, 0x01}), bytes({0x34, 0x00}), bytes({0x34, 0x41}), bytes({0x36, 0x09})}},
      {3, {bytes({0x35, 0x09, 0x30}), bytes({0x35, 0x04, 0x30})}},
      {10, {bytes({0x36, 0x09, 0x10}), bytes({0x36, 0x29, 0x10}), bytes({0x36, 0x05, 0x10}), bytes({0x37, 0x08, 0x01})}},
      {12, {bytes({0x36, 0x09, 0x12}), bytes({0x36, 0x08, 0x12}), bytes({0x36, 0x29, 0x12})}},
      {15, {bytes({0x36, 0x09, 0x15}), bytes({0x36, 0x29, 0x15})}},
      {16, {bytes({0x36, 0x09, 0x16}), bytes({0x36, 0x08, 0x16})}},
      {100, {bytes({0x37, 0x09, 0x10}), bytes({0x37, 0x04, 0x10})}},
      {120, {bytes({0x37, 0x09, 0x12}), bytes({0x37, 0x08, 0x12})}},
      {317, {bytes({0x37, 0x11, 0x31, 0x70}), bytes({0x37, 0x0C, 0x31, 0x70})}},
      {3573, {bytes({0x38, 0x11, 0x35, 0x73}), bytes({0x38, 0x41, 0x35, 0x73})}},
      {7000, {bytes({0x38, 0x09, 0x70}), bytes({0x38, 0x41, 0x70})}},
      {1023495, {bytes({0x3B, 0x21, 0x10, 0x23, 0x49, 0x50}), bytes({0x3B, 0x1C, 0x10, 0x23, 0x49, 0x50})}},
  };
  for (std::size_t i = 0; i < facts.size(); ++i) {
    const Fact& f = facts[i];
    EXPECT_EQ(hex(encodeNumberKey(f.value)), hex(f.forms[0])) << f.value;
    for (const auto& form : f.forms) {
      EXPECT_DOUBLE_EQ(decodeNumberKey(form.data()), f.value) << hex(form);
      for (std::size_t j = 0; j < facts.size(); ++j)
        for (const auto& other : facts[j].forms) {
          int expected = i < j ? -1 : i > j ? 1 : 0;
          EXPECT_EQ(compareNumberKeys(form.data(), other.data()), expected) << hex(form) << " vs " << hex(other);
        }
    }
  }
  for (double v : {-1000.5, -0.25, 0.001, 0.5, 99.99, 123456789.0, 1e15})
    EXPECT_DOUBLE_EQ(decodeNumberKey(encodeNumberKey(v).data()), v);
  EXPECT_EQ(hex(encodeNumberKey(12.5)), hex(bytes({0x36, 0x11, 0x12, 0x50})));
}

// One record as the foreign writer made it (and as the test changes it).
struct Row {
  long nr = 0;
  std::string name;
  long big = 0;
  long plz = 0;
  long cents = 0;  // BETRAG
  std::string datum;
  std::string info;
  bool deleted = false;
  bool keysWritten = false;  // number keys written by the engine
};

long cents(const std::string& text) { return std::lround(std::stod(text) * 100); }

// Writes the table with the independent writer; returns its records by record number.
std::map<std::uint32_t, Row> writeMixedTable(const std::filesystem::path& dbf, int seed, int count) {
  std::map<std::uint32_t, Row> rows;
  for (const auto& f : writeForeignTable(dbf, seed, count))
    rows[static_cast<std::uint32_t>(std::stoul(f.at(0)))] =
        Row{std::stol(f.at(1)), f.at(2), std::stol(f.at(3)), std::stol(f.at(4)), cents(f.at(5)), f.at(6), f.at(7)};
  return rows;
}

struct TagOrder {
  const char* tag;
  bool descending;
  std::function<std::string(const Row&)> sortKey;  // compares as the tag orders (ascending)
};

std::string signedKey(long v) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%020lld", static_cast<long long>(v) + 1000000000000LL);
  return buffer;
}

const std::vector<TagOrder>& tagOrders() {
  static const std::vector<TagOrder> orders = {
      {"NR", false, [](const Row& r) { return signedKey(r.nr); }},
      {"NAME", false, [](const Row& r) { return r.name + std::string(10 - r.name.size(), ' '); }},
      {"BIG", false, [](const Row& r) { return signedKey(r.big); }},
      {"PLZ", false, [](const Row& r) { return signedKey(r.plz); }},
      {"BETRAG", false, [](const Row& r) { return signedKey(r.cents); }},
      {"DATUM", false, [](const Row& r) { return r.datum; }},
      {"NRDESC", true, [](const Row& r) { return signedKey(r.nr); }},
  };
  return orders;
}

// Record numbers of a tag in index order: by key (descending tags the other way round), equal keys by
// record number.
std::vector<std::uint32_t> modelOrder(const std::map<std::uint32_t, Row>& rows, const TagOrder& order,
                                      bool withDeleted) {
  std::vector<std::pair<std::string, std::uint32_t>> keys;
  for (const auto& [recno, row] : rows)
    if (withDeleted || !row.deleted) keys.emplace_back(order.sortKey(row), recno);
  std::stable_sort(keys.begin(), keys.end(), [&](const auto& a, const auto& b) {
    if (a.first != b.first) return order.descending ? a.first > b.first : a.first < b.first;
    return a.second < b.second;
  });
  std::vector<std::uint32_t> out;
  for (const auto& k : keys) out.push_back(k.second);
  return out;
}

std::vector<std::uint32_t> walk(DbaseTable& t, bool forward) {
  std::vector<std::uint32_t> seen;
  if (forward) {
    for (t.first(); !t.eof(); t.next()) seen.push_back(t.recNo());
  } else {
    for (t.last(); !t.bof(); t.prior()) seen.push_back(t.recNo());
    std::reverse(seen.begin(), seen.end());
  }
  return seen;
}

TEST(ForeignIndex, EveryTagWalksInItsOrderBothWays) {
  TempDir dir;
  auto path = dir / "fremd.dbf";
  auto rows = writeMixedTable(path, 7, 3000);
  // The independent reader agrees with the writer before the engine touches anything.
  ASSERT_EQ(perlTagEntries(dir / "fremd.mdx", "NR").size(), 3000u);
  DbaseTable t;
  t.open(path, Access::Shared);
  EXPECT_EQ(t.codePageName(), "CP1252");
  for (const auto& order : tagOrders()) {
    SCOPED_TRACE(order.tag);
    t.setIndexName(order.tag);
    auto expected = modelOrder(rows, order, false);
    EXPECT_EQ(walk(t, true), expected);
    EXPECT_EQ(walk(t, false), expected);
  }
  // Key lookups and ranges on number keys of every form, both ways, also on the descending tag.
  t.setIndexName("NR");
  EXPECT_TRUE(t.findKey({"16"}));
  EXPECT_EQ(t.text("NR"), "16");
  EXPECT_FALSE(t.findKey({"17"}));
  for (int o : {0, 6}) {
    const TagOrder& order = tagOrders()[static_cast<std::size_t>(o)];
    SCOPED_TRACE(order.tag);
    t.setIndexName(order.tag);
    t.setRange({"-16"}, {"16"});
    std::vector<std::uint32_t> expected;
    for (std::uint32_t recno : modelOrder(rows, order, false))
      if (rows[recno].nr >= -16 && rows[recno].nr <= 16) expected.push_back(recno);
    EXPECT_EQ(t.recordCount(), expected.size());
    EXPECT_EQ(walk(t, true), expected);
    EXPECT_EQ(walk(t, false), expected);
  }
}

TEST(ForeignIndex, RandomWalksEditsAppendsAndDeletesFollowAModelAndPerlReadsTheResult) {
  TempDir dir;
  auto path = dir / "fremd.dbf";
  auto rows = writeMixedTable(path, 11, 2500);
  std::mt19937 rng(2024);
  auto pick = [&](std::size_t n) { return static_cast<std::size_t>(rng() % n); };
  const std::vector<long> nrValues = {0, 3, 16, -16, 100, 120, 317, 10, 15};

  DbaseTable t;
  t.open(path, Access::Shared);
  const auto* order = &tagOrders()[0];
  t.setIndexName(order->tag);
  std::vector<std::uint32_t> sequence = modelOrder(rows, *order, false);
  bool stale = false;
  std::uint32_t current = sequence.empty() ? 0 : sequence.front();
  auto position = [&]() -> std::ptrdiff_t {
    if (stale) {
      sequence = modelOrder(rows, *order, false);
      stale = false;
    }
    auto it = std::find(sequence.begin(), sequence.end(), current);
    return it == sequence.end() ? -1 : it - sequence.begin();
  };
  for (int step = 0; step < 4000; ++step) {
    std::string what;
    switch (pick(12)) {
      case 0:
      case 1:
      case 2: {
        what = "next";
        std::ptrdiff_t at = position();
        t.next();
        if (at >= 0 && at + 1 < static_cast<std::ptrdiff_t>(sequence.size())) current = sequence[static_cast<std::size_t>(at + 1)];
        if (current != 0) {
          EXPECT_EQ(t.eof(), at + 1 >= static_cast<std::ptrdiff_t>(sequence.size()));
        }
        break;
      }
      case 3:
      case 4: {
        what = "prior";
        std::ptrdiff_t at = position();
        t.prior();
        if (at > 0) current = sequence[static_cast<std::size_t>(at - 1)];
        if (current != 0) {
          EXPECT_EQ(t.bof(), at == 0);
        }
        break;
      }
      case 5:
        what = "first/last";
        position();
        if (pick(2)) {
          t.first();
          current = sequence.empty() ? 0 : sequence.front();
        } else {
          t.last();
          current = sequence.empty() ? 0 : sequence.back();
        }
        break;
      case 6:
      case 7: {
        if (current == 0) break;
        what = "edit INFO";
        t.edit();
        std::string info = "edit " + std::to_string(step);
        t.setText("INFO", info);
        t.post();
        rows[current].info = info;
        break;
      }
      case 8: {
        if (current == 0) break;
        what = "edit NR";
        long nr = nrValues[pick(nrValues.size())];
        t.edit();
        t.setText("NR", std::to_string(nr));
        t.post();
        rows[current].nr = nr;
        rows[current].keysWritten = true;
        stale = true;
        break;
      }
      case 9: {
        what = "append";
        Row row = rows.begin()->second;  // every key value exists already
        row.deleted = false;
        row.nr = nrValues[pick(nrValues.size())];
        row.info = "new " + std::to_string(step);
        row.keysWritten = true;
        t.append();
        t.setText("NR", std::to_string(row.nr));
        t.setText("NAME", row.name);
        t.setText("BIG", std::to_string(row.big));
        t.setText("PLZ", std::to_string(row.plz));
        char betrag[32];
        std::snprintf(betrag, sizeof betrag, "%.2f", static_cast<double>(row.cents) / 100);
        t.setText("BETRAG", betrag);
        t.setText("DATUM", row.datum);
        t.setText("INFO", row.info);
        t.post();
        current = t.recNo();
        rows[current] = row;
        stale = true;
        break;
      }
      case 10: {
        if (current == 0) break;
        what = "delete";
        std::ptrdiff_t at = position();
        t.deleteRecord();
        rows[current].deleted = true;
        stale = true;
        current = at + 1 < static_cast<std::ptrdiff_t>(sequence.size()) ? sequence[static_cast<std::size_t>(at + 1)] : 0;
        break;
      }
      case 11: {
        what = "change tag";
        order = &tagOrders()[pick(tagOrders().size())];
        t.setIndexName(order->tag);
        stale = true;
        position();
        current = sequence.empty() ? 0 : sequence.front();
        break;
      }
    }
    ASSERT_EQ(t.recNo(), current) << "step " << step << " (" << what << ") on tag " << order->tag;
    if (current != 0) {
      ASSERT_EQ(t.text("INFO"), rows[current].info) << "step " << step;
    }
  }
  t.close();

  // perl walks every tag in the model's order, deleted records included (deleting keeps index entries);
  // the number keys the engine wrote have the BDE form.
  for (const auto& o : tagOrders()) {
    SCOPED_TRACE(o.tag);
    auto entries = perlTagEntries(dir / "fremd.mdx", o.tag, false);
    auto expected = modelOrder(rows, o, true);
    ASSERT_EQ(entries.size(), expected.size());
    for (std::size_t i = 0; i < entries.size(); ++i) {
      ASSERT_EQ(static_cast<std::uint32_t>(entries[i].second), expected[i]) << "entry " << i;
      const Row& row = rows[expected[i]];
      if (row.keysWritten && (std::string(o.tag) == "NR" || std::string(o.tag) == "NRDESC")) {
        EXPECT_EQ(hex(entries[i].first), hex(encodeNumberKey(static_cast<double>(row.nr)))) << "record " << expected[i];
      }
    }
  }
  DbaseTable again;
  again.open(path, Access::Exclusive);  // the census finds every tag complete
  std::size_t visible = 0;
  for (const auto& [recno, row] : rows) visible += row.deleted ? 0 : 1;
  EXPECT_EQ(again.recordCount(), visible);
}

}  // namespace
}  // namespace harvelo::dbase
