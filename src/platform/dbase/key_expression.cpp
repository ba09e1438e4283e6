#include "platform/dbase/key_expression.h"

#include <algorithm>
#include <charconv>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>

#include "common/text/ascii_case.h"
#include "platform/dbase/code_page.h"
#include "platform/dbase/dbase_error.h"

namespace harvelo::dbase {

namespace {

// Numbers in keys and expressions are written with a "." whatever the process locale says (Qt programs
// take the user's locale, where the C conversions would use a decimal comma). Leading blanks and a "+"
// are skipped; what follows the number is ignored, as strtod does.
double parseLeadingNumber(std::string_view text) {
  std::size_t begin = text.find_first_not_of(' ');
  if (begin == std::string_view::npos) return 0;
  if (text[begin] == '+') ++begin;
  double value = 0;
  const auto parsed = std::from_chars(text.data() + begin, text.data() + text.size(), value);
  return parsed.ec == std::errc() ? value : 0;
}

double parseNumber(std::string_view raw) {
  std::string s(raw);
  for (auto& c : s)
    if (c == ',') c = '.';
  return parseLeadingNumber(s);
}

std::string formatStr(double value, int length, int decimals) {
  char buffer[400];
  const auto written = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
  std::string s(buffer, written.ec == std::errc() ? written.ptr : buffer);
  if (static_cast<int>(s.size()) < length) s.insert(0, static_cast<std::size_t>(length) - s.size(), ' ');
  if (static_cast<int>(s.size()) > length) s.assign(static_cast<std::size_t>(length), '*');
  return s;
}

}  // namespace

double julianDay(std::string_view d) {
  if (d.size() < 8) return 0;
  for (int i = 0; i < 8; ++i)
    if (!std::isdigit(static_cast<unsigned char>(d[i]))) return 0;
  int y = std::atoi(std::string(d.substr(0, 4)).c_str());
  int m = std::atoi(std::string(d.substr(4, 2)).c_str());
  int day = std::atoi(std::string(d.substr(6, 2)).c_str());
  if (m < 1 || m > 12 || day < 1 || day > 31) return 0;
  int a = (14 - m) / 12;
  int yy = y + 4800 - a;
  int mm = m + 12 * a - 3;
  return day + (153 * mm + 2) / 5 + 365 * yy + yy / 4 - yy / 100 + yy / 400 - 32045;
}

std::string dateFromJulian(double dayNumber) {
  if (!(dayNumber > 0) || dayNumber > 1e8) return std::string(8, ' ');
  long jd = static_cast<long>(dayNumber);
  long a = jd + 32044;
  long b = (4 * a + 3) / 146097;
  long c = a - 146097 * b / 4;
  long d = (4 * c + 3) / 1461;
  long e = c - 1461 * d / 4;
  long m = (5 * e + 2) / 153;
  long day = e - (153 * m + 2) / 5 + 1;
  long month = m + 3 - 12 * (m / 10);
  long year = 100 * b + d - 4800 + m / 10;
  if (year < 1 || year > 9999) return std::string(8, ' ');
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%04ld%02ld%02ld", year, month, day);
  return buffer;
}

struct KeyExpression::Node {
  char type = 'C';
  int length = 0;
  std::function<ExprValue(std::string_view, const CodePage&)> eval;
};

namespace {

using Node = KeyExpression::Node;
using NodePtr = std::unique_ptr<Node>;

class Parser {
 public:
  Parser(const std::string& source, const DbfHeader& header, std::vector<int>& fields)
      : src_(source), header_(header), fields_(fields) {}

  NodePtr parseAll() {
    NodePtr n = parseOr();
    skipSpace();
    if (pos_ != src_.size()) error("unexpected text at position " + std::to_string(pos_ + 1));
    return n;
  }

 private:
  [[noreturn]] void error(const std::string& why) {
    fail(ErrorCode::Unsupported, "index expression \"" + src_ + "\": " + why);
  }

  void skipSpace() {
    while (pos_ < src_.size() && std::isspace(static_cast<unsigned char>(src_[pos_]))) ++pos_;
  }

  bool accept(const std::string& token) {
    skipSpace();
    if (src_.size() - pos_ >= token.size() && text::asciiUpper(src_.substr(pos_, token.size())) == token) {
      pos_ += token.size();
      return true;
    }
    return false;
  }

  NodePtr parseOr() {
    NodePtr left = parseAnd();
    while (accept(".OR.")) left = logical(std::move(left), parseAnd(), false);
    return left;
  }

  NodePtr parseAnd() {
    NodePtr left = parseNot();
    while (accept(".AND.")) left = logical(std::move(left), parseNot(), true);
    return left;
  }

