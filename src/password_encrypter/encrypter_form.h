#pragma once
// The one window of the password encrypter: a password box, "Encrypt" and the output box. One password is
// encrypted per run of the program; the output is the stored value of a job file's password keys (it is not
// the form of the directory-export password, which carries no marker).
#include <QWidget>

#include "common/cipher/varo_encryption.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace harvelo::password_encrypter {

class TForm1 : public QWidget {
  Q_OBJECT
 public:
  // `crypt4` is the cipher used (tests give one with a fixed seed); by default one with the configured key.
  explicit TForm1(QWidget* parent = nullptr);
  TForm1(TVaroEncryption crypt4, QWidget* parent = nullptr);

  QLineEdit* Edit2() const { return edit2_; }  // the password
  QPushButton* Button1() const { return button1_; }  // "Encrypt"
  QLineEdit* Edit1() const { return edit1_; }  // the output

  // "Encrypt" is enabled while the password has at least this many characters (an "ä" counts once, as one
  // byte of the Windows program's 8-bit text did).
  static constexpr int kMinimumPasswordCharacters = 4;

 private:
  void Edit2Change();
  void Button1Click();

  TVaroEncryption crypt4_;
  QLabel* label1_ = nullptr;
  QLabel* label2_ = nullptr;
  QLineEdit* edit2_ = nullptr;
  QPushButton* button1_ = nullptr;
  QLineEdit* edit1_ = nullptr;
};

}  // namespace harvelo::password_encrypter
