#pragma once
// A program to start and its arguments. The program is started directly with this argument vector (no
// shell): every argument reaches it as one argument, whatever blanks or quotes it holds.
#include <filesystem>
#include <string>
#include <vector>

namespace harvelo::handoff {

struct ProcessCommand {
  std::filesystem::path program;       // path of the program file
  std::vector<std::string> arguments;  // the arguments after the program name
};

// The command as one line for the log: the program path and every argument in double quotes, separated by
// one blank ("/opt/harvelo/HarveloLDS" "/jobs/my job.ini").
std::string CommandLineText(const ProcessCommand& command);

}  // namespace harvelo::handoff
