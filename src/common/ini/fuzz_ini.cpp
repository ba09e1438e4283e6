// libFuzzer target: arbitrary bytes as an INI file. Reading must never fail, a parsed text written back must
// read the same, and a written value must read back.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "common/ini/ini_document.h"
#include "common/ini/ini_text_encoding.h"

namespace {

using harvelo::IniFile;
using harvelo::IniLineEnding;
using harvelo::ini_detail::IniDocument;
using harvelo::ini_detail::IniIndex;

bool sameIndex(const IniIndex& a, const IniIndex& b) {
  if (a.sections().size() != b.sections().size()) return false;
  for (std::size_t i = 0; i < a.sections().size(); ++i) {
    const auto& x = a.sections()[i];
    const auto& y = b.sections()[i];
    if (x.name != y.name || x.keyNames != y.keyNames || x.values != y.values) return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const auto decoded = harvelo::ini_detail::decodeIniText(bytes);
  if (!harvelo::ini_detail::isValidUtf8(decoded.utf8)) std::abort();

  IniDocument document = IniDocument::parse(decoded.utf8, IniLineEnding::Crlf);
  const IniIndex before = document.buildIndex(IniFile::kMaxValueLength);
  const IniIndex reread = IniDocument::parse(document.text(), IniLineEnding::Lf).buildIndex(IniFile::kMaxValueLength);
  if (!sameIndex(before, reread)) std::abort();

  document.setValue("Fuzz", "Key", "value");
  const IniIndex edited = IniDocument::parse(document.text(), IniLineEnding::Lf).buildIndex(IniFile::kMaxValueLength);
  const auto* section = edited.find("fuzz");
  if (section == nullptr) std::abort();
  const auto it = section->values.find("key");
  if (it == section->values.end() || it->second != "value") std::abort();
  return 0;
}
