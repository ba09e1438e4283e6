#pragma once
// The data-set interface the engine codes against for every source and destination kind: a PostgreSQL or
// ODBC query, a PostgreSQL table, a TurboDB table, a dBase table.
//
// Values are UTF-8 text; NULL is told apart from the empty text (std::nullopt). Binary fields (pictures)
// carry their raw bytes in the same std::string. Field names are matched without regard to ASCII case.
//
// Cursor: first() goes to the first record, next() to the following one; eof() is true when there is no
// current record (an empty data set, or next() from the last record). Edits: edit() or append() start a
// change, setValue()/setText()/setNull()/loadBlob() fill it, post() writes it, cancel() drops it. Moving the
// cursor (first, next) or refresh() while a change is pending posts it first; close() drops it.
#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace harvelo::db {

// A field's value: the text (or bytes of a binary field), or std::nullopt for NULL.
using FieldValue = std::optional<std::string>;

enum class FieldKind {
  Text,    // character data: the empty text is stored as such
  Binary,  // byte data (bytea, BLOB): setValue stores the bytes as they are
  Other,   // numbers, dates, Booleans: the empty text is stored as NULL
};

struct FieldInfo {
  std::string name;
  FieldKind kind = FieldKind::Text;
};

enum class DataSetState { Inactive, Browse, Edit, Insert };

// Every failure of a data set (missing field, wrong state, a refused statement) is a DataSetError or a
// class derived from it; the message names what was wrong.
class DataSetError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class DataSet {
 public:
  virtual ~DataSet() = default;

  virtual void open() = 0;
  virtual void close() = 0;  // drops a pending change; closing a closed data set does nothing
  virtual bool isOpen() const = 0;
  virtual DataSetState state() const = 0;

  // Number of records (within the current range of a table).
  virtual std::int64_t recordCount() const = 0;
  virtual void first() = 0;
  virtual void next() = 0;
  virtual bool eof() const = 0;

  virtual const std::vector<FieldInfo>& fields() const = 0;
  // Value of a field of the current record (or of the pending change); throws for a missing field or
  // when there is no current record.
  virtual FieldValue value(std::string_view field) const = 0;
  // Sets a field of the pending change (edit or append).
  virtual void setValue(std::string_view field, FieldValue value) = 0;
  // Stores bytes into a field of the pending change as binary data.
  virtual void loadBlob(std::string_view field, std::string bytes) = 0;

  virtual void edit() = 0;
  virtual void append() = 0;
  virtual void post() = 0;
  virtual void cancel() = 0;
  // Deletes the current record; its successor becomes the current record (eof after the last one).
  virtual void deleteCurrent() = 0;
  // Reads the data again (appends, other writers); stays on the same record when it still exists.
  virtual void refresh() = 0;

  // Conveniences over the calls above.
  bool hasField(std::string_view field) const;
  std::vector<std::string> fieldNames() const;
  std::string text(std::string_view field) const;  // NULL reads as ""
  bool isNull(std::string_view field) const;
  void setText(std::string_view field, std::string text) { setValue(field, std::move(text)); }
  void setNull(std::string_view field) { setValue(field, std::nullopt); }

  // Called with true after the data set has opened and with false after it has closed, whoever opened
  // or closed it (captions and the Start button follow the data sets this way).
  void setOpenStateListener(std::function<void(bool open)> listener) { openStateListener_ = std::move(listener); }

 protected:
  void notifyOpenState(bool open) const {
    if (openStateListener_) openStateListener_(open);
  }

 private:
  std::function<void(bool)> openStateListener_;
};

// A table opened by name, ordered by an index, with key ranges and key search.
class TableDataSet : public DataSet {
 public:
  // Index by name; clears the index field names.
  virtual void setIndexName(const std::string& name) = 0;
  virtual std::string indexName() const = 0;
  // Index by a list of field names separated by "," or ";"; clears the index name.
  virtual void setIndexFieldNames(const std::string& fieldList) = 0;
  virtual std::string indexFieldNames() const = 0;
  // The fields of the current order (of the named index, or the field list); empty for natural order.
  virtual std::vector<std::string> indexFields() const = 0;

  // Limits the records to those whose leading index fields lie between start and end (both included);
  // each key compares as many leading fields as it has values. The cursor goes to the first record.
  virtual void setRange(const std::vector<std::string>& start, const std::vector<std::string>& end) = 0;
  void setRange(const std::vector<std::string>& key) { setRange(key, key); }
  virtual void clearRange() = 0;

  // Goes to the first record whose leading index fields equal the key; false (cursor unchanged) when
  // there is none.
  virtual bool findKey(const std::vector<std::string>& key) = 0;
  // Deletes every record of the table (not only those in the range).
  virtual void emptyTable() = 0;
};

}  // namespace harvelo::db
