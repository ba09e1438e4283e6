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

// Replacing a family: new files are written as "<member>.new" and put on disk; commitReplacement() gives each
// the owner, group and mode of the member it replaces (a member new to the family: the .dbf's), writes a
// commit mark (on disk before anything is renamed), renames every ".new" file into place, the .dbf first,
// and removes the mark. recoverReplacement() (run by an open that has the table alone) finishes a
// replacement whose mark exists; without a mark it discards ".new" files and what index builds left
// ("<member>.tmp<pid>", "<member>.new.tmp<pid>"). replacementPending() tells whether a mark exists.
//
// Renames of several files cannot happen at one moment. Opens of this engine never see a family half
// replaced: the replacing process holds the table alone, and the new .dbf is locked before it is put in
// place. A program that takes no lock and opens the .dbf and then the .dbt can pair the new .dbf with the
// old .dbt (or the reverse) when the two renames fall between its two opens; renaming the .dbf first and
// the others right after it keeps that to a window of microseconds. The new .dbf of an emptied table
// pairs with either .dbt (it refers to no memo).
std::filesystem::path replacementPath(const std::filesystem::path& member);
std::filesystem::path commitMarkPath(const std::filesystem::path& dbf);
void commitReplacement(const std::filesystem::path& dbf, const std::vector<std::filesystem::path>& members,
                       const std::vector<std::filesystem::path>& removed);
bool replacementPending(const std::filesystem::path& dbf);
void recoverReplacement(const std::filesystem::path& dbf);

}  // namespace harvelo::dbase
