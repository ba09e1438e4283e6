#pragma once
// The folder of JSON files that stands in for an Outlook profile (layout in docs/groupware-stores.md):
//   <store>/profile.json                                   the profile: its name and its message stores
//   <store>/<folder>/store.json                            one message store: its folder tree and contacts
//   <store>/<folder>/attachments/<contact entry id>/<name> the files attached to a contact
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/automation/store_snapshot.h"

namespace harvelo::outlook {

using NamedTexts = std::vector<std::pair<std::string, std::string>>;  // name, value; names unique ignoring case

struct StoredContact {
  std::string entryId;  // hexadecimal
  NamedTexts properties;
  NamedTexts userProperties;
  std::optional<bool> hasPicture;  // not given: whether an attachment is named "ContactPicture.jpg"
  std::vector<std::string> attachments;
};

struct StoredFolder {
  std::string entryId;  // hexadecimal
  std::string name;
  int defaultItemType = 0;
  std::vector<StoredContact> items;
  std::vector<StoredFolder> folders;
};

struct StoredMessageStore {
  std::filesystem::path folder;  // relative to the store root
  std::string storeId;           // hexadecimal
  StoredFolder top;              // the store's top folder
};

struct StoredProfile {
  std::filesystem::path root;
  std::string name;  // "" accepts a logon to any profile name
  std::vector<StoredMessageStore> stores;
};

// Reads and checks profile.json and every store.json it names, recording them in `stamps`. Throws
// automation::AutomationError naming the file and the place of the first fault.
std::shared_ptr<const StoredProfile> loadOutlookStore(const std::filesystem::path& root,
                                                      automation::FileStamps& stamps);

}  // namespace harvelo::outlook
