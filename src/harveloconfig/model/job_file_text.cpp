/*
 * Screens a file's bytes before the editor takes it as a job. It decodes them through the INI
 * layer, refuses NUL bytes and then control characters, and only then looks line by line for one
 * line shaped like INI. Because of that order, a binary file is reported as binary before its
 * lines are read.
 */
#include "harveloconfig/model/job_file_text.h"

#include "common/ini/ini_text_encoding.h"
#include "common/ini/ini_value_rules.h"

namespace harvelo::editor {
namespace {

bool AllowedControl(unsigned char byte) {
  return byte == '\t' || byte == '\n' || byte == '\r' || byte == '\f' || byte == 0x1A;
}

// True when the text holds a control character that text files do not: C0 controls other than the allowed
// ones and C1 controls (the bytes Windows-1252 leaves undefined decode to these).
bool HoldsControlCharacters(std::string_view utf8) {
  for (std::size_t i = 0; i < utf8.size(); ++i) {
    const auto byte = static_cast<unsigned char>(utf8[i]);
    if (byte < 0x20 && !AllowedControl(byte)) return true;
    if (byte == 0x7F) return true;
    // UTF-8 writes U+0080..U+009F as 0xC2 followed by 0x80..0x9F, so this pair is a C1 control.
    if (byte == 0xC2 && i + 1 < utf8.size()) {
      const auto next = static_cast<unsigned char>(utf8[i + 1]);
      if (next >= 0x80 && next <= 0x9F) return true;
    }
  }
  return false;
}

enum class LineKind { Blank, IniLine, Other };

LineKind Classify(std::string_view line) {
  const std::string_view body = ini_detail::trimBlanks(line);
  if (body.empty() || body == "\f" || body == "\x1A") return LineKind::Blank;
  if (body.front() == ';') return LineKind::IniLine;
  // A '[' with no later ']' is no section: "[abc" counts as Other.
  if (body.front() == '[') return body.find(']') != std::string_view::npos ? LineKind::IniLine : LineKind::Other;
  const auto equals = body.find('=');
  // The name before '=' must be non-blank, so "=x" and " = x" count as Other.
  if (equals != std::string_view::npos && !ini_detail::trimBlanks(body.substr(0, equals)).empty()) {
    return LineKind::IniLine;
  }
  return LineKind::Other;
}

}  // namespace

std::optional<std::string> WhyNotAJobFile(std::string_view bytes) {
  const ini_detail::DecodedText decoded = ini_detail::decodeIniText(bytes);
  const std::string_view text = decoded.utf8;
  if (text.find('\0') != std::string_view::npos) return "it holds NUL bytes (a binary file)";
  const bool utf16 = decoded.encoding == ini_detail::SourceEncoding::Utf16Le ||
                     decoded.encoding == ini_detail::SourceEncoding::Utf16Be;
  if (HoldsControlCharacters(text) || (utf16 && text.find("\xEF\xBF\xBD") != std::string_view::npos)) {
    return "it is not text in UTF-8 or Windows-1252 (it holds control characters)";
  }
  bool blankOnly = true;
  std::size_t start = 0;
  // Splits at each '\r' or '\n' alone, so "\r\n" yields an empty line between them, which is blank
  // and changes nothing. The first line shaped like INI accepts the whole file: "hello\r\n[A]"
  // passes.
  while (start <= text.size()) {
    const std::size_t end = text.find_first_of("\r\n", start);
    const std::size_t length = end == std::string_view::npos ? std::string_view::npos : end - start;
    const std::string_view line = text.substr(start, length);
    switch (Classify(line)) {
      case LineKind::IniLine: return std::nullopt;
      case LineKind::Other: blankOnly = false; break;
      case LineKind::Blank: break;
    }
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  // A file holding only blanks, the empty file included, is accepted.
  if (blankOnly) return std::nullopt;
  return "no line of it is a section, a key=value pair or a comment";
}

}  // namespace harvelo::editor
