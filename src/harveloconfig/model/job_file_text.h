#pragma once
// Whether an existing file can be a job file before the editor takes it: a job file is text and has the
// lines of an INI file. A file chosen by mistake (a table, a picture) is refused instead of being saved
// over later.
#include <optional>
#include <string>
#include <string_view>

namespace harvelo::editor {

// Why the bytes of a file cannot be a job file, or nothing when they can. A job file is text in UTF-8 or
// Windows-1252 (a UTF-8 or UTF-16 byte-order mark is accepted): no NUL byte and no control character but tab,
// line ends, form feed and the end-of-file mark 0x1A; and, unless it holds only blanks and line ends, at least
// one of its lines is a section ("[name]"), a key=value pair or a comment (";").
std::optional<std::string> WhyNotAJobFile(std::string_view bytes);

}  // namespace harvelo::editor
