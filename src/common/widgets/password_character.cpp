#include "common/widgets/password_character.h"

#include <QLineEdit>
#include <QProxyStyle>

namespace harvelo::widgets {
namespace {

class PasswordCharacterStyle : public QProxyStyle {
 public:
  explicit PasswordCharacterStyle(QChar mask) : mask_(mask) {}

  int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                QStyleHintReturn* returnData) const override {
    if (hint == SH_LineEdit_PasswordCharacter) return mask_.unicode();
    return QProxyStyle::styleHint(hint, option, widget, returnData);
  }

 private:
  QChar mask_;
};

}  // namespace

void SetPasswordCharacter(QLineEdit* edit, QChar mask) {
  auto* style = new PasswordCharacterStyle(mask);
  style->setParent(edit);
  edit->setStyle(style);
  edit->setEchoMode(QLineEdit::Password);
}

}  // namespace harvelo::widgets
