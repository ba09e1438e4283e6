#pragma once
// The folder of JSON files that stands in for a GroupWise post office (layout in docs/groupware-stores.md):
//   <store>/groupwise.json                 the user and the address books
//   <store>/<folder>/book.json             the entries of one address book
//   <store>/<folder>/thumbnails/<name>     the thumbnail pictures of its entries
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/automation/store_snapshot.h"
#include "platform/variant/variant.h"

namespace harvelo::groupwise {

struct StoredEntry {
  int objType = 1;
  std::string displayName;
  std::vector<std::pair<std::uint32_t, Variant>> fields;  // in the order given; a tag may repeat
  std::string thumbnail;                                  // file name below thumbnails/, "" for none
};

struct StoredBook {
  std::string name;
  int objType = 1;
  std::filesystem::path folder;  // relative to the store root; empty: a book without entries
  std::vector<StoredEntry> entries;
};

struct StoredPostOffice {
  std::filesystem::path root;
  std::string user;  // "" accepts a login of any user
  std::vector<StoredBook> books;
};

// Reads and checks groupwise.json and every book.json, recording them in `stamps`. Throws
// automation::AutomationError naming the file and the place of the first fault.
std::shared_ptr<const StoredPostOffice> loadGroupwiseStore(const std::filesystem::path& root,
                                                           automation::FileStamps& stamps);

}  // namespace harvelo::groupwise
