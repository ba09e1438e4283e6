/*
 * Translates a SELECT statement of the directory dialect into a DirectorySearch. tokenize splits
 * the text into words, quoted texts, operator symbols and single unrecognised characters, and
 * always closes the list with an End token. Parser walks that list by recursive descent. It builds
 * the attribute list, the AdsPath through ParseAdsPath, an LDAP filter from the WHERE clause and
 * the sort keys. Every comparison value reaches the filter through EscapeFilterValue, and
 * IsValidAttributeName decides which words may name attributes.
 */
#include "platform/directory/adsi_statement.h"

#include <cctype>
#include <optional>

#include "common/text/ascii_case.h"
#include "platform/directory/directory_error.h"

namespace harvelo::directory {
namespace {

enum class TokenKind { Word, Quoted, Symbol, Other, End };

struct Token {
  TokenKind kind = TokenKind::End;
  std::string text;
  std::size_t position = 0;  // 1-based character position in the statement, for messages
};

bool isWordChar(char c) {
  const unsigned char u = static_cast<unsigned char>(c);
  // Word characters include dots, hyphens, semicolons and every byte from 0x80, so bare values
  // such as 1.5 or UTF-8 text stay one token.
  return std::isalnum(u) != 0 || c == '-' || c == '_' || c == '.' || c == ';' || u >= 0x80;
}

std::vector<Token> tokenize(std::string_view text) {
  std::vector<Token> tokens;
  std::size_t i = 0;
  while (i < text.size()) {
    const char c = text[i];
    if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
      ++i;
      continue;
    }
    Token token;
    token.position = i + 1;
    if (c == '\'') {
      token.kind = TokenKind::Quoted;
      ++i;
      bool closed = false;
      while (i < text.size()) {
        if (text[i] == '\'') {
          // Two quotes in a row stand for one: 'O''Brien' yields O'Brien.
          if (i + 1 < text.size() && text[i + 1] == '\'') {
            token.text += '\'';
            i += 2;
            continue;
          }
          ++i;
          closed = true;
          break;
        }
        token.text += text[i++];
      }
      if (!closed) {
        throw DirectoryError("The quoted text at position " + std::to_string(token.position) + " is not closed");
      }
    } else if (c == '<' || c == '>' || c == '!') {
      token.kind = TokenKind::Symbol;
      token.text = c;
      ++i;
      // A second character joins only to form <=, >=, != or <>. "=>" stays two tokens.
      if (i < text.size() && (text[i] == '=' || (c == '<' && text[i] == '>'))) token.text += text[i++];
      // A lone "!" becomes Other, so comparison rejects it as an operator.
      if (token.text == "!") token.kind = TokenKind::Other;
    } else if (c == '=' || c == ',' || c == '(' || c == ')' || c == '*') {
      token.kind = TokenKind::Symbol;
      token.text = c;
      ++i;
    } else if (isWordChar(c)) {
      token.kind = TokenKind::Word;
      while (i < text.size() && isWordChar(text[i])) token.text += text[i++];
    } else {
      // Left to the parser, which names what it expected here.
      token.kind = TokenKind::Other;
      token.text = c;
      ++i;
    }
    tokens.push_back(std::move(token));
  }
  // The End token sits one past the last character, so peek and next can run to the end of the
  // statement without bounds checks.
  Token end;
  end.position = text.size() + 1;
  tokens.push_back(end);
  return tokens;
}

class Parser {
 public:
  explicit Parser(std::string_view statement) : tokens_(tokenize(statement)) {}

