#pragma once
// The folder of JSON files that stands in for a Tobit David installation (layout in
// docs/groupware-stores.md):
//   <store>/tobit.json                                 the user, the personal and global archives, the tree
//   <store>/<folder>/archive.json                      the address entries of one archive
//   <store>/<folder>/attachments/<entry id>/<name>     the files attached to an entry
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/automation/store_snapshot.h"
#include "platform/variant/variant.h"

namespace harvelo::tobit {

struct StoredEntry {
  std::int32_t id = 0;                                  // _id, unique in its archive
  std::vector<std::pair<std::string, Variant>> fields;  // names unique ignoring case
  std::vector<std::string> attachments;                 // file names as the entry lists them
};

struct StoredArchive {
  Variant id;                        // text or whole number; unique in the store (compared as text)
  std::string idText;                // the id as text
  std::string name;                  // DisplayName
  std::string fullPath;              // the names from the top of the tree, joined by "\" (unless given)
  std::filesystem::path folder;      // relative to the store root; empty: an archive without entries
  std::vector<StoredEntry> entries;  // read with the store
  std::vector<StoredArchive> archives;
};

struct StoredTobit {
  std::filesystem::path root;
  std::string user;
  std::string personalId;  // archive ids of the personal and the global address book ("" when none)
  std::string globalId;
  std::vector<StoredArchive> archives;
};

// Reads and checks tobit.json and the archive.json of every archive, recording them in `stamps`. Throws
// automation::AutomationError naming the file and the place of the first fault.
std::shared_ptr<const StoredTobit> loadTobitStore(const std::filesystem::path& root, automation::FileStamps& stamps);

// The archive whose id reads as `id` (without regard to case), or nullptr.
const StoredArchive* findArchive(const StoredTobit& store, const std::string& id);

}  // namespace harvelo::tobit
