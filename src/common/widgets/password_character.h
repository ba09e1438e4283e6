#pragma once
// Password boxes that show one chosen character for every character typed ("#" in these programs).
#include <QChar>

class QLineEdit;

namespace harvelo::widgets {

// Switches the box to password echo and makes it show `mask` for every character. The box owns the style
// that draws the mask.
void SetPasswordCharacter(QLineEdit* edit, QChar mask = QLatin1Char('#'));

}  // namespace harvelo::widgets
