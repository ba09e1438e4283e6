#pragma once
// A cursor on one dBase table (the engine's table object): open shared, exclusive or read-only; walk in
// physical or index order within an optional key range; edit, append, post, cancel and delete records;
// read and write fields by name as UTF-8 text; keep the production index (.mdx) and memo file (.dbt) in
// step. Not thread-safe: one cursor belongs to one thread.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/dbase/dbf_header.h"
#include "platform/dbase/mdx_file.h"
#include "platform/dbase/memo_file.h"
#include "platform/dbase/posix_file.h"

namespace harvelo::dbase {

class CodePage;

enum class Access { Shared, Exclusive, ReadOnly };

// What an open repaired on a table another writer left in the middle of a change.
struct OpenRepair {
  std::uint32_t droppedRecords = 0;  // complete records past the header's count, dropped (never counted)
  std::uint32_t keptRecords = 0;     // the records the header counts, which the table keeps
  bool indexesRebuilt = false;
};

enum class CursorState { Browse, Edit, Insert };

// Progress of long operations: percent (or -1 with a message only) and a message; return false to abort.
using ProgressCallback = std::function<bool(int percent, const std::string& message)>;

class DbaseTable {
 public:
  DbaseTable();
  ~DbaseTable();
  DbaseTable(const DbaseTable&) = delete;
  DbaseTable& operator=(const DbaseTable&) = delete;

  // Opens the .dbf (and its .dbt and .mdx). Index errors: IndexOutOfDate when the .mdx does not match
  // the table. `useIndex` false opens without the production index (for repairs: regenerate needs it).
  void open(const std::filesystem::path& dbf, Access access, bool useIndex = true);
  void close();
  bool isOpen() const { return open_; }
  // Set when the last open repaired the table (see OpenRepair); nothing otherwise.
  const std::optional<OpenRepair>& repairedOnOpen() const { return repairedOnOpen_; }
  // Told of every repair this cursor makes of a change that broke off (another writer's, met at the open or
  // later before a read or a change, or one of this cursor's own that failed half-way). Set it before open();
  // a listener that throws does not undo the repair.
  using RepairListener = std::function<void(const OpenRepair&)>;
  void setRepairListener(RepairListener listener) { repairListener_ = std::move(listener); }
  Access access() const { return access_; }
  bool isExclusive() const { return access_ == Access::Exclusive; }
  const std::filesystem::path& path() const { return path_; }

  // Structure.
  const std::vector<FieldDef>& fields() const { return header_.fields; }
  int fieldIndex(const std::string& name) const;  // -1 when absent
  int level() const { return header_.level(); }
  std::string codePageName() const;
  std::vector<IndexDef> indexDefs() const;
  // The tags the production index file defines, also when the table was opened without it.
  std::vector<IndexDef> storedIndexDefs() const;
  bool hasIndexFile() const { return mdx_ != nullptr; }
  // The header names a production index whose file is not there (a program killed after deleting the index
  // file of the last tag and before writing the header). Only an open without the index sees it: an open
  // with it fails for want of the file.
  bool indexFileLost() const;
  // Writes into the header of a table opened exclusively without its index that the table has no production
  // index, as deleting its last tag does; nothing unless the index file is lost.
  void forgetLostIndexFile();

  // Current order: a tag by name, "" for physical order. setIndexFieldNames finds the tag whose key is
  // these fields ("NAME;VORNAME" means NAME+VORNAME), NoSuchIndex when none.
  void setIndexName(const std::string& tag);
  void setIndexFieldNames(const std::string& fieldList);
  std::string indexName() const;

  // Key range [low, high] on the current index; values are field texts in key order (fewer values than
  // the key has fields match by prefix). clearRange shows every record again.
  void setRange(const std::vector<std::string>& low, const std::vector<std::string>& high);
  void setRange(const std::vector<std::string>& key) { setRange(key, key); }
  void clearRange();
  // Positions on the first record whose key equals `key`; false (and no move) when none.
  bool findKey(const std::vector<std::string>& key);

