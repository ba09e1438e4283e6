#include "common/ini/ini_text_encoding.h"

#include <algorithm>
#include <cerrno>
#include <stdexcept>
#include <string>

#include "common/text/iconv_handle.h"
#include "common/text/utf8.h"
#include "common/text/windows1252.h"

namespace harvelo::ini_detail {
namespace {

// Converts with iconv; a sequence iconv refuses is replaced through `replace`, which appends its stand-in
// and returns how many input bytes it stands for.
template <typename Replace>
std::string convertToUtf8(std::string_view bytes, const char* from, Replace replace) {
  text::IconvHandle cd("UTF-8", from);
  if (!cd.valid()) throw std::runtime_error(std::string("text conversion from ") + from + " is not available");
  std::string out;
  out.reserve(bytes.size() + bytes.size() / 2 + 16);
  char buffer[4096];
  char* in = const_cast<char*>(bytes.data());
  std::size_t inLeft = bytes.size();
  while (inLeft > 0) {
    char* outPtr = buffer;
    std::size_t outLeft = sizeof buffer;
    const std::size_t rc = iconv(cd.get(), &in, &inLeft, &outPtr, &outLeft);
    out.append(buffer, static_cast<std::size_t>(outPtr - buffer));
    if (rc == static_cast<std::size_t>(-1)) {
      if (errno == E2BIG) continue;
      // EILSEQ or EINVAL (a sequence cut off at the end): replace and go on behind it.
      const std::size_t used = std::min(inLeft, replace(out, std::string_view(in, inLeft)));
      in += used;
      inLeft -= used;
      cd.reset();
    }
  }
  return out;
}

}  // namespace

DecodedText decodeIniText(std::string_view bytes) {
  using namespace std::string_view_literals;
  DecodedText result;
  if (bytes.starts_with("\xEF\xBB\xBF"sv)) {
    bytes.remove_prefix(3);
    result.encoding = SourceEncoding::Utf8WithBom;
  } else if (bytes.starts_with("\xFF\xFE"sv) || bytes.starts_with("\xFE\xFF"sv)) {
    const bool little = bytes[0] == '\xFF';
    result.encoding = little ? SourceEncoding::Utf16Le : SourceEncoding::Utf16Be;
    bytes.remove_prefix(2);
    result.utf8 = convertToUtf8(bytes, little ? "UTF-16LE" : "UTF-16BE", [](std::string& out, std::string_view) {
      text::appendUtf8(out, text::kReplacementCharacter);
      return std::size_t{2};
    });
    return result;
  }
  if (isValidUtf8(bytes)) {
    result.utf8.assign(bytes);
    return result;
  }
  result.encoding = SourceEncoding::Windows1252;
  result.utf8 = text::windows1252ToUtf8(bytes);
  return result;
}

}  // namespace harvelo::ini_detail
