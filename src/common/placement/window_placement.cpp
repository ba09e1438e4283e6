#include "common/placement/window_placement.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QRect>
#include <QScreen>
#include <QWidget>

#include "common/placement/placement_text.h"
#include "common/registry/win_registry.h"

namespace harvelo {
namespace {

// How the ten numbers of a Windows window placement map to a Qt window:
// - normal rectangle (left, top, right, bottom): the window's normal geometry, client area, in screen
//   coordinates; right and bottom lie just outside it, so width = right - left and height = bottom - top.
// - showCmd: 1 shown normally, 2 minimised, 3 maximised (the Windows values SW_SHOWNORMAL, SW_SHOWMINIMIZED,
//   SW_SHOWMAXIMIZED). On restore 6 and 7 also mean minimised; 0 (hidden) and every other value mean shown
//   normally, so a damaged value never hides a form.
// - flags: 2 (WPF_RESTORETOMAXIMIZED) for a minimised window that comes back maximised; otherwise 0.
// - minimised and maximised positions: Qt has no such positions; written as -1 ("not set", as Windows
//   writes them) and ignored on restore.
constexpr int kShowNormal = 1;
constexpr int kShowMinimized = 2;
constexpr int kShowMaximized = 3;
constexpr int kShowMinimize = 6;
constexpr int kShowMinNoActive = 7;
constexpr int kRestoreToMaximized = 2;

WindowPlacementRecord placementOf(const QWidget& window) {
  WindowPlacementRecord record;
  Qt::WindowStates state = window.windowState();
  if (state & Qt::WindowMinimized) {
    record.showCmd = kShowMinimized;
    if (state & Qt::WindowMaximized) record.flags = kRestoreToMaximized;
  } else if (state & Qt::WindowMaximized) {
    record.showCmd = kShowMaximized;
  } else {
    record.showCmd = kShowNormal;
  }
  record.minX = record.minY = record.maxX = record.maxY = -1;
  QRect normal = window.normalGeometry();
  if (!normal.isValid()) normal = window.geometry();
  record.left = normal.x();
  record.top = normal.y();
  record.right = normal.x() + normal.width();
  record.bottom = normal.y() + normal.height();
  return record;
}

// Like Windows, keeps a window that would lie completely off every screen reachable: it is moved to the
// top-left corner of the primary screen's available area.
QRect keptOnScreen(QRect rect) {
  const auto screens = QGuiApplication::screens();
  for (const QScreen* screen : screens) {
    if (screen->availableGeometry().intersects(rect)) return rect;
  }
  if (const QScreen* primary = QGuiApplication::primaryScreen()) rect.moveTopLeft(primary->availableGeometry().topLeft());
  return rect;
}

void applyPlacement(QWidget& window, const WindowPlacementRecord& record) {
  QRect normal(record.left, record.top, record.right - record.left, record.bottom - record.top);
  Qt::WindowStates state = Qt::WindowNoState;
  if (record.showCmd == kShowMinimized || record.showCmd == kShowMinimize || record.showCmd == kShowMinNoActive) {
    state = Qt::WindowMinimized;
    if (record.flags & kRestoreToMaximized) state |= Qt::WindowMaximized;
  } else if (record.showCmd == kShowMaximized) {
    state = Qt::WindowMaximized;
  }
  // The normal geometry is set while the window is in its normal state, so a maximised or minimised
  // window returns to it.
  window.setWindowState(Qt::WindowNoState);
  window.setGeometry(keptOnScreen(normal));
  if (state != Qt::WindowNoState) window.setWindowState(state);
}

}  // namespace

TWPlacreg::TWPlacreg(QWidget* owner) : QObject(owner), owner_(owner) {
  const std::string ownerName = owner ? owner->objectName().toStdString() : std::string();
  if (key_.empty()) {
    key_ = "Software\\Brammel";
    if (section_.empty()) section_ = QCoreApplication::applicationFilePath().toStdString();
  } else if (section_.empty()) {
    section_ = ownerName;
  }
  if (identifier_.empty()) identifier_ = ownerName;
  if (delimiter_.empty()) delimiter_ = " ";
}

// A registry that cannot be found (no home folder) places nothing and stores nothing, like one that cannot
// be read or written.
void TWPlacreg::SavePlacement() {
  if (owner_ == nullptr) return;
  try {
    TWinRegistry registry(key_);
    registry.WriteKeyString(section_, identifier_, FormatPlacement(placementOf(*owner_), delimiter_));
  } catch (const RegistryError&) {
  }
}

void TWPlacreg::RestorePlacement() {
  if (owner_ == nullptr) return;
  std::string stored;
  try {
    TWinRegistry registry(key_);
    stored = registry.ReadKeyString(section_, identifier_, "");
  } catch (const RegistryError&) {
    return;
  }
  WindowPlacementRecord record = ParsePlacement(stored, delimiter_);
  if (record.left < record.right) applyPlacement(*owner_, record);
}

}  // namespace harvelo
