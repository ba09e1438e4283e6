#include "process_table.h"

#include <signal.h>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "wait_until.h"

namespace harvelo::test {
namespace {

// The fields of /proc/<pid>/stat after the command (which may hold blanks and parentheses): state, parent, ...
// Empty when the process does not exist.
std::string statAfterCommand(const std::filesystem::path& process) {
  std::ifstream stat(process / "stat");
  std::string line;
  if (!std::getline(stat, line)) return {};
  const auto close = line.rfind(')');
  return close == std::string::npos ? std::string() : line.substr(close + 1);
}

}  // namespace

bool processRunning(pid_t pid) {
  std::istringstream fields(statAfterCommand("/proc/" + std::to_string(pid)));
  std::string state;
  return fields >> state && state != "Z" && state != "X";
}

std::vector<pid_t> childProcesses(pid_t parent) {
  std::vector<pid_t> children;
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    const std::string name = entry.path().filename();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::istringstream fields(statAfterCommand(entry.path()));
    std::string state;
    pid_t ppid = 0;
    if (fields >> state >> ppid && ppid == parent) children.push_back(std::stoi(name));
  }
  return children;
}

bool endedOrKilled(pid_t pid, int& status) {
  if (waitUntil([&] { return ::waitpid(pid, &status, WNOHANG) == pid; })) return true;
  ::kill(pid, SIGKILL);
  ::waitpid(pid, &status, 0);
  return false;
}

}  // namespace harvelo::test
