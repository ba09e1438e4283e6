#pragma once
// One interface over the table formats that the table tool maintains: dBase (.dbf with its .dbt memos and
// .mdx production index) and Paradox (.db with its .px primary index and .mb memos). A Table is one open
// table with its cursor; a TableFormat opens tables of its format and copies, renames and deletes their
// files. Every failure is a TableError that carries the engine's numeric code (table_error.h).
//
// Cursor: first() goes to the first record of the current order (bof() true), next() and prior() to its
// neighbours; moving past the last record sets eof() and keeps the last record current, moving before the
// first sets bof(). An empty table has no current record (bof() and eof() both true). Values are UTF-8 text;
// binary fields (FieldInfo::binary()) carry their bytes in the same std::string. Moving the cursor, changing
// the order or a table operation while a change is pending posts it first.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace harvelo::tables {

enum class Access {
  Shared,     // others may open the table too; writes lock what they change
  Exclusive,  // nobody else (no other process, no other Table in this process) has the table open
  ReadOnly,   // shared, never writes
};

enum class EditState { Browse, Edit, Insert };

// Logical field types, as the structure view names them.
enum class FieldType {
  Unknown,
  String,
  SmallInt,
  Integer,
  Word,
  Boolean,
  Float,
  Currency,
  Bcd,
  Date,
  Time,
  DateTime,
  Bytes,
  VarBytes,
  Blob,
  Memo,
  Graphic,
  AutoIncrement,
  FormattedMemo,
  ParadoxOle,
  DbaseOle,
  TypedBinary,
};

struct FieldInfo {
  std::string name;
  FieldType type = FieldType::Unknown;
  // Characters of a text field, digits of a number field; of other fields the width the format stores them
  // in where it has one (dBase: D 8, L 1, M 10), else 0.
  int size = 0;
  int decimals = 0;  // digits after the decimal point of a number field
  // Values of the field travel as raw bytes (pictures, OLE objects, binary memos).
  bool binary() const;
};

struct IndexInfo {
  std::string name;                 // the name setIndexName takes; empty for a Paradox primary index
  std::vector<std::string> fields;  // the fields the key is made of, in key order
  bool primary = false;             // the Paradox primary key (the table's own order)
  std::string expression;           // the key expression where the format has one (dBase), else empty
};

struct OpenOptions {
  // false opens the table without its indexes: for a repair (regenerateIndexes) of an index that is out of
  // date. Such a table can be read in its natural order and have its indexes regenerated, nothing else.
  bool useIndexes = true;
};

// What opening a table repaired when another writer had left it in the middle of a change: records that
// change wrote past the table's count (never counted, so never part of the table) are dropped, the indexes
// rebuilt.
struct OpenRepair {
  std::uint32_t droppedRecords = 0;
  std::uint32_t keptRecords = 0;
  bool indexesRebuilt = false;
};

// Progress of long operations: percent done (or -1 with a message only) and a message; return false to
// stop the operation (it then fails with the Aborted code).
using Progress = std::function<bool(int percent, const std::string& message)>;

// Names a record of an open table so that the cursor can come back to it (a dBase physical record number,
// a Paradox record position).
using Bookmark = std::uint64_t;

class Table {
 public:
  virtual ~Table() = default;

  // Writes what is pending and closes the files; the object is then unusable. Destroying an open table
  // closes it without reporting failures; call close() to see them.
  virtual void close() = 0;

  virtual const std::filesystem::path& path() const = 0;
  // The engine's table type text: "DBASE" or "PARADOX".
  virtual std::string typeName() const = 0;
  // The format level (dBase 3, 4, 5 or 7; Paradox 3, 4, 5 or 7).
  virtual int level() const = 0;
  virtual Access access() const = 0;
  bool isExclusive() const { return access() == Access::Exclusive; }
  // False when opened with OpenOptions::useIndexes false.
  virtual bool indexesInUse() const = 0;
  // What the open repaired; nothing when it found nothing to repair.
  virtual std::optional<OpenRepair> repairedOnOpen() const { return std::nullopt; }

  // Structure.
  virtual const std::vector<FieldInfo>& fields() const = 0;
  // The field's position, without regard to ASCII case; -1 when absent.
  int fieldIndex(const std::string& name) const;
  // Every index of the table (a table opened without its indexes still lists them).
  virtual std::vector<IndexInfo> indexes() const = 0;
  // The names of the indexes that setIndexName takes, in the table's order (the Paradox primary index,
  // which has no name, is not among them).
  std::vector<std::string> indexNames() const;

  // Order: an index by name; "" for the natural order (physical for dBase, primary key for Paradox).
  // NoSuchIndex when the name is unknown. The cursor goes to the first record.
  virtual void setIndexName(const std::string& name) = 0;
  virtual std::string indexName() const = 0;

