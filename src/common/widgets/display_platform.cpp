#include "common/widgets/display_platform.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QByteArray>
#include <QGuiApplication>
#include <QString>
#include <QtGlobal>
#include <cerrno>
#include <chrono>
#include <iostream>
#include <thread>

namespace harvelo::widgets {
namespace {

// How long the platform may take to start in the child before it counts as not starting.
constexpr std::chrono::seconds kPlatformStartLimit{10};

// Qt's offscreen platform reports that it cannot do window-manager things; nobody needs to read that.
void QuietOffscreenMessages(QtMsgType type, const QMessageLogContext&, const QString& message) {
  if (type == QtDebugMsg || type == QtInfoMsg) return;
  if (message.contains(QStringLiteral("does not support")) || message.contains(QStringLiteral("QStandardPaths"))) {
    return;
  }
  std::cerr << message.toStdString() << '\n';
}

std::string EnvironmentText(const char* name) {
  const QByteArray value = qgetenv(name);
  return value.isEmpty() ? std::string(name) + " not set" : std::string(name) + "=" + value.toStdString();
}

// The platform named first in QT_QPA_PLATFORM ("offscreen:fontengine=..." or "wayland;xcb"), without options.
QByteArray FirstPlatform(const QByteArray& platforms) {
  QByteArray first = platforms.split(';').front().trimmed();
  return first.split(':').front().trimmed();
}

// Starts Qt's platform in a child process that ends at once: true when it started. The child's output is
// dropped (Qt's own explanation of a failed start ends with an advice to reinstall).
bool PlatformStarts(int argc, char* argv[], std::string& problem) {
  std::cout.flush();
  std::cerr.flush();
  const pid_t child = ::fork();
  if (child < 0) return true;  // cannot tell: Qt itself decides
  if (child == 0) {
    const int devnull = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (devnull >= 0) {
      ::dup2(devnull, STDOUT_FILENO);
      ::dup2(devnull, STDERR_FILENO);
    }
    int count = argc;
    QGuiApplication probe(count, argv);
    ::_exit(0);
  }
  const auto deadline = std::chrono::steady_clock::now() + kPlatformStartLimit;
  int status = 0;
  for (;;) {
    const pid_t done = ::waitpid(child, &status, WNOHANG);
    if (done == child) break;
    if (done < 0 && errno != EINTR) return true;
    if (std::chrono::steady_clock::now() >= deadline) {
      ::kill(child, SIGKILL);
      ::waitpid(child, &status, 0);
      problem = "did not start within " + std::to_string(kPlatformStartLimit.count()) + " s";
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return true;
  problem = WIFSIGNALED(status) ? "could not start" : "ended with status " + std::to_string(WEXITSTATUS(status));
  return false;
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

std::optional<std::string> WhyNoWindowCanBeShown(int argc, char* argv[]) {
  const QByteArray platforms = qgetenv("QT_QPA_PLATFORM");
  if (platforms.isEmpty() && !EnvironmentHasDisplay()) {
    return "neither DISPLAY nor WAYLAND_DISPLAY is set (start it in a desktop session, or with ssh -X)";
  }
  const QByteArray first = FirstPlatform(platforms);
  if (first == "offscreen" || first == "minimal") {
    return "QT_QPA_PLATFORM=" + platforms.toStdString() + " shows no window";
  }
  std::string problem;
  if (PlatformStarts(argc, argv, problem)) return std::nullopt;
  const std::string platform =
      platforms.isEmpty() ? "Qt's default platform" : "the platform QT_QPA_PLATFORM=" + platforms.toStdString();
  return platform + " " + problem + " (" + EnvironmentText("DISPLAY") + ", " + EnvironmentText("WAYLAND_DISPLAY") +
         "): the display cannot be reached";
}

}  // namespace harvelo::widgets