  NodePtr parseNot() {
    if (accept(".NOT.") || accept("!")) {
      NodePtr inner = parseNot();
      requireType(*inner, 'L', ".NOT.");
      auto n = std::make_unique<Node>();
      n->type = 'L';
      auto* raw = inner.release();
      std::shared_ptr<Node> keep(raw);
      n->eval = [keep](std::string_view r, const CodePage& p) {
        ExprValue v = keep->eval(r, p);
        v.logical = !v.logical;
        return v;
      };
      return n;
    }
    return parseComparison();
  }

  NodePtr logical(NodePtr a, NodePtr b, bool isAnd) {
    requireType(*a, 'L', isAnd ? ".AND." : ".OR.");
    requireType(*b, 'L', isAnd ? ".AND." : ".OR.");
    std::shared_ptr<Node> l(a.release()), r(b.release());
    auto n = std::make_unique<Node>();
    n->type = 'L';
    n->eval = [l, r, isAnd](std::string_view rec, const CodePage& p) {
      ExprValue v;
      v.type = 'L';
      bool x = l->eval(rec, p).logical;
      v.logical = isAnd ? (x && r->eval(rec, p).logical) : (x || r->eval(rec, p).logical);
      return v;
    };
    return n;
  }

  NodePtr parseComparison() {
    NodePtr left = parseSum();
    static const char* ops[] = {"==", "<>", "<=", ">=", "=", "#", "<", ">"};
    for (const char* op : ops) {
      if (accept(op)) {
        NodePtr right = parseSum();
        if (left->type != right->type) error(std::string("operands of ") + op + " differ in type");
        std::string o = op;
        std::shared_ptr<Node> l(left.release()), r(right.release());
        auto n = std::make_unique<Node>();
        n->type = 'L';
        n->eval = [l, r, o](std::string_view rec, const CodePage& p) {
          ExprValue a = l->eval(rec, p), b = r->eval(rec, p);
          int c;
          if (a.type == 'C') {
            std::string x = a.text, y = b.text;
            while (!x.empty() && x.back() == ' ') x.pop_back();
            while (!y.empty() && y.back() == ' ') y.pop_back();
            if (o == "=") x = x.substr(0, std::min(x.size(), std::max(y.size(), std::size_t{0})));
            c = x.compare(y);
          } else if (a.type == 'L') {
            c = static_cast<int>(a.logical) - static_cast<int>(b.logical);
          } else {
            c = a.number < b.number ? -1 : a.number > b.number ? 1 : 0;
          }
          ExprValue v;
          v.type = 'L';
          v.logical = (o == "=" || o == "==") ? c == 0 : (o == "<>" || o == "#") ? c != 0 : o == "<" ? c < 0 : o == ">" ? c > 0 : o == "<=" ? c <= 0 : c >= 0;
          return v;
        };
        return n;
      }
    }
    return left;
  }

  NodePtr parseSum() {
    NodePtr left = parsePrimary();
    while (accept("+")) {
      NodePtr right = parsePrimary();
      if (left->type != right->type || (left->type != 'C' && left->type != 'N'))
        error("'+' joins two texts or adds two numbers");
      std::shared_ptr<Node> l(left.release()), r(right.release());
      auto n = std::make_unique<Node>();
      n->type = l->type;
      n->length = l->length + r->length;
      n->eval = [l, r](std::string_view rec, const CodePage& p) {
        ExprValue a = l->eval(rec, p);
        ExprValue b = r->eval(rec, p);
        if (a.type == 'C')
          a.text += b.text;
        else
          a.number += b.number;
        return a;
      };
      left = std::move(n);
    }
    return left;
  }

  void requireType(const Node& n, char type, const std::string& where) {
    if (n.type != type) error(where + " needs a " + typeName(type) + " argument");
  }

  static std::string typeName(char t) {
    return t == 'C' ? "text" : t == 'N' ? "numeric" : t == 'D' ? "date" : "logical";
  }

  int integerArgument() {
    skipSpace();
    std::size_t start = pos_;
    while (pos_ < src_.size() && std::isdigit(static_cast<unsigned char>(src_[pos_]))) ++pos_;
    if (start == pos_) error("a whole number is expected at position " + std::to_string(start + 1));
    int v = std::atoi(src_.substr(start, pos_ - start).c_str());
    if (v > 254) error("number " + std::to_string(v) + " too large");
    return v;
  }

  void expect(char c) {
    skipSpace();
    if (pos_ >= src_.size() || src_[pos_] != c) error(std::string("'") + c + "' expected at position " + std::to_string(pos_ + 1));
    ++pos_;
  }