  // Navigation over the records shown (deleted dBase records are not shown).
  virtual void first() = 0;
  virtual void next() = 0;
  virtual void prior() = 0;
  virtual void last() = 0;
  virtual void moveBy(int distance) = 0;
  virtual bool bof() const = 0;
  virtual bool eof() const = 0;
  bool empty() const { return bof() && eof() && !bookmark(); }
  // Number of records shown.
  virtual std::uint32_t recordCount() = 0;
  // The number of records shown when it is known without reading the records; nothing while a count is
  // still to be done (a dBase table reads every record's deletion mark once for it).
  virtual std::optional<std::uint32_t> knownRecordCount() { return recordCount(); }
  // The most records there can be shown before they are counted (dBase: the records in the file,
  // deleted ones too).
  virtual std::uint32_t recordCountBound() { return recordCount(); }
  // Counts on over at most `records` records; true once recordCount() answers without reading them all.
  virtual bool countOnward(std::uint32_t records) {
    (void)records;
    recordCount();
    return true;
  }
  // The number the window shows for the current record: the physical record number of a dBase table (deleted
  // records count, so it can exceed recordCount()), the sequence number of a Paradox table. 0 without a
  // current record.
  virtual std::uint32_t recordNumber() = 0;
  // The current record's bookmark; nothing without a current record.
  virtual std::optional<Bookmark> bookmark() const = 0;
  // Makes the bookmarked record current; false (cursor unchanged) when it is no longer shown.
  virtual bool gotoBookmark(Bookmark mark) = 0;
  // Goes to the record at a 0-based position of the current order when the table can find it without
  // reading the records before it; false (cursor unchanged) when it cannot, or the position is not shown.
  virtual bool moveToPosition(std::uint32_t position) = 0;

  // Values of the current record (or of the pending change).
  virtual std::string text(std::size_t field) const = 0;
  virtual bool isNull(std::size_t field) const = 0;
  // Why a value of the current record reads as NULL though the record holds one: its stored bytes hold no
  // value the engine can represent (a Paradox date out of range). Such a value is that value's fault, not the
  // table's: it reads as NULL and the rest of the table reads. Nothing for every other value.
  virtual std::optional<std::string> unreadableValue(std::size_t field) const {
    (void)field;
    return std::nullopt;
  }

  // Editing: edit() changes the current record, append() starts a new one; setText/setNull fill the
  // change, post() writes it, cancel() drops it. deleteRecord() removes the current record (dBase: marks it
  // deleted); its successor becomes current.
  virtual EditState state() const = 0;
  virtual void edit() = 0;
  virtual void append() = 0;
  virtual void setText(std::size_t field, const std::string& value) = 0;
  virtual void setNull(std::size_t field) = 0;
  virtual void post() = 0;
  virtual void cancel() = 0;
  virtual void deleteRecord() = 0;

  // Table operations; all but flush and refresh need exclusive access (TableBusy otherwise).
  // pack: removes deleted records and rebuilds the indexes (Unsupported for formats without deleted records).
  virtual void pack(const Progress& progress) = 0;
  virtual void regenerateIndexes(const Progress& progress) = 0;
  // Removes every record, keeping the structure and the index definitions.
  virtual void emptyTable(const Progress& progress) = 0;
  // Puts what this cursor wrote on disk (before the files are copied).
  virtual void flush() = 0;
  // Copies the table's files to a new table `target` (TargetExists when it is there) as the table stands
  // at one moment: other writers wait while a dBase table is copied. Works whether this cursor has the
  // table exclusively or shared.
  virtual void copyTo(const std::filesystem::path& target);
  // Reads the table again (changes of other processes); keeps the current record when it still exists.
  virtual void refresh() = 0;
};

class TableFormat {
 public:
  virtual ~TableFormat() = default;
  // The engine's table type text ("DBASE", "PARADOX").
  virtual std::string typeName() const = 0;
  // Opens a table file of this format: FileNotFound when it does not exist, IndexOutOfDate when an index
  // does not match the table, TableBusy when exclusive access is refused, TableLockedExclusive when another
  // holds the table exclusively.
  virtual std::unique_ptr<Table> open(const std::filesystem::path& file, Access access,
                                      const OpenOptions& options = {}) const = 0;
  // The files of a table that exist (the main file first).
  virtual std::vector<std::filesystem::path> family(const std::filesystem::path& file) const = 0;
  // Whole-family operations on a closed table (a table open in this process copies itself: Table::copyTo).
  // TargetExists when the target is there (copy without overwrite, rename).
  virtual void copyTable(const std::filesystem::path& source, const std::filesystem::path& target,
                         bool overwrite) const = 0;
  virtual void renameTable(const std::filesystem::path& source, const std::filesystem::path& target) const = 0;
  virtual void deleteTable(const std::filesystem::path& file) const = 0;
};

// The format of a table file by its extension, without regard to case (".dbf" dBase, ".db" Paradox);
// nullptr for any other.
const TableFormat* formatFor(const std::filesystem::path& file);
// formatFor(file)->open(...); Unsupported naming the file when no format serves its extension.
std::unique_ptr<Table> openTable(const std::filesystem::path& file, Access access, const OpenOptions& options = {});

}  // namespace harvelo::tables
