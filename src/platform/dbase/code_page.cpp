#include "platform/dbase/code_page.h"

#include <cwctype>
#include <map>
#include <memory>
#include <mutex>

#include "common/text/ascii_case.h"
#include "common/text/iconv_handle.h"
#include "common/text/utf8.h"
#include "platform/dbase/dbase_error.h"

namespace harvelo::dbase {

namespace {

struct DriverName {
  std::uint8_t driver;
  const char* name;
};

// Language-driver bytes of dBase and the code pages they stand for.
constexpr DriverName kDrivers[] = {
    {0x01, "CP437"},  {0x02, "CP850"},  {0x03, "CP1252"}, {0x08, "CP865"},  {0x09, "CP437"},
    {0x0A, "CP850"},  {0x0B, "CP437"},  {0x0D, "CP437"},  {0x0E, "CP850"},  {0x0F, "CP437"},
    {0x10, "CP850"},  {0x11, "CP437"},  {0x12, "CP850"},  {0x14, "CP850"},  {0x15, "CP437"},
    {0x16, "CP850"},  {0x17, "CP865"},  {0x18, "CP437"},  {0x19, "CP437"},  {0x1A, "CP850"},
    {0x1B, "CP437"},  {0x1C, "CP863"},  {0x1D, "CP850"},  {0x1F, "CP852"},  {0x22, "CP852"},
    {0x23, "CP852"},  {0x24, "CP860"},  {0x25, "CP850"},  {0x26, "CP866"},  {0x37, "CP850"},
    {0x40, "CP852"},  {0x57, "CP1252"}, {0x58, "CP1252"}, {0x59, "CP1252"}, {0x64, "CP852"},
    {0x65, "CP866"},  {0x66, "CP865"},  {0x67, "CP861"},  {0x6A, "CP737"},  {0x6B, "CP857"},
    {0x7D, "CP1255"}, {0x7E, "CP1256"}, {0xC8, "CP1250"}, {0xC9, "CP1251"}, {0xCA, "CP1254"},
    {0xCB, "CP1253"},
};

// Preferred driver per code page when a table is created.
constexpr DriverName kPreferred[] = {
    {0x01, "CP437"}, {0x02, "CP850"}, {0x03, "CP1252"}, {0x64, "CP852"}, {0x65, "CP866"},
    {0x66, "CP865"}, {0x67, "CP861"}, {0xC8, "CP1250"}, {0xC9, "CP1251"}, {0xCA, "CP1254"},
    {0xCB, "CP1253"}, {0x7D, "CP1255"}, {0x7E, "CP1256"}, {0x6A, "CP737"}, {0x6B, "CP857"},
    {0x24, "CP860"}, {0x1C, "CP863"},
};

std::string normalise(const std::string& name) {
  std::string n = text::asciiUpper(name);
  if (n.rfind("WINDOWS-", 0) == 0) n = "CP" + n.substr(8);
  if (n.rfind("IBM", 0) == 0) n = "CP" + n.substr(3);
  return n;
}

// Upper-case mapping of the letters that phone-book data holds: ASCII and Latin letters with accents.
char32_t upperLetter(char32_t cp) {
  if (cp >= 'a' && cp <= 'z') return cp - 32;
  if ((cp >= 0xE0 && cp <= 0xFE && cp != 0xF7)) return cp - 32;
  return cp;
}

}  // namespace

CodePage::CodePage(const std::string& iconvName) : name_(iconvName) {
  text::IconvHandle conv("UTF-32LE", iconvName.c_str());
  if (!conv.valid()) fail(ErrorCode::Unsupported, "code page " + iconvName + " is not available");
  std::array<char32_t, 256> points{};
  for (int b = 0; b < 256; ++b) {
    char in = static_cast<char>(b);
    char32_t out = 0xFFFD;
    char* inPtr = &in;
    std::size_t inLeft = 1;
    char* outPtr = reinterpret_cast<char*>(&out);
    std::size_t outLeft = sizeof(out);
    conv.reset();
    if (iconv(conv.get(), &inPtr, &inLeft, &outPtr, &outLeft) == static_cast<std::size_t>(-1)) out = 0xFFFD;
    points[b] = out;
    text::appendUtf8(decode_[b], out);
    if (out != 0xFFFD && !encode_.count(out)) encode_[out] = static_cast<std::uint8_t>(b);
  }
  asciiIdentity_ = true;
  for (int b = 0; b < 0x80; ++b)
    if (points[b] != static_cast<char32_t>(b)) asciiIdentity_ = false;
  for (int b = 0; b < 256; ++b) {
    upper_[b] = static_cast<std::uint8_t>(b);
    char32_t up = upperLetter(points[b]);
    if (up != points[b]) {
      auto it = encode_.find(up);
      if (it != encode_.end()) upper_[b] = it->second;
    }
  }
}

const CodePage& CodePage::byName(const std::string& name) {
  static std::mutex mutex;
  static std::map<std::string, std::unique_ptr<CodePage>> pages;
  std::string key = normalise(name);
  std::lock_guard<std::mutex> lock(mutex);
  auto it = pages.find(key);
  if (it == pages.end()) it = pages.emplace(key, std::make_unique<CodePage>(key)).first;
  return *it->second;
}

const CodePage& CodePage::forLanguageDriver(std::uint8_t driver) {
  for (const auto& d : kDrivers)
    if (d.driver == driver) return byName(d.name);
  return byName("CP1252");
}

std::uint8_t CodePage::languageDriverFor(const std::string& name) {
  std::string key = normalise(name);
  for (const auto& d : kPreferred)
    if (key == d.name) return d.driver;
  fail(ErrorCode::Unsupported, "no dBase language driver for code page " + name);
}

std::string CodePage::toUtf8(std::string_view raw) const {
  std::string out;
  out.reserve(raw.size());
  for (char c : raw) {
    auto b = static_cast<unsigned char>(c);
    if (b < 0x80 && decode_[b].size() == 1)
      out += c;
    else
      out += decode_[b];
  }
  return out;
}

std::string CodePage::fromUtf8(std::string_view utf8, const std::string& what) const {
  std::string out;
  out.reserve(utf8.size());
  bool ascii = true;
  for (char c : utf8)
    if (static_cast<unsigned char>(c) >= 0x80) ascii = false;
  if (ascii && asciiIdentity_) return std::string(utf8);
  std::u32string points;
  if (!text::decodeUtf8(utf8, points)) fail(ErrorCode::ValueInvalid, what + ": text is not valid UTF-8");
  for (char32_t cp : points) {
    auto it = encode_.find(cp);
    if (it == encode_.end()) {
      std::string ch;
      text::appendUtf8(ch, cp);
      fail(ErrorCode::ValueInvalid, what + ": character '" + ch + "' is not in code page " + name_);
    }
    out += static_cast<char>(it->second);
  }
  return out;
}

}  // namespace harvelo::dbase