  NodePtr parsePrimary() {
    skipSpace();
    if (pos_ >= src_.size()) error("expression ends early");
    char c = src_[pos_];
    if (c == '(') {
      ++pos_;
      NodePtr inner = parseOr();
      expect(')');
      return inner;
    }
    if (c == '"' || c == '\'') {
      std::size_t end = src_.find(c, pos_ + 1);
      if (end == std::string::npos) error("text literal not closed");
      std::string literal = src_.substr(pos_ + 1, end - pos_ - 1);
      pos_ = end + 1;
      auto n = std::make_unique<Node>();
      n->type = 'C';
      n->length = static_cast<int>(literal.size());
      n->eval = [literal](std::string_view, const CodePage&) {
        ExprValue v;
        v.text = literal;
        return v;
      };
      return n;
    }
    if (std::isdigit(static_cast<unsigned char>(c)) || c == '.') {
      std::size_t start = pos_;
      while (pos_ < src_.size() && (std::isdigit(static_cast<unsigned char>(src_[pos_])) || src_[pos_] == '.')) ++pos_;
      double value = parseLeadingNumber(src_.substr(start, pos_ - start));
      auto n = std::make_unique<Node>();
      n->type = 'N';
      n->eval = [value](std::string_view, const CodePage&) {
        ExprValue v;
        v.type = 'N';
        v.number = value;
        return v;
      };
      return n;
    }
    if (!std::isalpha(static_cast<unsigned char>(c)) && c != '_') error(std::string("unexpected '") + c + "'");
    std::size_t start = pos_;
    while (pos_ < src_.size() && (std::isalnum(static_cast<unsigned char>(src_[pos_])) || src_[pos_] == '_' || src_[pos_] == '>' || src_[pos_] == '-')) {
      // allow alias->FIELD
      if (src_[pos_] == '-' && (pos_ + 1 >= src_.size() || src_[pos_ + 1] != '>')) break;
      if (src_[pos_] == '>' && (pos_ == 0 || src_[pos_ - 1] != '-')) break;
      ++pos_;
    }
    std::string word = text::asciiUpper(src_.substr(start, pos_ - start));
    std::size_t arrow = word.find("->");
    if (arrow != std::string::npos) word = word.substr(arrow + 2);
    skipSpace();
    if (pos_ < src_.size() && src_[pos_] == '(') {
      ++pos_;
      return parseFunction(word);
    }
    return fieldNode(word);
  }

  NodePtr fieldNode(const std::string& name) {
    int index = header_.fieldIndex(name);
    if (index < 0) error("no field " + name + " in the table");
    const FieldDef& f = header_.fields[static_cast<std::size_t>(index)];
    if (std::find(fields_.begin(), fields_.end(), index) == fields_.end()) fields_.push_back(index);
    int offset = header_.offsets[static_cast<std::size_t>(index)];
    int length = f.length;
    auto n = std::make_unique<Node>();
    switch (f.type) {
      case 'C':
        n->type = 'C';
        n->length = length;
        n->eval = [offset, length](std::string_view r, const CodePage&) {
          ExprValue v;
          v.text.assign(r.substr(static_cast<std::size_t>(offset), static_cast<std::size_t>(length)));
          return v;
        };
        break;
      case 'N':
      case 'F':
        n->type = 'N';
        n->eval = [offset, length](std::string_view r, const CodePage&) {
          ExprValue v;
          v.type = 'N';
          v.number = parseNumber(r.substr(static_cast<std::size_t>(offset), static_cast<std::size_t>(length)));
          return v;
        };
        break;
      case 'D':
        n->type = 'D';
        n->eval = [offset](std::string_view r, const CodePage&) {
          ExprValue v;
          v.type = 'D';
          v.number = julianDay(r.substr(static_cast<std::size_t>(offset), 8));
          return v;
        };
        break;
      case 'L':
        n->type = 'L';
        n->eval = [offset](std::string_view r, const CodePage&) {
          ExprValue v;
          v.type = 'L';
          char c = r[static_cast<std::size_t>(offset)];
          v.logical = c == 'T' || c == 't' || c == 'Y' || c == 'y';
          return v;
        };
        break;
      default:
        error("field " + name + " of type " + std::string(1, f.type) + " cannot be part of a key");
    }
    return n;
  }

