#pragma once
// The text of an automation value, as the directory and groupware sources and the job editor's pickers show and
// store it. Numbers and dates follow the process's locale.
#include <string>

#include "platform/variant/variant.h"

namespace harvelo {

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

}  // namespace harvelo
