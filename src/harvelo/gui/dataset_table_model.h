#pragma once
// A table model over one of the job's data sets, for the source and destination grids. It reads the data
// set lazily through its cursor, a portion of rows at a time as the grid scrolls towards the end (Qt's
// canFetchMore/fetchMore), and keeps the rows it has read as text. While frozen (a run works on the data
// sets) it neither reads nor moves the data set and shows the rows it holds; released, it reads afresh.
#include <QAbstractTableModel>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace harvelo::db {
class DataSet;
}

namespace harvelo::gui {

class DataSetTableModel : public QAbstractTableModel {
  Q_OBJECT
 public:
  // The data set the grid shows at this moment (null: none); asked at every reading, so a data set that
  // is replaced is noticed.
  using DataSetSource = std::function<db::DataSet*()>;
  // Receives the message of a failed reading (the grid then stops reading until shown afresh).
  using ErrorSink = std::function<void(const std::string& message)>;

  static constexpr int kRowsPerFetch = 200;
  // Text shown for binary fields (pictures).
  static constexpr const char* kBinaryText = "(BLOB)";

  DataSetTableModel(DataSetSource source, ErrorSink onError, QObject* parent = nullptr);

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
  bool canFetchMore(const QModelIndex& parent) const override;
  void fetchMore(const QModelIndex& parent) override;

  // Shows the data set afresh from its first record (when frozen: once released).
  void reload();
  void setFrozen(bool frozen);
  bool isFrozen() const { return frozen_; }
  // Rows read from the data set since it was last shown afresh.
  std::int64_t rowsRead() const { return static_cast<std::int64_t>(rows_.size()); }

 private:
  DataSetSource source_;
  ErrorSink onError_;
  db::DataSet* shown_ = nullptr;  // compared with the source's answer, read only while not frozen
  QStringList columns_;
  std::vector<QStringList> rows_;
  bool started_ = false;   // the cursor was put on the first record
  bool exhausted_ = true;  // every record has been read (or reading failed)
  bool frozen_ = false;
  bool reloadPending_ = false;        // shown afresh once released
  mutable bool reloadQueued_ = false;  // a replaced data set is shown at the next turn of the event loop

  bool readable() const;
};

}  // namespace harvelo::gui
