#include "harvelo/log/program_log.h"

#include <exception>
#include <system_error>

#include "common/ini/job_file_keys.h"
#include "common/version/program_version.h"

namespace harvelo::log {

ProgramLog::ProgramLog(const IniFile* jobFile, DateTimeFormats formats, TimeSource now)
    : jobFile_(jobFile), formats_(std::move(formats)), now_(std::move(now)) {}

ProgramLog::~ProgramLog() = default;

void ProgramLog::setJobFile(const IniFile* jobFile) { jobFile_ = jobFile; }
void ProgramLog::setMemoSink(MemoSink sink) { memo_ = std::move(sink); }
void ProgramLog::setMessageBox(MessageBox box) { messageBox_ = std::move(box); }
void ProgramLog::setMessagesLogged(std::function<bool()> predicate) { messagesLogged_ = std::move(predicate); }

bool ProgramLog::start(const std::filesystem::path& programFolder, std::string_view programFileName) {
  programFileName_ = programFileName;
  const auto path = logFilePath(programFolder, programFileName, now_(), formats_);
  try {
    std::error_code ec;
    std::filesystem::create_directories(path.parent_path(), ec);
    if (ec) throw LogFileError("cannot create log folder " + path.parent_path().string() + ": " + ec.message());
    auto appender = std::make_unique<LogFileAppender>(path);
    std::lock_guard lock(fileMutex_);
    file_ = std::move(appender);
    return true;
  } catch (const std::exception& e) {
    LogLine(e.what(), kErr);
    fileFailed(e.what());
    return false;
  }
}

void ProgramLog::setFileFailureReport(std::function<void(const std::string& reason)> report) {
  fileFailureReport_ = std::move(report);
}

void ProgramLog::fileFailed(const std::string& reason) {
  if (fileFailureReported_ || !fileFailureReport_) return;
  fileFailureReported_ = true;
  try {
    fileFailureReport_("The log file cannot be written: " + reason);
  } catch (...) {
    // Nothing else can be told.
  }
}

bool ProgramLog::isOpen() const {
  std::lock_guard lock(fileMutex_);
  return file_ != nullptr;
}

std::filesystem::path ProgramLog::filePath() const {
  std::lock_guard lock(fileMutex_);
  return file_ ? file_->path() : std::filesystem::path();
}

void ProgramLog::writeStartLines(std::string_view versionText, bool autoRun) {
  std::lock_guard lock(fileMutex_);
  if (!file_) return;
  try {
    file_->appendLine(std::string(22, '*') + "startup" + std::string(24, '*'));
    file_->appendLine(logTimestamp(now_(), formats_) + " " + programFileName_ + " Version " +
                      std::string(versionText) + (autoRun ? " started with /auto" : " started"));
  } catch (const std::exception& e) {
    toMemo("Error in hlog");
    toMemo(e.what());
    fileFailed(e.what());
  }
}

bool ProgramLog::fileLinesOn() const {
  return jobFile_ == nullptr || jobfile::read(*jobFile_, jobfile::keys::Defaults::log);
}

void ProgramLog::toMemo(const std::string& line) {
  if (memo_) memo_(line);
}

void ProgramLog::LogLine(std::string_view message, std::string_view category) {
  try {
    const std::string text = masked(message);
    toMemo(text);
    // [Defaults] log is read before the lock: a value that is no number is reported, and the report logs.
    const bool fileLines = fileLinesOn();
    std::lock_guard lock(fileMutex_);
    if (file_ && fileLines) file_->appendLine(logLineText(now_(), formats_, category, text));
  } catch (const std::exception& e) {
    try {
      toMemo("Error in hlog");
      toMemo(e.what());
    } catch (...) {
    }
    if (dynamic_cast<const LogFileError*>(&e) != nullptr) fileFailed(e.what());
  } catch (...) {
    try {
      toMemo("Error in hlog");
    } catch (...) {
    }
  }
}

void ProgramLog::ShowOrLog(std::string_view message, std::string_view category) {
  if ((messagesLogged_ && messagesLogged_()) || !messageBox_) {
    LogLine(message, category);
    return;
  }
  messageBox_(masked(message));
}

void ProgramLog::addSecret(std::string secret) {
  if (secret.size() < kMinSecretLength) return;
  for (const auto& known : secrets_) {
    if (known == secret) return;
  }
  secrets_.push_back(std::move(secret));
}

std::string ProgramLog::masked(std::string_view text) const {
  std::string result(text);
  for (const auto& secret : secrets_) {
    for (auto pos = result.find(secret); pos != std::string::npos; pos = result.find(secret, pos + kSecretMask.size())) {
      result.replace(pos, secret.size(), kSecretMask);
    }
  }
  return result;
}

std::string GetFileVersionText() { return ProgramVersionText(); }

}  // namespace harvelo::log
