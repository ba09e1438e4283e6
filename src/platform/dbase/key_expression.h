#pragma once
// dBase key and FOR expressions of index tags: field names, string and number literals, '+', the functions
// UPPER, STR, DTOS, SUBSTR, LEFT, RIGHT, TRIM, RTRIM, LTRIM, and for FOR conditions the comparisons
// = == <> # < > <= >= with .AND., .OR., .NOT. Anything else is refused with an error naming the expression.
// Evaluation works on the raw code-page bytes of a record.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dbase/dbf_header.h"

namespace harvelo::dbase {

class CodePage;

struct ExprValue {
  char type = 'C';  // C text, N number, D date (Julian day, 0 when blank), L logical
  std::string text;
  double number = 0;
  bool logical = false;
};

class KeyExpression {
 public:
  struct Node;

  // Parses against the table's fields; throws Unsupported naming the expression for anything unknown.
  KeyExpression(const std::string& source, const DbfHeader& header);
  ~KeyExpression();
  KeyExpression(KeyExpression&&) noexcept;
  KeyExpression& operator=(KeyExpression&&) noexcept;

  const std::string& source() const { return source_; }
  char resultType() const;    // C, N, D or L
  int resultLength() const;   // bytes of a C result
  // Field indexes the expression reads.
  const std::vector<int>& fieldsUsed() const { return fields_; }

  ExprValue evaluate(std::string_view record, const CodePage& page) const;

 private:
  std::string source_;
  std::unique_ptr<Node> root_;
  std::vector<int> fields_;
};

// Julian day number of a "YYYYMMDD" text; 0 for a blank or invalid date.
double julianDay(std::string_view yyyymmdd);
// "YYYYMMDD" of a Julian day number.
std::string dateFromJulian(double day);

}  // namespace harvelo::dbase
