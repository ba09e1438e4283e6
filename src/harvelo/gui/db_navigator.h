#pragma once
// A navigator bar for a data grid: first, prior, next, last, insert, delete, edit, post, cancel, refresh.
// The buttons move the grid's current row; the editing buttons stay disabled until the grid shows an
// editable data set.
#include <QWidget>

class QTableView;
class QToolButton;

namespace harvelo::gui {

class DBNavigator : public QWidget {
  Q_OBJECT
 public:
  DBNavigator(QTableView* grid, QWidget* parent);

  // Enables the move buttons when the grid has rows.
  void UpdateButtons();

 private:
  QToolButton* AddButton(const QString& text, const QString& tip);
  void MoveTo(int row);

  QTableView* grid_;
  QToolButton* first_ = nullptr;
  QToolButton* prior_ = nullptr;
  QToolButton* next_ = nullptr;
  QToolButton* last_ = nullptr;
  QList<QToolButton*> editing_;
};

}  // namespace harvelo::gui
