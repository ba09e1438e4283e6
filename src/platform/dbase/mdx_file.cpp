#include "platform/dbase/mdx_file.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "common/files/file_owner.h"
#include "common/text/ascii_case.h"
#include "platform/dbase/code_page.h"
#include "platform/dbase/dbase_error.h"
#include "platform/dbase/little_endian.h"
#include "platform/dbase/number_key.h"

namespace harvelo::dbase {

namespace {

constexpr std::uint32_t kBlockBytes = 1024;
constexpr std::uint32_t kUnit = 512;
constexpr std::uint32_t kUnitsPerBlock = kBlockBytes / kUnit;
constexpr std::uint32_t kHeaderBytes = 2048;
constexpr int kMaxTags = 47;
constexpr std::size_t kTagTableOffset = 544;
constexpr std::size_t kTagEntryLength = 32;
constexpr std::size_t kExpressionMax = 220;
// File header.
constexpr std::size_t kNextTagOffset = 30;         // tags in use + 1
constexpr std::size_t kFileLanguageDriverOffset = 31;
// Tag header.
constexpr std::size_t kTagPagesOffset = 4;         // 512-byte units the tag's blocks take
constexpr std::size_t kTagLanguageDriverOffset = 11;
constexpr std::size_t kTagSerialOffset = 20;       // counts the changes of the tag
constexpr std::size_t kExpressionOffset = 24;
constexpr std::size_t kHasForOffset = 245;
constexpr std::size_t kHasKeysOffset = 246;
constexpr std::size_t kForOffset = 762;
constexpr std::size_t kEarlierForOffset = 512;     // where earlier versions of this engine kept it
constexpr std::size_t kCacheBlocks = 16384;  // 16 MiB of index blocks
constexpr std::size_t kMaxDepth = 32;
constexpr std::uint32_t kCensusRunBlocks = 256;  // blocks read at once when a tag is counted


void stampDate(char* p) {
  std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  p[0] = static_cast<char>(tm.tm_year);
  p[1] = static_cast<char>(tm.tm_mon + 1);
  p[2] = static_cast<char>(tm.tm_mday);
}

std::string readCString(const char* p, std::size_t max) {
  std::size_t n = 0;
  while (n < max && p[n] != '\0') ++n;
  std::string s(p, n);
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

// Layout of one tag's keys and the block slots they take.
void layoutTag(MdxFile::Tag& t) {
  t.keyType = t.key->resultType();
  if (t.keyType == 'C')
    t.keyLength = t.key->resultLength();
  else if (t.keyType == 'N')
    t.keyLength = 12;
  else if (t.keyType == 'D')
    t.keyLength = 8;
  else
    fail(ErrorCode::Unsupported, "index " + t.def.name + ": a logical expression cannot be a key");
  t.itemLength = 4 + ((t.keyLength + 3) / 4) * 4;
  t.maxKeys = static_cast<int>((kBlockBytes - 12) / static_cast<std::uint32_t>(t.itemLength));
}

// Keys of one tag in its order: character keys byte for byte (up to `prefix` bytes when that is not
// negative), number keys by value, date keys (Julian day numbers) by value.
int compareKeys(const MdxFile::Tag& t, const char* a, const char* b, int prefix = -1) {
  int c;
  if (t.keyType == 'C') {
    std::size_t n = static_cast<std::size_t>(t.keyLength);
    if (prefix >= 0) n = std::min<std::size_t>(n, static_cast<std::size_t>(prefix));
    c = std::memcmp(a, b, n);
    c = c < 0 ? -1 : c > 0 ? 1 : 0;
  } else if (t.keyType == 'N') {
    c = compareNumberKeys(a, b);
  } else {
    double x, y;
    std::memcpy(&x, a, 8);
    std::memcpy(&y, b, 8);
    c = x < y ? -1 : x > y ? 1 : 0;
  }
  return t.def.descending ? -c : c;
}

// The key of a record in a tag, or nothing when the tag's FOR condition leaves the record out.
std::optional<std::string> keyOf(const MdxFile::Tag& t, std::string_view record, const CodePage& page, bool applyFilter) {
  if (applyFilter && t.filter && !t.filter->evaluate(record, page).logical) return std::nullopt;
  ExprValue v = t.key->evaluate(record, page);
  if (t.keyType == 'C') return std::move(v.text);
  if (t.keyType == 'N') return encodeNumberKey(v.number);
  std::string key(8, '\0');
  std::memcpy(key.data(), &v.number, 8);
  return key;
}

// Node access on a raw block.
struct NodeView {
  char* data;
  int item;
  int count() const { return static_cast<int>(get32(data)); }
  void setCount(int n) { put32(data, static_cast<std::uint32_t>(n)); }
  char* slot(int i) const { return data + 8 + static_cast<std::size_t>(i) * static_cast<std::size_t>(item); }
  std::uint32_t pointer(int i) const { return get32(slot(i)); }
  const char* key(int i) const { return slot(i) + 4; }
  bool leaf() const { return pointer(count()) == 0; }
};

// A branch's children and the highest key of each child but the last.
void readBranch(const NodeView& node, std::size_t keyLength, std::vector<std::uint32_t>& children,
                std::vector<std::string>& keys) {
  int n = node.count();
  for (int i = 0; i < n; ++i) {
    children.push_back(node.pointer(i));
    keys.emplace_back(node.key(i), keyLength);
  }
  children.push_back(node.pointer(n));
}

}  // namespace

std::vector<MdxFile::Tag> MdxFile::compileTags(const std::vector<IndexDef>& defs, const DbfHeader& header) {
  if (defs.size() > static_cast<std::size_t>(kMaxTags))
    fail(ErrorCode::InvalidParameter, "a production index holds at most 47 tags");
  std::vector<Tag> tags;
  for (const auto& d : defs) {
    Tag t;
    t.def = d;
    t.def.name = text::asciiUpper(d.name);
    bool nameOk = !t.def.name.empty() && t.def.name.size() <= 10 &&
                  (std::isalpha(static_cast<unsigned char>(t.def.name[0])) || t.def.name[0] == '_');
    for (char c : t.def.name)
      if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_') nameOk = false;
    if (!nameOk) fail(ErrorCode::InvalidParameter, "index name \"" + d.name + "\": 1 to 10 letters, digits or '_'");
    for (const auto& other : tags)
      if (other.def.name == t.def.name) fail(ErrorCode::DuplicateName, "index " + t.def.name + " is defined twice");
    if (d.expression.size() > kExpressionMax || d.forExpression.size() > kExpressionMax)
      fail(ErrorCode::InvalidParameter, "index " + t.def.name + ": expression longer than 220 characters");
    t.key = std::make_shared<KeyExpression>(d.expression, header);
    t.def.expression = t.key->source();
    if (d.forExpression.find_first_not_of(' ') != std::string::npos) {
      t.filter = std::make_shared<KeyExpression>(d.forExpression, header);
      if (t.filter->resultType() != 'L')
        fail(ErrorCode::Unsupported, "index " + t.def.name + ": FOR condition \"" + d.forExpression + "\" is not a condition");
      t.def.forExpression = t.filter->source();
    } else {
      t.def.forExpression.clear();
    }
    layoutTag(t);
    tags.push_back(std::move(t));
  }
  return tags;
}

MdxFile::MdxFile(const std::filesystem::path& path, bool writable, const DbfHeader& header, const CodePage& page)
    : file_(path, writable ? PosixFile::Mode::ReadWrite : PosixFile::Mode::ReadOnly), writable_(writable), page_(&page) {
  loadHeader();
  const std::string what = path.string();
  int used = get16(header_.data() + 28);
  if (used < 0 || used > kMaxTags) fail(ErrorCode::IndexCorrupt, what + ": " + std::to_string(used) + " tags");
  std::uint64_t fileSize = file_.size();
  for (int i = 0; i < used; ++i) {
    const char* entry = header_.data() + kTagTableOffset + kTagEntryLength * static_cast<std::size_t>(i);
    Tag t;
    t.headerPage = get32(entry);
    t.def.name = readCString(entry + 4, 11);
    if (t.headerPage < kHeaderBytes / kUnit || static_cast<std::uint64_t>(t.headerPage) * kUnit + kBlockBytes > fileSize)
      fail(ErrorCode::IndexCorrupt, what + ": tag " + std::to_string(i + 1) + " header block lies outside the file");
    std::vector<char> th(kBlockBytes);
    file_.readAt(static_cast<std::uint64_t>(t.headerPage) * kUnit, th.data(), kBlockBytes);
    t.def.expression = readCString(th.data() + kExpressionOffset, kExpressionMax);
    t.def.forExpression = readCString(th.data() + (th[kHasForOffset] ? kForOffset : kEarlierForOffset), kExpressionMax);
    t.def.descending = (static_cast<unsigned char>(th[8]) & 0x08) != 0;
    t.def.unique = th[23] != 0;
    char storedType = th[9];
    int storedLength = get16(th.data() + 12);
    int storedItem = get16(th.data() + 18);
    try {
      t.key = std::make_shared<KeyExpression>(t.def.expression, header);
      if (!t.def.forExpression.empty()) t.filter = std::make_shared<KeyExpression>(t.def.forExpression, header);
    } catch (const DbaseError& e) {
      fail(e.code(), what + ", tag " + t.def.name + ": " + e.what());
    }
    layoutTag(t);
    if (storedType != t.keyType || storedLength != t.keyLength || storedItem != t.itemLength)
      fail(ErrorCode::IndexOutOfDate, what + ": tag " + t.def.name + " does not match the table's fields");
    tags_.push_back(std::move(t));
  }
}

void MdxFile::loadHeader() {
  header_.assign(kHeaderBytes, '\0');
  const std::string what = file_.path().string();
  if (!file_.readAt(0, header_.data(), kHeaderBytes)) fail(ErrorCode::IndexCorrupt, what + ": index header truncated");
  if (get16(header_.data() + 22) != kBlockBytes || get16(header_.data() + 20) != kUnitsPerBlock)
    fail(ErrorCode::Unsupported, what + ": index block size " + std::to_string(get16(header_.data() + 22)) + " (only 1024 is supported)");
  if (static_cast<unsigned char>(header_[26]) != kTagEntryLength)
    fail(ErrorCode::IndexCorrupt, what + ": tag entry length " + std::to_string(static_cast<unsigned char>(header_[26])));
  pageCount_ = get32(header_.data() + 32);
  fileSize_ = file_.size();
  std::uint64_t fileUnits = fileSize_ / kUnit;
  if (pageCount_ < kHeaderBytes / kUnit || pageCount_ > fileUnits + 1)
    fail(ErrorCode::IndexCorrupt, what + ": block count " + std::to_string(pageCount_) + " does not match the file");
  headerDirty_ = false;
}

int MdxFile::tagIndex(const std::string& name) const {
  std::string wanted = text::asciiUpper(name);
  for (std::size_t i = 0; i < tags_.size(); ++i)
    if (tags_[i].def.name == wanted) return static_cast<int>(i);
  return -1;
}

std::optional<std::string> MdxFile::keyFor(int tag, std::string_view record, bool applyFilter) const {
  return keyOf(tags_[static_cast<std::size_t>(tag)], record, *page_, applyFilter);
}

int MdxFile::compare(int tag, const std::string& a, const std::string& b, int prefix) const {
  return compareRaw(tag, a.data(), b.data(), prefix);
}

int MdxFile::compareRaw(int tag, const char* a, const char* b, int prefix) const {
  return compareKeys(tags_[static_cast<std::size_t>(tag)], a, b, prefix);
}

bool MdxFile::inFile(std::uint32_t page) const {
  return page >= kHeaderBytes / kUnit && page + kUnitsPerBlock <= pageCount_ &&
         static_cast<std::uint64_t>(page) * kUnit + kBlockBytes <= fileSize_;
}

// Blocks are only ever added to the file (new ones at the end, counted in the header after they are written),
// so the count and the size read again are at least those known before. A block past the end known so far
// may have been added by another process since (a cursor that reads without the writers' lock).
void MdxFile::readExtentAgain() {
  char count[4];
  if (file_.readAt(32, count, sizeof count)) pageCount_ = std::max(pageCount_, get32(count));
  fileSize_ = std::max(fileSize_, file_.size());
}

bool MdxFile::reaches(std::uint32_t page) {
  if (inFile(page)) return true;
  readExtentAgain();
  return inFile(page);
}

char* MdxFile::block(std::uint32_t page) {
  auto it = cache_.find(page);
  if (it != cache_.end()) {
    lru_.splice(lru_.begin(), lru_, it->second.lru);
    return it->second.data.data();
  }
  const std::string what = file_.path().string();
  if (!reaches(page))
    fail(ErrorCode::IndexCorrupt, what + ": block " + std::to_string(page) + " lies outside the index file");
  evictIfNeeded();
  Block b;
  b.data.resize(kBlockBytes);
  if (!file_.readAt(static_cast<std::uint64_t>(page) * kUnit, b.data.data(), kBlockBytes))
    fail(ErrorCode::IndexCorrupt, what + ": block " + std::to_string(page) + " truncated");
  lru_.push_front(page);
  b.lru = lru_.begin();
  auto inserted = cache_.emplace(page, std::move(b)).first;
  return inserted->second.data.data();
}

char* MdxFile::checkedBlock(int tag, std::uint32_t page) {
  char* data = block(page);
  if (get32(data) > static_cast<std::uint32_t>(tags_[static_cast<std::size_t>(tag)].maxKeys))
    fail(ErrorCode::IndexCorrupt, file_.path().string() + ": block " + std::to_string(page) + " holds too many keys");
  return data;
}

void MdxFile::evictIfNeeded() {
  while (cache_.size() >= kCacheBlocks && !lru_.empty()) {
    std::uint32_t victim = lru_.back();
    auto it = cache_.find(victim);
    if (it->second.dirty) writeBlock(victim, it->second.data.data());
    lru_.pop_back();
    cache_.erase(it);
  }
}

void MdxFile::writeBlock(std::uint32_t page, const char* data) {
  std::uint64_t offset = static_cast<std::uint64_t>(page) * kUnit;
  file_.writeAt(offset, data, kBlockBytes);
  fileSize_ = std::max(fileSize_, offset + kBlockBytes);
}

void MdxFile::markDirty(std::uint32_t page) {
  if (!writable_) fail(ErrorCode::ReadOnly, file_.path().string());
  block(page);
  cache_[page].dirty = true;
}

std::uint32_t MdxFile::allocate(int tag) {
  std::uint32_t headerPage = tags_[static_cast<std::size_t>(tag)].headerPage;
  markDirty(headerPage);
  char* th = block(headerPage);
  put32(th + kTagPagesOffset, get32(th + kTagPagesOffset) + kUnitsPerBlock);
  std::uint32_t page = pageCount_;
  pageCount_ += kUnitsPerBlock;
  headerDirty_ = true;
  evictIfNeeded();
  Block b;
  b.data.assign(kBlockBytes, '\0');
  b.dirty = true;
  lru_.push_front(page);
  b.lru = lru_.begin();
  cache_.emplace(page, std::move(b));
  return page;
}

std::uint32_t MdxFile::root(int tag) { return get32(block(tags_[static_cast<std::size_t>(tag)].headerPage)); }

void MdxFile::setRoot(int tag, std::uint32_t page) {
  std::uint32_t hp = tags_[static_cast<std::size_t>(tag)].headerPage;
  markDirty(hp);
  put32(block(hp), page);
}

void MdxFile::descendToLeaf(int tag, Position& pos) {
  const int item = tags_[static_cast<std::size_t>(tag)].itemLength;
  const int maxKeys = tags_[static_cast<std::size_t>(tag)].maxKeys;
  for (;;) {
    if (pos.path.size() > kMaxDepth) fail(ErrorCode::IndexCorrupt, file_.path().string() + ": index tree too deep (cycle?)");
    auto [page, slot] = pos.path.back();
    NodeView node{checkedBlock(tag, page), item};
    if (node.count() > maxKeys) fail(ErrorCode::IndexCorrupt, file_.path().string() + ": block " + std::to_string(page) + " holds too many keys");
    if (node.leaf()) return;
    std::uint32_t child = node.pointer(slot);
    pos.path.push_back({child, 0});
  }
}

MdxFile::Position MdxFile::first(int tag) {
  Position pos;
  pos.path.push_back({root(tag), 0});
  descendToLeaf(tag, pos);
  normalise(tag, pos);
  return pos;
}

// Moves a position that stands past the end of its leaf on to the next leaf; clears it at the end.
void MdxFile::normalise(int tag, Position& pos) {
  const int item = tags_[static_cast<std::size_t>(tag)].itemLength;
  while (pos.valid()) {
    auto [page, slot] = pos.path.back();
    NodeView node{checkedBlock(tag, page), item};
    bool leaf = node.leaf();
    int limit = leaf ? node.count() : node.count() + 1;
    if (slot < limit) {
      if (leaf) return;
      descendToLeaf(tag, pos);
      continue;
    }
    pos.path.pop_back();
    if (!pos.path.empty()) pos.path.back().second += 1;
  }
}

void MdxFile::next(int tag, Position& pos) {
  if (!pos.valid()) return;
  pos.path.back().second += 1;
  normalise(tag, pos);
}

MdxFile::Position MdxFile::last(int tag) {
  Position pos;
  std::uint32_t page = root(tag);
  NodeView node{checkedBlock(tag, page), tags_[static_cast<std::size_t>(tag)].itemLength};
  pos.path.push_back({page, node.count()});
  descendToLast(tag, pos);
  return pos;
}

void MdxFile::previous(int tag, Position& pos) {
  if (!pos.valid()) return;
  while (!pos.path.empty() && pos.path.back().second == 0) pos.path.pop_back();
  if (pos.path.empty()) return;  // it was the first entry
  pos.path.back().second -= 1;
  descendToLast(tag, pos);
}

// From the slot at the end of the path down to the last entry of that subtree; on to the entry before it
// when the subtree holds none (a leaf emptied by deletions).
void MdxFile::descendToLast(int tag, Position& pos) {
  const int item = tags_[static_cast<std::size_t>(tag)].itemLength;
  for (;;) {
    if (pos.path.size() > kMaxDepth) fail(ErrorCode::IndexCorrupt, file_.path().string() + ": index tree too deep (cycle?)");
    auto& [page, slot] = pos.path.back();
    NodeView node{checkedBlock(tag, page), item};
    if (node.leaf()) {
      if (slot >= node.count()) slot = node.count() - 1;
      if (slot >= 0) return;
      slot = 0;
      previous(tag, pos);
      return;
    }
    NodeView child{checkedBlock(tag, node.pointer(slot)), item};
    pos.path.push_back({node.pointer(slot), child.count()});
  }
}

MdxFile::Position MdxFile::nth(int tag, std::uint64_t n) {
  const int item = tags_[static_cast<std::size_t>(tag)].itemLength;
  const TagShape& s = shape(tag);
  Position pos;
  if (n >= s.count) return pos;
  pos.path.push_back({root(tag), 0});
  for (;;) {
    if (pos.path.size() > kMaxDepth) fail(ErrorCode::IndexCorrupt, file_.path().string() + ": index tree too deep (cycle?)");
    auto& [page, slot] = pos.path.back();
    NodeView node{checkedBlock(tag, page), item};
    if (node.leaf()) {
      if (n >= static_cast<std::uint64_t>(node.count())) return {};
      slot = static_cast<int>(n);
      return pos;
    }
    // The child whose entries take in the n-th one.
    int child = 0;
    for (; child < node.count(); ++child) {
      auto under = s.entries.find(node.pointer(child));
      std::uint64_t entries = under != s.entries.end()
                                  ? under->second
                                  : static_cast<std::uint64_t>(NodeView{checkedBlock(tag, node.pointer(child)), item}.count());
      if (n < entries) break;
      n -= entries;
    }
    slot = child;
    pos.path.push_back({node.pointer(child), 0});
  }
}

std::string MdxFile::keyAt(int tag, const Position& pos) {
  const Tag& t = tags_[static_cast<std::size_t>(tag)];
  NodeView node{checkedBlock(tag, pos.path.back().first), t.itemLength};
  return std::string(node.key(pos.path.back().second), static_cast<std::size_t>(t.keyLength));
}

const char* MdxFile::keyPointer(int tag, const Position& pos) {
  const Tag& t = tags_[static_cast<std::size_t>(tag)];
  NodeView node{checkedBlock(tag, pos.path.back().first), t.itemLength};
  return node.key(pos.path.back().second);
}

std::uint32_t MdxFile::recnoAt(int tag, const Position& pos) {
  const Tag& t = tags_[static_cast<std::size_t>(tag)];
  NodeView node{checkedBlock(tag, pos.path.back().first), t.itemLength};
  return node.pointer(pos.path.back().second);
}

MdxFile::Position MdxFile::lowerBound(int tag, const std::string& key) { return lowerBound(tag, key, 0); }

MdxFile::Position MdxFile::lowerBound(int tag, const std::string& key, std::uint32_t recno) {
  Position pos = descend(tag, key, recno);
  normalise(tag, pos);
  return pos;
}

MdxFile::Position MdxFile::find(int tag, const std::string& key, std::uint32_t recno) {
  Position pos = lowerBound(tag, key, recno);
  auto holdsKey = [&] { return pos.valid() && compareRaw(tag, keyPointer(tag, pos), key.data()) == 0; };
  if (holdsKey() && recnoAt(tag, pos) == recno) return pos;
  // Not where record-number order puts it: the tag may keep its equal keys in another order.
  for (pos = lowerBound(tag, key); holdsKey(); next(tag, pos))
    if (recnoAt(tag, pos) == recno) return pos;
  return {};
}

bool MdxFile::lastEntryBelow(int tag, std::uint32_t page, const std::string& key, std::uint32_t recno) {
  const Tag& t = tags_[static_cast<std::size_t>(tag)];
  for (std::size_t depth = 0;; ++depth) {
    if (depth > kMaxDepth) fail(ErrorCode::IndexCorrupt, file_.path().string() + ": index tree too deep (cycle?)");
    NodeView node{checkedBlock(tag, page), t.itemLength};
    if (!node.leaf()) {
      page = node.pointer(node.count());
      continue;
    }
    if (node.count() == 0) return true;  // a subtree without entries holds nothing at or above the place
    const int c = compareRaw(tag, node.key(node.count() - 1), key.data());
    return c < 0 || (c == 0 && node.pointer(node.count() - 1) < recno);
  }
}

// At each branch, the children whose separator equals the key end with entries of that key: the first of
// them whose last entry is not below (key, recno) takes the place, else the child after them. The last of
// them is tried first, so that an append (the highest record number) needs one look per level; record
// number 0 (the first entry of a key) needs none.
MdxFile::Position MdxFile::descend(int tag, const std::string& key, std::uint32_t recno) {
  const Tag& t = tags_[static_cast<std::size_t>(tag)];
  Position pos;
  std::uint32_t page = root(tag);
  for (;;) {
    if (pos.path.size() > kMaxDepth) fail(ErrorCode::IndexCorrupt, file_.path().string() + ": index tree too deep (cycle?)");
    NodeView node{checkedBlock(tag, page), t.itemLength};
    const int n = node.count();
    // The first slot from `from` whose key is above (or not below) `key`.
    auto firstSlot = [&](int from, bool above) {
      int lo = from, hi = n;
      while (lo < hi) {
        int mid = (lo + hi) / 2;
        int c = compareRaw(tag, node.key(mid), key.data());
        if (above ? c <= 0 : c < 0)
          lo = mid + 1;
        else
          hi = mid;
      }
      return lo;
    };
    const int equalFrom = firstSlot(0, false);
    const int equalTo = firstSlot(equalFrom, true);
    if (node.leaf()) {
      int lo = equalFrom, hi = equalTo;
      while (lo < hi) {
        int mid = (lo + hi) / 2;
        if (node.pointer(mid) < recno)
          lo = mid + 1;
        else
          hi = mid;
      }
      pos.path.push_back({page, lo});
      return pos;
    }
    int child = recno == 0 ? equalFrom : equalTo;
    if (recno > 0 && equalFrom < equalTo && !lastEntryBelow(tag, node.pointer(equalTo - 1), key, recno)) {
      int lo = equalFrom, hi = equalTo - 1;
      while (lo < hi) {
        int mid = (lo + hi) / 2;
        if (lastEntryBelow(tag, node.pointer(mid), key, recno))
          lo = mid + 1;
        else
          hi = mid;
      }
      child = lo;
    }
    node = NodeView{checkedBlock(tag, page), t.itemLength};
    pos.path.push_back({page, child});
    page = node.pointer(child);
  }
}

bool MdxFile::contains(int tag, const std::string& key) {
  Position pos = lowerBound(tag, key);
  return pos.valid() && compare(tag, keyAt(tag, pos), key) == 0;
}

void MdxFile::insert(int tag, const std::string& key, std::uint32_t recno) {
  ++generation_;
  changedTags_.insert(tag);
  const Tag& t = tags_[static_cast<std::size_t>(tag)];
  // The slot of the first entry above (key, recno), in the leaf whose separator takes in the key.
  Position pos = descend(tag, key, recno);
  auto [leafPage, slot] = pos.path.back();
  markDirty(leafPage);
  NodeView leaf{checkedBlock(tag, leafPage), t.itemLength};
  int n = leaf.count();
  std::vector<char> entry(static_cast<std::size_t>(t.itemLength), '\0');
  put32(entry.data(), recno);
  std::memcpy(entry.data() + 4, key.data(), static_cast<std::size_t>(t.keyLength));
  if (n < t.maxKeys) {
    std::memmove(leaf.slot(slot + 1), leaf.slot(slot), static_cast<std::size_t>(n - slot) * static_cast<std::size_t>(t.itemLength));
    std::memcpy(leaf.slot(slot), entry.data(), entry.size());
    leaf.setCount(n + 1);
    put32(leaf.slot(n + 1), 0);
    return;
  }
  // Split: the old block keeps the lower half, a new block takes the upper half.
  std::vector<char> all(static_cast<std::size_t>(n + 1) * static_cast<std::size_t>(t.itemLength));
  std::size_t before = static_cast<std::size_t>(slot) * static_cast<std::size_t>(t.itemLength);
  std::memcpy(all.data(), leaf.slot(0), before);
  std::memcpy(all.data() + before, entry.data(), entry.size());
  std::memcpy(all.data() + before + entry.size(), leaf.slot(slot), static_cast<std::size_t>(n - slot) * static_cast<std::size_t>(t.itemLength));
  int total = n + 1;
  int leftCount = total / 2;
  std::uint32_t rightPage = allocate(tag);
  NodeView right{checkedBlock(tag, rightPage), t.itemLength};
  NodeView left{checkedBlock(tag, leafPage), t.itemLength};
  std::memset(left.data, 0, kBlockBytes);
  std::memcpy(left.slot(0), all.data(), static_cast<std::size_t>(leftCount) * static_cast<std::size_t>(t.itemLength));
  left.setCount(leftCount);
  std::memcpy(right.slot(0), all.data() + static_cast<std::size_t>(leftCount) * static_cast<std::size_t>(t.itemLength),
              static_cast<std::size_t>(total - leftCount) * static_cast<std::size_t>(t.itemLength));
  right.setCount(total - leftCount);
  std::string leftMax(left.key(leftCount - 1), static_cast<std::size_t>(t.keyLength));
  replaceChild(tag, pos, pos.path.size() - 1, leafPage, leftMax, rightPage);
}

// The child at `level` of the path was split into leftPage (highest key leftMax) and rightPage.
void MdxFile::replaceChild(int tag, Position& pos, std::size_t level, std::uint32_t leftPage, const std::string& leftMax,
                           std::uint32_t rightPage) {
  const Tag& t = tags_[static_cast<std::size_t>(tag)];
  const std::size_t keyLength = static_cast<std::size_t>(t.keyLength);
  if (level == 0) {
    std::uint32_t newRoot = allocate(tag);
    NodeView node{checkedBlock(tag, newRoot), t.itemLength};
    put32(node.slot(0), leftPage);
    std::memcpy(node.slot(0) + 4, leftMax.data(), keyLength);
    put32(node.slot(1), rightPage);
    node.setCount(1);
    setRoot(tag, newRoot);
    return;
  }
  auto [parentPage, slot] = pos.path[level - 1];
  markDirty(parentPage);
  NodeView parent{checkedBlock(tag, parentPage), t.itemLength};
  std::vector<std::uint32_t> children;
  std::vector<std::string> keys;
  readBranch(parent, keyLength, children, keys);
  // Child `slot` becomes (leftPage, leftMax) followed by (rightPage, old separator or none).
  children.insert(children.begin() + slot + 1, rightPage);
  keys.insert(keys.begin() + slot, leftMax);
  auto write = [&](NodeView& node, std::size_t from, std::size_t count) {
    std::memset(node.data, 0, kBlockBytes);
    for (std::size_t i = 0; i < count; ++i) {
      put32(node.slot(static_cast<int>(i)), children[from + i]);
      std::memcpy(node.slot(static_cast<int>(i)) + 4, keys[from + i].data(), keyLength);
    }
    put32(node.slot(static_cast<int>(count)), children[from + count]);
    node.setCount(static_cast<int>(count));
  };
  int keyCount = static_cast<int>(keys.size());
  if (keyCount <= t.maxKeys) {
    write(parent, 0, keys.size());
    return;
  }
  int m = keyCount / 2;  // keys[m] goes up as the left block's highest key
  std::uint32_t newPage = allocate(tag);
  NodeView right{checkedBlock(tag, newPage), t.itemLength};
  NodeView left{checkedBlock(tag, parentPage), t.itemLength};
  std::string separator = keys[static_cast<std::size_t>(m)];
  // Right block: keys m+1.., children m+1..
  {
    std::memset(right.data, 0, kBlockBytes);
    int count = keyCount - m - 1;
    for (int i = 0; i < count; ++i) {
      put32(right.slot(i), children[static_cast<std::size_t>(m + 1 + i)]);
      std::memcpy(right.slot(i) + 4, keys[static_cast<std::size_t>(m + 1 + i)].data(), keyLength);
    }
    put32(right.slot(count), children[static_cast<std::size_t>(keyCount)]);
    right.setCount(count);
  }
  write(left, 0, static_cast<std::size_t>(m));
  replaceChild(tag, pos, level - 1, parentPage, separator, newPage);
}

bool MdxFile::remove(int tag, const std::string& key, std::uint32_t recno) {
  ++generation_;
  const Tag& t = tags_[static_cast<std::size_t>(tag)];
  Position pos = find(tag, key, recno);
  if (!pos.valid()) return false;
  changedTags_.insert(tag);
  auto [leafPage, slot] = pos.path.back();
  markDirty(leafPage);
  NodeView leaf{checkedBlock(tag, leafPage), t.itemLength};
  int n = leaf.count();
  std::memmove(leaf.slot(slot), leaf.slot(slot + 1), static_cast<std::size_t>(n - slot - 1) * static_cast<std::size_t>(t.itemLength));
  std::memset(leaf.slot(n - 1), 0, static_cast<std::size_t>(t.itemLength));
  leaf.setCount(n - 1);
  if (n - 1 == 0 && pos.path.size() > 1) removeChild(tag, pos, pos.path.size() - 1);
  return true;
}

// The block at `level` of the path is empty: unlink it from its parent.
void MdxFile::removeChild(int tag, Position& pos, std::size_t level) {
  const Tag& t = tags_[static_cast<std::size_t>(tag)];
  const std::size_t keyLength = static_cast<std::size_t>(t.keyLength);
  auto [parentPage, slot] = pos.path[level - 1];
  markDirty(parentPage);
  NodeView parent{checkedBlock(tag, parentPage), t.itemLength};
  int n = parent.count();
  if (n == 0) {
    if (level - 1 == 0) {
      // The root lost its last child: it becomes an empty leaf.
      std::memset(parent.data, 0, kBlockBytes);
      return;
    }
    removeChild(tag, pos, level - 1);
    return;
  }
  std::vector<std::uint32_t> children;
  std::vector<std::string> keys;
  readBranch(parent, keyLength, children, keys);
  children.erase(children.begin() + slot);
  keys.erase(keys.begin() + std::min(slot, n - 1));
  std::memset(parent.data, 0, kBlockBytes);
  for (std::size_t i = 0; i < keys.size(); ++i) {
    put32(parent.slot(static_cast<int>(i)), children[i]);
    std::memcpy(parent.slot(static_cast<int>(i)) + 4, keys[i].data(), keyLength);
  }
  put32(parent.slot(static_cast<int>(keys.size())), children.back());
  parent.setCount(static_cast<int>(keys.size()));
}

std::pair<std::uint64_t, std::uint32_t> MdxFile::census(int tag) {
  const TagShape& s = shape(tag);
  return {s.count, s.highest};
}

const MdxFile::TagShape& MdxFile::shape(int tag) {
  TagShape& s = shapes_[tag];
  if (s.known && s.generation == generation_) return s;
  const Tag& t = tags_[static_cast<std::size_t>(tag)];
  const std::string what = file_.path().string();
  s = TagShape{};
  // Level by level from the root; each level's blocks are read in file order, neighbours in one read and
  // past the cache (the leaves are most of the file), blocks changed in the cache from the cache.
  std::vector<std::vector<std::uint32_t>> levels{{root(tag)}};
  std::unordered_map<std::uint32_t, std::vector<std::uint32_t>> children;
  std::unordered_map<std::uint32_t, std::uint64_t> leaves;  // entries in each leaf
  std::vector<char> run;
  std::uint64_t visited = 0;
  while (!levels.back().empty()) {
    if (levels.size() > kMaxDepth) fail(ErrorCode::IndexCorrupt, what + ": index tree too deep (cycle?)");
    std::vector<std::uint32_t>& level = levels.back();
    visited += level.size();
    if (visited > pageCount_ / kUnitsPerBlock) readExtentAgain();
    if (visited > pageCount_ / kUnitsPerBlock)
      fail(ErrorCode::IndexCorrupt, what + ": tag " + t.def.name + " names more blocks than the file holds (cycle?)");
    std::sort(level.begin(), level.end());
    std::vector<std::uint32_t> below;
    auto visit = [&](std::uint32_t page, const char* data) {
      NodeView node{const_cast<char*>(data), t.itemLength};
      if (node.count() < 0 || node.count() > t.maxKeys)
        fail(ErrorCode::IndexCorrupt, what + ": block " + std::to_string(page) + " holds too many keys");
      if (node.leaf()) {
        for (int i = 0; i < node.count(); ++i) s.highest = std::max(s.highest, node.pointer(i));
        leaves[page] = static_cast<std::uint64_t>(node.count());
      } else {
        auto& list = children[page];
        list.clear();
        for (int i = 0; i <= node.count(); ++i) list.push_back(node.pointer(i));
        below.insert(below.end(), list.begin(), list.end());
      }
    };
    auto uncachedInFile = [&](std::uint32_t page) { return inFile(page) && !cache_.count(page); };
    for (std::size_t i = 0; i < level.size();) {
      const std::uint32_t start = level[i];
      if (auto cached = cache_.find(start); cached != cache_.end()) {
        visit(start, cached->second.data.data());
        ++i;
        continue;
      }
      if (!reaches(start))
        fail(ErrorCode::IndexCorrupt, what + ": block " + std::to_string(start) + " lies outside the index file");
      // The blocks that follow one another in the file (a block named twice counts twice).
      std::size_t end = i + 1;
      std::uint32_t last = start;
      while (end < level.size() && (level[end] == last || level[end] == last + kUnitsPerBlock) && uncachedInFile(level[end]) &&
             (level[end] - start) / kUnitsPerBlock < kCensusRunBlocks)
        last = level[end++];
      const std::size_t bytes = static_cast<std::size_t>(last - start + kUnitsPerBlock) * kUnit;
      run.resize(bytes);
      if (!file_.readAt(static_cast<std::uint64_t>(start) * kUnit, run.data(), bytes))
        fail(ErrorCode::IndexCorrupt, what + ": block " + std::to_string(start) + " truncated");
      for (; i < end; ++i) visit(level[i], run.data() + static_cast<std::size_t>(level[i] - start) * kUnit);
    }
    levels.push_back(std::move(below));
  }
  // Entries under each branch, from the deepest level up.
  for (auto level = levels.rbegin(); level != levels.rend(); ++level) {
    for (std::uint32_t page : *level) {
      auto list = children.find(page);
      if (list == children.end()) continue;
      std::uint64_t sum = 0;
      for (std::uint32_t child : list->second) {
        auto leaf = leaves.find(child);
        sum += leaf != leaves.end() ? leaf->second : s.entries[child];
      }
      s.entries[page] = sum;
    }
  }
  const std::uint32_t top = levels.front().front();
  s.count = leaves.count(top) ? leaves[top] : s.entries[top];
  s.generation = generation_;
  s.known = true;
  return s;
}

void MdxFile::flush() {
  if (!writable_) return;
  // Each changed tag counts the change in its header and says whether it holds keys, as dBase does.
  for (int tag : changedTags_) {
    const Tag& t = tags_[static_cast<std::size_t>(tag)];
    NodeView rootNode{checkedBlock(tag, root(tag)), t.itemLength};
    char hasKeys = (rootNode.count() > 0 || !rootNode.leaf()) ? 1 : 0;
    markDirty(t.headerPage);
    char* th = block(t.headerPage);
    th[kTagSerialOffset] = static_cast<char>(static_cast<unsigned char>(th[kTagSerialOffset]) + 1);
    th[kHasKeysOffset] = hasKeys;
  }
  changedTags_.clear();
  std::vector<std::uint32_t> dirty;
  for (auto& [page, b] : cache_)
    if (b.dirty) dirty.push_back(page);
  std::sort(dirty.begin(), dirty.end());
  for (std::uint32_t page : dirty) {
    auto& b = cache_[page];
    writeBlock(page, b.data.data());
    b.dirty = false;
  }
  if (headerDirty_ || !dirty.empty()) {
    put32(header_.data() + 32, pageCount_);
    stampDate(header_.data() + 44);
    file_.writeAt(32, header_.data() + 32, 16);
    headerDirty_ = false;
  }
}

void MdxFile::followGrowth() {
  char count[4];
  if (file_.readAt(32, count, sizeof count) && get32(count) != pageCount_) invalidate();
}

void MdxFile::invalidate() {
  ++generation_;
  flush();
  cache_.clear();
  lru_.clear();
  loadHeader();
}

void MdxFile::build(const std::filesystem::path& path, const std::string& tableBaseName, const std::vector<IndexDef>& defs,
                    const DbfHeader& header, const CodePage& page, const RecordSource& records,
                    const Progress& progress, const std::filesystem::path& like) {
  std::vector<Tag> tags = compileTags(defs, header);
  std::filesystem::path temp = path;
  temp += ".tmp" + std::to_string(::getpid());
  {
    PosixFile out(temp, PosixFile::Mode::Create);
    std::vector<char> head(kHeaderBytes, '\0');
    head[0] = 2;
    stampDate(head.data() + 1);
    std::string base = text::asciiUpper(tableBaseName).substr(0, 16);
    std::memcpy(head.data() + 4, base.data(), base.size());
    put16(head.data() + 20, static_cast<std::uint16_t>(kUnitsPerBlock));
    put16(head.data() + 22, static_cast<std::uint16_t>(kBlockBytes));
    head[24] = 1;
    head[25] = 0x30;
    head[26] = static_cast<char>(kTagEntryLength);
    put16(head.data() + 28, static_cast<std::uint16_t>(tags.size()));
    head[kNextTagOffset] = static_cast<char>(tags.size() + 1);
    head[kFileLanguageDriverOffset] = static_cast<char>(header.languageDriver);
    std::uint32_t next = kHeaderBytes / kUnit;
    auto writeBlock = [&](std::uint32_t at, const std::vector<char>& data) {
      out.writeAt(static_cast<std::uint64_t>(at) * kUnit, data.data(), kBlockBytes);
    };
    // Tag threads: a binary search tree over the tag names (1-based entry numbers).
    std::vector<int> leftThread(tags.size(), 0), rightThread(tags.size(), 0), parentThread(tags.size(), 0);
    for (std::size_t i = 1; i < tags.size(); ++i) {
      std::size_t at = 0;
      for (;;) {
        bool goLeft = tags[i].def.name < tags[at].def.name;
        int& link = goLeft ? leftThread[at] : rightThread[at];
        if (link == 0) {
          link = static_cast<int>(i + 1);
          parentThread[i] = static_cast<int>(at + 1);
          break;
        }
        at = static_cast<std::size_t>(link - 1);
      }
    }
    std::vector<std::vector<std::pair<std::string, std::uint32_t>>> perTag(tags.size());
    records([&](std::uint32_t recno, std::string_view record) {
      for (std::size_t ti = 0; ti < tags.size(); ++ti) {
        auto key = keyOf(tags[ti], record, page, true);
        if (key) perTag[ti].emplace_back(std::move(*key), recno);
      }
    });
    for (std::size_t ti = 0; ti < tags.size(); ++ti) {
      Tag& t = tags[ti];
      if (progress) progress(static_cast<int>(ti), static_cast<int>(tags.size()));
      auto& entries = perTag[ti];
      auto cmp = [&](const std::pair<std::string, std::uint32_t>& a, const std::pair<std::string, std::uint32_t>& b) {
        int c = compareKeys(t, a.first.data(), b.first.data());
        if (c != 0) return c < 0;
        return a.second < b.second;
      };
      std::sort(entries.begin(), entries.end(), cmp);
      if (t.def.unique) {
        std::vector<std::pair<std::string, std::uint32_t>> kept;
        for (auto& e : entries)
          if (kept.empty() || compareKeys(t, kept.back().first.data(), e.first.data()) != 0)
            kept.push_back(std::move(e));
        entries.swap(kept);
      }
      t.headerPage = next;
      next += kUnitsPerBlock;
      // Leaves, filled to capacity.
      struct Built {
        std::uint32_t page;
        std::string maxKey;
      };
      std::vector<Built> level;
      std::size_t perLeaf = static_cast<std::size_t>(t.maxKeys);
      std::size_t at = 0;
      do {
        std::vector<char> data(kBlockBytes, '\0');
        NodeView node{data.data(), t.itemLength};
        std::size_t count = std::min(perLeaf, entries.size() - at);
        for (std::size_t i = 0; i < count; ++i) {
          put32(node.slot(static_cast<int>(i)), entries[at + i].second);
          std::memcpy(node.slot(static_cast<int>(i)) + 4, entries[at + i].first.data(), static_cast<std::size_t>(t.keyLength));
        }
        node.setCount(static_cast<int>(count));
        std::string maxKey = count ? entries[at + count - 1].first : std::string(static_cast<std::size_t>(t.keyLength), '\0');
        writeBlock(next, data);
        level.push_back({next, maxKey});
        next += kUnitsPerBlock;
        at += count;
      } while (at < entries.size());
      // Branch levels: each branch takes up to maxKeys + 1 children.
      while (level.size() > 1) {
        std::vector<Built> upper;
        std::size_t perBranch = static_cast<std::size_t>(t.maxKeys) + 1;
        for (std::size_t i = 0; i < level.size(); i += perBranch) {
          std::size_t count = std::min(perBranch, level.size() - i);
          std::vector<char> data(kBlockBytes, '\0');
          NodeView node{data.data(), t.itemLength};
          for (std::size_t k = 0; k + 1 < count; ++k) {
            put32(node.slot(static_cast<int>(k)), level[i + k].page);
            std::memcpy(node.slot(static_cast<int>(k)) + 4, level[i + k].maxKey.data(), static_cast<std::size_t>(t.keyLength));
          }
          put32(node.slot(static_cast<int>(count - 1)), level[i + count - 1].page);
          node.setCount(static_cast<int>(count - 1));
          writeBlock(next, data);
          upper.push_back({next, level[i + count - 1].maxKey});
          next += kUnitsPerBlock;
        }
        level.swap(upper);
      }
      std::vector<char> th(kBlockBytes, '\0');
      put32(th.data(), level.front().page);
      put32(th.data() + kTagPagesOffset, next - t.headerPage - kUnitsPerBlock);
      th[8] = static_cast<char>((t.def.descending ? 0x08 : 0) | (t.def.unique ? 0x40 : 0) | 0x10);
      th[9] = t.keyType;
      th[kTagLanguageDriverOffset] = static_cast<char>(header.languageDriver);
      put16(th.data() + 12, static_cast<std::uint16_t>(t.keyLength));
      put16(th.data() + 14, static_cast<std::uint16_t>(t.maxKeys));
      put16(th.data() + 18, static_cast<std::uint16_t>(t.itemLength));
      th[kTagSerialOffset] = 1;
      th[23] = static_cast<char>(t.def.unique ? 0x40 : 0);
      std::memcpy(th.data() + kExpressionOffset, t.def.expression.data(), t.def.expression.size());
      th[kHasForOffset] = t.def.forExpression.empty() ? 0 : 1;
      th[kHasKeysOffset] = entries.empty() ? 0 : 1;
      std::memcpy(th.data() + kForOffset, t.def.forExpression.data(), t.def.forExpression.size());
      writeBlock(t.headerPage, th);
      std::vector<std::pair<std::string, std::uint32_t>>().swap(entries);
      char* entry = head.data() + kTagTableOffset + kTagEntryLength * ti;
      put32(entry, t.headerPage);
      std::memcpy(entry + 4, t.def.name.data(), t.def.name.size());
      entry[15] = 0x10;
      entry[16] = static_cast<char>(leftThread[ti]);
      entry[17] = static_cast<char>(rightThread[ti]);
      entry[18] = static_cast<char>(parentThread[ti]);
      entry[19] = 0x02;
      entry[20] = t.keyType;
    }
    put32(head.data() + 32, next);
    stampDate(head.data() + 44);
    out.writeAt(0, head.data(), head.size());
    std::uint64_t end = static_cast<std::uint64_t>(next) * kUnit;
    if (out.size() < end) out.truncate(end);
    out.sync();
  }
  if (!like.empty()) copyOwnerAndMode(like, temp);
  std::error_code ec;
  std::filesystem::rename(temp, path, ec);
  if (ec) {
    std::filesystem::remove(temp);
    fail(ErrorCode::WriteError, path.string() + " (" + ec.message() + ")");
  }
}

}  // namespace harvelo::dbase
