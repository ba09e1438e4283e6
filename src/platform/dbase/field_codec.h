#pragma once
// Conversion between the stored form of a dBase field and UTF-8 text.
//   C: text in the table's code page, blank-padded; read without trailing blanks; too long is cut.
//   N, F: right-aligned decimal text with the field's decimals ("." or "," accepted on input).
//   D: stored YYYYMMDD; text form YYYY-MM-DD (input also YYYYMMDD, DD.MM.YYYY).
//   L: stored T/F or blank (unknown); text form "T", "F" or "".
#include <string>
#include <string_view>

#include "platform/dbase/dbf_header.h"

namespace harvelo::dbase {

class CodePage;

std::string decodeField(const FieldDef& field, std::string_view raw, const CodePage& page);
// The stored bytes (exactly field.length) for a text; ValueInvalid naming the field when it does not fit.
std::string encodeField(const FieldDef& field, std::string_view text, const CodePage& page);
bool isBlankField(std::string_view raw);

}  // namespace harvelo::dbase
