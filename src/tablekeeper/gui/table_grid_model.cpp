/*
 * Adapts a RecordWindow to Qt's table model. The row count is cached in rows_ and changes only
 * through SetWindow, which resets the model, or Reload, which inserts or removes rows at the end
 * and then marks every cell changed. Cells, headers and editability are read from the window on
 * each request. An edit moves the window to its row and then sets the value. Errors the window
 * throws are passed to onError_ instead of passing through Qt.
 */
#include "tablekeeper/gui/table_grid_model.h"

#include "tablekeeper/model/record_window.h"

namespace harvelo::tablekeeper::gui {

TableGridModel::TableGridModel(ErrorSink onError, QObject* parent)
    : QAbstractTableModel(parent), onError_(std::move(onError)) {}

void TableGridModel::SetWindow(RecordWindow* window) {
  beginResetModel();
  window_ = window;
  // The cached count keeps views consistent: a change in the window's count is seen only after
  // Reload announces it.
  rows_ = window_ ? window_->rowCount() : 0;
  endResetModel();
}

void TableGridModel::Reload() {
  int now = window_ ? window_->rowCount() : 0;
  // Example: with rows_ 10, now 15 inserts rows 10 to 14; now 7 removes rows 7 to 9.
  if (now > rows_) {
    beginInsertRows({}, rows_, now - 1);
    rows_ = now;
    endInsertRows();
  } else if (now < rows_) {
    beginRemoveRows({}, now, rows_ - 1);
    rows_ = now;
    endRemoveRows();
  }
  // Every cell is marked changed, because rows that stay may now show different records.
  if (rows_ > 0 && columnCount() > 0) emit dataChanged(index(0, 0), index(rows_ - 1, columnCount() - 1));
}

int TableGridModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : rows_; }

int TableGridModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() || !window_ ? 0 : window_->columnCount();
}

QVariant TableGridModel::data(const QModelIndex& index, int role) const {
  if (!window_ || !index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole)) return {};
  try {
    const auto& row = window_->row(index.row());
    // A row shorter than the column count gives an empty cell.
    if (static_cast<std::size_t>(index.column()) >= row.size()) return {};
    return QString::fromStdString(row[static_cast<std::size_t>(index.column())]);
  } catch (const std::exception& e) {
    // The error is reported and the cell stays empty; since views ask again on each repaint, the
    // same error can be reported more than once.
    onError_(e.what());
  }
  return {};
}

QVariant TableGridModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (role != Qt::DisplayRole || !window_) return {};
  // Rows get no header text.
  if (orientation == Qt::Vertical) return {};
  const auto& fields = window_->table().fields();
  if (section < 0 || static_cast<std::size_t>(section) >= fields.size()) return {};
  return QString::fromStdString(fields[static_cast<std::size_t>(section)].name);
}

Qt::ItemFlags TableGridModel::flags(const QModelIndex& index) const {
  Qt::ItemFlags f = QAbstractTableModel::flags(index);
  if (window_ && index.isValid() && window_->editable(index.column())) f |= Qt::ItemIsEditable;
  return f;
}

bool TableGridModel::setData(const QModelIndex& index, const QVariant& value, int role) {
  if (!window_ || !index.isValid() || role != Qt::EditRole) return false;
  try {
    // Moving first makes setValue write into the edited row.
    window_->moveTo(index.row());
    window_->setValue(index.column(), value.toString().toStdString());
  } catch (const std::exception& e) {
    onError_(e.what());
    // Returning false tells the view that the value was not stored.
    return false;
  }
  // The whole edited row is refreshed before OnEdited runs.
  emit dataChanged(this->index(index.row(), 0), this->index(index.row(), columnCount() - 1));
  if (OnEdited) OnEdited();
  return true;
}

}  // namespace harvelo::tablekeeper::gui
