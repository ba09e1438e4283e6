#pragma once
// Fixed columns of a data grid: the first columns stay in place while the grid scrolls sideways, as the
// fixed columns of a Windows grid do. The grid's row header counts as its first fixed column, so a count
// of 2 keeps the row header and the first data column in view.
#include <QObject>

class QTableView;

namespace harvelo::gui {

class FixedColumns : public QObject {
  Q_OBJECT

 public:
  explicit FixedColumns(QTableView* grid);

  // Fixed columns including the row header (1 or less: none of the data columns is fixed).
  void SetCount(int count);
  int Count() const { return count_; }
  // The view that shows the fixed data columns over the grid (null while none is fixed).
  QTableView* Overlay() const { return overlay_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  int FixedDataColumns() const { return count_ > 1 ? count_ - 1 : 0; }
  void CreateOverlay();
  void UpdateColumns();
  void UpdateGeometry();

  QTableView* grid_;
  QTableView* overlay_ = nullptr;
  int count_ = 1;
};

}  // namespace harvelo::gui
