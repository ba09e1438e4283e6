#pragma once
// The lines a program's log file got after a mark, without their date and time: "(<category>): <text>"; the
// "err" lines of a log; the lines of a text that name something.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace harvelo::test {

// The size of the log file now (0 when it does not exist yet): the mark for logLinesSince.
std::uintmax_t logMark(const std::filesystem::path& logFile);

// The lines written after the mark. Throws when the file cannot be read.
std::vector<std::string> logLinesSince(const std::filesystem::path& logFile, std::uintmax_t mark);

// The messages of the "err" lines of a log's text, in order, each without date, time and category.
std::vector<std::string> errMessages(const std::string& logText);

// The lines of a text (a log, a program's standard error) that contain `part`.
std::vector<std::string> linesWith(const std::string& text, const std::string& part);

}  // namespace harvelo::test
