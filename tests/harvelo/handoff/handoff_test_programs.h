#pragma once
// Small shell scripts that stand in for started programs.
#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

namespace handoff_test {

// Writes an executable /bin/sh script with the given body.
void writeScript(const std::filesystem::path& path, const std::string& body);

// A script that writes its $0 and each argument (one per line, in brackets) into `argv.txt` beside itself,
// then exits with exitCode.
void writeArgvRecorder(const std::filesystem::path& path, int exitCode = 0);

// The lines of the recorder's file (empty when it was not written).
std::vector<std::string> recordedArgv(const std::filesystem::path& scriptPath);

// Kills a process that a test left running and waits until it is gone.
void killLeftRunning(pid_t pid);

}  // namespace handoff_test
