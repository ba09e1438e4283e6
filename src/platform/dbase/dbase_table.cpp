#include "platform/dbase/dbase_table.h"

#include <algorithm>
#include <chrono>
#include <thread>
#include <cctype>
#include <cstring>
#include <fstream>
#include <iterator>
#include <limits>

#include "common/files/file_owner.h"
#include "common/text/ascii_case.h"
#include "platform/dbase/code_page.h"
#include "platform/dbase/dbase_error.h"
#include "platform/dbase/field_codec.h"
#include "platform/dbase/table_files.h"

namespace harvelo::dbase {

namespace fs = std::filesystem;

namespace {

constexpr std::uint64_t kPresenceLock = 0x7FFFFF00ull;
constexpr std::uint64_t kWriteLock = 0x7FFFFF01ull;
constexpr std::uint64_t kRecordLockBase = 0x40000000ull;
constexpr std::size_t kScanChunk = 256 * 1024;

std::string withoutSpaces(const std::string& s) {
  std::string out;
  for (char c : s)
    if (c != ' ') out += c;
  return out;
}

// The fields of an expression that is a plain "+"-joined field list (optionally inside UPPER()).
std::vector<int> plainFieldList(const std::string& expression, const DbfHeader& header) {
  std::string e = text::asciiUpper(withoutSpaces(expression));
  if (e.rfind("UPPER(", 0) == 0 && e.back() == ')') e = e.substr(6, e.size() - 7);
  std::vector<int> out;
  std::size_t start = 0;
  for (;;) {
    std::size_t plus = e.find('+', start);
    std::string name = e.substr(start, plus == std::string::npos ? std::string::npos : plus - start);
    int index = header.fieldIndex(name);
    if (index < 0 || header.fields[static_cast<std::size_t>(index)].type != 'C') return {};
    out.push_back(index);
    if (plus == std::string::npos) break;
    start = plus + 1;
  }
  return out;
}

std::uint32_t memoBlock(std::string_view raw) {
  std::uint32_t value = 0;
  bool any = false;
  for (char c : raw) {
    if (c >= '0' && c <= '9') {
      value = value * 10 + static_cast<std::uint32_t>(c - '0');
      any = true;
    } else if (c != ' ' && c != '\0') {
      return 0;
    }
  }
  return any ? value : 0;
}

std::string memoField(std::uint32_t block) {
  if (block == 0) return std::string(10, ' ');
  std::string digits = std::to_string(block);
  return std::string(10 - digits.size(), ' ') + digits;
}

}  // namespace

DbaseTable::DbaseTable() = default;

DbaseTable::~DbaseTable() {
  try {
    close();
  } catch (...) {
  }
}

void DbaseTable::requireOpen() const {
  if (!open_) fail(ErrorCode::NotOpen, path_.empty() ? std::string("no table") : path_.string());
}

void DbaseTable::requireRecord() const {
  requireOpen();
  if (state_ == CursorState::Browse && current_ == 0) fail(ErrorCode::NoCurrentRecord, path_.string());
}

void DbaseTable::requireWritable() const {
  requireOpen();
  if (access_ == Access::ReadOnly) fail(ErrorCode::ReadOnly, path_.string());
}

void DbaseTable::requireExclusive(const char* what) const {
  requireWritable();
  if (access_ != Access::Exclusive)
    fail(ErrorCode::TableBusy, std::string(what) + " needs the table open exclusively: " + path_.string());
}

// Takes the presence byte of the file at the path: alone (exclusively) when nobody else has it open, shared
// otherwise. Every read-write open holds the byte alone for a moment to look for an interrupted change, so a
// shared open that meets it tries again until `deadline`; a table really open exclusively keeps it longer.
// An open that holds the byte of a file that is no longer at the path (another process's pack or empty put
// a new family in place while this one waited) starts over on the new file. Returns whether it is alone.
bool DbaseTable::lockPresence(std::chrono::steady_clock::time_point deadline) {
  const auto mode = access_ == Access::ReadOnly ? PosixFile::Mode::ReadOnly : PosixFile::Mode::ReadWrite;
  for (;;) {
    std::error_code ec;
    if (!fs::exists(path_, ec)) fail(ErrorCode::FileNotFound, path_.string());
    dbf_ = PosixFile(path_, mode);
    // Read-only descriptors cannot hold write locks: a read-only open only takes the shared lock.
    const bool alone = access_ != Access::ReadOnly && dbf_.lock(kPresenceLock, 1, true);
    if (!alone) {
      if (access_ == Access::Exclusive) {
        dbf_.close();
        fail(ErrorCode::TableBusy, path_.string() + " is open elsewhere");
      }
      while (!dbf_.lock(kPresenceLock, 1, false)) {
        if (std::chrono::steady_clock::now() >= deadline) {
          dbf_.close();
          fail(ErrorCode::TableLockedExclusive, path_.string());
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
    }
    if (dbf_.stillAtPath()) return alone;
    dbf_.close();
    if (std::chrono::steady_clock::now() >= deadline)
      fail(ErrorCode::TableBusy, path_.string() + " was replaced again and again while it was opened");
  }
}

// With the table alone: finishes a pack or empty that another process left half committed, and clears away
// what interrupted rewrites left. The new .dbf is locked before it is put in place, so that no other open
// gets in while the rest of the family follows. False when another process holds that file (it is finishing
// the same replacement): the open then starts over.
bool DbaseTable::finishInterruptedReplacement() {
  std::error_code ec;
  PosixFile next;
  if (replacementPending(path_) && fs::exists(replacementPath(path_), ec)) {
    next = PosixFile(replacementPath(path_), PosixFile::Mode::ReadWrite);
    if (!next.lock(kPresenceLock, 1, true)) return false;
  }
  recoverReplacement(path_);
  if (next.isOpen()) {
    next.movedTo(path_);
    dbf_ = std::move(next);
  }
  return true;
}

bool DbaseTable::familyInPlace() const {
  return dbf_.stillAtPath() && (!memo_ || memo_->file().stillAtPath()) && (!mdx_ || mdx_->file().stillAtPath());
}

void DbaseTable::open(const fs::path& dbf, Access access, bool useIndex) {
  close();
  repairedOnOpen_.reset();
  path_ = dbf;
  access_ = access;
  useIndex_ = useIndex;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
  for (;;) {
    bool alone = lockPresence(deadline);
    if (alone) {
      bool finished = false;
      try {
        finished = finishInterruptedReplacement();
      } catch (...) {
        dbf_.close();
        throw;
      }
      if (!finished) {
        dbf_.close();
        continue;
      }
    } else if (replacementPending(path_)) {
      dbf_.close();
      fail(ErrorCode::TableBusy, path_.string() +
                                     ": a pack or empty of the table was interrupted; an open for writing that has "
                                     "the table alone finishes it");
    }
    if (access == Access::Shared && alone) dbf_.lock(kPresenceLock, 1, false);  // downgrade to shared
    bool inPlace = true;
    try {
      // While the files are read, no other cursor may be in the middle of a change; a writer holds the lock
      // alone, so that it can repair what a broken change left.
      std::optional<WritersLock> noWriter;
      if (access != Access::Exclusive) noWriter.emplace(*this, access != Access::ReadOnly);
      openFiles(useIndex);
      inPlace = familyInPlace();
      if (!inPlace) {
        // A member was replaced between the .dbf's lock and its own open: start over.
      } else if (header_.incompleteTransaction && access != Access::ReadOnly) {
        // Holding the writers' lock alone (or the table alone), this open knows the mark's writer is no longer
        // in its change: the change broke off.
        open_ = true;
        repairedOnOpen_ = repairBrokenChange();
      } else if (header_.incompleteTransaction && mdx_) {
        fail(ErrorCode::IndexOutOfDate,
             path_.string() + " was left in the middle of a change; the next open for writing repairs it");
      } else if (mdx_) {
        checkIndex();
      }
    } catch (...) {
      open_ = false;
      mdx_.reset();
      memo_.reset();
      dbf_.close();
      throw;
    }
    if (inPlace) break;
    open_ = false;
    mdx_.reset();
    memo_.reset();
    dbf_.close();
  }
  open_ = true;
  tag_ = -1;
  range_.reset();
  state_ = CursorState::Browse;
  first();
}

void DbaseTable::openFiles(bool useIndex) {
  damaged_ = false;
  currentEntry_ = {};
  invalidateCounts();
  header_ = readDbfHeader(dbf_);
  incomplete_ = false;  // a mark in the file is another cursor's
  page_ = &CodePage::forLanguageDriver(header_.languageDriver);
  memo_.reset();
  mdx_.reset();
  const bool writable = access_ != Access::ReadOnly;
  if (header_.hasMemo()) {
    fs::path memo = familyPath(path_, "dbt");
    std::error_code ec;
    if (!fs::exists(memo, ec)) fail(ErrorCode::FileNotFound, "memo file " + memo.string());
    memo_ = std::make_unique<MemoFile>(memo, writable);
  }
  fs::path mdx = familyPath(path_, "mdx");
  std::error_code ec;
  if (useIndex && header_.productionIndex) {
    if (!fs::exists(mdx, ec)) fail(ErrorCode::FileNotFound, "production index " + mdx.string());
    mdx_ = std::make_unique<MdxFile>(mdx, writable, header_, *page_);
  }
}

DbaseTable::WritersLock::WritersLock(DbaseTable& table, bool alone)
    : table_(table), lock_(table.dbf_, kWriteLock, alone, true) {
  ++table_.writersLocks_;
}

DbaseTable::WritersLock::~WritersLock() { --table_.writersLocks_; }

DbaseTable::ReadingLock::ReadingLock(DbaseTable& table) {
  if (table.access_ == Access::Exclusive || table.writersLocks_ > 0 || !table.mdx_) return;
  lock_.emplace(table, false);
  char mark = 0;
  if (table.access_ == Access::Shared && table.dbf_.readAt(DbfHeader::kIncompleteOffset, &mark, 1) && mark != 0) {
    // A change broke off since this cursor last looked: as a writer it repairs the table before it reads the
    // index, holding the lock alone.
    lock_.reset();
    lock_.emplace(table, true);
    table.refreshLocked();
    if (table.header_.incompleteTransaction) table.repairBrokenChange();
  }
  if (table.mdx_) table.mdx_->followGrowth();
}

void DbaseTable::checkIndex() {
  for (std::size_t i = 0; i < mdx_->tags().size(); ++i) {
    const auto& tag = mdx_->tags()[i];
    auto [count, highest] = mdx_->census(static_cast<int>(i));
    bool complete = !tag.filter && !tag.def.unique;
    if (highest > header_.recordCount || count > header_.recordCount || (complete && count != header_.recordCount))
      fail(ErrorCode::IndexOutOfDate, path_.string() + ": tag " + tag.def.name + " holds " + std::to_string(count) +
                                          " entries for " + std::to_string(header_.recordCount) + " records");
  }
}

void DbaseTable::close() {
  if (!open_) return;
  if (state_ != CursorState::Browse) cancel();
  try {
    if (access_ != Access::ReadOnly) flush();
  } catch (...) {
    mdx_.reset();
    memo_.reset();
    dbf_.close();
    open_ = false;
    throw;
  }
  mdx_.reset();
  memo_.reset();
  dbf_.close();
  open_ = false;
  current_ = 0;
  eof_ = bof_ = true;
}

void DbaseTable::flush() {
  if (!open_ || access_ == Access::ReadOnly) return;
  if (mdx_) mdx_->flush();
  // After a change that failed half-way the flag stays: the next open that has the table alone repairs. So it
  // does while records past the count show a change another writer broke off.
  if (incomplete_ && !damaged_ && recordsBeyondHeader() == 0) setIncomplete(false);
}

RangeLock DbaseTable::holdWriters() {
  requireOpen();
  flush();
  if (access_ == Access::Exclusive) return {};
  return RangeLock(dbf_, kWriteLock, false, true);
}

void DbaseTable::setIncomplete(bool on) {
  incomplete_ = on;
  header_.incompleteTransaction = on ? 1 : 0;
  if (on) {
    char flag = 1;
    dbf_.writeAt(DbfHeader::kIncompleteOffset, &flag, 1);
  } else {
    writeDbfPrefix(dbf_, header_);
  }
}

// One change of the table. The outermost scope takes the write lock of a shared open (waiting for other
// writers) and reads the header again, and marks the table as in change while its indexes are updated.
// finish() writes the index blocks and the header and lets the lock go; a scope left without finish()
// keeps the table marked for repair, writes what it can and lets the lock go all the same.
DbaseTable::WriteScope::WriteScope(DbaseTable& table, bool appends) : table_(table) {
  table.requireWritable();
  if (table.writeDepth_ == 0) {
    if (table.access_ == Access::Shared) {
      writeLock_.emplace(table, true);
      table.refreshLocked();
      // Between its changes a shared cursor holds no mark of its own: a mark found now is a broken change's.
      table.incomplete_ = false;
      if (table.header_.incompleteTransaction) table.repairBrokenChange();
      table.damaged_ = false;
    } else if (table.damaged_) {
      table.repairBrokenChange();
    }
    if (appends) table.refuseRecordsBeyondHeader("appending");
    // An append writes its record before its count: the mark tells a crash between the two apart from records
    // another program left past the count.
    if ((table.mdx_ || appends) && !table.incomplete_) table.setIncomplete(true);
  }
  ++table.writeDepth_;
}

DbaseTable::WriteScope::~WriteScope() {
  if (finished_) return;
  // The change broke off: its indexes may be half-way and a record may stand past the count, so the mark stays
  // for the repair by the next writer.
  table_.damaged_ = true;
  try {
    end();
  } catch (...) {
  }
}

void DbaseTable::WriteScope::finish() {
  finished_ = true;
  end();
}

void DbaseTable::WriteScope::end() {
  if (--table_.writeDepth_ > 0 || table_.access_ != Access::Shared) return;
  if (table_.mdx_) table_.mdx_->flush();
  if (table_.incomplete_ && !table_.damaged_)
    table_.setIncomplete(false);
  else
    writeDbfPrefix(table_.dbf_, table_.header_);
}

std::uint32_t DbaseTable::recordsBeyondHeader() const {
  const std::uint64_t end = header_.headerLength + std::uint64_t{header_.recordCount} * header_.recordLength;
  const std::uint64_t size = dbf_.size();
  return size > end ? static_cast<std::uint32_t>((size - end) / header_.recordLength) : 0;
}

void DbaseTable::refuseRecordsBeyondHeader(const std::string& what) const {
  const std::uint32_t beyond = recordsBeyondHeader();
  if (beyond == 0) return;
  fail(ErrorCode::HeaderCorrupt,
       path_.string() + ": the file holds " + std::to_string(beyond) + " complete record" + (beyond == 1 ? "" : "s") +
           " beyond the " + std::to_string(header_.recordCount) + " its header counts; " + what +
           " would write over " + (beyond == 1 ? "it" : "them") + " (nothing was written)");
}

void DbaseTable::dropUncommittedRecords() {
  const std::uint64_t end = header_.headerLength + std::uint64_t{header_.recordCount} * header_.recordLength;
  if (dbf_.size() <= end + 1) return;
  dbf_.truncate(end);
  const char endOfFile = '\x1A';
  dbf_.writeAt(end, &endOfFile, 1);
}

void DbaseTable::refresh() {
  requireOpen();
  if (writeDepth_ > 0 || access_ == Access::Exclusive) {
    refreshLocked();
    return;
  }
  // Outside our own writes, wait until no other cursor is in the middle of one.
  {
    WritersLock noWriter(*this, false);
    refreshLocked();
    if (!header_.incompleteTransaction || access_ == Access::ReadOnly) return;
  }
  // A change broke off: a writer repairs it, holding the lock alone.
  WritersLock alone(*this, true);
  refreshLocked();
  if (header_.incompleteTransaction) repairBrokenChange();
}

OpenRepair DbaseTable::repairBrokenChange() {
  const OpenRepair repair{recordsBeyondHeader(), header_.recordCount, mdx_ != nullptr};
  dropUncommittedRecords();
  if (mdx_) {
    rebuildIndexFile(indexDefs(), {});
  } else if (header_.productionIndex == 0) {
    setIncomplete(false);
  }
  // (Opened without its production index, the table keeps the mark until the indexes are regenerated.)
  damaged_ = false;
  if (repairListener_) {
    try {
      repairListener_(repair);
    } catch (...) {
      // The table is repaired all the same.
    }
  }
  return repair;
}

void DbaseTable::refreshLocked() {
  DbfHeader fresh = readDbfHeader(dbf_);
  if (fresh.fields.size() != header_.fields.size() || fresh.recordLength != header_.recordLength)
    fail(ErrorCode::HeaderCorrupt, path_.string() + ": table structure changed while open");
  header_.recordCount = fresh.recordCount;
  header_.productionIndex = fresh.productionIndex;
  header_.incompleteTransaction = fresh.incompleteTransaction;
  if (mdx_ && !mdx_->file().stillAtPath()) {
    // Another writer rebuilt the index (the repair of a broken change): the new file holds the same tags.
    mdx_ = std::make_unique<MdxFile>(familyPath(path_, "mdx"), access_ != Access::ReadOnly, header_, *page_);
    currentEntry_ = {};
    if (tag_ >= static_cast<int>(mdx_->tags().size())) tag_ = -1;
  } else if (mdx_) {
    mdx_->invalidate();
  }
  if (memo_) memo_->refresh();
  invalidateCounts();
  if (state_ == CursorState::Browse && current_ != 0) {
    if (current_ > header_.recordCount || !readRecordIfPresent(current_, record_)) {
      current_ = 0;
    } else if (tag_ >= 0) {
      auto key = mdx_->keyFor(tag_, record_, false);
      currentKey_ = key ? *key : std::string();
    }
  }
}

std::string DbaseTable::codePageName() const { return page_ ? page_->name() : std::string(); }

int DbaseTable::fieldIndex(const std::string& name) const { return header_.fieldIndex(name); }

const FieldDef& DbaseTable::fieldDef(const std::string& name, int* index) const {
  requireOpen();
  int i = header_.fieldIndex(name);
  if (i < 0) fail(ErrorCode::NoSuchField, name + " in " + path_.filename().string());
  if (index) *index = i;
  return header_.fields[static_cast<std::size_t>(i)];
}

std::vector<IndexDef> DbaseTable::indexDefs() const {
  std::vector<IndexDef> defs;
  if (mdx_)
    for (const auto& t : mdx_->tags()) defs.push_back(t.def);
  return defs;
}

// ---- records -------------------------------------------------------------------------------------

bool DbaseTable::readRecordIfPresent(std::uint32_t recno, std::string& out) const {
  out.resize(header_.recordLength);
  std::uint64_t offset = header_.headerLength + static_cast<std::uint64_t>(recno - 1) * header_.recordLength;
  return dbf_.readAt(offset, out.data(), out.size());
}

bool DbaseTable::readCountedRecord(std::uint32_t recno, std::string& out) const {
  if (recno == 0 || recno > header_.recordCount) return false;
  if (!readRecordIfPresent(recno, out)) fail(ErrorCode::FileCorrupt, recordsCutShort(path_.string(), header_, dbf_.size()));
  return true;
}

void DbaseTable::readRecord(std::uint32_t recno, std::string& out) const {
  if (recno == 0 || recno > header_.recordCount || !readRecordIfPresent(recno, out))
    fail(ErrorCode::FileCorrupt, path_.string() + ": record " + std::to_string(recno) + " lies outside the file");
}

void DbaseTable::scanRecords(const MdxFile::RecordVisitor& visit, std::uint32_t from, std::uint32_t to) const {
  std::size_t perChunk = std::max<std::size_t>(1, kScanChunk / header_.recordLength);
  std::string chunk;
  for (std::uint32_t recno = from; recno >= 1 && recno <= to;) {
    std::size_t n = std::min<std::size_t>(perChunk, to - recno + 1);
    chunk.resize(n * header_.recordLength);
    std::uint64_t offset = header_.headerLength + static_cast<std::uint64_t>(recno - 1) * header_.recordLength;
    if (!dbf_.readAt(offset, chunk.data(), chunk.size()))
      fail(ErrorCode::FileCorrupt, recordsCutShort(path_.string(), header_, dbf_.size()));
    for (std::size_t i = 0; i < n; ++i)
      visit(recno + static_cast<std::uint32_t>(i), std::string_view(chunk).substr(i * header_.recordLength, header_.recordLength));
    if (to - recno < n) break;
    recno += static_cast<std::uint32_t>(n);
  }
}

bool DbaseTable::isDeleted() const { return current_ != 0 && !record_.empty() && record_[0] == '*'; }

bool DbaseTable::visible(std::uint32_t recno, const std::string& record) const {
  return recno >= 1 && recno <= header_.recordCount && !record.empty() && record[0] != '*';
}

// ---- order and ranges -----------------------------------------------------------------------------

bool DbaseTable::selective(int tag) const {
  if (tag < 0 || !mdx_) return false;
  const auto& t = mdx_->tags()[static_cast<std::size_t>(tag)];
  return t.filter || t.def.unique;
}

void DbaseTable::setIndexName(const std::string& tag) {
  requireOpen();
  if (state_ != CursorState::Browse) post();
  const int previous = tag_;
  std::string name = tag;
  while (!name.empty() && name.back() == ' ') name.pop_back();
  if (name.empty()) {
    tag_ = -1;
  } else {
    int index = mdx_ ? mdx_->tagIndex(name) : -1;
    if (index < 0) fail(ErrorCode::NoSuchIndex, name + " in " + path_.filename().string());
    tag_ = index;
  }
  range_.reset();
  // A unique or filtered tag shows another number of records than the table.
  if (selective(previous) || selective(tag_)) invalidateCounts();
  first();
}

void DbaseTable::setIndexFieldNames(const std::string& fieldList) {
  requireOpen();
  std::string wanted;
  std::size_t start = 0;
  for (;;) {
    std::size_t sep = fieldList.find_first_of(";,", start);
    std::string name = withoutSpaces(fieldList.substr(start, sep == std::string::npos ? std::string::npos : sep - start));
    if (!name.empty()) {
      if (header_.fieldIndex(name) < 0) fail(ErrorCode::NoSuchField, name + " in " + path_.filename().string());
      if (!wanted.empty()) wanted += '+';
      wanted += text::asciiUpper(name);
    }
    if (sep == std::string::npos) break;
    start = sep + 1;
  }
  if (wanted.empty()) {
    setIndexName("");
    return;
  }
  if (mdx_) {
    for (const auto& t : mdx_->tags()) {
      if (text::asciiUpper(withoutSpaces(t.def.expression)) == wanted && t.def.forExpression.empty()) {
        setIndexName(t.def.name);
        return;
      }
    }
  }
  fail(ErrorCode::NoSuchIndex, "no index on " + wanted + " in " + path_.filename().string());
}

std::string DbaseTable::indexName() const {
  return (tag_ >= 0 && mdx_) ? mdx_->tags()[static_cast<std::size_t>(tag_)].def.name : std::string();
}

std::pair<std::string, int> DbaseTable::encodeKey(const std::vector<std::string>& values) const {
  const auto& tag = mdx_->tags()[static_cast<std::size_t>(tag_)];
  const auto& used = tag.key->fieldsUsed();
  if (values.size() > used.size())
    fail(ErrorCode::InvalidParameter, "index " + tag.def.name + " has " + std::to_string(used.size()) + " key fields, " +
                                          std::to_string(values.size()) + " values given");
  std::string record(header_.recordLength, ' ');
  for (std::size_t i = 0; i < values.size(); ++i) {
    const FieldDef& f = header_.fields[static_cast<std::size_t>(used[i])];
    std::string raw = encodeField(f, values[i], *page_);
    std::copy(raw.begin(), raw.end(), record.begin() + header_.offsets[static_cast<std::size_t>(used[i])]);
  }
  std::string key = *mdx_->keyFor(tag_, record, false);
  int prefix = -1;
  if (values.size() < used.size() && tag.keyType == 'C') {
    std::vector<int> list = plainFieldList(tag.def.expression, header_);
    if (list.empty()) fail(ErrorCode::InvalidParameter, "index " + tag.def.name + " needs a value for every key field");
    prefix = 0;
    for (std::size_t i = 0; i < values.size(); ++i) prefix += header_.fields[static_cast<std::size_t>(list[i])].length;
  }
  return {key, prefix};
}

void DbaseTable::setRange(const std::vector<std::string>& low, const std::vector<std::string>& high) {
  requireOpen();
  if (tag_ < 0) fail(ErrorCode::NoSuchIndex, "a key range needs a current index: " + path_.filename().string());
  if (state_ != CursorState::Browse) post();
  Range r;
  std::tie(r.low, r.lowPrefix) = encodeKey(low);
  std::tie(r.high, r.highPrefix) = encodeKey(high);
  range_ = r;
  first();
}

void DbaseTable::clearRange() {
  requireOpen();
  range_.reset();
  first();
}

bool DbaseTable::inRange(const std::string& key) const {
  if (!range_) return true;
  const auto& tag = mdx_->tags()[static_cast<std::size_t>(tag_)];
  const std::string& start = tag.def.descending ? range_->high : range_->low;
  const std::string& end = tag.def.descending ? range_->low : range_->high;
  int startPrefix = tag.def.descending ? range_->highPrefix : range_->lowPrefix;
  int endPrefix = tag.def.descending ? range_->lowPrefix : range_->highPrefix;
  return mdx_->compare(tag_, key, start, startPrefix) >= 0 && mdx_->compare(tag_, key, end, endPrefix) <= 0;
}

bool DbaseTable::findKey(const std::vector<std::string>& key) {
  requireOpen();
  if (tag_ < 0) fail(ErrorCode::NoSuchIndex, "findKey needs a current index: " + path_.filename().string());
  ReadingLock reading(*this);
  auto [encoded, prefix] = encodeKey(key);
  auto pos = mdx_->lowerBound(tag_, encoded);
  std::string record;
  while (pos.valid()) {
    std::string k = mdx_->keyAt(tag_, pos);
    if (mdx_->compare(tag_, k, encoded, prefix) != 0) return false;
    std::uint32_t recno = mdx_->recnoAt(tag_, pos);
    if (readCountedRecord(recno, record) && visible(recno, record) && inRange(k)) {
      current_ = recno;
      record_ = record;
      currentKey_ = k;
      rememberEntry(pos);
      eof_ = bof_ = false;
      return true;
    }
    mdx_->next(tag_, pos);
  }
  return false;
}

// ---- navigation -------------------------------------------------------------------------------------

bool DbaseTable::stepPhysical(std::uint32_t start, bool forward) {
  std::string record;
  for (std::uint32_t r = start; r >= 1 && r <= header_.recordCount; r = forward ? r + 1 : r - 1) {
    if (readCountedRecord(r, record) && visible(r, record)) {
      current_ = r;
      record_ = record;
      return true;
    }
  }
  return false;
}

std::pair<std::string, int> DbaseTable::rangeBound(bool start) const {
  const auto& tag = mdx_->tags()[static_cast<std::size_t>(tag_)];
  // The tag's order runs from low to high, or from high to low in a descending tag.
  bool low = start != tag.def.descending;
  std::string bound = low ? range_->low : range_->high;
  int prefix = low ? range_->lowPrefix : range_->highPrefix;
  // A bound on the leading key fields takes in every key with that prefix.
  if (prefix >= 0 && tag.keyType == 'C') std::fill(bound.begin() + prefix, bound.end(), low ? '\0' : '\xFF');
  return {bound, prefix};
}

MdxFile::Position DbaseTable::rangeStart() {
  if (!range_) return mdx_->first(tag_);
  return mdx_->lowerBound(tag_, rangeBound(true).first);
}

MdxFile::Position DbaseTable::rangeEnd() {
  if (!range_) return {};
  auto [bound, prefix] = rangeBound(false);
  // Past every entry of the bound's key, whatever their record numbers.
  auto pos = mdx_->lowerBound(tag_, bound, std::numeric_limits<std::uint32_t>::max());
  while (pos.valid() && mdx_->compare(tag_, mdx_->keyAt(tag_, pos), bound, prefix) == 0) mdx_->next(tag_, pos);
  return pos;
}

bool DbaseTable::settleOnVisible(MdxFile::Position pos, bool forward) {
  std::string record;
  while (pos.valid()) {
    std::string key = mdx_->keyAt(tag_, pos);
    if (range_ && !inRange(key)) return false;
    std::uint32_t recno = mdx_->recnoAt(tag_, pos);
    if (readCountedRecord(recno, record) && visible(recno, record)) {
      current_ = recno;
      currentKey_ = std::move(key);
      record_ = std::move(record);
      rememberEntry(pos);
      return true;
    }
    if (forward)
      mdx_->next(tag_, pos);
    else
      mdx_->previous(tag_, pos);
  }
  return false;
}

bool DbaseTable::seekIndex(bool fromEnd) {
  if (!fromEnd) return settleOnVisible(rangeStart(), true);
  MdxFile::Position pos = rangeEnd();
  if (pos.valid())
    mdx_->previous(tag_, pos);
  else
    pos = mdx_->last(tag_);
  return settleOnVisible(pos, false);
}

void DbaseTable::rememberEntry(const MdxFile::Position& pos) {
  currentEntry_ = pos;
  currentEntryGeneration_ = mdx_->generation();
  currentEntryTag_ = tag_;
}

MdxFile::Position DbaseTable::currentEntry() {
  if (currentEntry_.valid() && currentEntryTag_ == tag_ && currentEntryGeneration_ == mdx_->generation() &&
      mdx_->recnoAt(tag_, currentEntry_) == current_)
    return currentEntry_;
  MdxFile::Position pos = mdx_->find(tag_, currentKey_, current_);
  if (pos.valid()) rememberEntry(pos);
  return pos;
}

bool DbaseTable::stepIndex(bool forward) {
  MdxFile::Position pos = currentEntry();
  if (pos.valid()) {
    if (forward)
      mdx_->next(tag_, pos);
    else
      mdx_->previous(tag_, pos);
    return settleOnVisible(pos, forward);
  }
  // The tag no longer holds the current record: on from the place of its key and record number.
  pos = mdx_->lowerBound(tag_, currentKey_, current_);
  if (forward) return settleOnVisible(pos, true);
  if (pos.valid())
    mdx_->previous(tag_, pos);
  else
    pos = mdx_->last(tag_);
  return settleOnVisible(pos, false);
}

bool DbaseTable::gotoPosition(std::uint32_t position) {
  requireOpen();
  if (state_ != CursorState::Browse) post();
  ReadingLock reading(*this);
  if (range_ || position >= recordCount() || !deletedRecords_) return false;
  const auto& deleted = *deletedRecords_;
  if (tag_ < 0) {
    // The smallest record number r with r = position + 1 + (deleted records up to r); it is not deleted.
    std::uint64_t recno = position + 1ull;
    for (;;) {
      auto before = static_cast<std::uint64_t>(std::upper_bound(deleted.begin(), deleted.end(), recno) - deleted.begin());
      if (position + 1ull + before == recno) break;
      recno = position + 1ull + before;
    }
    return recno <= header_.recordCount && gotoRecord(static_cast<std::uint32_t>(recno));
  }
  const auto& tag = mdx_->tags()[static_cast<std::size_t>(tag_)];
  if (tag.filter || tag.def.unique || !deleted.empty()) return false;
  auto pos = mdx_->nth(tag_, position);
  if (!pos.valid()) return false;
  std::uint32_t recno = mdx_->recnoAt(tag_, pos);
  std::string record;
  if (!readCountedRecord(recno, record) || !visible(recno, record)) return false;
  current_ = recno;
  currentKey_ = mdx_->keyAt(tag_, pos);
  record_ = std::move(record);
  rememberEntry(pos);
  eof_ = bof_ = false;
  return true;
}

bool DbaseTable::gotoRecord(std::uint32_t recno) {
  requireOpen();
  if (state_ != CursorState::Browse) post();
  ReadingLock reading(*this);
  std::string record;
  if (!readCountedRecord(recno, record) || !visible(recno, record)) return false;
  std::string key;
  MdxFile::Position pos;
  if (tag_ >= 0) {
    auto k = mdx_->keyFor(tag_, record);
    if (!k || !inRange(*k)) return false;
    pos = mdx_->find(tag_, *k, recno);
    if (!pos.valid()) return false;  // a unique tag holds another record
    key = mdx_->keyAt(tag_, pos);  // the entry's own bytes, as another writer may have written them
  }
  current_ = recno;
  record_ = record;
  currentKey_ = key;
  if (pos.valid()) rememberEntry(pos);
  eof_ = bof_ = false;
  return true;
}

void DbaseTable::first() {
  requireOpen();
  if (state_ != CursorState::Browse) post();
  ReadingLock reading(*this);
  bool found = tag_ >= 0 ? seekIndex(false) : stepPhysical(1, true);
  if (!found) current_ = 0;
  eof_ = bof_ = !found;
  if (found) eof_ = false;
  bof_ = true;
}

void DbaseTable::firstFrom(std::uint32_t recno) {
  requireOpen();
  if (tag_ >= 0) fail(ErrorCode::InvalidParameter, "firstFrom needs physical order: " + path_.filename().string());
  if (state_ != CursorState::Browse) post();
  ReadingLock reading(*this);
  const bool found = stepPhysical(std::max<std::uint32_t>(recno, 1), true);
  if (!found) current_ = 0;
  eof_ = !found;
  bof_ = true;
}

bool DbaseTable::tagHoldsCurrent(const std::string& tag) {
  requireOpen();
  const int index = mdx_ ? mdx_->tagIndex(tag) : -1;
  if (index < 0) fail(ErrorCode::NoSuchIndex, tag + " in " + path_.filename().string());
  if (current_ == 0 || state_ != CursorState::Browse) return false;
  const auto key = mdx_->keyFor(index, record_);  // nothing when the FOR condition leaves the record out
  if (!key) return false;
  if (!mdx_->tags()[static_cast<std::size_t>(index)].def.unique) return true;
  ReadingLock reading(*this);
  return mdx_->find(index, *key, current_).valid();
}

void DbaseTable::last() {
  requireOpen();
  if (state_ != CursorState::Browse) post();
  ReadingLock reading(*this);
  bool found = tag_ >= 0 ? seekIndex(true) : stepPhysical(header_.recordCount, false);
  if (!found) current_ = 0;
  eof_ = true;
  bof_ = !found;
}

void DbaseTable::next() { step(true); }

void DbaseTable::prior() { step(false); }

void DbaseTable::step(bool forward) {
  requireOpen();
  if (state_ != CursorState::Browse) post();
  bool& passedEnd = forward ? eof_ : bof_;
  (forward ? bof_ : eof_) = false;
  if (current_ == 0) {
    passedEnd = true;
    return;
  }
  ReadingLock reading(*this);
  std::uint32_t saved = current_;
  std::string savedRecord = record_, savedKey = currentKey_;
  bool found = tag_ >= 0 ? stepIndex(forward) : stepPhysical(forward ? current_ + 1 : current_ - 1, forward);
  if (!found) {
    current_ = saved;
    record_ = savedRecord;
    currentKey_ = savedKey;
  }
  passedEnd = !found;
}

void DbaseTable::moveBy(int distance) {
  for (; distance > 0 && !eof_; --distance) next();
  for (; distance < 0 && !bof_; ++distance) prior();
}

std::uint32_t DbaseTable::recordCount() {
  requireOpen();
  ReadingLock reading(*this);
  if (tag_ >= 0 && range_) {
    std::uint32_t count = 0;
    auto pos = rangeStart();
    std::string record;
    while (pos.valid()) {
      std::string key = mdx_->keyAt(tag_, pos);
      if (!inRange(key)) break;
      std::uint32_t recno = mdx_->recnoAt(tag_, pos);
      if (readCountedRecord(recno, record) && visible(recno, record)) ++count;
      mdx_->next(tag_, pos);
    }
    return count;
  }
  if (!visibleCount_) {
    if (selective(tag_)) {
      // A FOR or UNIQUE tag holds fewer records than the table: count its entries of visible records.
      std::uint32_t count = 0;
      auto pos = mdx_->first(tag_);
      std::string record;
      while (pos.valid()) {
        std::uint32_t recno = mdx_->recnoAt(tag_, pos);
        if (readCountedRecord(recno, record) && visible(recno, record)) ++count;
        mdx_->next(tag_, pos);
      }
      visibleCount_ = count;
    } else {
      countOnward(header_.recordCount);
    }
  }
  return *visibleCount_;
}

std::optional<std::uint32_t> DbaseTable::knownRecordCount() const {
  if (!open_ || range_) return std::nullopt;
  if (header_.recordCount == 0) return 0;
  return visibleCount_;
}

bool DbaseTable::countOnward(std::uint32_t records) {
  requireOpen();
  if (range_ || selective(tag_)) {
    recordCount();
    return true;
  }
  if (visibleCount_) return true;
  if (countedUpTo_ > header_.recordCount) invalidateCounts();
  const std::uint32_t to = header_.recordCount - countedUpTo_ > records ? countedUpTo_ + records : header_.recordCount;
  if (to > countedUpTo_) {
    scanRecords(
        [&](std::uint32_t recno, std::string_view record) {
          if (record[0] == '*') deletedSoFar_.push_back(recno);
        },
        countedUpTo_ + 1, to);
    countedUpTo_ = to;
  }
  if (countedUpTo_ < header_.recordCount) return false;
  visibleCount_ = header_.recordCount - static_cast<std::uint32_t>(deletedSoFar_.size());
  deletedRecords_ = std::move(deletedSoFar_);
  deletedSoFar_.clear();
  countedUpTo_ = 0;
  return true;
}

// ---- editing ----------------------------------------------------------------------------------------

void DbaseTable::edit() {
  requireWritable();
  requireIndexKept();
  if (state_ != CursorState::Browse) return;
  if (current_ == 0) fail(ErrorCode::NoCurrentRecord, path_.string());
  if (!dbf_.lock(kRecordLockBase + current_, 1, true))
    fail(ErrorCode::RecordLocked, path_.filename().string() + " record " + std::to_string(current_));
  recordLocked_ = true;
  readRecord(current_, record_);  // the latest stored state
  original_ = record_;
  pendingMemos_.clear();
  state_ = CursorState::Edit;
}

void DbaseTable::append() {
  requireWritable();
  requireIndexKept();
  // A shared cursor's count may be behind other writers' appends: post() checks under the write lock.
  if (access_ == Access::Exclusive) refuseRecordsBeyondHeader("appending");
  if (state_ != CursorState::Browse) post();
  original_.clear();
  record_.assign(header_.recordLength, ' ');
  pendingMemos_.clear();
  state_ = CursorState::Insert;
}

void DbaseTable::cancel() {
  if (state_ == CursorState::Browse) return;
  if (recordLocked_) dbf_.unlock(kRecordLockBase + current_, 1);
  recordLocked_ = false;
  pendingMemos_.clear();
  state_ = CursorState::Browse;
  if (current_ != 0 && current_ <= header_.recordCount)
    readRecordIfPresent(current_, record_);
}

void DbaseTable::updateIndexes(std::uint32_t recno, const std::string* before, const std::string* after) {
  if (!mdx_) return;
  for (std::size_t i = 0; i < mdx_->tags().size(); ++i) {
    int t = static_cast<int>(i);
    const auto& tag = mdx_->tags()[i];
    std::optional<std::string> oldKey, newKey;
    if (before) oldKey = mdx_->keyFor(t, *before);
    if (after) newKey = mdx_->keyFor(t, *after);
    if (oldKey && newKey && mdx_->compare(t, *oldKey, *newKey) == 0) continue;
    if (oldKey) {
      bool removed = mdx_->remove(t, *oldKey, recno);
      if (!removed && !tag.def.unique)
        fail(ErrorCode::IndexOutOfDate, path_.string() + ": tag " + tag.def.name + " lacks record " + std::to_string(recno));
      if (removed && tag.def.unique) {
        // Another record with the same key takes the place of the one that left.
        std::uint32_t replacement = 0;
        scanRecords([&](std::uint32_t r, std::string_view record) {
          if (replacement || r == recno) return;
          auto k = mdx_->keyFor(t, record);
          if (k && mdx_->compare(t, *k, *oldKey) == 0) replacement = r;
        });
        if (replacement) mdx_->insert(t, *oldKey, replacement);
      }
    }
    if (newKey) {
      if (tag.def.unique && mdx_->contains(t, *newKey)) continue;
      mdx_->insert(t, *newKey, recno);
    }
  }
}

void DbaseTable::post() {
  requireWritable();
  if (state_ == CursorState::Browse) return;
  {
    WriteScope change(*this, state_ == CursorState::Insert);
    for (const auto& [index, data] : pendingMemos_) {
      if (!memo_) fail(ErrorCode::MemoCorrupt, path_.string() + ": memo file missing");
      std::uint32_t block = data.empty() ? 0 : memo_->append(data);
      std::string raw = memoField(block);
      std::copy(raw.begin(), raw.end(), record_.begin() + header_.offsets[static_cast<std::size_t>(index)]);
    }
    pendingMemos_.clear();
    if (state_ == CursorState::Insert) {
      std::uint32_t recno = header_.recordCount + 1;
      if (recno == 0) fail(ErrorCode::WriteError, path_.string() + ": table full");
      std::uint64_t offset = header_.headerLength + static_cast<std::uint64_t>(recno - 1) * header_.recordLength;
      std::string out = record_;
      out += '\x1A';
      dbf_.writeAt(offset, out.data(), out.size());
      header_.recordCount = recno;
      char count[4];
      for (int i = 0; i < 4; ++i) count[i] = static_cast<char>((recno >> (8 * i)) & 0xFF);
      dbf_.writeAt(DbfHeader::kCountOffset, count, 4);
      updateIndexes(recno, nullptr, &record_);
      current_ = recno;
      if (visibleCount_) ++*visibleCount_;
    } else {
      // Indexes first: a change the index refuses leaves the stored record as it was.
      updateIndexes(current_, &original_, &record_);
      std::uint64_t offset = header_.headerLength + static_cast<std::uint64_t>(current_ - 1) * header_.recordLength;
      dbf_.writeAt(offset, record_.data(), record_.size());
    }
    if (tag_ >= 0) {
      auto key = mdx_->keyFor(tag_, record_, false);
      currentKey_ = key ? *key : std::string();
    }
    change.finish();
  }
  if (recordLocked_) dbf_.unlock(kRecordLockBase + current_, 1);
  recordLocked_ = false;
  state_ = CursorState::Browse;
  eof_ = bof_ = false;
}

void DbaseTable::deleteRecord() {
  requireWritable();
  requireIndexKept();
  if (state_ == CursorState::Insert) {
    cancel();
    return;
  }
  if (state_ == CursorState::Edit) cancel();
  if (current_ == 0) fail(ErrorCode::NoCurrentRecord, path_.string());
  {
    RangeLock recordLock(dbf_, kRecordLockBase + current_, true, false);
    if (!recordLock.held())
      fail(ErrorCode::RecordLocked, path_.filename().string() + " record " + std::to_string(current_));
    WriteScope change(*this);
    char flag = '*';
    std::uint64_t offset = header_.headerLength + static_cast<std::uint64_t>(current_ - 1) * header_.recordLength;
    dbf_.writeAt(offset, &flag, 1);
    record_[0] = '*';
    change.finish();
  }
  if (visibleCount_ && *visibleCount_ > 0) --*visibleCount_;
  if (deletedRecords_)
    deletedRecords_->insert(std::lower_bound(deletedRecords_->begin(), deletedRecords_->end(), current_), current_);
  if (current_ <= countedUpTo_)  // a count under way has read this record already
    deletedSoFar_.insert(std::lower_bound(deletedSoFar_.begin(), deletedSoFar_.end(), current_), current_);
  ReadingLock reading(*this);
  bool found = tag_ >= 0 ? stepIndex(true) : stepPhysical(current_ + 1, true);
  if (!found) {
    current_ = 0;
    eof_ = true;
  }
}

bool DbaseTable::recallRecord(std::uint32_t recno) {
  requireWritable();
  requireIndexKept();
  if (state_ != CursorState::Browse) post();
  {
    RangeLock recordLock(dbf_, kRecordLockBase + recno, true, false);
    if (!recordLock.held())
      fail(ErrorCode::RecordLocked, path_.filename().string() + " record " + std::to_string(recno));
    WriteScope change(*this);
    std::string record;
    const bool counted = readCountedRecord(recno, record);
    if (!counted || record[0] != '*') {
      change.finish();  // nothing was written
      if (!counted) fail(ErrorCode::NoCurrentRecord, path_.string() + ": no record " + std::to_string(recno));
      return false;
    }
    const char flag = ' ';
    dbf_.writeAt(header_.headerLength + static_cast<std::uint64_t>(recno - 1) * header_.recordLength, &flag, 1);
    change.finish();
  }
  if (current_ == recno) record_[0] = ' ';
  invalidateCounts();
  return true;
}

// ---- fields -----------------------------------------------------------------------------------------

std::string DbaseTable::text(const std::string& field) const {
  int index = 0;
  const FieldDef& f = fieldDef(field, &index);
  requireRecord();
  if (isMemoType(f.type)) {
    std::string data = blob(field);
    return f.type == 'M' ? page_->toUtf8(data) : data;
  }
  std::string_view raw(record_.data() + header_.offsets[static_cast<std::size_t>(index)], static_cast<std::size_t>(f.length));
  return decodeField(f, raw, *page_);
}

bool DbaseTable::isNull(const std::string& field) const {
  int index = 0;
  const FieldDef& f = fieldDef(field, &index);
  requireRecord();
  if (isMemoType(f.type)) {
    auto it = pendingMemos_.find(index);
    if (it != pendingMemos_.end()) return it->second.empty();
  }
  return isBlankField(std::string_view(record_.data() + header_.offsets[static_cast<std::size_t>(index)], static_cast<std::size_t>(f.length)));
}

void DbaseTable::setText(const std::string& field, const std::string& value) {
  int index = 0;
  const FieldDef& f = fieldDef(field, &index);
  if (state_ == CursorState::Browse) fail(ErrorCode::NotInEditMode, path_.filename().string() + " field " + f.name);
  if (isMemoType(f.type)) {
    pendingMemos_[index] = f.type == 'M' ? page_->fromUtf8(value, "field " + f.name) : value;
    return;
  }
  std::string raw = encodeField(f, value, *page_);
  std::copy(raw.begin(), raw.end(), record_.begin() + header_.offsets[static_cast<std::size_t>(index)]);
}

void DbaseTable::clear(const std::string& field) {
  int index = 0;
  const FieldDef& f = fieldDef(field, &index);
  if (state_ == CursorState::Browse) fail(ErrorCode::NotInEditMode, path_.filename().string() + " field " + f.name);
  if (isMemoType(f.type)) {
    pendingMemos_[index].clear();
    return;
  }
  std::fill_n(record_.begin() + header_.offsets[static_cast<std::size_t>(index)], f.length, ' ');
}

std::string DbaseTable::blob(const std::string& field) const {
  int index = 0;
  const FieldDef& f = fieldDef(field, &index);
  requireRecord();
  if (!isMemoType(f.type)) fail(ErrorCode::InvalidParameter, "field " + f.name + " is not a memo field");
  auto it = pendingMemos_.find(index);
  if (it != pendingMemos_.end()) return it->second;
  std::uint32_t block = memoBlock(std::string_view(record_.data() + header_.offsets[static_cast<std::size_t>(index)], 10));
  if (block == 0) return {};
  if (!memo_) fail(ErrorCode::MemoCorrupt, path_.string() + ": memo file missing");
  return memo_->read(block);
}

void DbaseTable::setBlob(const std::string& field, const std::string& bytes) {
  int index = 0;
  const FieldDef& f = fieldDef(field, &index);
  if (state_ == CursorState::Browse) fail(ErrorCode::NotInEditMode, path_.filename().string() + " field " + f.name);
  if (!isMemoType(f.type)) fail(ErrorCode::InvalidParameter, "field " + f.name + " is not a memo field");
  if (memo_ && memo_->style() == MemoFile::Style::DBase3 && bytes.find('\x1A') != std::string::npos)
    fail(ErrorCode::ValueInvalid, "field " + f.name + ": binary data needs a dBase IV memo file");
  pendingMemos_[index] = bytes;
}

void DbaseTable::loadBlob(const std::string& field, const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) fail(ErrorCode::FileNotFound, file.string());
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  setBlob(field, bytes);
}

// ---- table operations -------------------------------------------------------------------------------

std::vector<IndexDef> DbaseTable::storedIndexDefs() const {
  if (mdx_ || !header_.productionIndex) return indexDefs();
  // Opened without its index (an index found out of date): the definitions still stand in the file.
  MdxFile stored(familyPath(path_, "mdx"), false, header_, *page_);
  std::vector<IndexDef> defs;
  for (const auto& tag : stored.tags()) defs.push_back(tag.def);
  return defs;
}

void DbaseTable::requireIndexKept() const {
  if (!mdx_ && header_.productionIndex)
    fail(ErrorCode::ReadOnly, path_.string() + " is open without its production index; regenerate the indexes first");
}

bool DbaseTable::indexFileLost() const {
  if (!open_ || mdx_ || !header_.productionIndex) return false;
  std::error_code ec;
  return !fs::exists(familyPath(path_, "mdx"), ec) && !ec;
}

void DbaseTable::forgetLostIndexFile() {
  requireExclusive("Forgetting a lost index file");
  if (!indexFileLost()) return;
  header_.productionIndex = 0;
  writeDbfPrefix(dbf_, header_);
}

void DbaseTable::rebuildIndexFile(const std::vector<IndexDef>& defs, const ProgressCallback& progress) {
  fs::path mdxPath = familyPath(path_, "mdx");
  mdx_.reset();
  currentEntry_ = {};
  std::error_code ec;
  if (defs.empty()) {
    fs::remove(mdxPath, ec);
    header_.productionIndex = 0;
  } else {
    MdxFile::build(
        mdxPath, path_.stem().string(), defs, header_, *page_,
        [&](const MdxFile::RecordVisitor& visit) { scanRecords(visit); },
        [&](int tagNumber, int tagCount) {
          if (progress && !progress(tagCount ? (100 * tagNumber / tagCount) : 0, "Building index"))
            fail(ErrorCode::Aborted, path_.string());
        },
        fs::exists(mdxPath, ec) ? mdxPath : path_);
    header_.productionIndex = 1;
    mdx_ = std::make_unique<MdxFile>(mdxPath, access_ != Access::ReadOnly, header_, *page_);
  }
  incomplete_ = false;
  damaged_ = false;
  header_.incompleteTransaction = 0;
  writeDbfPrefix(dbf_, header_);
  if (tag_ >= 0 && (!mdx_ || tag_ >= static_cast<int>(mdx_->tags().size()))) tag_ = -1;
  invalidateCounts();
}

void DbaseTable::addIndex(const IndexDef& def, const ProgressCallback& progress) {
  requireExclusive("Adding an index");
  if (state_ != CursorState::Browse) post();
  std::vector<IndexDef> defs = storedIndexDefs();
  for (const auto& d : defs)
    if (text::equalsIgnoringAsciiCase(d.name, def.name)) fail(ErrorCode::DuplicateName, "index " + def.name + " exists already");
  defs.push_back(def);
  MdxFile::compileTags(defs, header_);  // refuse bad definitions before anything changes
  std::string current = indexName();
  rebuildIndexFile(defs, progress);
  if (!current.empty()) tag_ = mdx_->tagIndex(current);
  range_.reset();
}

void DbaseTable::deleteIndex(const std::string& tagName) {
  requireExclusive("Deleting an index");
  if (state_ != CursorState::Browse) post();
  std::vector<IndexDef> defs = storedIndexDefs();
  auto it = std::find_if(defs.begin(), defs.end(),
                         [&](const IndexDef& d) { return text::equalsIgnoringAsciiCase(d.name, tagName); });
  if (it == defs.end()) fail(ErrorCode::NoSuchIndex, tagName + " in " + path_.filename().string());
  std::string current = indexName();
  defs.erase(it);
  rebuildIndexFile(defs, {});
  tag_ = (mdx_ && !text::equalsIgnoringAsciiCase(current, tagName) && !current.empty()) ? mdx_->tagIndex(current) : -1;
  range_.reset();
  first();
}

void DbaseTable::regenerateIndexes(const ProgressCallback& progress) {
  requireExclusive("Regenerating indexes");
  refuseRecordsBeyondHeader("regenerating the indexes");
  if (state_ != CursorState::Browse) post();
  std::vector<IndexDef> defs = storedIndexDefs();
  std::string current = indexName();
  const OwnersBefore owners(existingFamily(path_));
  rebuildIndexFile(defs, progress);
  ownerNotes_ = owners.notKept();
  if (!current.empty()) tag_ = mdx_->tagIndex(current);
  range_.reset();
  first();
}

void DbaseTable::reopenAfterReplace(PosixFile next, const std::string& order) {
  // Opens that waited for the old .dbf find it gone from the path once its lock is let go, and wait for
  // this one on the new file.
  next.movedTo(path_);
  dbf_ = std::move(next);
  openFiles(useIndex_);
  tag_ = (mdx_ && !order.empty()) ? mdx_->tagIndex(order) : -1;
  range_.reset();
  invalidateCounts();
  first();
}

// The new .dbf of a pack or empty, created beside the table and locked alone before anything is written:
// once it is put in place, every other open meets that lock.
PosixFile DbaseTable::newTableFile() {
  PosixFile next(replacementPath(path_), PosixFile::Mode::Create);
  next.lock(kPresenceLock, 1, true);
  return next;
}

void DbaseTable::emptyTable(const ProgressCallback& progress) {
  requireExclusive("Emptying");
  refuseRecordsBeyondHeader("emptying");
  if (state_ != CursorState::Browse) cancel();
  if (progress && !progress(-1, "Emptying table")) fail(ErrorCode::Aborted, path_.string());
  std::vector<IndexDef> defs = storedIndexDefs();
  // Write the empty family beside, then switch over in one commit.
  PosixFile next = newTableFile();
  {
    DbfHeader h = header_;
    h.recordCount = 0;
    h.incompleteTransaction = 0;
    std::string bytes = serializeDbfHeader(h);
    bytes += '\x1A';
    next.writeAt(0, bytes.data(), bytes.size());
    writeDbfPrefix(next, h);
    next.sync();
  }
  std::vector<fs::path> members{path_};
  if (memo_) {
    fs::path memoPath = familyPath(path_, "dbt");
    MemoFile::create(replacementPath(memoPath), memo_->style(), path_.stem().string(), memo_->blockSize());
    members.push_back(memoPath);
  }
  if (!defs.empty()) {
    fs::path mdxPath = familyPath(path_, "mdx");
    DbfHeader empty = header_;
    empty.recordCount = 0;
    MdxFile::build(replacementPath(mdxPath), path_.stem().string(), defs, empty, *page_, [](const MdxFile::RecordVisitor&) {});
    members.push_back(mdxPath);
  }
  const std::string order = indexName();
  mdx_.reset();
  memo_.reset();
  const OwnersBefore owners(existingFamily(path_));
  commitReplacement(path_, members, {});
  ownerNotes_ = owners.notKept();
  reopenAfterReplace(std::move(next), order);
  if (progress) progress(100, "Table emptied");
}

void DbaseTable::pack(const ProgressCallback& progress) {
  requireExclusive("Packing");
  refuseRecordsBeyondHeader("packing");
  if (state_ != CursorState::Browse) post();
  flush();
  std::vector<IndexDef> defs = storedIndexDefs();
  fs::path newDbf = replacementPath(path_);
  std::vector<fs::path> members{path_};
  std::unique_ptr<MemoFile> newMemo;
  fs::path memoPath = familyPath(path_, "dbt");
  if (memo_) {
    MemoFile::create(replacementPath(memoPath), memo_->style(), path_.stem().string(), memo_->blockSize());
    newMemo = std::make_unique<MemoFile>(replacementPath(memoPath), true);
    members.push_back(memoPath);
  }
  DbfHeader packed = header_;
  packed.incompleteTransaction = 0;
  PosixFile out;
  try {
    out = newTableFile();
    std::string head = serializeDbfHeader(packed);
    out.writeAt(0, head.data(), head.size());
    std::uint32_t kept = 0;
    std::string buffer;
    std::uint32_t total = header_.recordCount;
    scanRecords([&](std::uint32_t recno, std::string_view record) {
      if (progress && (recno % 1000 == 0 || recno == total)) {
        if (!progress(static_cast<int>(90ull * recno / std::max<std::uint32_t>(total, 1)), "Packing table"))
          fail(ErrorCode::Aborted, path_.string());
      }
      if (record[0] == '*') return;
      std::string copy(record);
      if (newMemo) {
        for (std::size_t i = 0; i < header_.fields.size(); ++i) {
          if (!isMemoType(header_.fields[i].type)) continue;
          std::uint32_t block = memoBlock(copy.substr(static_cast<std::size_t>(header_.offsets[i]), 10));
          std::uint32_t moved = block ? newMemo->append(memo_->read(block)) : 0;
          std::string raw = memoField(moved);
          std::copy(raw.begin(), raw.end(), copy.begin() + header_.offsets[i]);
        }
      }
      buffer += copy;
      ++kept;
      if (buffer.size() >= kScanChunk) {
        out.writeAt(header_.headerLength + static_cast<std::uint64_t>(kept) * header_.recordLength - buffer.size(), buffer.data(), buffer.size());
        buffer.clear();
      }
    });
    buffer += '\x1A';
    out.writeAt(header_.headerLength + static_cast<std::uint64_t>(kept) * header_.recordLength - (buffer.size() - 1), buffer.data(), buffer.size());
    packed.recordCount = kept;
    writeDbfPrefix(out, packed);
    out.sync();
    if (newMemo) newMemo->sync();
    newMemo.reset();
    if (!defs.empty()) {
      if (progress && !progress(90, "Building indexes")) fail(ErrorCode::Aborted, path_.string());
      fs::path mdxPath = familyPath(path_, "mdx");
      PosixFile reader(newDbf, PosixFile::Mode::ReadOnly);
      DbfHeader readBack = readDbfHeader(reader);
      MdxFile::build(replacementPath(mdxPath), path_.stem().string(), defs, readBack, *page_,
                     [&](const MdxFile::RecordVisitor& visit) {
                       std::string rec(readBack.recordLength, '\0');
                       for (std::uint32_t r = 1; r <= readBack.recordCount; ++r) {
                         reader.readAt(readBack.headerLength + static_cast<std::uint64_t>(r - 1) * readBack.recordLength, rec.data(), rec.size());
                         visit(r, rec);
                       }
                     });
      members.push_back(mdxPath);
    }
  } catch (...) {
    std::error_code ec;
    for (const auto& m : members) fs::remove(replacementPath(m), ec);
    fs::remove(replacementPath(familyPath(path_, "mdx")), ec);
    throw;
  }
  const std::string order = indexName();
  mdx_.reset();
  memo_.reset();
  const OwnersBefore owners(existingFamily(path_));
  commitReplacement(path_, members, {});
  ownerNotes_ = owners.notKept();
  reopenAfterReplace(std::move(out), order);
  if (progress) progress(100, "Table packed");
}

}  // namespace harvelo::dbase
