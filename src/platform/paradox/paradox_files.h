#pragma once
// The files of one Paradox table: name.db (records), name.px (primary index), name.mb (memos and blobs),
// name.Xnn/.Ynn and .XGn/.YGn (secondary indexes), name.val (validity checks), name.tv and name.fam
// (settings of the Paradox program). Files copied from Windows may carry their names in any case.
#include <filesystem>
#include <string>
#include <vector>

namespace harvelo::paradox {

// A member beside the .db: the existing file with that extension in either case, otherwise the name with
// the extension in the case of the .db's own extension.
std::filesystem::path memberPath(const std::filesystem::path& db, const std::string& lowerExtension);

// Whether an extension (".X01", ".yg0", ...) names a secondary-index file.
bool isSecondaryIndexExtension(const std::string& extension);

// The secondary-index files of the table (.Xnn, .Ynn, .XGn, .YGn), sorted by name.
std::vector<std::filesystem::path> secondaryIndexFiles(const std::filesystem::path& db);

// Every file of the table that exists, the .db first.
std::vector<std::filesystem::path> existingParadoxFamily(const std::filesystem::path& db);

// Whole-family operations on a closed table. The members keep their extensions and take the target's name.
// TargetExists when the target .db exists (copy without overwrite, rename); FileNotFound when the source
// .db does not; a target extension other than the source's: ExtensionMismatch.
void copyParadoxTable(const std::filesystem::path& source, const std::filesystem::path& target, bool overwrite);
void renameParadoxTable(const std::filesystem::path& source, const std::filesystem::path& target);
void deleteParadoxTable(const std::filesystem::path& db);

}  // namespace harvelo::paradox
