#include "log_lines.h"

#include <fstream>
#include <sstream>
#include <stdexcept>

namespace harvelo::test {

std::uintmax_t logMark(const std::filesystem::path& logFile) {
  std::error_code ignored;
  const std::uintmax_t size = logFile.empty() ? 0 : std::filesystem::file_size(logFile, ignored);
  return ignored ? 0 : size;
}

std::vector<std::string> logLinesSince(const std::filesystem::path& logFile, std::uintmax_t mark) {
  if (logFile.empty()) throw std::runtime_error("the job has no log file");
  std::ifstream in(logFile, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + logFile.string());
  in.seekg(static_cast<std::streamoff>(mark));
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const auto at = line.find(" (");
    lines.push_back(at == std::string::npos ? line : line.substr(at + 1));
  }
  return lines;
}

std::vector<std::string> errMessages(const std::string& logText) {
  static const std::string kErr = "(err): ";
  std::vector<std::string> messages;
  std::istringstream in(logText);
  for (std::string line; std::getline(in, line);) {
    const auto err = line.find(kErr);
    if (err != std::string::npos) messages.push_back(line.substr(err + kErr.size()));
  }
  return messages;
}

std::vector<std::string> linesWith(const std::string& text, const std::string& part) {
  std::vector<std::string> found;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    if (line.find(part) != std::string::npos) found.push_back(line);
  }
  return found;
}

}  // namespace harvelo::test
