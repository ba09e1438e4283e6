// harvelo_password_encrypter: turns one password into the encrypted text that a job file's password keys
// hold, for administrators who write job files by hand. Writes no file and keeps nothing.
//
// The window is the whole program: where it cannot be seen nobody could type into it, so the program ends
// at once with exit status 2 and says why on standard error (Qt's offscreen platform would wait for ever, and
// a platform that cannot reach its display would end it with abort()).
#include <QApplication>
#include <iostream>

#include "common/widgets/display_platform.h"
#include "password_encrypter/encrypter_form.h"

int main(int argc, char* argv[]) {
  if (const auto reason = harvelo::widgets::WhyNoWindowCanBeShown(argc, argv)) {
    std::cerr << "harvelo_password_encrypter: a display is needed to type the password into its window, but " << *reason
              << '\n';
    return 2;
  }
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Harvelo PW Enrypter"));
  harvelo::password_encrypter::TForm1 form;
  form.show();
  return QApplication::exec();
}
