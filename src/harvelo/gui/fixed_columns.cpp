#include "harvelo/gui/fixed_columns.h"

#include <QEvent>
#include <QHeaderView>
#include <QScrollBar>
#include <QTableView>

namespace harvelo::gui {

FixedColumns::FixedColumns(QTableView* grid) : QObject(grid), grid_(grid) {}

void FixedColumns::SetCount(int count) {
  count_ = count;
  if (FixedDataColumns() > 0 && overlay_ == nullptr) CreateOverlay();
  if (overlay_ == nullptr) return;
  UpdateColumns();
  overlay_->setVisible(FixedDataColumns() > 0);
  overlay_->verticalScrollBar()->setValue(grid_->verticalScrollBar()->value());
}

// A second view on the grid's model and selection, drawn over the grid's first columns; it shows only the
// fixed columns and scrolls up and down with the grid.
void FixedColumns::CreateOverlay() {
  overlay_ = new QTableView(grid_);
  overlay_->setObjectName(grid_->objectName() + QStringLiteral("Fixed"));
  overlay_->setModel(grid_->model());
  overlay_->setSelectionModel(grid_->selectionModel());
  overlay_->setSelectionBehavior(grid_->selectionBehavior());
  overlay_->setAlternatingRowColors(grid_->alternatingRowColors());
  overlay_->setFocusPolicy(Qt::NoFocus);
  overlay_->verticalHeader()->hide();
  overlay_->verticalHeader()->setDefaultSectionSize(grid_->verticalHeader()->defaultSectionSize());
  overlay_->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  overlay_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  overlay_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  overlay_->setVerticalScrollMode(grid_->verticalScrollMode());
  overlay_->setStyleSheet(QStringLiteral("QTableView { border: none; }"));
  grid_->viewport()->stackUnder(overlay_);

  connect(overlay_->verticalScrollBar(), &QScrollBar::valueChanged, grid_->verticalScrollBar(),
          &QScrollBar::setValue);
  connect(grid_->verticalScrollBar(), &QScrollBar::valueChanged, overlay_->verticalScrollBar(),
          &QScrollBar::setValue);
  connect(grid_->horizontalHeader(), &QHeaderView::sectionResized, this, [this](int column, int, int size) {
    if (column < FixedDataColumns()) {
      overlay_->setColumnWidth(column, size);
      UpdateGeometry();
    }
  });
  connect(grid_->verticalHeader(), &QHeaderView::sectionResized, this,
          [this](int row, int, int size) { overlay_->setRowHeight(row, size); });
  if (QAbstractItemModel* model = grid_->model()) {
    connect(model, &QAbstractItemModel::modelReset, this, [this] { UpdateColumns(); });
    connect(model, &QAbstractItemModel::columnsInserted, this, [this] { UpdateColumns(); });
  }
  grid_->installEventFilter(this);
}

void FixedColumns::UpdateColumns() {
  const QAbstractItemModel* model = grid_->model();
  const int columns = model != nullptr ? model->columnCount() : 0;
  for (int column = 0; column < columns; ++column) {
    const bool fixed = column < FixedDataColumns();
    overlay_->setColumnHidden(column, !fixed);
    if (fixed) overlay_->setColumnWidth(column, grid_->columnWidth(column));
  }
  UpdateGeometry();
}

void FixedColumns::UpdateGeometry() {
  int width = 0;
  const QAbstractItemModel* model = grid_->model();
  const int columns = model != nullptr ? model->columnCount() : 0;
  for (int column = 0; column < FixedDataColumns() && column < columns; ++column) width += grid_->columnWidth(column);
  overlay_->setGeometry(grid_->verticalHeader()->width() + grid_->frameWidth(), grid_->frameWidth(), width,
                        grid_->viewport()->height() + grid_->horizontalHeader()->height());
}

bool FixedColumns::eventFilter(QObject* watched, QEvent* event) {
  if (watched == grid_ && overlay_ != nullptr && event->type() == QEvent::Resize) UpdateGeometry();
  return QObject::eventFilter(watched, event);
}

}  // namespace harvelo::gui
