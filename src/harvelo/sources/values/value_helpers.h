#pragma once
// Value and number helpers of the directory and groupware sources (LDAP, Outlook, Tobit, GroupWise): the text
// of a variant, text protected for SQL literals or escaped for stored keys, the digits after a "$", and the
// outside-line code in front of external numbers. Pure functions; texts are UTF-8 and a "character" is one
// code point.
#include <string>
#include <string_view>

namespace harvelo {
class Variant;
}

namespace harvelo::sources {

// The text of a value:
//   Empty, Null, Other (references and any type not read)  ""
//   Int16, Int32, Byte, Error                              the integer in decimal
//   Single, Double, Currency                               the number in its shortest general form, with the
//                                                          locale's decimal separator
//   Date                                                   the locale's short date, a blank and its long time;
//                                                          the time is left out at exactly midnight
//   String                                                 the string
//   Object                                                 the object's value as text
//   Bool                                                   "True" or "False"
//   Array, ByteArray   the elements from the low bound up to index 0 (not up to the high bound), each by this
//                      function, joined by ", ": a zero-based array gives its first element only, an array
//                      with a low bound above 0 gives "".
// Never throws: a failure (an object whose value cannot be read, an index outside the array) ends the
// conversion, and the text built until then is the result.
std::string VariantToText(const Variant& value);

// Text for a single-quoted SQL literal: every "'" doubled, then every "\" doubled.
std::string SqlQuote(std::string_view text);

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
