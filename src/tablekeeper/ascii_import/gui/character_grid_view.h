#pragma once
// The character grid of the wizard's column page with its field markers: a black line at the left edge of
// every break's column with a small triangle on top. A click adds a break, a double-click removes it, a
// break is dragged to another column (column 2 or further right).
#include <QTableView>

#include "tablekeeper/ascii_import/model/fixed_width_fields.h"

namespace harvelo::tablekeeper::wizard {

class CharacterGridView : public QTableView {
  Q_OBJECT
 public:
  explicit CharacterGridView(QWidget* parent = nullptr);
  void setBreaks(FieldBreaks* breaks) { breaks_ = breaks; }

 signals:
  void breaksChanged();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;

 private:
  FieldBreaks* breaks_ = nullptr;
  int dragging_ = -1;  // the column of the break being dragged
};

}  // namespace harvelo::tablekeeper::wizard
