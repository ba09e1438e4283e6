#pragma once
// A message box is as wide as its text, and a short question ("Save before exit?") gives a box so narrow that
// the window manager shortens the program's title in its title bar ("Harve...0.0.0"). KeepTitleWhole widens
// the box so that the title fits beside the title bar's icon and buttons.
#include <QMessageBox>

namespace harvelo::widgets {

// Room the window manager's icon and buttons take beside the title, in pixels.
inline constexpr int kTitleBarRoom = 140;

// Makes the box at least as wide as its window title needs; call before exec().
void KeepTitleWhole(QMessageBox& box);

}  // namespace harvelo::widgets
