#pragma once
// A data set whose records are read into memory (query results): the record count does not depend on the
// server or driver, and the cursor moves freely. Deleted records are left as gaps, so that a long walk that
// deletes as it goes stays linear. By default every record is read when the data set opens; a data set
// that reads its records in portions supplies readMoreRows() and unreadRowCount().
#include <cstddef>
#include <cstdint>
#include <vector>

#include "db/dataset/buffered_dataset.h"
#include "db/dataset/packed_row.h"

namespace harvelo::db {

template <class Interface>
class CachedDataSet : public BufferedDataSet<Interface> {
 public:
  std::int64_t recordCount() const final;
  bool eof() const final;

 protected:
  // Reads the records again (same statement) and returns them; the fields must stay the same.
  virtual std::vector<PackedRow> fetchRows() = 0;
  // Writes a change; `before` is the current record for an edit, null for an append. Returns the
  // record as it is now stored.
  virtual PackedRow storeChange(const PendingChange& change, const PackedRow* before) = 0;
  virtual void storeDeletion(const PackedRow& row) = 0;
  // For data sets that read their records in portions: the next records, called when the cursor moves past
  // the last record read (none: every record has been read).
  virtual std::vector<PackedRow> readMoreRows() { return {}; }
  // Records not read yet; they count into recordCount().
  virtual std::int64_t unreadRowCount() const { return 0; }

  // Replaces the records; the cursor goes to the first one, or stays at its place when keepPosition.
  void setRows(std::vector<PackedRow> rows, bool keepPosition = false);
  void clearRows();
  const PackedRow& currentRow() const;
  // Makes the record at this index (of rows()) the current one.
  void moveTo(std::size_t index);
  const std::vector<PackedRow>& rows() const { return rows_; }
  bool isLive(std::size_t index) const { return index < rows_.size() && !dead_[index]; }
  std::size_t position() const { return pos_; }
  // Puts a record's stored values in place (a late answer of the server); nothing for a deleted record.
  void replaceRow(std::size_t index, PackedRow row);
  // Takes out a record whose append the server refused (a late answer), as a deletion does; the cursor,
  // when it is on that record, leaves it at its next move.
  void dropRow(std::size_t index);
  // Changes whenever setRows() or clearRows() replace the records, so late answers can tell.
  std::uint64_t rowsGeneration() const { return generation_; }

  FieldValue storedValue(std::size_t field) const final;
  void moveFirst() final;
  void moveNext() final;
  void rereadStorage() final;
  void writeChange(const PendingChange& change) final;
  void removeCurrent() final;

 private:
  std::vector<PackedRow> rows_;
  std::vector<char> dead_;
  std::size_t live_ = 0;
  std::size_t pos_ = 0;
  std::uint64_t generation_ = 0;
  std::size_t nextLive(std::size_t from) const;
  // The first live record at or after `from`, reading further portions when needed.
  std::size_t nextLiveReading(std::size_t from);
};

extern template class CachedDataSet<DataSet>;
extern template class CachedDataSet<TableDataSet>;

}  // namespace harvelo::db
