#pragma once
// The common part of every data-set implementation: open state, field lookup, and the pending change of
// edit()/append() with its values until post() or cancel(). An implementation supplies the storage: how
// to open and read records, move the cursor and write a change.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "db/dataset/dataset.h"
#include "db/dataset/field_list.h"

namespace harvelo::db {

// A change begun by edit() (insert == false; values start as the current record's) or by append()
// (insert == true; values start as NULL).
struct PendingChange {
  bool insert = false;
  std::vector<FieldValue> values;
  std::vector<char> changed;  // per field: set since edit()/append()
  std::vector<char> binary;   // per field: set by loadBlob() or into a binary field

  std::vector<std::size_t> changedFields() const;
};

template <class Interface>
class BufferedDataSet : public Interface {
 public:
  void open() final;
  void close() final;
  bool isOpen() const final { return open_; }
  DataSetState state() const final;

  void first() final;
  void next() final;
  void refresh() final;

  const std::vector<FieldInfo>& fields() const final { return fieldList_.infos(); }
  FieldValue value(std::string_view field) const final;
  void setValue(std::string_view field, FieldValue value) final;
  void loadBlob(std::string_view field, std::string bytes) final;

  void edit() final;
  void append() final;
  void post() final;
  void cancel() final;
  void deleteCurrent() final;

 protected:
  // Opens the storage, sets the fields (setFields) and goes to the first record.
  virtual void openStorage() = 0;
  virtual void closeStorage() = 0;
  virtual FieldValue storedValue(std::size_t field) const = 0;  // of the current record
  virtual void moveFirst() = 0;
  virtual void moveNext() = 0;
  virtual void rereadStorage() = 0;
  // Writes the change; afterwards the changed (or appended) record is the current record.
  virtual void writeChange(const PendingChange& change) = 0;
  virtual void removeCurrent() = 0;
  // A short name for messages ("table phone", "query").
  virtual std::string describe() const = 0;

  void setFields(std::vector<FieldInfo> fields) { fieldList_ = FieldList(std::move(fields)); }
  const FieldList& fieldList() const { return fieldList_; }
  void requireOpen() const;
  void requireRecord() const;
  // Posts a pending change (used before anything that moves the cursor or changes the record set).
  void checkBrowseMode();
  bool changePending() const { return pending_.has_value(); }

 private:
  bool open_ = false;
  FieldList fieldList_;
  std::optional<PendingChange> pending_;

  void store(std::string_view field, FieldValue value, bool forceBinary);
};

extern template class BufferedDataSet<DataSet>;
extern template class BufferedDataSet<TableDataSet>;

}  // namespace harvelo::db
