// harvelo_password_encrypter: turns one password into the encrypted text that a job file's password keys
// hold, for administrators who write job files by hand. Writes no file and keeps nothing.
//
// The window is the whole program: without a display nobody could type into it, so the program ends at
// once with exit status 2 and says why on standard error (Qt's offscreen platform would wait for ever).
#include <QApplication>
#include <QByteArray>
#include <iostream>

#include "common/widgets/display_platform.h"
#include "password_encrypter/encrypter_form.h"

namespace {

// A display to show the window on: DISPLAY or WAYLAND_DISPLAY, or a platform named in QT_QPA_PLATFORM
// that shows windows somewhere (vnc, eglfs, ...).
bool CanShowTheWindow() {
  if (harvelo::widgets::EnvironmentHasDisplay()) return true;
  const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
  return !platform.isEmpty() && !platform.startsWith("offscreen") && !platform.startsWith("minimal");
}

}  // namespace

int main(int argc, char* argv[]) {
  if (!CanShowTheWindow()) {
    std::cerr << "harvelo_password_encrypter: a display is needed to type the password into its window, "
                 "but neither DISPLAY nor WAYLAND_DISPLAY is set (start it in a desktop session, or with ssh -X)\n";
    return 2;
  }
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Harvelo PW Enrypter"));
  harvelo::password_encrypter::TForm1 form;
  form.show();
  return QApplication::exec();
}