  // Navigation over visible records (not deleted, inside the range).
  void first();
  void next();
  void prior();
  void last();
  void moveBy(int distance);
  bool eof() const { return eof_; }
  bool bof() const { return bof_; }
  std::uint32_t recordCount();        // visible records
  // The count of visible records when it is known without reading any record; nothing otherwise.
  std::optional<std::uint32_t> knownRecordCount() const;
  // Counts the visible records on over at most `records` more records (a key range or a FOR or UNIQUE tag
  // is counted whole); true once recordCount() is known. The count reads every record's deletion mark
  // once; counting a step at a time lets a window show the first records before the count is done.
  bool countOnward(std::uint32_t records);
  std::uint32_t physicalRecordCount() const { return header_.recordCount; }
  std::uint32_t recNo() const { return current_; }  // physical record number (1-based), 0 when none
  // Makes a physical record current; false (and no move) when it is deleted, outside the range, or not in
  // the current tag.
  bool gotoRecord(std::uint32_t recno);
  // Makes the record at a 0-based position of the current order current when it can be found without
  // reading the records before it: in physical order always (once the records were counted), in a tag
  // without FOR condition or UNIQUE only while no record is deleted; false (and no move) otherwise, inside
  // a key range, or past the last record.
  bool gotoPosition(std::uint32_t position);
  // Physical order only (InvalidParameter in a tag): makes the first visible record from physical record
  // `recno` on current, as first() does from record 1; eof when there is none among the records the header
  // counted when it was last read (refresh() reads it again).
  void firstFrom(std::uint32_t recno);
  bool isDeleted() const;
  // Whether the tag `tag` holds the current record as the cursor read it: its FOR condition admits the record
  // and, in a UNIQUE tag, the tag indexes this record and not another one of the same key (every visible
  // record, in a tag without either). False without a current record; NoSuchIndex when there is no such tag.
  // The current order stays.
  bool tagHoldsCurrent(const std::string& tag);

  // Editing.
  CursorState state() const { return state_; }
  void edit();
  void append();
  void post();
  void cancel();
  // Marks the current record deleted; the next visible record becomes current.
  void deleteRecord();
  // Clears the deletion mark of physical record `recno` (dBase's RECALL): the record is visible again in every
  // order (its index entries stayed when it was deleted). False (nothing written) when the record is not
  // deleted; NoCurrentRecord past the records the header counts, RecordLocked when another cursor holds it.
  // The cursor stays where it is.
  bool recallRecord(std::uint32_t recno);

  // Fields by name, without regard to case; NoSuchField when absent.
  std::string text(const std::string& field) const;
  void setText(const std::string& field, const std::string& value);
  void clear(const std::string& field);
  bool isNull(const std::string& field) const;
  std::string blob(const std::string& field) const;
  void setBlob(const std::string& field, const std::string& bytes);
  void loadBlob(const std::string& field, const std::filesystem::path& file);

  // Re-reads the header and forgets cached index blocks (sees other processes' changes); a shared cursor
  // repairs what a broken change of another writer left (see repairBrokenChange).
  void refresh();
  // Writes pending index blocks and clears the in-change mark this cursor set.
  void flush();
  // Flushes, then keeps every other writer out until the lock returned is let go (the lock a reader takes
  // while it reads the files): meanwhile the files at the paths hold the table as it stood between two
  // changes. Nothing to lock for an exclusive open.
  RangeLock holdWriters();

  // Table operations on the open table (exclusive access).
  void addIndex(const IndexDef& def, const ProgressCallback& progress = {});
  void deleteIndex(const std::string& tag);
  void regenerateIndexes(const ProgressCallback& progress = {});
  void emptyTable(const ProgressCallback& progress = {});
  void pack(const ProgressCallback& progress = {});
  // After pack, emptyTable or regenerateIndexes: one text per file of the table that could not keep its owner
  // or group (a process that is not root cannot give a new file to another user or to a group it is not in).
  const std::vector<std::string>& ownerNotes() const { return ownerNotes_; }

