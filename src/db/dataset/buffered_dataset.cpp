#include "db/dataset/buffered_dataset.h"

namespace harvelo::db {

std::vector<std::size_t> PendingChange::changedFields() const {
  std::vector<std::size_t> out;
  for (std::size_t i = 0; i < changed.size(); ++i)
    if (changed[i]) out.push_back(i);
  return out;
}

template <class I>
void BufferedDataSet<I>::open() {
  if (open_) return;
  openStorage();
  open_ = true;
  this->notifyOpenState(true);
}

template <class I>
void BufferedDataSet<I>::close() {
  if (!open_) return;
  pending_.reset();
  open_ = false;
  closeStorage();
  this->notifyOpenState(false);
}

template <class I>
DataSetState BufferedDataSet<I>::state() const {
  if (!open_) return DataSetState::Inactive;
  if (!pending_) return DataSetState::Browse;
  return pending_->insert ? DataSetState::Insert : DataSetState::Edit;
}

template <class I>
void BufferedDataSet<I>::requireOpen() const {
  if (!open_) throw DataSetError("Cannot perform this operation on a closed data set (" + describe() + ")");
}

template <class I>
void BufferedDataSet<I>::requireRecord() const {
  requireOpen();
  if (this->eof()) throw DataSetError("No current record in " + describe());
}

template <class I>
void BufferedDataSet<I>::checkBrowseMode() {
  requireOpen();
  if (pending_) post();
}

template <class I>
void BufferedDataSet<I>::first() {
  checkBrowseMode();
  moveFirst();
}

template <class I>
void BufferedDataSet<I>::next() {
  checkBrowseMode();
  if (!this->eof()) moveNext();
}

template <class I>
void BufferedDataSet<I>::refresh() {
  checkBrowseMode();
  rereadStorage();
}

template <class I>
FieldValue BufferedDataSet<I>::value(std::string_view field) const {
  requireOpen();
  std::size_t i = fieldList_.indexOf(field);
  if (pending_) return pending_->values[i];
  requireRecord();
  return storedValue(i);
}

template <class I>
void BufferedDataSet<I>::store(std::string_view field, FieldValue value, bool forceBinary) {
  requireOpen();
  std::size_t i = fieldList_.indexOf(field);
  if (!pending_) throw DataSetError("Data set not in edit or insert mode (" + describe() + ")");
  const FieldKind kind = fieldList_[i].kind;
  if (!forceBinary && kind == FieldKind::Other && value && value->empty()) value.reset();
  pending_->values[i] = std::move(value);
  pending_->changed[i] = 1;
  pending_->binary[i] = forceBinary || kind == FieldKind::Binary;
}

template <class I>
void BufferedDataSet<I>::setValue(std::string_view field, FieldValue value) {
  store(field, std::move(value), false);
}

template <class I>
void BufferedDataSet<I>::loadBlob(std::string_view field, std::string bytes) {
  store(field, std::move(bytes), true);
}

template <class I>
void BufferedDataSet<I>::edit() {
  requireOpen();
  if (pending_) return;
  requireRecord();
  PendingChange change;
  change.values.reserve(fieldList_.size());
  for (std::size_t i = 0; i < fieldList_.size(); ++i) change.values.push_back(storedValue(i));
  change.changed.assign(fieldList_.size(), 0);
  change.binary.assign(fieldList_.size(), 0);
  pending_ = std::move(change);
}

template <class I>
void BufferedDataSet<I>::append() {
  checkBrowseMode();
  PendingChange change;
  change.insert = true;
  change.values.assign(fieldList_.size(), std::nullopt);
  change.changed.assign(fieldList_.size(), 0);
  change.binary.assign(fieldList_.size(), 0);
  pending_ = std::move(change);
}

template <class I>
void BufferedDataSet<I>::post() {
  requireOpen();
  if (!pending_) return;
  // On failure the change stays pending: the caller may correct it or cancel().
  if (pending_->insert || !pending_->changedFields().empty()) writeChange(*pending_);
  pending_.reset();
}

template <class I>
void BufferedDataSet<I>::cancel() {
  pending_.reset();
}

template <class I>
void BufferedDataSet<I>::deleteCurrent() {
  requireOpen();
  if (pending_ && pending_->insert) {  // deleting an unposted append just drops it
    pending_.reset();
    return;
  }
  pending_.reset();
  requireRecord();
  removeCurrent();
}

template class BufferedDataSet<DataSet>;
template class BufferedDataSet<TableDataSet>;

}  // namespace harvelo::db
