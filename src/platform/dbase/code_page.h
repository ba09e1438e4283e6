#pragma once
// Single-byte code pages of dBase tables, named by the language-driver byte of the table header.
// Conversion tables are built once through iconv; text inside the programs is UTF-8.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>

namespace harvelo::dbase {

class CodePage {
 public:
  // The code page a language-driver byte names; 0 and unknown drivers mean Windows-1252.
  static const CodePage& forLanguageDriver(std::uint8_t driver);
  // A code page by its iconv name ("CP850", "CP1252", ...); throws for names the engine does not know.
  static const CodePage& byName(const std::string& name);
  // The language-driver byte that names a code page (the usual one when several do).
  static std::uint8_t languageDriverFor(const std::string& name);

  const std::string& name() const { return name_; }

  std::string toUtf8(std::string_view raw) const;
  // Throws ValueInvalid naming `what` when the text is not UTF-8 or holds a character the page lacks.
  std::string fromUtf8(std::string_view utf8, const std::string& what) const;
  std::uint8_t upper(std::uint8_t byte) const { return upper_[byte]; }

  explicit CodePage(const std::string& iconvName);

 private:
  std::string name_;
  std::array<std::string, 256> decode_;
  std::unordered_map<char32_t, std::uint8_t> encode_;
  std::array<std::uint8_t, 256> upper_{};
  bool asciiIdentity_ = false;
};

}  // namespace harvelo::dbase
