// harvelo_password_encrypter: turns one password into the encrypted text that a job file's password keys
// hold, for administrators who write job files by hand. Writes no file and keeps nothing.
#include <QApplication>

#include "common/widgets/display_platform.h"
#include "password_encrypter/encrypter_form.h"

int main(int argc, char* argv[]) {
  harvelo::widgets::UseOffscreenPlatformWithoutDisplay();
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Harvelo PW Enrypter"));
  harvelo::password_encrypter::TForm1 form;
  form.show();
  return QApplication::exec();
}