  // Raw record access for copies and batch moves.
  const std::string& recordBytes() const { return record_; }
  const DbfHeader& header() const { return header_; }
  const CodePage& codePage() const { return *page_; }

 private:
  bool lockPresence(std::chrono::steady_clock::time_point deadline);
  bool finishInterruptedReplacement();
  // True while the .dbf, .dbt and .mdx this cursor has open are the files at their paths.
  bool familyInPlace() const;
  struct Range {
    std::string low, high;
    int lowPrefix = -1, highPrefix = -1;
  };

  // The writers' lock taken by this cursor: shared while it reads the files, alone for a change or a repair.
  // While any is held, no other writer is in the middle of a change.
  class WritersLock {
   public:
    WritersLock(DbaseTable& table, bool alone);
    ~WritersLock();
    WritersLock(const WritersLock&) = delete;
    WritersLock& operator=(const WritersLock&) = delete;

   private:
    DbaseTable& table_;
    RangeLock lock_;
  };
  // Held while a shared or read-only cursor reads the index: the writers' lock, shared, unless the cursor
  // holds one already (or has the table alone), so that no block is read half written. Taking it, a shared
  // cursor repairs what a broken change left (see repairBrokenChange), and every cursor follows the index's
  // growth (MdxFile::followGrowth).
  class ReadingLock {
   public:
    explicit ReadingLock(DbaseTable& table);

   private:
    std::optional<WritersLock> lock_;
  };

  void refreshLocked();
  void requireIndexKept() const;
  void requireOpen() const;
  void requireRecord() const;
  void requireWritable() const;
  void requireExclusive(const char* what) const;
  const FieldDef& fieldDef(const std::string& name, int* index = nullptr) const;
  void readRecord(std::uint32_t recno, std::string& out) const;
  bool readRecordIfPresent(std::uint32_t recno, std::string& out) const;
  // A record the header counts: false for a number past the count (another writer's append this cursor has
  // not seen yet); FileCorrupt with both counts when the file ends before it (cut short while it is read).
  bool readCountedRecord(std::uint32_t recno, std::string& out) const;
  void openFiles(bool useIndex);
  void checkIndex();
  void rebuildIndexFile(const std::vector<IndexDef>& defs, const ProgressCallback& progress);
  void scanRecords(const MdxFile::RecordVisitor& visit) const { scanRecords(visit, 1, header_.recordCount); }
  void scanRecords(const MdxFile::RecordVisitor& visit, std::uint32_t from, std::uint32_t to) const;
  // One change of the table, from the first write to the last (see the definition).
  class WriteScope {
   public:
    // `appends`: the change adds a record (refused over records beyond the header's count).
    explicit WriteScope(DbaseTable& table, bool appends = false);
    ~WriteScope();
    WriteScope(const WriteScope&) = delete;
    WriteScope& operator=(const WriteScope&) = delete;
    // Ends the change: index blocks and header written, the lock let go.
    void finish();

   private:
    void end();
    DbaseTable& table_;
    std::optional<WritersLock> writeLock_;
    bool finished_ = false;
  };

