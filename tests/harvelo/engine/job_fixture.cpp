#include "job_fixture.h"

#include <fstream>
#include <iterator>
#include <regex>

namespace harvelo::test {

StartOptions WithParameters(std::vector<std::string> parameters, engine::JobPhases phases) {
  StartOptions options;
  options.parameters = std::move(parameters);
  options.phases = std::move(phases);
  return options;
}

StartOptions WithoutJobFile(std::vector<std::string> parameters, bool hasDisplay) {
  StartOptions options;
  options.parameters = std::move(parameters);
  options.hasDisplay = hasDisplay;
  options.writeJobFile = false;
  return options;
}

StartedJob::StartedJob(const std::string& jobText, StartOptions options) {
  jobFile_ = dir_ / "job.ini";
  if (options.writeJobFile) std::ofstream(jobFile_) << jobText;
  job_ = std::make_unique<engine::Job>(ui_, std::move(options.phases));
  engine::StartupContext context;
  context.programPath = dir_ / "harvelo";
  context.parameters.push_back("/INI:" + jobFile_.string());
  for (std::string& parameter : options.parameters) context.parameters.push_back(std::move(parameter));
  context.hasDisplay = options.hasDisplay;
  context.errorStream = &errors_;
  context.machineRegistryFolder = dir_ / "registry";
  job_->FormCreate(context);
}

std::string StartedJob::maskedLog() const {
  const std::filesystem::path logFolder = dir_ / "log";
  if (!std::filesystem::is_directory(logFolder)) return {};
  std::string text;
  for (const auto& entry : std::filesystem::directory_iterator(logFolder)) {
    std::ifstream in(entry.path(), std::ios::binary);
    text.append(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  // "<date> <time> " at the start of a line: digits with the separators of any short date and long time.
  static const std::regex timestamp(R"((^|\n)[0-9][0-9./\-]* [0-9][0-9:]*( [AP]M)? )");
  return std::regex_replace(text, timestamp, "$1<time> ");
}

}  // namespace harvelo::test
