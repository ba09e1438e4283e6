#include "harvelo/namelist/name_list_text.h"

namespace harvelo::namelist {
namespace {

constexpr std::string_view kPictureTablePrefix = "wxpictures_";
constexpr std::string_view kIpOfficePrefix = "IP OFFICE PHONE:";

bool isTrimmed(char c) { return static_cast<unsigned char>(c) <= ' '; }

char upperAscii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

bool equalsIgnoringAsciiCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (upperAscii(a[i]) != upperAscii(b[i])) return false;
  }
  return true;
}

}  // namespace

std::string AlnumLower(std::string_view text) {
  std::string out;
  for (char c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z')) out += c;
  }
  return out;
}

std::string PictureTableName(std::string_view iniName) {
  return std::string(kPictureTablePrefix) + AlnumLower(iniName);
}

std::string NameListLinePrefix(std::string_view configured) {
  while (!configured.empty() && isTrimmed(configured.front())) configured.remove_prefix(1);
  while (!configured.empty() && isTrimmed(configured.back())) configured.remove_suffix(1);
  std::string prefix(configured);
  if (equalsIgnoringAsciiCase(prefix, kIpOfficePrefix)) prefix += ' ';
  return prefix;
}

}  // namespace harvelo::namelist