  NodePtr parseFunction(const std::string& name) {
    auto n = std::make_unique<Node>();
    if (name == "UPPER") {
      std::shared_ptr<Node> arg(parseOr().release());
      requireType(*arg, 'C', name);
      expect(')');
      n->type = 'C';
      n->length = arg->length;
      n->eval = [arg](std::string_view r, const CodePage& p) {
        ExprValue v = arg->eval(r, p);
        for (auto& ch : v.text) ch = static_cast<char>(p.upper(static_cast<std::uint8_t>(ch)));
        return v;
      };
      return n;
    }
    if (name == "TRIM" || name == "RTRIM" || name == "LTRIM" || name == "ALLTRIM") {
      std::shared_ptr<Node> arg(parseOr().release());
      requireType(*arg, 'C', name);
      expect(')');
      n->type = 'C';
      n->length = arg->length;
      bool left = name == "LTRIM" || name == "ALLTRIM";
      bool right = name != "LTRIM";
      n->eval = [arg, left, right](std::string_view r, const CodePage& p) {
        ExprValue v = arg->eval(r, p);
        if (right) {
          while (!v.text.empty() && v.text.back() == ' ') v.text.pop_back();
        }
        if (left) {
          std::size_t k = 0;
          while (k < v.text.size() && v.text[k] == ' ') ++k;
          v.text.erase(0, k);
        }
        return v;
      };
      return n;
    }
    if (name == "STR") {
      std::shared_ptr<Node> arg(parseOr().release());
      requireType(*arg, 'N', name);
      int length = 10, decimals = 0;
      skipSpace();
      if (accept(",")) {
        length = integerArgument();
        if (accept(",")) decimals = integerArgument();
      }
      expect(')');
      if (length < 1 || length > 20 || decimals >= length) error("STR width or decimals out of range");
      n->type = 'C';
      n->length = length;
      n->eval = [arg, length, decimals](std::string_view r, const CodePage& p) {
        ExprValue v;
        v.text = formatStr(arg->eval(r, p).number, length, decimals);
        return v;
      };
      return n;
    }
    if (name == "DTOS") {
      std::shared_ptr<Node> arg(parseOr().release());
      requireType(*arg, 'D', name);
      expect(')');
      n->type = 'C';
      n->length = 8;
      n->eval = [arg](std::string_view r, const CodePage& p) {
        ExprValue v;
        v.text = dateFromJulian(arg->eval(r, p).number);
        return v;
      };
      return n;
    }
    if (name == "SUBSTR" || name == "LEFT" || name == "RIGHT") {
      std::shared_ptr<Node> arg(parseOr().release());
      requireType(*arg, 'C', name);
      expect(',');
      int start = 1, count = -1;
      if (name == "SUBSTR") {
        start = integerArgument();
        if (start < 1) error("SUBSTR starts at 1");
        if (accept(",")) count = integerArgument();
      } else {
        count = integerArgument();
      }
      expect(')');
      int available = std::max(0, arg->length - (start - 1));
      if (count < 0 || count > available) count = available;
      n->type = 'C';
      n->length = count;
      bool fromRight = name == "RIGHT";
      n->eval = [arg, start, count, fromRight](std::string_view r, const CodePage& p) {
        ExprValue v = arg->eval(r, p);
        if (fromRight) {
          std::string t = v.text;
          while (!t.empty() && t.back() == ' ') t.pop_back();
          std::size_t c = std::min<std::size_t>(static_cast<std::size_t>(count), t.size());
          v.text = t.substr(t.size() - c);
        } else {
          std::size_t s = static_cast<std::size_t>(start - 1);
          v.text = s < v.text.size() ? v.text.substr(s, static_cast<std::size_t>(count)) : std::string();
        }
        return v;
      };
      return n;
    }
    if (name == "DELETED") {
      expect(')');
      n->type = 'L';
      n->eval = [](std::string_view r, const CodePage&) {
        ExprValue v;
        v.type = 'L';
        v.logical = !r.empty() && r[0] == '*';
        return v;
      };
      return n;
    }
    error("function " + name + "() is not supported");
  }

  const std::string& src_;
  const DbfHeader& header_;
  std::vector<int>& fields_;
  std::size_t pos_ = 0;
};

}  // namespace

KeyExpression::KeyExpression(const std::string& source, const DbfHeader& header) : source_(source) {
  std::string trimmed = source;
  while (!trimmed.empty() && (trimmed.back() == ' ' || trimmed.back() == '\0')) trimmed.pop_back();
  if (trimmed.find_first_not_of(' ') == std::string::npos) fail(ErrorCode::Unsupported, "index expression is empty");
  source_ = trimmed;
  Parser parser(source_, header, fields_);
  root_ = parser.parseAll();
  if (root_->type == 'C' && (root_->length < 1 || root_->length > 100))
    fail(ErrorCode::Unsupported, "index expression \"" + source_ + "\": key length " + std::to_string(root_->length) + " outside 1 to 100");
}

KeyExpression::~KeyExpression() = default;
KeyExpression::KeyExpression(KeyExpression&&) noexcept = default;
KeyExpression& KeyExpression::operator=(KeyExpression&&) noexcept = default;

char KeyExpression::resultType() const { return root_->type; }
int KeyExpression::resultLength() const { return root_->length; }

ExprValue KeyExpression::evaluate(std::string_view record, const CodePage& page) const {
  ExprValue v = root_->eval(record, page);
  if (v.type == 'C') v.text.resize(static_cast<std::size_t>(root_->length), ' ');
  return v;
}

}  // namespace harvelo::dbase
