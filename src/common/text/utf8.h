#pragma once
// Reading and writing UTF-8, the encoding of all text inside the programs.
#include <cstddef>
#include <string>
#include <string_view>

namespace harvelo::text {

inline constexpr char32_t kReplacementCharacter = 0xFFFD;

// True for the bytes that continue a multi-byte UTF-8 sequence (10xxxxxx).
inline bool isUtf8ContinuationByte(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// Appends one code point as UTF-8 (1 to 4 bytes).
void appendUtf8(std::string& out, char32_t codePoint);

// One UTF-8 sequence as read at a position of a text.
struct Utf8Sequence {
  char32_t codePoint = kReplacementCharacter;  // U+FFFD when not valid
  std::size_t length = 1;                      // bytes the sequence takes
  bool valid = false;
};

// Reads the sequence at `pos` (which must lie inside `text`). A byte that starts no complete sequence is
// invalid with length 1; a complete sequence that encodes an overlong form, a surrogate or a value above
// U+10FFFF is invalid with its whole length.
Utf8Sequence readUtf8Sequence(std::string_view text, std::size_t pos);

// True when the bytes are well-formed UTF-8 (no overlong forms, no surrogates, nothing above U+10FFFF).
bool isValidUtf8(std::string_view bytes);

// The code points of well-formed UTF-8 text; false (and `out` incomplete) when the text is not well-formed.
bool decodeUtf8(std::string_view text, std::u32string& out);

// Characters of UTF-8 text are its code points (bytes that start a sequence); a sequence is never split.
// The number of characters.
std::size_t characterCount(std::string_view text);
// The first maxChars characters (the whole text when it has fewer).
std::string_view firstCharacters(std::string_view text, std::size_t maxChars);
// The last maxChars characters (the whole text when it has fewer).
std::string_view lastCharacters(std::string_view text, std::size_t maxChars);

}  // namespace harvelo::text
