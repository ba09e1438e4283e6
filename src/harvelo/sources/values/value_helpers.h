#pragma once
// Value and number helpers of the directory and groupware sources (LDAP, Outlook, Tobit, GroupWise): text
// escaped for stored keys, the digits after a "$", and the outside-line code in front of external numbers (the
// text of a value is VariantToText, platform/variant/variant_text.h). Pure functions; texts are UTF-8 and a
// "character" is one code point.
#include <string>
#include <string_view>

namespace harvelo::sources {

// Every "'" replaced by "\'", then every "\" (those just written included) doubled: a quote becomes "\\'",
// a backslash "\\". Stored as a record key by the Tobit run; not for building statements.
std::string SqlEscape(std::string_view text);

// The digits of the text after its first "$" (of the whole text when it holds none); every other character
// is dropped. The text itself becomes the result too.
std::string DigitsAfterDollar(std::string& text);

// The number with the outside-line code in front when it is external:
//  - the number trimmed of blanks (and control characters) is returned when it is empty or begins with "+";
//  - otherwise the untrimmed number gets `outsideLineCode` in front when
//      prefix not empty, minLength > 0:  it begins with the prefix and has at least minLength characters
//      prefix empty,     minLength > 0:  it has at least minLength characters
//      prefix not empty, minLength <= 0: it begins with the prefix
//      prefix empty,     minLength <= 0: never
//    and is returned as it is (blanks kept) otherwise.
std::string ExternalPrefix(std::string_view number, std::string_view prefix, std::string_view outsideLineCode,
                           int minLength);

}  // namespace harvelo::sources
