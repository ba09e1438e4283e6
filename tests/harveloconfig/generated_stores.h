#pragma once
// Outlook, Tobit David and GroupWise stores written for the pickers' tests and benchmark: folder and
// archive trees of a given depth and width.
#include <filesystem>
#include <string>
#include <vector>

namespace harvelo::test {

// The path of a generated folder: its positions from the top, "0.2.1".
std::string GeneratedPath(const std::vector<int>& positions);

// An Outlook profile "Outlook" with one message store "Mailbox" whose top folder holds `depth` levels of
// `width` folders. A folder at an even position is a contact folder named "Contacts <path>", one at an odd
// position a mail folder named "Mail <path>"; entry ids are "E" followed by the hexadecimal bytes of the
// path. The store id is kGeneratedStoreId. Returns the number of folders below the top folder.
inline constexpr const char* kGeneratedStoreId = "5354303031";
int WriteOutlookStore(const std::filesystem::path& root, int depth, int width);
// The entry id of the generated folder at `path` ("" for the store's top folder).
std::string GeneratedEntryId(const std::string& path);

// A Tobit store with `depth` levels of `width` archives: archive ID "A<path>" ("A0.2.1"), display name
// "Archive <path>".
int WriteTobitStore(const std::filesystem::path& root, int depth, int width);

// A GroupWise store of user "aberger" with the address books given as (name, objType).
void WriteGroupwiseStore(const std::filesystem::path& root, const std::vector<std::pair<std::string, int>>& books);

}  // namespace harvelo::test
