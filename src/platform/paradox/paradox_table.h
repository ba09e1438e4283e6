#pragma once
// A cursor on one Paradox table (the engine's table object for .db files): open read-only, shared or
// exclusive; walk the records in the table's order (key order for a keyed table); read fields by name as
// UTF-8 text, memos as text and blobs as bytes; append records.
//
// The header is read by pxlib; the records are read block by block along the table's block chain, so that
// blank numbers and dates are told from their stored bytes. Appended records are kept until flush(), which
// drops records whose primary key the table (or an earlier appended record) already holds, stores their
// memos and blobs in the .mb file, and writes the table and its primary index anew through pxlib beside the
// old files before renaming them into place. Tables with secondary indexes are never written (they could not
// be kept valid). Records cannot be edited or deleted.
//
// Locks: an open table holds a lock on its .db against other processes (shared, or exclusive for
// Access::Exclusive); flush() needs the table alone for a moment and fails with TableBusy otherwise.
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "platform/dbase/dbase_table.h"
#include "platform/dbase/posix_file.h"
#include "platform/paradox/paradox_field.h"
#include "platform/paradox/secondary_indexes.h"

namespace harvelo::dbase {
class CodePage;
}

namespace harvelo::paradox {

class MbFile;
struct TableLayout;

struct AppendResult {
  std::uint32_t appended = 0;
  std::uint32_t skipped = 0;  // records whose key the table already held
};

class ParadoxTable {
 public:
  ParadoxTable();
  ~ParadoxTable();
  ParadoxTable(const ParadoxTable&) = delete;
  ParadoxTable& operator=(const ParadoxTable&) = delete;

  // Opens the .db. FileNotFound, FileAccessDenied, HeaderCorrupt/FileCorrupt (naming the fault),
  // Unsupported for encrypted tables, TableBusy/TableLockedExclusive when the lock is refused.
  void open(const std::filesystem::path& db, dbase::Access access);
  // Reads the table again (another process's changes); keeps the position. Records kept by post() stay.
  void refresh();
  // Writes appended records first (see flush), then closes.
  void close();
  bool isOpen() const { return open_; }
  dbase::Access access() const { return access_; }
  bool isExclusive() const { return access_ == dbase::Access::Exclusive; }
  const std::filesystem::path& path() const { return path_; }

  // Structure.
  const std::vector<ParadoxField>& fields() const { return fields_; }
  int fieldIndex(const std::string& name) const;  // without regard to case; -1 when absent
  int keyFieldCount() const { return keyFields_; }
  // Paradox level of the table: 3, 4, 5 or 7.
  int level() const;
  const dbase::CodePage& codePage() const { return *page_; }
  // Secondary indexes found beside the table.
  const std::vector<SecondaryIndex>& secondaryIndexes() const { return secondary_; }

  // Navigation over the records in the table's order.
  std::uint32_t recordCount() const { return count_; }
  void first();
  void next();
  void prior();
  void last();
  void moveBy(int distance);
  // Makes the record at a 0-based position current; false (cursor unchanged) when there is none.
  bool moveTo(std::uint32_t position);
  bool eof() const { return eof_; }
  bool bof() const { return bof_; }
  // The sequence number of the current record (1-based), 0 when there is none.
  std::uint32_t recNo() const { return eof_ && bof_ ? 0 : current_ + 1; }

  // Values of the current record (or of the record being appended). value(): the text of a field, the
  // text of a memo (M) field, the bytes of other blob and bytes fields; std::nullopt when blank.
  std::optional<std::string> value(const std::string& field) const;
  std::string text(const std::string& field) const { return value(field).value_or(std::string()); }
  bool isNull(const std::string& field) const { return !value(field).has_value(); }
  // Why a field of the current record reads as blank though its stored bytes are not blank: they hold no
  // value this engine can represent (a date out of range, see paradox_field.h). Nothing for every other value.
  std::optional<std::string> unreadableValue(const std::string& field) const;
  // The stored bytes of the current record.
  std::string_view recordBytes() const;

