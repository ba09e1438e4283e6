#pragma once
// Checks that keep names coming from a Notes store from steering file paths.
#include <filesystem>
#include <string>
#include <string_view>

namespace harvelo::notes {

// True for a Notes universal id: exactly 32 hexadecimal digits. Only such ids are ever used in a path.
bool isUniversalId(std::string_view text);

// The last component of a file name, after any "/" or "\", with control characters removed. Throws
// NotesError when nothing usable is left ("", ".", "..").
std::string safeBaseName(std::string_view name);

// root / relative, after making sure that the result (symbolic links resolved) lies inside root.
// Throws NotesError naming what tried to leave the folder.
std::filesystem::path pathInside(const std::filesystem::path& root, const std::filesystem::path& relative,
                                 std::string_view what);

}  // namespace harvelo::notes
