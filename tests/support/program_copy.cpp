#include "program_copy.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <fstream>
#include <iterator>
#include <mutex>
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

}  // namespace

std::string readFileText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

ProgramCopy::ProgramCopy(const fs::path& builtProgram) {
  const fs::path source = builtProgram.empty() ? binDir() / "harvelo" : builtProgram;
  program_ = dir_ / source.filename();
  const std::lock_guard<std::mutex> turn(copyOrStart());
  fs::copy_file(source, program_);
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
  const int spawned = launcher_.empty()
                          ? posix_spawn(&child, programText.c_str(), &actions, nullptr, argv.data(), envp.data())
                          : posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  return spawned == 0 ? child : -1;
}

std::optional<ProgramResult> ProgramCopy::run(const std::vector<std::string>& arguments,
                                              std::chrono::milliseconds deadline) const {
  using Clock = std::chrono::steady_clock;
  const Clock::time_point started = Clock::now();
  const pid_t child = start(arguments);
  if (child < 0) return std::nullopt;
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
