#include "common/widgets/display_platform.h"

#include <QByteArray>
#include <QString>
#include <QtGlobal>
#include <iostream>

namespace harvelo::widgets {
namespace {

// Qt's offscreen platform reports that it cannot do window-manager things; nobody needs to read that.
void QuietOffscreenMessages(QtMsgType type, const QMessageLogContext&, const QString& message) {
  if (type == QtDebugMsg || type == QtInfoMsg) return;
  if (message.contains(QStringLiteral("does not support")) || message.contains(QStringLiteral("QStandardPaths"))) {
    return;
  }
  std::cerr << message.toStdString() << '\n';
}

}  // namespace

bool EnvironmentHasDisplay() {
  return !qEnvironmentVariableIsEmpty("DISPLAY") || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
}

bool UseOffscreenPlatformWithoutDisplay() {
  const bool hasDisplay = EnvironmentHasDisplay();
  if (!hasDisplay && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
    qputenv("QT_QPA_PLATFORM", QByteArrayLiteral("offscreen"));
    qInstallMessageHandler(QuietOffscreenMessages);
  }
  return hasDisplay;
}

}  // namespace harvelo::widgets
