#include "common/files/file_mask.h"

#include <algorithm>
#include <vector>

#include "common/text/ascii_case.h"

namespace harvelo {
namespace {

// Mask elements after the translation a Windows folder search applies to its pattern.
enum class Element : char {
  Literal,
  AnyRun,     // "*"
  RunToDot,   // "*" followed by "."
  OneOrNone,  // "?": one character, or nothing at a dot or at the end
  DotOrEnd,   // "." followed by "*", "?" or the end of the mask
};

struct Token {
  Element kind;
  char ch;
};

std::vector<Token> translate(std::string_view mask) {
  std::vector<Token> tokens;
  for (std::size_t i = 0; i < mask.size(); ++i) {
    char c = mask[i];
    char next = i + 1 < mask.size() ? mask[i + 1] : '\0';
    bool atEnd = i + 1 == mask.size();
    if (c == '?') {
      tokens.push_back({Element::OneOrNone, c});
    } else if (c == '*') {
      tokens.push_back({next == '.' ? Element::RunToDot : Element::AnyRun, c});
    } else if (c == '.' && (atEnd || next == '*' || next == '?')) {
      tokens.push_back({Element::DotOrEnd, c});
    } else {
      tokens.push_back({Element::Literal, text::asciiLower(c)});
    }
  }
  return tokens;
}

}  // namespace

bool matchesFileMask(std::string_view name, std::string_view mask) {
  if (mask == "*.*") mask = "*";
  const std::vector<Token> tokens = translate(mask);
  const std::size_t lastDot = name.rfind('.');
  const std::size_t n = name.size();

  // reachable[j]: the tokens before the current one can match name[0, j).
  std::vector<char> reachable(n + 1, 0);
  reachable[0] = 1;
  for (const Token& token : tokens) {
    std::vector<char> next(n + 1, 0);
    for (std::size_t j = 0; j <= n; ++j) {
      if (!reachable[j]) continue;
      switch (token.kind) {
        case Element::Literal:
          if (j < n && text::asciiLower(name[j]) == token.ch) next[j + 1] = 1;
          break;
        case Element::AnyRun:
          for (std::size_t k = j; k <= n; ++k) next[k] = 1;
          break;
        case Element::RunToDot: {
          std::size_t limit = lastDot == std::string_view::npos ? n : std::max(j, lastDot);
          for (std::size_t k = j; k <= limit; ++k) next[k] = 1;
          break;
        }
        case Element::OneOrNone:
          if (j == n || name[j] == '.') {
            next[j] = 1;
          } else {
            next[j + 1] = 1;
          }
          break;
        case Element::DotOrEnd:
          if (j == n) next[j] = 1;
          if (j < n && name[j] == '.') next[j + 1] = 1;
          break;
      }
    }
    reachable.swap(next);
  }
  return reachable[n] != 0;
}

}  // namespace harvelo
