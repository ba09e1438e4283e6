#include "platform/paradox/paradox_table.h"

#include <algorithm>
#include <unordered_set>

#include "common/text/ascii_case.h"
#include "platform/dbase/code_page.h"
#include "platform/dbase/dbase_error.h"
#include "platform/dbase/little_endian.h"
#include "platform/dbase/table_files.h"
#include "platform/paradox/key_order.h"
#include "platform/paradox/mb_file.h"
#include "platform/paradox/paradox_files.h"
#include "platform/paradox/paradox_writer.h"
#include "platform/paradox/px_document.h"

namespace harvelo::paradox {

namespace fs = std::filesystem;
using dbase::Access;
using dbase::ErrorCode;
using dbase::fail;

namespace {

constexpr std::uint64_t kPresenceLock = 0x7FFFFF00ull;
constexpr std::size_t kBlockHead = 6;
constexpr const char* kEncrypted = " is encrypted (password protected); such tables cannot be read";

bool isAutoIncrement(const ParadoxField& f) { return f.type == FieldType::AutoIncrement; }

}  // namespace

ParadoxTable::ParadoxTable() = default;

ParadoxTable::~ParadoxTable() {
  try {
    close();
  } catch (...) {
    // A destructor cannot report: records still kept by post() are lost with the object.
  }
}

void ParadoxTable::open(const fs::path& db, Access access) {
  close();
  path_ = db;
  access_ = access;
  std::error_code ec;
  if (!fs::exists(db, ec)) fail(ErrorCode::FileNotFound, db.string());
  file_ = dbase::PosixFile(db, access == Access::ReadOnly ? dbase::PosixFile::Mode::ReadOnly
                                                          : dbase::PosixFile::Mode::ReadWrite);
  if (access != Access::ReadOnly && file_.lock(kPresenceLock, 1, true)) {
    // Alone with the table: finish or discard a replacement that a crash interrupted.
    fs::path mark = db;
    mark += ".commit";
    if (fs::exists(mark, ec)) {
      dbase::recoverReplacement(db);
      file_ = dbase::PosixFile(db, dbase::PosixFile::Mode::ReadWrite);
    } else {
      for (const auto& member : {db, memberPath(db, "px")}) fs::remove(dbase::replacementPath(member), ec);
    }
    file_.unlock(kPresenceLock, 1);
  }
  try {
    lockTable();
    readStructure();
    secondary_ = listSecondaryIndexes(path_, fields_, keyFields_, *page_);
  } catch (...) {
    file_.close();
    throw;
  }
  open_ = true;
  first();
}

void ParadoxTable::lockTable() {
  if (access_ == Access::Exclusive) {
    if (!file_.lock(kPresenceLock, 1, true)) {
      file_.close();
      fail(ErrorCode::TableBusy, path_.string() + " is open elsewhere");
    }
  } else if (!file_.lock(kPresenceLock, 1, false)) {
    file_.close();
    fail(ErrorCode::TableLockedExclusive, path_.string());
  }
}

void ParadoxTable::close() {
  if (!open_) return;
  if (!pending_.empty()) flush();
  open_ = false;
  keysLoaded_ = false;
  keys_.clear();
  inserting_ = false;
  pending_.clear();
  mb_.reset();
  blocks_.clear();
  cachedBlock_ = 0;
  file_.close();
}

void ParadoxTable::readStructure() {
  // The fixed part of the header and the block chain are checked before pxlib sees the file: pxlib
  // follows a block chain that runs in a circle for ever.
  unsigned char fixed[0x58];
  if (!file_.readAt(0, fixed, sizeof fixed)) fail(ErrorCode::HeaderCorrupt, path_.string() + " is too short for a Paradox table");
  recordSize_ = dbase::get16(fixed);
  headerSize_ = dbase::get16(fixed + 2);
  blockSizeCode_ = fixed[5];
  headerCount_ = dbase::get32(fixed + 6);
  if (fixed[4] != pxfFileTypIndexDB && fixed[4] != pxfFileTypNonIndexDB)
    fail(ErrorCode::HeaderCorrupt, path_.string() + (fixed[4] <= 8 ? " is a Paradox index file, not a table"
                                                                   : " is not a Paradox table"));
  if (recordSize_ == 0 || headerSize_ < 0x58 || blockSizeCode_ < 1 || blockSizeCode_ > 32 || fixed[0x39] < 3 ||
      fixed[0x39] > 12)
    fail(ErrorCode::HeaderCorrupt, path_.string() + " is not a Paradox table");
  // A table has at most 255 fields; pxlib reads the description of each one with several file calls.
  const int fieldCount = dbase::get16(fixed + 0x21);
  if (fieldCount < 1 || fieldCount > 255)
    fail(ErrorCode::HeaderCorrupt,
         path_.string() + ": impossible number of fields (" + std::to_string(fieldCount) + ")");
  if (static_cast<std::size_t>(blockSizeCode_) * 1024 < kBlockHead + static_cast<std::size_t>(recordSize_))
    fail(ErrorCode::HeaderCorrupt, path_.string() + ": records are larger than the blocks");
  // pxlib decrypts the blocks of an encrypted table while it opens it, and follows the chain it decrypts for
  // ever when the key is wrong. The key is at 0x25; from level 4 on (version bytes 5 to 12) that place may
  // hold FF00FF00, and the key then follows the fixed part.
  std::uint32_t key = dbase::get32(fixed + 0x25);
  if (key == 0xFF00FF00u && fixed[0x39] >= 5) {
    unsigned char later[4];
    if (headerSize_ < 0x60 || !file_.readAt(0x5C, later, sizeof later))
      fail(ErrorCode::HeaderCorrupt, path_.string() + " is not a Paradox table");
    key = dbase::get32(later);
  }
  if (key != 0) fail(ErrorCode::Unsupported, path_.string() + kEncrypted);
  walkBlocks(dbase::get16(fixed + 0x0C), dbase::get16(fixed + 0x0E));

  // pxlib reads the rest from its own read-only stream: PX_open_file would open for writing.
  StdioFile stream(path_, "rb");
  PxDocument doc;
  doc.check(PX_open_fp(doc.get(), stream.get()), ErrorCode::HeaderCorrupt, path_.string() + " is not a Paradox table");
  const pxhead_t* head = doc.head();
  if (head->px_encryption != 0) fail(ErrorCode::Unsupported, path_.string() + kEncrypted);
  fileVersion_ = head->px_fileversion;
  codePageNumber_ = fileVersion_ >= 40 && head->px_doscodepage > 0 ? head->px_doscodepage : 437;
  page_ = &dbase::CodePage::byName("CP" + std::to_string(codePageNumber_));
  fields_.clear();
  offsets_.clear();
  int offset = 0;
  for (int i = 0; i < head->px_numfields; ++i) {
    const pxfield_t& px = head->px_fields[i];
    auto code = static_cast<std::uint8_t>(px.px_ftype);
    ParadoxField f;
    f.rawName = px.px_fname ? px.px_fname : "";
    f.name = page_->toUtf8(f.rawName);
    if (!isKnownType(code))
      fail(ErrorCode::Unsupported, "field " + f.name + " of " + path_.string() + " has the unknown type " + std::to_string(code));
    f.type = static_cast<FieldType>(code);
    f.length = px.px_flen;
    f.decimals = f.type == FieldType::Bcd ? px.px_fdc : 0;
    int fixed = fixedLength(f.type);
    if ((fixed && f.length != fixed) || f.length <= 0 || (isBlobType(f.type) && f.length < 10))
      fail(ErrorCode::HeaderCorrupt, "field " + f.name + " of " + path_.string() + " has the impossible length " +
                                         std::to_string(f.length));
    offsets_.push_back(offset);
    offset += f.length;
    fields_.push_back(std::move(f));
  }
  if (fields_.empty() || offset != recordSize_)
    fail(ErrorCode::HeaderCorrupt, path_.string() + ": the record size does not match the fields");
  keyFields_ = head->px_filetype == pxfFileTypIndexDB ? head->px_primarykeyfields : 0;
  if (keyFields_ < 0 || keyFields_ > static_cast<int>(fields_.size()))
    fail(ErrorCode::HeaderCorrupt, path_.string() + ": impossible number of key fields");
  sortOrder_ = static_cast<std::uint8_t>(head->px_sortorder);
  autoIncrement_ = head->px_autoinc;
  tableName_ = head->px_tablename ? head->px_tablename : "";
}

void ParadoxTable::walkBlocks(std::uint32_t fileBlocks, std::uint32_t number) {
  std::uint64_t blockSize = static_cast<std::uint64_t>(blockSizeCode_) * 1024;
  std::uint64_t capacity = (blockSize - kBlockHead) / static_cast<std::uint64_t>(recordSize_);
  std::uint64_t fileSize = file_.size();
  std::vector<char> seen(fileBlocks + 1, 0);
  blocks_.clear();
  std::uint32_t total = 0;
  consistent_ = true;
  if (headerCount_ == 0 && fileBlocks == 0) number = 0;
  while (number != 0) {
    if (number > fileBlocks)
      fail(ErrorCode::FileCorrupt, path_.string() + ": the block chain points to block " + std::to_string(number) +
                                       " of " + std::to_string(fileBlocks));
    if (seen[number]) fail(ErrorCode::FileCorrupt, path_.string() + ": the block chain runs in a circle");
    seen[number] = 1;
    std::uint64_t at = static_cast<std::uint64_t>(headerSize_) + (number - 1) * blockSize;
    unsigned char blockHead[kBlockHead];
    if (!file_.readAt(at, blockHead, sizeof blockHead))
      fail(ErrorCode::FileCorrupt, path_.string() + ": block " + std::to_string(number) + " lies past the end of the file");
    auto extra = static_cast<std::int16_t>(dbase::get16(blockHead + 4));
    std::uint64_t count = extra < 0 ? 0 : static_cast<std::uint64_t>(extra) / static_cast<std::uint64_t>(recordSize_) + 1;
    if (count > capacity) {
      // A block whose size field is out of bounds holds no valid records.
      count = 0;
      consistent_ = false;
    }
    if (count && at + kBlockHead + count * static_cast<std::uint64_t>(recordSize_) > fileSize)
      fail(ErrorCode::FileCorrupt, path_.string() + ": block " + std::to_string(number) + " is cut short");
    if (count) blocks_.push_back({number, total, static_cast<std::uint32_t>(count)});
    total += static_cast<std::uint32_t>(count);
    number = dbase::get16(blockHead);
  }
  count_ = total;
  if (count_ != headerCount_) consistent_ = false;
  cachedBlock_ = 0;
}

void ParadoxTable::loadRecord(std::uint32_t index) const {
  auto it = std::upper_bound(blocks_.begin(), blocks_.end(), index,
                             [](std::uint32_t i, const Block& b) { return i < b.first; });
  std::size_t which = static_cast<std::size_t>(it - blocks_.begin()) - 1;
  const Block& block = blocks_[which];
  if (cachedBlock_ != which + 1) {
    std::uint64_t blockSize = static_cast<std::uint64_t>(blockSizeCode_) * 1024;
    std::uint64_t at = static_cast<std::uint64_t>(headerSize_) + (block.number - 1) * blockSize + kBlockHead;
    blockBytes_.resize(static_cast<std::size_t>(block.count) * static_cast<std::size_t>(recordSize_));
    if (!file_.readAt(at, blockBytes_.data(), blockBytes_.size()))
      fail(ErrorCode::FileCorrupt, path_.string() + ": block " + std::to_string(block.number) + " is cut short");
    cachedBlock_ = static_cast<std::uint32_t>(which + 1);
  }
  record_.assign(blockBytes_, static_cast<std::size_t>(index - block.first) * static_cast<std::size_t>(recordSize_),
                 static_cast<std::size_t>(recordSize_));
}

std::vector<std::string> ParadoxTable::readAllRecords() const {
  std::vector<std::string> records;
  records.reserve(count_);
  for (std::uint32_t i = 0; i < count_; ++i) {
    loadRecord(i);
    records.push_back(record_);
  }
  return records;
}

void ParadoxTable::requireOpen() const {
  if (!open_) fail(ErrorCode::NotOpen, path_.empty() ? std::string("Paradox table") : path_.string());
}

void ParadoxTable::requireRecord() const {
  requireOpen();
  if (!inserting_ && (eof_ || bof_) && count_ == 0) fail(ErrorCode::NoCurrentRecord, path_.string());
}

void ParadoxTable::requireWritable(const char* what) const {
  requireOpen();
  if (access_ == Access::ReadOnly) fail(ErrorCode::ReadOnly, std::string(what) + ": " + path_.string() + " is open read-only");
  if (!secondary_.empty()) {
    std::string names;
    for (const auto& index : secondary_) names += (names.empty() ? "" : ", ") + index.name;
    fail(ErrorCode::Unsupported, std::string(what) + ": " + path_.string() + " has secondary indexes (" + names +
                                     ") that this program cannot keep up to date; the table is not changed");
  }
}

int ParadoxTable::fieldIndex(const std::string& name) const {
  for (std::size_t i = 0; i < fields_.size(); ++i)
    if (text::equalsIgnoringAsciiCase(fields_[i].name, name)) return static_cast<int>(i);
  return -1;
}

const ParadoxField& ParadoxTable::field(const std::string& name, int* index) const {
  int i = fieldIndex(name);
  if (i < 0) fail(ErrorCode::NoSuchField, name + " in " + path_.string());
  if (index) *index = i;
  return fields_[static_cast<std::size_t>(i)];
}

int ParadoxTable::level() const {
  if (fileVersion_ >= 70) return 7;
  if (fileVersion_ >= 50) return 5;
  if (fileVersion_ >= 40) return 4;
  return 3;
}

// Navigation ------------------------------------------------------------------------------------------

void ParadoxTable::first() {
  requireOpen();
  current_ = 0;
  bof_ = true;
  eof_ = count_ == 0;
  if (!eof_) loadRecord(0);
}

void ParadoxTable::last() {
  requireOpen();
  eof_ = true;
  bof_ = count_ == 0;
  if (count_) {
    current_ = count_ - 1;
    loadRecord(current_);
  }
}

void ParadoxTable::next() {
  requireOpen();
  if (count_ == 0 || current_ + 1 >= count_) {
    eof_ = true;
    return;
  }
  bof_ = false;
  loadRecord(++current_);
}

void ParadoxTable::prior() {
  requireOpen();
  if (count_ == 0 || current_ == 0) {
    bof_ = true;
    return;
  }
  eof_ = false;
  loadRecord(--current_);
}

bool ParadoxTable::moveTo(std::uint32_t position) {
  requireOpen();
  if (position >= count_) return false;
  current_ = position;
  bof_ = eof_ = false;
  loadRecord(current_);
  return true;
}

void ParadoxTable::moveBy(int distance) {
  for (; distance > 0 && !eof_; --distance) next();
  for (; distance < 0 && !bof_; ++distance) prior();
}

// Values ----------------------------------------------------------------------------------------------

std::string_view ParadoxTable::recordBytes() const {
  requireRecord();
  return inserting_ ? std::string_view(insert_.raw) : std::string_view(record_);
}

MbFile& ParadoxTable::blobFile(bool writable) const {
  if (!mb_ || (writable && !mbWritable_)) {
    fs::path mb = memberPath(path_, "mb");
    std::error_code ec;
    if (!fs::exists(mb, ec)) fail(ErrorCode::FileNotFound, "blob file " + mb.string());
    mb_ = std::make_unique<MbFile>(mb, writable);
    mbWritable_ = writable;
  }
  return *mb_;
}

std::string_view ParadoxTable::fieldBytes(int index, std::string_view record) const {
  return record.substr(static_cast<std::size_t>(offsets_[static_cast<std::size_t>(index)]),
                       static_cast<std::size_t>(fields_[static_cast<std::size_t>(index)].length));
}

std::optional<std::string> ParadoxTable::fieldValue(int index, std::string_view record,
                                                    const std::map<int, std::string>* blobs) const {
  const ParadoxField& f = fields_[static_cast<std::size_t>(index)];
  std::string_view raw = fieldBytes(index, record);
  if (isBlobType(f.type)) {
    std::string data;
    if (blobs) {
      auto it = blobs->find(index);
      if (it == blobs->end() || it->second.empty()) return std::nullopt;
      data = it->second;
    } else {
      if (isBlank(f, raw)) return std::nullopt;
      bool graphic = f.type == FieldType::Graphic;
      auto inLeader = MbFile::readFromLeader(raw, graphic);
      data = inLeader ? *inLeader : blobFile(false).read(raw, graphic);
      if (data.empty()) return std::nullopt;
    }
    return isMemoType(f.type) ? page_->toUtf8(data) : data;
  }
  if (f.type == FieldType::Bytes) {
    if (isBlank(f, raw)) return std::nullopt;
    return std::string(raw);
  }
  return decodeValue(f, raw, *page_);
}

std::optional<std::string> ParadoxTable::unreadableValue(const std::string& name) const {
  std::string_view record = recordBytes();
  int index;
  const ParadoxField& f = field(name, &index);
  if (isBlobType(f.type) || f.type == FieldType::Bytes) return std::nullopt;
  std::string why;
  decodeValue(f, fieldBytes(index, record), *page_, &why);
  if (why.empty()) return std::nullopt;
  return why;
}

std::optional<std::string> ParadoxTable::value(const std::string& name) const {
  requireRecord();
  int index;
  field(name, &index);
  if (inserting_) return fieldValue(index, insert_.raw, &insert_.blobs);
  return fieldValue(index, record_, nullptr);
}

// Appending -------------------------------------------------------------------------------------------

void ParadoxTable::append() {
  requireWritable("appending a record");
  inserting_ = true;
  insert_ = PendingRecord{std::string(static_cast<std::size_t>(recordSize_), '\0'), {}};
}

void ParadoxTable::setValue(const std::string& name, const std::optional<std::string>& value) {
  requireOpen();
  if (!inserting_) fail(ErrorCode::NotInEditMode, name + " in " + path_.string());
  int index;
  const ParadoxField& f = field(name, &index);
  if (isBlobType(f.type)) {
    if (!value || value->empty())
      insert_.blobs.erase(index);
    else
      insert_.blobs[index] = isMemoType(f.type) ? page_->fromUtf8(*value, "field " + f.name) : *value;
    return;
  }
  std::string raw;
  if (f.type == FieldType::Bytes) {
    raw.assign(static_cast<std::size_t>(f.length), '\0');
    if (value) std::copy_n(value->data(), std::min(value->size(), raw.size()), raw.data());
  } else {
    raw = encodeValue(f, value, *page_);
  }
  insert_.raw.replace(static_cast<std::size_t>(offsets_[static_cast<std::size_t>(index)]), raw.size(), raw);
}

void ParadoxTable::post() {
  requireOpen();
  if (!inserting_) return;
  bool numbered = false;  // an auto-increment key gets its number (a new key) when written
  for (int i = 0; i < keyFields_; ++i) numbered = numbered || isAutoIncrement(fields_[static_cast<std::size_t>(i)]);
  if (keyFields_ && !numbered) {
    KeyOrder order(fields_, keyFields_, sortOrder_, *page_);
    if (!keysLoaded_) {
      keys_.clear();
      for (std::uint32_t i = 0; i < count_; ++i) {
        loadRecord(i);
        keys_.emplace(order.key(record_));
      }
      if (count_ && !eof_) loadRecord(current_);
      for (const auto& p : pending_) keys_.emplace(order.key(p.raw));
      keysLoaded_ = true;
    }
    if (!keys_.emplace(order.key(insert_.raw)).second) {
      inserting_ = false;
      std::string key = fieldValue(0, insert_.raw, &insert_.blobs).value_or("");
      fail(ErrorCode::KeyViolation, "the key " + key + " is already in " + path_.string());
    }
  }
  pending_.push_back(std::move(insert_));
  inserting_ = false;
}

void ParadoxTable::cancel() { inserting_ = false; }

AppendResult ParadoxTable::takeAppendResult() {
  AppendResult result = appendResult_;
  appendResult_ = {};
  return result;
}

void ParadoxTable::flush(const dbase::ProgressCallback& progress) {
  requireOpen();
  if (pending_.empty()) return;
  requireWritable("appending records");
  if (!consistent_)
    fail(ErrorCode::FileCorrupt, path_.string() + ": the record count of the header does not match its blocks; "
                                                  "rebuild the table with Paradox before appending to it");
  bool upgraded = access_ != Access::Exclusive;
  if (upgraded && !file_.lock(kPresenceLock, 1, true))
    fail(ErrorCode::TableBusy, path_.string() + " is open elsewhere; records can be appended only while no one else has it open");
  fs::path px = memberPath(path_, "px");
  try {
    if (progress && !progress(0, "")) fail(ErrorCode::Aborted, path_.string());
    std::vector<std::string> records = readAllRecords();
    std::int32_t nextAuto = autoIncrement_;
    for (std::size_t i = 0; i < fields_.size(); ++i) {
      if (!isAutoIncrement(fields_[i])) continue;
      for (const auto& r : records)
        if (auto v = fieldValue(static_cast<int>(i), r, nullptr)) nextAuto = std::max(nextAuto, std::stoi(*v) + 1);
    }
    nextAuto = std::max(nextAuto, 1);
    for (auto& p : pending_) {
      bool used = false;
      for (std::size_t i = 0; i < fields_.size(); ++i) {
        if (!isAutoIncrement(fields_[i])) continue;
        std::string raw = encodeValue(fields_[i], std::to_string(nextAuto), *page_);
        p.raw.replace(static_cast<std::size_t>(offsets_[i]), raw.size(), raw);
        used = true;
      }
      if (used) ++nextAuto;
    }

    KeyOrder order(fields_, keyFields_, sortOrder_, *page_);
    std::vector<PendingRecord*> accepted;
    std::uint32_t skipped = 0;
    if (keyFields_) {
      std::unordered_set<std::string> keys;
      keys.reserve(records.size() + pending_.size());
      for (const auto& r : records) keys.emplace(order.key(r));
      for (auto& p : pending_) {
        if (!keys.emplace(order.key(p.raw)).second) {
          ++skipped;
          continue;
        }
        accepted.push_back(&p);
      }
    } else {
      for (auto& p : pending_) accepted.push_back(&p);
    }

    TableLayout layout = layoutFor(nextAuto);
    checkCapacity(layout, records.size() + accepted.size());

    // Memos and blobs go into the .mb first; the new records point to them.
    bool needsFile = false;
    for (const auto* p : accepted)
      for (const auto& [i, data] : p->blobs)
        if (data.size() + (fields_[static_cast<std::size_t>(i)].type == FieldType::Graphic ? 8 : 0) >
            static_cast<std::size_t>(fields_[static_cast<std::size_t>(i)].length - 10))
          needsFile = true;
    if (needsFile) {
      fs::path mb = memberPath(path_, "mb");
      std::error_code ec;
      if (!fs::exists(mb, ec)) {
        for (const auto& r : records)
          for (std::size_t i = 0; i < fields_.size(); ++i)
            if (isBlobType(fields_[i].type) &&
                !MbFile::readFromLeader(std::string_view(r).substr(static_cast<std::size_t>(offsets_[i]),
                                                                   static_cast<std::size_t>(fields_[i].length)),
                                        false))
              fail(ErrorCode::FileNotFound, "blob file " + mb.string() + " (the table's records refer to it)");
        MbFile::create(mb);
      }
    }
    for (auto* p : accepted) {
      for (const auto& [i, data] : p->blobs) {
        const ParadoxField& f = fields_[static_cast<std::size_t>(i)];
        std::string bytes;
        std::size_t leader = static_cast<std::size_t>(f.length - 10);
        bool graphic = f.type == FieldType::Graphic;
        bytes = data.size() + (graphic ? 8 : 0) > leader ? blobFile(true).store(data, f.length, graphic)
                                                         : MbFile::storeInLeader(data, f.length, graphic);
        p->raw.replace(static_cast<std::size_t>(offsets_[static_cast<std::size_t>(i)]), bytes.size(), bytes);
      }
    }
    if (mb_ && mbWritable_) mb_->flush();
    if (progress && !progress(50, "")) fail(ErrorCode::Aborted, path_.string());

    std::vector<std::string> out;
    out.reserve(records.size() + accepted.size());
    if (keyFields_) {
      std::stable_sort(accepted.begin(), accepted.end(),
                       [&](const PendingRecord* a, const PendingRecord* b) { return order.less(a->raw, b->raw); });
      std::size_t j = 0;
      for (auto& r : records) {
        while (j < accepted.size() && order.less(accepted[j]->raw, r)) out.push_back(std::move(accepted[j++]->raw));
        out.push_back(std::move(r));
      }
      while (j < accepted.size()) out.push_back(std::move(accepted[j++]->raw));
    } else {
      out = std::move(records);
      for (auto* p : accepted) out.push_back(std::move(p->raw));
    }
    writeParadoxTable(layout, out, dbase::replacementPath(path_), keyFields_ ? dbase::replacementPath(px) : fs::path());
    std::vector<fs::path> members{path_};
    if (keyFields_) members.push_back(px);
    dbase::commitReplacement(path_, members, {});
    appendResult_.appended += static_cast<std::uint32_t>(accepted.size());
    appendResult_.skipped += skipped;
    pending_.clear();
  } catch (...) {
    std::error_code ec;
    fs::remove(dbase::replacementPath(path_), ec);
    fs::remove(dbase::replacementPath(px), ec);
    pending_.clear();
    if (upgraded) file_.lock(kPresenceLock, 1, false);
    throw;
  }
  reopenAfterWrite();
  if (progress) progress(100, "");
}

void ParadoxTable::refresh() {
  requireOpen();
  std::uint32_t position = current_;
  auto pending = std::move(pending_);
  reopenAfterWrite();
  pending_ = std::move(pending);
  if (count_) moveTo(std::min(position, count_ - 1));
}

TableLayout ParadoxTable::layoutFor(std::int32_t autoIncrement) const {
  TableLayout layout;
  layout.fields = fields_;
  layout.keyFields = keyFields_;
  layout.blockSizeCode = blockSizeCode_;
  layout.indexBlockSizeCode = blockSizeCode_;
  layout.fileVersion = fileVersion_;
  layout.codePage = codePageNumber_;
  layout.sortOrder = sortOrder_;
  layout.autoIncrement = autoIncrement;
  // pxlib cannot write an empty table name; Paradox stores the file name there.
  layout.tableName = tableName_.empty() ? path_.filename().string() : tableName_;
  return layout;
}

void ParadoxTable::requireExclusive(const char* what) const {
  requireOpen();
  if (access_ != Access::Exclusive)
    fail(ErrorCode::TableBusy, std::string(what) + ": " + path_.string() + " must be open exclusively");
}

void ParadoxTable::regeneratePrimaryIndex(const dbase::ProgressCallback& progress) {
  requireExclusive("rebuilding the primary index");
  if (!keyFields_) return;
  if (!consistent_)
    fail(ErrorCode::FileCorrupt, path_.string() + ": the record count of the header does not match its blocks");
  if (progress && !progress(0, "")) fail(ErrorCode::Aborted, path_.string());
  fs::path px = memberPath(path_, "px");
  try {
    writePrimaryIndex(layoutFor(autoIncrement_), path_, dbase::replacementPath(px));
    dbase::commitReplacement(path_, {px}, {});
  } catch (...) {
    std::error_code ec;
    fs::remove(dbase::replacementPath(px), ec);
    throw;
  }
  if (progress) progress(100, "");
}

void ParadoxTable::emptyTable(const dbase::ProgressCallback& progress) {
  requireExclusive("emptying the table");
  requireWritable("emptying the table");
  if (progress && !progress(0, "")) fail(ErrorCode::Aborted, path_.string());
  fs::path px = memberPath(path_, "px");
  fs::path mb = memberPath(path_, "mb");
  std::error_code ec;
  bool hasMb = fs::exists(mb, ec);
  pending_.clear();
  inserting_ = false;
  mb_.reset();
  try {
    writeParadoxTable(layoutFor(autoIncrement_), {}, dbase::replacementPath(path_),
                      keyFields_ ? dbase::replacementPath(px) : fs::path());
    if (hasMb) MbFile::create(dbase::replacementPath(mb));
    std::vector<fs::path> members{path_};
    if (keyFields_) members.push_back(px);
    if (hasMb) members.push_back(mb);
    dbase::commitReplacement(path_, members, {});
  } catch (...) {
    for (const auto& m : {path_, px, mb}) fs::remove(dbase::replacementPath(m), ec);
    throw;
  }
  reopenAfterWrite();
  if (progress) progress(100, "");
}

void ParadoxTable::reopenAfterWrite() {
  std::uint32_t position = current_;
  mb_.reset();
  keysLoaded_ = false;
  file_ = dbase::PosixFile(path_, access_ == Access::ReadOnly ? dbase::PosixFile::Mode::ReadOnly
                                                               : dbase::PosixFile::Mode::ReadWrite);
  try {
    lockTable();
    readStructure();
  } catch (...) {
    open_ = false;
    file_.close();
    throw;
  }
  first();
  if (position > 0) moveBy(static_cast<int>(std::min(position, count_ ? count_ - 1 : 0)));
}

}  // namespace harvelo::paradox
