#pragma once
#include <string_view>

namespace harvelo {

// True when a file name matches a Windows file mask, the way a Windows folder search matches it: letter case
// is ignored (ASCII); "*" matches any run of characters and "*.*" every name, also one without a dot; "?"
// matches one character but nothing at a dot or at the end of the name ("a?.txt" matches "a.txt"); a "*"
// before a dot stops at the name's last dot ("*." matches names without a dot); a "." before "*", "?" or the
// end of the mask also matches the end of a name without extension ("readme.*" matches "readme").
bool matchesFileMask(std::string_view name, std::string_view mask);

}  // namespace harvelo
