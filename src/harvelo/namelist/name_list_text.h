#pragma once
// Text rules of the name list: the picture table's name and the line prefix.
#include <string>
#include <string_view>

namespace harvelo::namelist {

// The text in lower case, keeping only "0" to "9" and "a" to "z"; every other character (blanks, signs,
// letters with accents and any other non-ASCII letter) is dropped.
std::string AlnumLower(std::string_view text);

// "wxpictures_" followed by AlnumLower of the name list's ininame ("Sales Team 2" gives wxpictures_salesteam2;
// a name without letters or digits gives "wxpictures_").
std::string PictureTableName(std::string_view iniName);

// The configured line prefix as the run uses it: trimmed of blanks and control characters; when it then
// reads "IP OFFICE PHONE:" in any case, exactly one blank is appended.
std::string NameListLinePrefix(std::string_view configured);

}  // namespace harvelo::namelist
