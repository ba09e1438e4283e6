#pragma once
// The open table as the grid's model: rows come from the record window, read when the grid shows them; a
// typed value goes into the record window's pending change of that row.
#include <QAbstractTableModel>
#include <functional>
#include <string>

namespace harvelo::tablekeeper {
class RecordWindow;
}

namespace harvelo::tablekeeper::gui {

class TableGridModel : public QAbstractTableModel {
  Q_OBJECT
 public:
  // Receives the failure of a read or a change, to show it.
  using ErrorSink = std::function<void(const std::string& message)>;

  TableGridModel(ErrorSink onError, QObject* parent = nullptr);

  // The rows to show (null: none); the grid is shown afresh.
  void SetWindow(RecordWindow* window);
  RecordWindow* Window() const { return window_; }
  // The record window changed (rows, count, pending change): rows are added or removed at the end and every
  // row is read again when it is next shown (the grid keeps its place).
  void Reload();

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

  // Called after a value was typed into a row (the record number and the navigator follow the change).
  std::function<void()> OnEdited;

 private:
  ErrorSink onError_;
  RecordWindow* window_ = nullptr;
  int rows_ = 0;  // as last told to the views
};

}  // namespace harvelo::tablekeeper::gui