  DirectorySearch parse() {
    DirectorySearch search;
    expectKeyword("SELECT");
    // Checked before attributeName so that "SELECT FROM ..." gets a message about the missing
    // attributes.
    if (isKeyword("FROM")) throw DirectoryError("The statement selects no attributes");
    search.attributes.push_back(attributeName());
    while (acceptSymbol(",")) search.attributes.push_back(attributeName());
    expectKeyword("FROM");
    // At the end of input next returns the End token, whose kind also fails the Quoted test.
    const Token& source = next();
    if (source.kind != TokenKind::Quoted) {
      throw DirectoryError("FROM must be followed by the search base in single quotes (position " +
                           std::to_string(source.position) + ")");
    }
    search.source = ParseAdsPath(source.text);
    search.filter = "(objectClass=*)";
    if (acceptKeyword("WHERE")) search.filter = orCondition();
    if (acceptKeyword("ORDER")) {
      expectKeyword("BY");
      do {
        SortKey key{attributeName(), false};
        if (acceptKeyword("DESC")) {
          key.descending = true;
        } else {
          acceptKeyword("ASC");
        }
        search.order.push_back(std::move(key));
      } while (acceptSymbol(","));
    }
    // Anything left after the last clause, such as a second WHERE, is reported here.
    if (peek().kind != TokenKind::End) unexpected("the end of the statement");
    return search;
  }

 private:
  std::vector<Token> tokens_;
  std::size_t at_ = 0;

  const Token& peek() const { return tokens_[at_]; }
  const Token& next() {
    const Token& token = tokens_[at_];
    // The End token is never consumed, so repeated calls keep returning it.
    if (token.kind != TokenKind::End) ++at_;
    return token;
  }

  [[noreturn]] void unexpected(const std::string& wanted) const {
    const Token& token = peek();
    const std::string found = token.kind == TokenKind::End ? "the end of the statement" : "\"" + token.text + "\"";
    throw DirectoryError("Expected " + wanted + " at position " + std::to_string(token.position) + ", found " +
                         found);
  }

  bool isKeyword(const char* keyword) const {
    return peek().kind == TokenKind::Word && text::equalsIgnoringAsciiCase(peek().text, keyword);
  }
  bool acceptKeyword(const char* keyword) {
    if (!isKeyword(keyword)) return false;
    ++at_;
    return true;
  }
  void expectKeyword(const char* keyword) {
    if (!acceptKeyword(keyword)) unexpected(keyword);
  }
  bool acceptSymbol(const char* symbol) {
    if (peek().kind != TokenKind::Symbol || peek().text != symbol) return false;
    ++at_;
    return true;
  }

  std::string attributeName() {
    // FROM, WHERE and ORDER pass IsValidAttributeName, so they are excluded explicitly; otherwise
    // "SELECT cn, FROM" would take FROM as an attribute.
    if (peek().kind != TokenKind::Word || !IsValidAttributeName(peek().text) || isKeyword("FROM") ||
        isKeyword("WHERE") || isKeyword("ORDER")) {
      unexpected("an attribute name");
    }
    return next().text;
  }

  // OR binds loosest, then AND, then NOT and parentheses: a='1' OR b='2' AND c='3' gives
  // (|(a=1)(&(b=2)(c=3))).
  std::string orCondition() {
    std::vector<std::string> parts{andCondition()};
    while (acceptKeyword("OR")) parts.push_back(andCondition());
    return combine('|', parts);
  }

  std::string andCondition() {
    std::vector<std::string> parts{notCondition()};
    while (acceptKeyword("AND")) parts.push_back(notCondition());
    return combine('&', parts);
  }

  static std::string combine(char op, const std::vector<std::string>& parts) {
    // A single part is already a parenthesised filter and is returned unwrapped. More parts share
    // one operator, so three ANDed comparisons give (&xyz), not nested pairs.
    if (parts.size() == 1) return parts.front();
    std::string filter = std::string("(") + op;
    for (const auto& part : parts) filter += part;
    return filter + ")";
  }

  std::string notCondition() {
    if (acceptKeyword("NOT")) return "(!" + notCondition() + ")";
    if (acceptSymbol("(")) {
      // The inner filter is already parenthesised, so the grouping parentheses add nothing to the
      // output.
      std::string inner = orCondition();
      if (!acceptSymbol(")")) unexpected("\")\"");
      return inner;
    }
    return comparison();
  }