  void setIncomplete(bool on);
  // A change that set the in-change mark broke off (its process is gone, or it failed half-way): drops the
  // records it wrote past the header's count and rebuilds the indexes from the records. Needs the writers'
  // lock alone or the table alone. Returns (and tells the repair listener) what it repaired.
  OpenRepair repairBrokenChange();
  // Complete records the file holds past those its header counts (another program, or a crash between a
  // record and its count, left them): appending, packing, regenerating and emptying would write over or
  // drop them, so they are refused with their number (HeaderCorrupt); reading shows what the header counts.
  // Records a change marked in change wrote past the count were never part of the table: the open that has
  // the table alone drops them (dropUncommittedRecords) before it repairs the indexes.
  std::uint32_t recordsBeyondHeader() const;
  void dropUncommittedRecords();
  void refuseRecordsBeyondHeader(const std::string& what) const;
  std::pair<std::string, int> encodeKey(const std::vector<std::string>& values) const;
  bool visible(std::uint32_t recno, const std::string& record) const;
  bool inRange(const std::string& key) const;
  // The bound of the key range where the tag's order starts (or ends) and its key prefix length.
  std::pair<std::string, int> rangeBound(bool start) const;
  // The first entry of the key range (or of the tag), and the first entry past the range (invalid when
  // the range reaches the end of the tag).
  MdxFile::Position rangeStart();
  MdxFile::Position rangeEnd();
  // From `pos` on, forward or backward, the first entry of a visible record within the range becomes
  // current; false when the walk leaves the range or the tag first.
  bool settleOnVisible(MdxFile::Position pos, bool forward);
  bool seekIndex(bool fromEnd);
  // A tag with a FOR condition or UNIQUE: it holds fewer records than the table.
  bool selective(int tag) const;
  // next() or prior(): the neighbouring record, or eof/bof set on the current one when there is none.
  void step(bool forward);
  bool stepIndex(bool forward);
  // The current record's entry in the current tag: kept from the move that found it while the index is
  // unchanged (a walk reads each leaf once), else looked up by key and record number; invalid when the
  // tag does not hold the record.
  MdxFile::Position currentEntry();
  void rememberEntry(const MdxFile::Position& pos);
  bool stepPhysical(std::uint32_t start, bool forward);
  void positionOnKeyAndRecord();
  void updateIndexes(std::uint32_t recno, const std::string* before, const std::string* after);
  void invalidateCounts() {
    visibleCount_.reset();
    deletedRecords_.reset();
    countedUpTo_ = 0;
    deletedSoFar_.clear();
  }
  // Takes the new .dbf (locked alone before it was put in place), opens the new family and orders it by the
  // tag `order` (taken before the old index was let go; "" for physical order).
  void reopenAfterReplace(PosixFile next, const std::string& order);
  PosixFile newTableFile();

  bool open_ = false;
  std::optional<OpenRepair> repairedOnOpen_;
  RepairListener repairListener_;
  Access access_ = Access::Shared;
  std::filesystem::path path_;
  PosixFile dbf_;
  DbfHeader header_;
  const CodePage* page_ = nullptr;
  std::unique_ptr<MemoFile> memo_;
  std::unique_ptr<MdxFile> mdx_;
  bool useIndex_ = true;
  int tag_ = -1;
  std::optional<Range> range_;

  std::uint32_t current_ = 0;
  std::string record_;
  std::string currentKey_;
  MdxFile::Position currentEntry_;
  std::uint64_t currentEntryGeneration_ = 0;
  int currentEntryTag_ = -1;
  bool eof_ = true;
  bool bof_ = true;

  CursorState state_ = CursorState::Browse;
  std::string original_;
  std::map<int, std::string> pendingMemos_;
  bool recordLocked_ = false;
  bool incomplete_ = false;  // this cursor set the in-change mark (an exclusive one keeps it to the end)
  bool damaged_ = false;     // a change of this cursor failed half-way: the indexes need a rebuild
  int writeDepth_ = 0;
  int writersLocks_ = 0;  // WritersLocks this cursor holds
  std::optional<std::uint32_t> visibleCount_;
  // The deleted records (ascending), known when the count came from reading every record.
  std::optional<std::vector<std::uint32_t>> deletedRecords_;
  // A count under way: the records up to countedUpTo_ were read, these of them are deleted (ascending).
  std::uint32_t countedUpTo_ = 0;
  std::vector<std::uint32_t> deletedSoFar_;
  std::vector<std::string> ownerNotes_;
};

}  // namespace harvelo::dbase
