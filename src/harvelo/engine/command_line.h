#pragma once
// The command line of the synchronisation program and what follows from it: the job-file path, the source
// name and the window caption.
//
//   /AUTO         unattended run: open, run, end
//   /MIN          start minimised
//   /INI:<path>   job file (default: the program's path with the extension ".ini")
//
// Option names are compared without regard to case; the path after /INI: keeps its case (file names on this
// system are case-sensitive) and is trimmed of blanks. A later /INI: replaces an earlier one; an empty path
// counts as no job file given. Other parameters are ignored.
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace harvelo::engine {

struct CommandLine {
  bool autoRun = false;         // /AUTO
  bool startMinimized = false;  // /MIN
  std::string iniPath;          // text after the last /INI:, trimmed; empty when none was given
};

CommandLine ParseCommandLine(const std::vector<std::string>& parameters);

// The job file a command line names.
struct JobFileChoice {
  std::string path;
  bool fromIniParameter = false;  // false: the default beside the program
};

JobFileChoice ChooseJobFile(const CommandLine& commandLine, const std::filesystem::path& programPath);

// File name without folder and extension; "/" and "\" both separate folders, so job files written with
// Windows paths give the same base name.
std::string BaseNameWithoutExtension(std::string_view path);

// The program's base name, directly followed by the job file's upper-cased base name when the job file came
// from /INI:. Source-name columns in destination tables hold this value.
std::string SourceNameFor(const std::filesystem::path& programPath, const JobFileChoice& jobFile);

// "<program file name> <version text> using <job file>".
std::string MainWindowCaption(const std::filesystem::path& programPath, std::string_view versionText,
                              std::string_view jobFile);

}  // namespace harvelo::engine