  // Appending: append() starts a blank record, setValue() fills it (text, memo text or blob bytes as
  // value() gives them), post() keeps it for flush(), cancel() drops it. post() refuses a record whose
  // primary key the table or a kept record holds (KeyViolation; the record is dropped). Unsupported when the
  // table has secondary indexes; ReadOnly for a read-only table. Auto-increment fields are numbered by flush().
  void append();
  void setValue(const std::string& field, const std::optional<std::string>& value);
  void setText(const std::string& field, const std::string& text) { setValue(field, text); }
  void post();
  void cancel();
  dbase::CursorState state() const { return inserting_ ? dbase::CursorState::Insert : dbase::CursorState::Browse; }
  std::size_t pendingCount() const { return pending_.size(); }
  // Writes the records kept by post(). The counts are added up until takeAppendResult().
  void flush(const dbase::ProgressCallback& progress = {});
  AppendResult takeAppendResult();

  // Table operations (exclusive access). regeneratePrimaryIndex writes the .px anew from the records;
  // emptyTable writes the table anew without records (and an empty .mb). Unsupported for a table with
  // secondary indexes (emptying would leave them stale).
  void regeneratePrimaryIndex(const dbase::ProgressCallback& progress = {});
  void emptyTable(const dbase::ProgressCallback& progress = {});

 private:
  struct Block {
    std::uint32_t number;     // block number in the file (1-based)
    std::uint32_t first;      // index of its first record in the table's order
    std::uint32_t count;
  };
  struct PendingRecord {
    std::string raw;                          // blob fields still blank
    std::map<int, std::string> blobs;         // blob data by field index
  };

  void readStructure();
  void walkBlocks(std::uint32_t fileBlocks, std::uint32_t firstBlock);
  void loadRecord(std::uint32_t index) const;
  void requireOpen() const;
  void requireRecord() const;
  void requireWritable(const char* what) const;
  const ParadoxField& field(const std::string& name, int* index = nullptr) const;
  std::optional<std::string> fieldValue(int index, std::string_view record, const std::map<int, std::string>* blobs) const;
  // The stored bytes of a field within a record's bytes.
  std::string_view fieldBytes(int index, std::string_view record) const;
  void lockTable();
  void reopenAfterWrite();
  std::vector<std::string> readAllRecords() const;
  TableLayout layoutFor(std::int32_t autoIncrement) const;
  void requireExclusive(const char* what) const;
  MbFile& blobFile(bool writable) const;

  bool open_ = false;
  dbase::Access access_ = dbase::Access::Shared;
  std::filesystem::path path_;
  dbase::PosixFile file_;
  std::vector<ParadoxField> fields_;
  std::vector<int> offsets_;
  int recordSize_ = 0;
  int keyFields_ = 0;
  int headerSize_ = 0;
  int blockSizeCode_ = 1;
  int fileVersion_ = 0;
  int codePageNumber_ = 0;
  std::uint8_t sortOrder_ = 0;
  std::int32_t autoIncrement_ = 0;
  std::string tableName_;
  std::uint32_t headerCount_ = 0;
  bool consistent_ = true;  // the block chain holds the header's record count
  const dbase::CodePage* page_ = nullptr;
  std::vector<SecondaryIndex> secondary_;

  std::vector<Block> blocks_;
  std::uint32_t count_ = 0;
  std::uint32_t current_ = 0;
  bool eof_ = true;
  bool bof_ = true;
  mutable std::uint32_t cachedBlock_ = 0;  // index into blocks_ + 1; 0: none
  mutable std::string blockBytes_;
  mutable std::string record_;
  mutable std::unique_ptr<MbFile> mb_;
  mutable bool mbWritable_ = false;

  bool inserting_ = false;
  PendingRecord insert_;
  std::vector<PendingRecord> pending_;
  AppendResult appendResult_;
  // The keys of the table and of the records kept by post(), read at the first post() that needs them.
  std::unordered_set<std::string> keys_;
  bool keysLoaded_ = false;
};

}  // namespace harvelo::paradox
