#pragma once
// The log of the synchronisation program: LogLine writes a message into the log view (through the memo sink
// the window sets) and, while the dated log file is open and [Defaults] log is on, a dated line into the
// file; ShowOrLog shows a message to the user or, when nobody is watching, logs it.
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "common/ini/ini_file.h"
#include "harvelo/log/log_file_appender.h"
#include "harvelo/log/log_text_format.h"

namespace harvelo::log {

// Categories of log lines.
inline constexpr std::string_view kInf = "inf";  // progress, counts, start and end, messages not shown
inline constexpr std::string_view kErr = "err";  // failures
inline constexpr std::string_view kCon = "con";  // configuration summary
inline constexpr std::string_view kDom = "dom";  // Notes (Domino) connection and database
inline constexpr std::string_view kExt = "ext";  // PostgreSQL table creation, Tobit and GroupWise runs

// Receives every message as one line of the log view.
using MemoSink = std::function<void(const std::string& line)>;
// Shows a message in a modal box with one OK button and returns when the user closed it.
using MessageBox = std::function<void(const std::string& message)>;

// Text put in place of a registered secret.
inline constexpr std::string_view kSecretMask = "****";
// Secrets shorter than this are not masked (they would mask ordinary words and numbers).
inline constexpr std::size_t kMinSecretLength = 4;

class ProgramLog {
 public:
  using TimeSource = std::function<Clock::time_point()>;

  // jobFile: the job file whose [Defaults] log switches the file lines (null: always on). It must outlive the
  // log (or be replaced with setJobFile).
  explicit ProgramLog(const IniFile* jobFile, DateTimeFormats formats = DateTimeFormats::fromCurrentLocale(),
                      TimeSource now = &Clock::now);
  ~ProgramLog();
  ProgramLog(const ProgramLog&) = delete;
  ProgramLog& operator=(const ProgramLog&) = delete;

  void setJobFile(const IniFile* jobFile);
  void setMemoSink(MemoSink sink);
  void setMessageBox(MessageBox box);
  // True while user messages are to be logged instead of shown (a daily start time in the job file, or /AUTO).
  void setMessagesLogged(std::function<bool()> predicate);

  // Starts the file log: creates <program folder>/log when missing and opens the file of today's date for
  // appending. On failure the log stays memo-only, the reason is logged ("err") and false is returned.
  bool start(const std::filesystem::path& programFolder, std::string_view programFileName);
  bool isOpen() const;
  // The file being written (empty when the file log is not open).
  std::filesystem::path filePath() const;

  // The two start lines, straight into the file: no date and category, not in the memo, whatever
  // [Defaults] log says. versionText is written as given.
  void writeStartLines(std::string_view versionText, bool autoRun);

  void LogLine(std::string_view message, std::string_view category);
  // Shows the message, or logs it with `category` while messages are logged instead of shown.
  void ShowOrLog(std::string_view message, std::string_view category = kInf);

  // A text that must never appear in the log, the log view or a message (a password): it is replaced by
  // kSecretMask wherever it occurs. Empty and short texts (below kMinSecretLength) are ignored.
  void addSecret(std::string secret);
  // The text with every registered secret replaced by kSecretMask.
  std::string masked(std::string_view text) const;

  // Where to say that the log file cannot be written (the folder or file cannot be created, or a line
  // cannot be appended): told once per process, as the window may be the only other place that shows it.
  void setFileFailureReport(std::function<void(const std::string& reason)> report);

 private:
  void fileFailed(const std::string& reason);
  void toMemo(const std::string& line);
  bool fileLinesOn() const;

  const IniFile* jobFile_;
  DateTimeFormats formats_;
  TimeSource now_;
  MemoSink memo_;
  MessageBox messageBox_;
  std::function<bool()> messagesLogged_;
  std::string programFileName_;
  std::unique_ptr<LogFileAppender> file_;
  std::vector<std::string> secrets_;
  std::function<void(const std::string&)> fileFailureReport_;
  bool fileFailureReported_ = false;
  mutable std::mutex fileMutex_;
};

// The version of the programs as major.minor.release.build (the build's version number).
std::string GetFileVersionText();

}  // namespace harvelo::log
