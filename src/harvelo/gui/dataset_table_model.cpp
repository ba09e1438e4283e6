#include "harvelo/gui/dataset_table_model.h"

#include <QMetaObject>
#include <algorithm>
#include <exception>

#include "db/dataset/dataset.h"

namespace harvelo::gui {

DataSetTableModel::DataSetTableModel(DataSetSource source, ErrorSink onError, QObject* parent)
    : QAbstractTableModel(parent), source_(std::move(source)), onError_(std::move(onError)) {}

int DataSetTableModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int DataSetTableModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(columns_.size());
}

QVariant DataSetTableModel::data(const QModelIndex& index, int role) const {
  if (role != Qt::DisplayRole || !index.isValid()) return {};
  const auto row = static_cast<std::size_t>(index.row());
  if (row >= rows_.size() || index.column() >= rows_[row].size()) return {};
  return rows_[row][index.column()];
}

QVariant DataSetTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (role != Qt::DisplayRole) return {};
  if (orientation == Qt::Horizontal) return section < columns_.size() ? QVariant(columns_[section]) : QVariant();
  return section + 1;
}

bool DataSetTableModel::readable() const {
  if (frozen_ || exhausted_ || shown_ == nullptr) return false;
  if (source_() != shown_) {
    // The data set was replaced: show the new one once the view has finished asking.
    if (!reloadQueued_) {
      reloadQueued_ = true;
      auto* self = const_cast<DataSetTableModel*>(this);
      QMetaObject::invokeMethod(self, [self] { self->reload(); }, Qt::QueuedConnection);
    }
    return false;
  }
  return shown_->isOpen() && shown_->state() == db::DataSetState::Browse;
}

bool DataSetTableModel::canFetchMore(const QModelIndex& parent) const { return !parent.isValid() && readable(); }

void DataSetTableModel::fetchMore(const QModelIndex& parent) {
  if (parent.isValid() || !readable()) return;
  std::vector<QStringList> portion;
  try {
    if (!started_) {
      shown_->first();
      started_ = true;
    }
    const std::vector<db::FieldInfo>& fields = shown_->fields();
    while (static_cast<int>(portion.size()) < kRowsPerFetch && !shown_->eof()) {
      QStringList row;
      row.reserve(static_cast<int>(fields.size()));
      for (const db::FieldInfo& field : fields) {
        if (field.kind == db::FieldKind::Binary) {
          row.append(shown_->isNull(field.name) ? QString() : QString::fromLatin1(kBinaryText));
        } else {
          row.append(QString::fromStdString(shown_->text(field.name)));
        }
      }
      portion.push_back(std::move(row));
      shown_->next();
    }
    exhausted_ = shown_->eof();
  } catch (const std::exception& e) {
    exhausted_ = true;
    if (onError_) onError_(e.what());
  }
  if (portion.empty()) return;
  const int first = static_cast<int>(rows_.size());
  beginInsertRows(QModelIndex(), first, first + static_cast<int>(portion.size()) - 1);
  for (QStringList& row : portion) rows_.push_back(std::move(row));
  endInsertRows();
}

void DataSetTableModel::reload() {
  if (frozen_) {
    reloadPending_ = true;
    return;
  }
  reloadPending_ = false;
  reloadQueued_ = false;
  beginResetModel();
  rows_.clear();
  columns_.clear();
  started_ = false;
  exhausted_ = true;
  shown_ = source_ ? source_() : nullptr;
  try {
    if (shown_ != nullptr && shown_->isOpen()) {
      for (const db::FieldInfo& field : shown_->fields()) columns_.append(QString::fromStdString(field.name));
      exhausted_ = false;
    }
  } catch (const std::exception& e) {
    if (onError_) onError_(e.what());
  }
  endResetModel();
}

void DataSetTableModel::setFrozen(bool frozen) {
  if (frozen == frozen_) return;
  frozen_ = frozen;
  if (!frozen_) reload();
}

}  // namespace harvelo::gui
