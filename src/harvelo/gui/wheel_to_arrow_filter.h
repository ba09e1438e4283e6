#pragma once
// Turns the mouse wheel into arrow keys for the focused control: one Down key per notch turned towards the
// user (or a delta of 0), one Up key per notch away from the user. The wheel event itself is consumed, so
// a grid moves its current row instead of scrolling.
#include <QObject>

namespace harvelo::gui {

class WheelToArrowFilter : public QObject {
  Q_OBJECT
 public:
  using QObject::QObject;

  // Number of arrow keys for a vertical wheel delta (120 units per notch; at least one).
  static int KeyCount(int delta);
  // Qt::Key_Down for a delta of 0 or below, Qt::Key_Up above.
  static int KeyFor(int delta);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
};

}  // namespace harvelo::gui
