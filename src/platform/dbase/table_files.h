#pragma once
// The files of one dBase table: name.dbf, name.dbt (memos) and name.mdx (production index), and the
// crash-safe replacement of the whole family used by pack and empty.
#include <filesystem>
#include <string>
#include <vector>

namespace harvelo::dbase {

// The .dbf path for a folder and table name (".dbf" added when the name has no extension).
std::filesystem::path tablePath(const std::filesystem::path& folder, const std::string& tableName);

// A family member beside the .dbf: the existing file whose name is the table's base name with that
// extension, found without regard to case (the .dbf's own case first, then all upper or lower case
// extensions, then any spelling); otherwise the name with the extension in the case of the .dbf's own.
std::filesystem::path familyPath(const std::filesystem::path& dbf, const std::string& lowerExtension);

// The family files that exist (the .dbf first).
std::vector<std::filesystem::path> existingFamily(const std::filesystem::path& dbf);

// Replacing a family: new files are written as "<member>.new"; commitReplacement() writes a commit mark,
// renames every ".new" file into place and removes the mark. recoverReplacement() (run before every open)
// finishes a replacement whose mark exists and discards ".new" files without a mark.
std::filesystem::path replacementPath(const std::filesystem::path& member);
void commitReplacement(const std::filesystem::path& dbf, const std::vector<std::filesystem::path>& members,
                       const std::vector<std::filesystem::path>& removed);
void recoverReplacement(const std::filesystem::path& dbf);

}  // namespace harvelo::dbase
