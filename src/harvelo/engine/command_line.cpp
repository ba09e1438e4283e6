#include "harvelo/engine/command_line.h"

#include "harvelo/engine/text_rules.h"

namespace harvelo::engine {

namespace {
constexpr std::string_view kIniOption = "/INI:";
}

CommandLine ParseCommandLine(const std::vector<std::string>& parameters) {
  CommandLine result;
  for (const std::string& parameter : parameters) {
    const std::string upper = UpperAscii(parameter);
    if (upper == "/AUTO") {
      result.autoRun = true;
    } else if (upper == "/MIN") {
      result.startMinimized = true;
    } else if (upper.starts_with(kIniOption)) {
      result.iniPath = TrimBlanks(std::string_view(parameter).substr(kIniOption.size()));
    }
  }
  return result;
}

JobFileChoice ChooseJobFile(const CommandLine& commandLine, const std::filesystem::path& programPath) {
  if (!commandLine.iniPath.empty()) return {commandLine.iniPath, true};
  std::filesystem::path defaultPath = programPath;
  defaultPath.replace_extension(".ini");
  return {defaultPath.string(), false};
}

std::string BaseNameWithoutExtension(std::string_view path) {
  const std::size_t slash = path.find_last_of("/\\");
  std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  const std::size_t dot = name.find_last_of('.');
  if (dot != std::string_view::npos) name = name.substr(0, dot);
  return std::string(name);
}

std::string SourceNameFor(const std::filesystem::path& programPath, const JobFileChoice& jobFile) {
  std::string name = BaseNameWithoutExtension(programPath.filename().string());
  if (jobFile.fromIniParameter) name += UpperAscii(BaseNameWithoutExtension(jobFile.path));
  return name;
}

std::string MainWindowCaption(const std::filesystem::path& programPath, std::string_view versionText,
                              std::string_view jobFile) {
  std::string caption = programPath.filename().string();
  caption += ' ';
  caption += versionText;
  caption += " using ";
  caption += jobFile;
  return caption;
}

}  // namespace harvelo::engine
