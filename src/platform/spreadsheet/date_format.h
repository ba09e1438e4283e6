#pragma once
// Date and time number formats of Excel workbooks, and the text they give a serial date
// (docs/spreadsheet.md lists what is rendered and how).
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace harvelo::spreadsheet {

class DateFormat {
 public:
  // The built-in format of that number-format id when it is a date or time format (14-22, 45-47).
  static std::optional<DateFormat> builtin(int numberFormatId);
  // The first section of a format code when it shows a date or time; nothing for other codes.
  static std::optional<DateFormat> compile(std::string_view code);

  // The text of a serial date (days since the workbook's epoch, fractions for the time of day), or
  // nothing for a value outside Excel's dates (negative, or after 31 December 9999).
  std::optional<std::string> render(double serial, bool date1904) const;

 private:
  enum class Kind {
    Literal, Year2, Year4, Month, Month2, MonthAbbr, MonthName, MonthLetter, Day, Day2, WeekdayAbbr, WeekdayName,
    Hour, Hour2, Minute, Minute2, Second, Second2, Fraction, ElapsedHours, ElapsedMinutes, ElapsedSeconds, AmPm
  };
  struct Token {
    Kind kind;
    std::string text;  // Literal: the text; AmPm: the code as written ("AM/PM", "a/p")
    int width = 0;     // Fraction: digits; Elapsed*: least digits
  };

  DateFormat() = default;
  void resolveMinutes();

  std::vector<Token> tokens_;
  bool twelveHour_ = false;
  bool english_ = false;
  int fractionDigits_ = 0;
};

}  // namespace harvelo::spreadsheet
