#include "handoff_test_programs.h"

#include <signal.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "process_table.h"

namespace handoff_test {

using harvelo::test::processRunning;

void writeScript(const std::filesystem::path& path, const std::string& body) {
  std::filesystem::create_directories(path.parent_path());
  {
    std::ofstream out(path, std::ios::binary);
    out << "#!/bin/sh\n" << body << "\n";
  }
  std::filesystem::permissions(path, std::filesystem::perms::owner_all);
}

void writeArgvRecorder(const std::filesystem::path& path, int exitCode) {
  writeScript(path,
              "out=\"$(dirname \"$0\")/argv.txt\"\n"
              "printf '%s\\n' \"$0\" > \"$out.tmp\"\n"
              "for a in \"$@\"; do printf '[%s]\\n' \"$a\" >> \"$out.tmp\"; done\n"
              "mv \"$out.tmp\" \"$out\"\n"
              "exit " + std::to_string(exitCode));
}

std::vector<std::string> recordedArgv(const std::filesystem::path& scriptPath) {
  std::vector<std::string> lines;
  std::ifstream in(scriptPath.parent_path() / "argv.txt");
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

void killLeftRunning(pid_t pid) {
  if (pid <= 0) return;
  ::kill(pid, SIGKILL);
  // the library reaps it in the background
  for (int i = 0; i < 500 && processRunning(pid); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

}  // namespace handoff_test
