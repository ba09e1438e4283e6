#include "program_copy.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/sendfile.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <mutex>
#include <stdexcept>
#include <thread>

#include "test_env.h"

extern char** environ;

namespace harvelo::test {

namespace fs = std::filesystem;

namespace {

// A program started while another thread writes its copy would inherit the copy's open file, and that copy
// could then not be started ("text file busy"): copies and starts take turns.
std::mutex& copyOrStart() {
  static std::mutex turn;
  return turn;
}

// Copies the program with descriptors that no program started meanwhile keeps: another thread of the test may
// start a server with system() while the copy is written (a private PostgreSQL), and a server that inherited
// the copy open for writing would keep it "text file busy" for its whole life.
void copyProgram(const fs::path& source, const fs::path& target) {
  struct Fd {
    int fd;
    ~Fd() {
      if (fd >= 0) ::close(fd);
    }
  };
  const Fd in{::open(source.c_str(), O_RDONLY | O_CLOEXEC)};
  struct stat info {};
  if (in.fd < 0 || ::fstat(in.fd, &info) != 0) {
    throw std::runtime_error("cannot read " + source.string() + ": " + std::strerror(errno));
  }
  const Fd out{::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, info.st_mode & 0777)};
  if (out.fd < 0) throw std::runtime_error("cannot create " + target.string() + ": " + std::strerror(errno));
  for (off_t copied = 0; copied < info.st_size;) {
    const ssize_t sent = ::sendfile(out.fd, in.fd, &copied, static_cast<std::size_t>(info.st_size - copied));
    if (sent < 0 && errno == EINTR) continue;
    if (sent <= 0) throw std::runtime_error("cannot copy " + source.string() + ": " + std::strerror(errno));
  }
}

}  // namespace

std::string readFileText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

ProgramCopy::ProgramCopy(const fs::path& builtProgram) {
  const fs::path source = builtProgram.empty() ? binDir() / "harvelo" : builtProgram;
  program_ = dir_ / source.filename();
  const std::lock_guard<std::mutex> turn(copyOrStart());
  copyProgram(source, program_);
}

pid_t ProgramCopy::start(const std::vector<std::string>& arguments) const {
  // No display, and registries of its own.
  std::vector<std::string> environment;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string text = *entry;
    bool dropped = false;
    for (const char* prefix : {"DISPLAY=", "WAYLAND_DISPLAY=", "QT_QPA_PLATFORM=", "HARVELO_REGISTRY_"}) {
      dropped = dropped || text.rfind(prefix, 0) == 0;
    }
    // A variable that the extra environment sets is taken from there.
    for (const std::string& extra : extraEnvironment_) {
      const std::size_t nameEnd = extra.find('=');
      dropped = dropped || (nameEnd != std::string::npos && text.compare(0, nameEnd + 1, extra, 0, nameEnd + 1) == 0);
    }
    if (!dropped) environment.push_back(text);
  }
  environment.push_back("HARVELO_REGISTRY_MACHINE_DIR=" + (dir_ / "machine-registry").string());
  environment.push_back("HARVELO_REGISTRY_USER_DIR=" + (dir_ / "user-registry").string());
  environment.insert(environment.end(), extraEnvironment_.begin(), extraEnvironment_.end());
  std::vector<char*> envp;
  for (std::string& text : environment) envp.push_back(text.data());
  envp.push_back(nullptr);

  const std::string programText = program_.string();
  std::vector<char*> argv;
  for (const std::string& a : launcher_) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(const_cast<char*>(programText.c_str()));
  for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 2, (dir_ / "stderr.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addchdir_np(&actions, dir_.path().c_str());
  pid_t child = -1;
  const std::lock_guard<std::mutex> turn(copyOrStart());
  // A process that another thread forked before the copy was closed holds it until its own exec: the copy is
  // "text file busy" for that moment, which can be long on a loaded machine.
  int spawned = ETXTBSY;
  for (int attempt = 0; attempt < 1000 && spawned == ETXTBSY; ++attempt) {
    if (attempt > 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    spawned = launcher_.empty()
                  ? posix_spawn(&child, programText.c_str(), &actions, nullptr, argv.data(), envp.data())
                  : posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), envp.data());
  }
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) {
    errno = spawned;
    return -1;
  }
  return child;
}

std::optional<ProgramResult> ProgramCopy::run(const std::vector<std::string>& arguments,
                                              std::chrono::milliseconds deadline) const {
  using Clock = std::chrono::steady_clock;
  const Clock::time_point started = Clock::now();
  const pid_t child = start(arguments);
  if (child < 0) {
    ProgramResult notStarted;
    notStarted.errorOutput = "cannot start " + program_.string() + ": " + std::strerror(errno) + "\n";
    return notStarted;
  }
  int status = 0;
  while (waitpid(child, &status, WNOHANG) == 0) {
    if (Clock::now() - started > deadline) {
      kill(child, SIGKILL);
      waitpid(child, &status, 0);
      return std::nullopt;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ProgramResult result;
  result.elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - started);
  result.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  result.errorOutput = readFileText(dir_ / "stderr.txt");
  return result;
}

std::string ProgramCopy::logText() const {
  std::string text;
  if (!fs::is_directory(dir_ / "log")) return text;
  for (const auto& entry : fs::directory_iterator(dir_ / "log")) text += readFileText(entry.path());
  return text;
}

}  // namespace harvelo::test
