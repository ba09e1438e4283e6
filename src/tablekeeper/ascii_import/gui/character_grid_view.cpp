#include "tablekeeper/ascii_import/gui/character_grid_view.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPolygon>
#include <QStyledItemDelegate>

namespace harvelo::tablekeeper::wizard {

namespace {

// Draws a cell's character centred in the whole cell. The cells are only as wide as a character and two
// pixels: the text margins of the usual item drawing would cut the character off.
class CharacterCellDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;

  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    QStyleOptionViewItem cell = option;
    initStyleOption(&cell, index);
    const QString text = cell.text;
    cell.text.clear();
    QStyle* style = cell.widget ? cell.widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &cell, painter, cell.widget);  // background and selection
    const QPalette::ColorGroup group = !(cell.state & QStyle::State_Enabled) ? QPalette::Disabled
                                       : (cell.state & QStyle::State_Active) ? QPalette::Active
                                                                             : QPalette::Inactive;
    painter->save();
    painter->setFont(cell.font);
    painter->setPen(cell.palette.color(group, cell.state & QStyle::State_Selected ? QPalette::HighlightedText
                                                                                  : QPalette::Text));
    painter->drawText(cell.rect, Qt::AlignCenter | Qt::TextDontClip, text);
    painter->restore();
  }
};

}  // namespace

CharacterGridView::CharacterGridView(QWidget* parent) : QTableView(parent) {
  setObjectName("CharacterGrid");
  setItemDelegate(new CharacterCellDelegate(this));
  setSelectionMode(QAbstractItemView::SingleSelection);
  setSelectionBehavior(QAbstractItemView::SelectItems);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setMouseTracking(false);
}

void CharacterGridView::paintEvent(QPaintEvent* event) {
  QTableView::paintEvent(event);
  if (!breaks_) return;
  QPainter painter(viewport());
  painter.setPen(Qt::black);
  painter.setBrush(Qt::black);
  int bottom = viewport()->height();
  for (const auto& b : breaks_->breaks()) {
    if (b.column >= model()->columnCount()) continue;
    int x = columnViewportPosition(b.column);
    if (x < 0 || x > viewport()->width()) continue;
    painter.drawLine(x, 0, x, bottom);
    QPolygon triangle;
    triangle << QPoint(x - 1, 0) << QPoint(x - 4, 4) << QPoint(x + 2, 4);
    painter.drawPolygon(triangle);
  }
}

void CharacterGridView::mousePressEvent(QMouseEvent* event) {
  QTableView::mousePressEvent(event);
  if (!breaks_ || event->button() != Qt::LeftButton) return;
  int column = columnAt(static_cast<int>(event->position().x()));
  if (column < 1) return;
  if (breaks_->has(column)) {
    dragging_ = column;
  } else if (breaks_->add(column)) {
    emit breaksChanged();
  }
  viewport()->update();
}

void CharacterGridView::mouseMoveEvent(QMouseEvent* event) {
  QTableView::mouseMoveEvent(event);
  if (!breaks_ || dragging_ < 0) return;
  int target = columnAt(static_cast<int>(event->position().x()));
  if (target >= 2 && target != dragging_ && breaks_->move(dragging_, target)) {
    dragging_ = target;
    emit breaksChanged();
    viewport()->update();
  }
}

void CharacterGridView::mouseReleaseEvent(QMouseEvent* event) {
  QTableView::mouseReleaseEvent(event);
  dragging_ = -1;
  viewport()->update();
}

void CharacterGridView::mouseDoubleClickEvent(QMouseEvent* event) {
  QTableView::mouseDoubleClickEvent(event);
  if (!breaks_) return;
  int column = columnAt(static_cast<int>(event->position().x()));
  if (column >= 1 && breaks_->remove(column)) emit breaksChanged();
  dragging_ = -1;
  viewport()->update();
}

}  // namespace harvelo::tablekeeper::wizard
