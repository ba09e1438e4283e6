#include "db/dataset/cached_dataset.h"

namespace harvelo::db {

template <class I>
std::int64_t CachedDataSet<I>::recordCount() const {
  this->requireOpen();
  return static_cast<std::int64_t>(live_) + unreadRowCount();
}

template <class I>
bool CachedDataSet<I>::eof() const {
  return !this->isOpen() || pos_ >= rows_.size();
}

template <class I>
std::size_t CachedDataSet<I>::nextLive(std::size_t from) const {
  while (from < rows_.size() && dead_[from]) ++from;
  return from;
}

template <class I>
std::size_t CachedDataSet<I>::nextLiveReading(std::size_t from) {
  from = nextLive(from);
  while (from >= rows_.size()) {
    std::vector<PackedRow> more = readMoreRows();
    if (more.empty()) break;
    const std::size_t start = rows_.size();
    for (PackedRow& row : more) rows_.push_back(std::move(row));
    dead_.resize(rows_.size(), 0);
    live_ += rows_.size() - start;
    from = nextLive(start);
  }
  return from;
}

template <class I>
void CachedDataSet<I>::setRows(std::vector<PackedRow> rows, bool keepPosition) {
  const std::size_t old = pos_;
  ++generation_;
  rows_ = std::move(rows);
  dead_.assign(rows_.size(), 0);
  live_ = rows_.size();
  pos_ = keepPosition && old < rows_.size() ? old : 0;
}

template <class I>
void CachedDataSet<I>::clearRows() {
  ++generation_;
  rows_.clear();
  dead_.clear();
  live_ = 0;
  pos_ = 0;
}

template <class I>
void CachedDataSet<I>::replaceRow(std::size_t index, PackedRow row) {
  if (isLive(index)) rows_[index] = std::move(row);
}

template <class I>
void CachedDataSet<I>::dropRow(std::size_t index) {
  if (!isLive(index)) return;
  dead_[index] = 1;
  --live_;
}

template <class I>
const PackedRow& CachedDataSet<I>::currentRow() const {
  this->requireRecord();
  return rows_[pos_];
}

template <class I>
void CachedDataSet<I>::moveTo(std::size_t index) {
  pos_ = isLive(index) ? index : rows_.size();
}

template <class I>
FieldValue CachedDataSet<I>::storedValue(std::size_t field) const {
  return currentRow().get(field);
}

template <class I>
void CachedDataSet<I>::moveFirst() {
  pos_ = nextLiveReading(0);
}

template <class I>
void CachedDataSet<I>::moveNext() {
  if (pos_ < rows_.size()) pos_ = nextLiveReading(pos_ + 1);
}

template <class I>
void CachedDataSet<I>::rereadStorage() {
  setRows(fetchRows(), true);
}

template <class I>
void CachedDataSet<I>::writeChange(const PendingChange& change) {
  if (change.insert) {
    PackedRow stored = storeChange(change, nullptr);
    rows_.push_back(std::move(stored));
    dead_.push_back(0);
    ++live_;
    pos_ = rows_.size() - 1;
  } else {
    rows_[pos_] = storeChange(change, &currentRow());
  }
}

template <class I>
void CachedDataSet<I>::removeCurrent() {
  storeDeletion(currentRow());
  dead_[pos_] = 1;
  --live_;
  pos_ = nextLiveReading(pos_ + 1);
}

template class CachedDataSet<DataSet>;
template class CachedDataSet<TableDataSet>;

}  // namespace harvelo::db
