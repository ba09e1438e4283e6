#include "harvelo/namelist/name_list_text.h"

#include "common/text/ascii_case.h"

namespace harvelo::namelist {
namespace {

constexpr std::string_view kPictureTablePrefix = "wxpictures_";
constexpr std::string_view kIpOfficePrefix = "IP OFFICE PHONE:";

bool isTrimmed(char c) { return static_cast<unsigned char>(c) <= ' '; }

}  // namespace

std::string AlnumLower(std::string_view text) {
  std::string out;
  for (char c : text) {
    c = harvelo::text::asciiLower(c);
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
  if (text::equalsIgnoringAsciiCase(prefix, kIpOfficePrefix)) prefix += ' ';
  return prefix;
}

}  // namespace harvelo::namelist
