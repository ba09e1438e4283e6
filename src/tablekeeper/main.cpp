// tablekeeper: maintenance of the dBase and Paradox phone-book tables of older installations.
#include <QApplication>
#include <QDir>
#include <cstdlib>

#include "tablekeeper/gui/main_frm.h"
#include "tablekeeper/gui/status_dialog.h"

int main(int argc, char** argv) {
  // Without a display the windows are drawn off screen.
  if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication app(argc, argv);
  QApplication::setApplicationName("tablekeeper");
  harvelo::dbase::CallbackRegistry session;
  harvelo::tablekeeper::gui::TMainFrm mainFrm(session, harvelo::tablekeeper::Settings());
  harvelo::tablekeeper::gui::TdlgStatus dlgStatus(session, &mainFrm);
  mainFrm.SetStatusDialog(&dlgStatus);
  mainFrm.FormCreate(QDir::currentPath().toStdString());
  mainFrm.show();
  return QApplication::exec();
}