  std::string comparison() {
    const std::string attribute = attributeName();
    const Token& op = peek();
    // Excluding these leaves =, <>, !=, <, >, <= and >= as the only operators that get through.
    if (op.kind != TokenKind::Symbol || op.text == "," || op.text == "(" || op.text == ")" || op.text == "*") {
      unexpected("a comparison (=, <>, <, >, <=, >=)");
    }
    const std::string oper = next().text;
    const Token& value = next();
    // A bare * is a Symbol token and fails this check, so a wildcard must be quoted.
    if (value.kind != TokenKind::Quoted && value.kind != TokenKind::Word) {
      throw DirectoryError("Expected a value for " + attribute + " at position " + std::to_string(value.position));
    }
    const bool quoted = value.kind == TokenKind::Quoted;
    if (oper == "=") return matchFilter(attribute, value.text, quoted);
    // <> and != negate the same match filter, wildcards included: cn<>'a*' gives (!(cn=a*)).
    if (oper == "<>" || oper == "!=") return "(!" + matchFilter(attribute, value.text, quoted) + ")";
    const std::string literal = EscapeFilterValue(value.text);
    if (oper == ">=") return "(" + attribute + ">=" + literal + ")";
    if (oper == "<=") return "(" + attribute + "<=" + literal + ")";
    // LDAP filters have only >= and <=, so a strict comparison negates the opposite one: age > '5'
    // gives (!(age<=5)).
    if (oper == ">") return "(!(" + attribute + "<=" + literal + "))";
    return "(!(" + attribute + ">=" + literal + "))";  // "<"
  }

  // attribute=value with "*" as the wildcard of a quoted value.
  static std::string matchFilter(const std::string& attribute, const std::string& value, bool quoted) {
    // A bare value is escaped whole, so it never carries a wildcard.
    if (!quoted) return "(" + attribute + "=" + EscapeFilterValue(value) + ")";
    std::string filter = "(" + attribute + "=";
    std::size_t start = 0;
    while (true) {
      const std::size_t star = value.find('*', start);
      // Each piece between stars is escaped, and the star itself is added raw. 'a*b(' gives
      // (cn=a*b\28), and '**' gives (cn=*).
      filter += EscapeFilterValue(value.substr(start, star == std::string::npos ? std::string::npos : star - start));
      if (star == std::string::npos) break;
      if (filter.back() != '*') filter += '*';  // "**" is one wildcard (an escaped piece never ends in "*")
      start = star + 1;
    }
    return filter + ")";
  }
};

}  // namespace

std::string EscapeFilterValue(std::string_view value) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(value.size());
  for (char c : value) {
    if (c == '*' || c == '(' || c == ')' || c == '\\' || c == '\0') {
      const unsigned char u = static_cast<unsigned char>(c);
      out += '\\';
      // The high nibble comes first, then the low nibble, in lower case: "(" is 0x28 and becomes
      // \28. Bytes from 0x80 pass unchanged.
      out += kHex[u >> 4];
      out += kHex[u & 0x0F];
    } else {
      out += c;
    }
  }
  return out;
}

bool IsValidAttributeName(std::string_view name) {
  if (name.empty()) return false;
  const auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
  const auto isLetter = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); };
  // A name starting with a letter may hold only letters, digits and hyphens, so a name carrying an
  // option after a semicolon is refused.
  if (isLetter(name.front())) {
    for (char c : name) {
      if (!isLetter(c) && !isDigit(c) && c != '-') return false;
    }
    return true;
  }
  // An object identifier: numbers separated by single dots.
  bool lastWasDot = true;
  for (char c : name) {
    if (c == '.') {
      if (lastWasDot) return false;
      lastWasDot = true;
    } else if (isDigit(c)) {
      lastWasDot = false;
    } else {
      return false;
    }
  }
  return !lastWasDot;
}

DirectorySearch ParseAdsiStatement(std::string_view statement) { return Parser(statement).parse(); }

}  // namespace harvelo::directory
