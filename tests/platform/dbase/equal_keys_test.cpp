// Tags in which thousands of records share one key (the KPX tags of a phone book are blank for every new
// record): entries go in and out at their place in record-number order across many leaves, walks in both
// directions meet every record once, and a tag whose equal keys another writer left in another order is
// still kept whole.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <random>

#include "dbase_test_support.h"
#include "temp_dir.h"

namespace harvelo::dbase {
namespace {

using harvelo::test::TempDir;
using namespace harvelo::dbase::test;
namespace fs = std::filesystem;

constexpr std::uint32_t kRecords = 3000;

// KPX C 20 (blank unless set), NR N 6; tags KPX and NR.
void makeTable(const fs::path& path) {
  createTable(path, {{"KPX", 'C', 20, 0}, {"NR", 'N', 6, 0}},
              {{"KPX", "KPX", "", false, false}, {"NR", "NR", "", false, false}});
  DbaseTable t;
  t.open(path, Access::Exclusive);
  for (std::uint32_t i = 1; i <= kRecords; ++i) {
    t.append();
    t.setText("NR", std::to_string(i % 7));
    t.post();
  }
}

// Gives every third record a KPX key of its own and every fifth back a blank one, then appends blank
// records, each through a shared open: entries leave and join long runs of equal keys.
void changeKeys(DbaseTable& t) {
  t.setIndexName("");
  for (t.first(); !t.eof(); t.next()) {
    if (t.recNo() % 3 != 0) continue;
    t.edit();
    t.setText("KPX", "K" + std::to_string(t.recNo()));
    t.setText("NR", "3");
    t.post();
  }
  for (t.first(); !t.eof(); t.next()) {
    if (t.recNo() % 15 != 0) continue;
    t.edit();
    t.clear("KPX");
    t.post();
  }
  for (int i = 0; i < 200; ++i) {
    t.append();
    t.setText("NR", "3");
    t.post();
  }
}

// The records of a tag walked forward and backward (backward reversed), and what a walk should give: the
// model's keys in order, equal keys in record-number order.
void expectWalksInModelOrder(DbaseTable& t, const std::string& tag,
                             const std::function<std::string(std::uint32_t)>& keyOf) {
  std::vector<std::pair<std::string, std::uint32_t>> expected;
  for (std::uint32_t r = 1; r <= t.physicalRecordCount(); ++r) {
    std::string key = keyOf(r);
    key.resize(20, ' ');  // keys compare as the tag holds them, padded to the field's width
    expected.push_back({key, r});
  }
  std::sort(expected.begin(), expected.end());
  std::vector<std::uint32_t> wanted;
  for (const auto& e : expected) wanted.push_back(e.second);
  t.setIndexName(tag);
  std::vector<std::uint32_t> forward, backward;
  for (t.first(); !t.eof(); t.next()) forward.push_back(t.recNo());
  for (t.last(); !t.bof(); t.prior()) backward.push_back(t.recNo());
  std::reverse(backward.begin(), backward.end());
  EXPECT_EQ(forward, wanted) << tag;
  EXPECT_EQ(backward, wanted) << tag;
}

std::string kpxOf(std::uint32_t r) {
  if (r > kRecords || r % 15 == 0 || r % 3 != 0) return "";
  return "K" + std::to_string(r);
}

TEST(EqualKeys, EntriesJoinAndLeaveLongRunsAtTheirPlaceAndWalksMeetEveryRecordOnce) {
  TempDir dir;
  const auto path = dir / "kpx.dbf";
  makeTable(path);
  DbaseTable t;
  t.open(path, Access::Shared);
  changeKeys(t);
  expectWalksInModelOrder(t, "KPX", kpxOf);
  // Walks that start in the middle of a run: gotoRecord, then a step each way.
  t.setIndexName("KPX");
  ASSERT_TRUE(t.gotoRecord(1000));
  t.next();
  EXPECT_EQ(t.recNo(), 1001u);
  t.prior();
  t.prior();
  EXPECT_EQ(t.recNo(), 998u);
  t.close();

  // perl XBase walks the tags in key order, equal keys in record-number order.
  const auto entries = perlTagEntries(dir / "kpx.mdx", "KPX", false);
  ASSERT_EQ(entries.size(), kRecords + 200);
  for (std::size_t i = 1; i < entries.size(); ++i) {
    ASSERT_TRUE(entries[i - 1].first < entries[i].first ||
                (entries[i - 1].first == entries[i].first && entries[i - 1].second < entries[i].second))
        << "entry " << i;
  }
  t.open(path, Access::Exclusive);  // the census finds both tags complete
  EXPECT_EQ(t.recordCount(), kRecords + 200);
}

// Reverses the record numbers inside every leaf of a tag whose keys are all equal: the entries of each leaf
// then stand in falling record-number order, as a writer that keeps no order among equal keys may leave them.
void reverseRecordNumbersInLeaves(const fs::path& mdx, int tagNumber) {
  std::string bytes = readFile(mdx);
  auto u32 = [&](std::size_t at) {
    std::uint32_t v;
    std::memcpy(&v, bytes.data() + at, 4);
    return v;
  };
  const std::size_t tagHeader = std::size_t{u32(544 + 32 * static_cast<std::size_t>(tagNumber))} * 512;
  const std::size_t item = static_cast<unsigned char>(bytes[tagHeader + 18]) |
                           (static_cast<std::size_t>(static_cast<unsigned char>(bytes[tagHeader + 19])) << 8);
  std::vector<std::uint32_t> pages{u32(tagHeader)};
  while (!pages.empty()) {
    const std::size_t block = std::size_t{pages.back()} * 512;
    pages.pop_back();
    const std::uint32_t count = u32(block);
    auto slot = [&](std::uint32_t i) { return block + 8 + i * item; };
    if (u32(slot(count)) != 0) {
      for (std::uint32_t i = 0; i <= count; ++i) pages.push_back(u32(slot(i)));
      continue;
    }
    for (std::uint32_t i = 0, j = count - 1; i < j; ++i, --j)
      for (int b = 0; b < 4; ++b) std::swap(bytes[slot(i) + b], bytes[slot(j) + b]);
  }
  writeFile(mdx, bytes);
}

TEST(EqualKeys, ATagWhoseEqualKeysStandInAnotherOrderIsStillKeptWhole) {
  TempDir dir;
  const auto path = dir / "fremd.dbf";
  makeTable(path);
  reverseRecordNumbersInLeaves(dir / "fremd.mdx", 0);
  DbaseTable t;
  t.open(path, Access::Shared);
  // Every record once in each direction (equal keys in the order the tag holds them).
  t.setIndexName("KPX");
  std::vector<std::uint32_t> forward, backward;
  for (t.first(); !t.eof(); t.next()) forward.push_back(t.recNo());
  for (t.last(); !t.bof(); t.prior()) backward.push_back(t.recNo());
  std::reverse(backward.begin(), backward.end());
  EXPECT_EQ(forward, backward);
  std::sort(forward.begin(), forward.end());
  EXPECT_EQ(forward.size(), kRecords);
  EXPECT_TRUE(std::adjacent_find(forward.begin(), forward.end()) == forward.end());
  // Entries that leave the run are found wherever they stand.
  changeKeys(t);
  t.close();
  t.open(path, Access::Exclusive);  // the census finds the tag complete
  std::vector<std::uint32_t> kpxKeyed;
  t.setIndexName("KPX");
  for (t.first(); !t.eof(); t.next())
    if (!t.text("KPX").empty()) kpxKeyed.push_back(t.recNo());
  std::vector<std::uint32_t> wanted;
  for (std::uint32_t r = 1; r <= kRecords; ++r)
    if (!kpxOf(r).empty()) wanted.push_back(r);
  std::sort(kpxKeyed.begin(), kpxKeyed.end());
  EXPECT_EQ(kpxKeyed, wanted);
  EXPECT_EQ(t.recordCount(), kRecords + 200);
  t.close();
  EXPECT_EQ(perlTagEntries(dir / "fremd.mdx", "KPX").size(), kRecords + 200);
}

}  // namespace
}  // namespace harvelo::dbase
