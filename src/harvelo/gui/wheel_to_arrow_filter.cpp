#include "harvelo/gui/wheel_to_arrow_filter.h"

#include <QApplication>
#include <QKeyEvent>
#include <QWheelEvent>
#include <QWidget>
#include <cstdlib>

namespace harvelo::gui {

namespace {
constexpr int kUnitsPerNotch = 120;
}

int WheelToArrowFilter::KeyCount(int delta) {
  const int notches = std::abs(delta) / kUnitsPerNotch;
  return notches > 0 ? notches : 1;
}

int WheelToArrowFilter::KeyFor(int delta) { return delta <= 0 ? Qt::Key_Down : Qt::Key_Up; }

bool WheelToArrowFilter::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() != QEvent::Wheel) return QObject::eventFilter(watched, event);
  QWidget* target = QApplication::focusWidget();
  if (target == nullptr) return QObject::eventFilter(watched, event);
  const int delta = static_cast<QWheelEvent*>(event)->angleDelta().y();
  const auto key = static_cast<Qt::Key>(KeyFor(delta));
  for (int i = KeyCount(delta); i > 0; --i) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
    QApplication::sendEvent(target, &release);
  }
  return true;
}

}  // namespace harvelo::gui
