#include "common/widgets/display_platform.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <QByteArray>
#include <QGuiApplication>
#include <QString>
#include <QtGlobal>
#include <cerrno>
#include <chrono>
#include <iostream>

#include "common/files/unique_fd.h"

namespace harvelo::widgets {
namespace {

// How long the platform may take to start in the child before it counts as not starting.
constexpr std::chrono::seconds kPlatformStartLimit{10};
// How long an X display may take to answer a new connection before it counts as not answering. The answer
// takes the name lookup of its host and a few round trips of the line (ssh -X included); the start of the
// platform takes dozens more, so that a display this slow could not start it within the limit above anyway.
constexpr std::chrono::seconds kDisplayAnswerLimit{3};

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

// A platform of QT_QPA_PLATFORM without its options ("offscreen:fontengine=..." is "offscreen").
QByteArray PlatformName(const QByteArray& entry) { return entry.trimmed().split(':').front().trimmed(); }

// The platform named first in QT_QPA_PLATFORM ("offscreen:fontengine=..." or "wayland;xcb"), without options.
QByteArray FirstPlatform(const QByteArray& platforms) { return PlatformName(platforms.split(';').front()); }

// Whether the window would go to the X display that DISPLAY names: Qt's default platform or one named xcb,
// with no Wayland display to use instead.
bool WindowGoesToXDisplay(const QByteArray& platforms) {
  if (qEnvironmentVariableIsEmpty("DISPLAY") || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")) return false;
  if (platforms.isEmpty()) return true;
  for (const QByteArray& platform : platforms.split(';')) {
    if (PlatformName(platform) == "xcb") return true;
  }
  return false;
}

enum class ChildState { kEnded, kAnswered, kStillRunning };

// Waits until the child has ended (its status in `status`), or until `until`. With `answered` (else -1),
// also until the child writes a byte into that pipe.
ChildState WaitForChild(pid_t child, int answered, std::chrono::steady_clock::time_point until, int& status) {
  for (;;) {
    const pid_t done = ::waitpid(child, &status, WNOHANG);
    if (done == child) return ChildState::kEnded;
    if (done < 0 && errno != EINTR) {
      status = 0;  // cannot tell: Qt itself decides
      return ChildState::kEnded;
    }
    if (std::chrono::steady_clock::now() >= until) return ChildState::kStillRunning;
    pollfd answer{answered, POLLIN, 0};
    if (::poll(&answer, answered >= 0 ? 1 : 0, 5) > 0) {
      char byte = 0;
      if (::read(answered, &byte, 1) == 1) return ChildState::kAnswered;
      answered = -1;  // closed without a word: the child is ending
    }
  }
}

// Starts Qt's platform in a child process that ends at once: true when it started. The child's output is
// dropped (Qt's own explanation of a failed start ends with an advice to reinstall). When the window would go
// to an X display, the child first connects to it as every X program does and tells when the display answered:
// one that has not answered within kDisplayAnswerLimit (a listener that accepts and stays silent, a host that
// drops the packets) counts as not reachable at once, without waiting out the platform's start limit.
bool PlatformStarts(int argc, char* argv[], bool xDisplay, std::string& problem) {
  int answerPipe[2] = {-1, -1};
  if (xDisplay && ::pipe2(answerPipe, O_CLOEXEC) != 0) xDisplay = false;
  harvelo::UniqueFd answered(answerPipe[0]);
  harvelo::UniqueFd answering(answerPipe[1]);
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
    if (answering.valid()) {
      xcb_disconnect(xcb_connect(nullptr, nullptr));  // returns once the display answered or refused
      if (::write(answering.get(), "y", 1) != 1) ::_exit(1);
    }
    int count = argc;
    QGuiApplication probe(count, argv);
    ::_exit(0);
  }
  answering.reset();
  const auto started = std::chrono::steady_clock::now();
  int status = 0;
  ChildState state = ChildState::kAnswered;
  if (xDisplay) {
    state = WaitForChild(child, answered.get(), started + kDisplayAnswerLimit, status);
    if (state == ChildState::kStillRunning) {
      ::kill(child, SIGKILL);
      ::waitpid(child, &status, 0);
      problem = "got no answer from the display within " + std::to_string(kDisplayAnswerLimit.count()) + " s";
      return false;
    }
  }
  if (state == ChildState::kAnswered) state = WaitForChild(child, -1, started + kPlatformStartLimit, status);
  if (state == ChildState::kStillRunning) {
    ::kill(child, SIGKILL);
    ::waitpid(child, &status, 0);
    problem = "did not start within " + std::to_string(kPlatformStartLimit.count()) + " s";
    return false;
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
  if (PlatformStarts(argc, argv, WindowGoesToXDisplay(platforms), problem)) return std::nullopt;
  const std::string platform =
      platforms.isEmpty() ? "Qt's default platform" : "the platform QT_QPA_PLATFORM=" + platforms.toStdString();
  return platform + " " + problem + " (" + EnvironmentText("DISPLAY") + ", " + EnvironmentText("WAYLAND_DISPLAY") +
         "): the display cannot be reached";
}

}  // namespace harvelo::widgets
