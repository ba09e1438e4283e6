// The Outlook objects over a loaded JSON store.
#include <algorithm>
#include <optional>

#include "common/text/ascii_case.h"
#include "platform/automation/automation_error.h"
#include "platform/automation/store_files.h"
#include "platform/outlook/json_outlook_store.h"
#include "platform/outlook/outlook_factory.h"

namespace harvelo::outlook {

namespace fs = std::filesystem;
using automation::AutomationError;
using automation::IndexedCollection;
using automation::listCollection;

namespace {

using ProfilePtr = std::shared_ptr<const StoredProfile>;

const std::string* findText(const NamedTexts& texts, std::string_view name) {
  for (const auto& [key, value] : texts) {
    if (text::equalsIgnoringAsciiCase(key, name)) return &value;
  }
  return nullptr;
}

class StoredAttachment : public Attachment {
 public:
  StoredAttachment(ProfilePtr profile, std::string name, fs::path file)
      : profile_(std::move(profile)), name_(std::move(name)), file_(std::move(file)) {}
  std::string displayName() const override { return name_; }
  void saveAsFile(const fs::path& path) const override { automation::copyStoreFile(file_, path, "attachment file"); }

 private:
  ProfilePtr profile_;
  std::string name_;
  fs::path file_;
};

class StoredUserProperties : public UserProperties {
 public:
  StoredUserProperties(ProfilePtr profile, const StoredContact& contact)
      : profile_(std::move(profile)), contact_(contact) {}
  std::optional<std::string> item(std::string_view name) const override {
    const std::string* value = findText(contact_.userProperties, name);
    return value ? std::optional<std::string>(*value) : std::nullopt;
  }

 private:
  ProfilePtr profile_;
  const StoredContact& contact_;
};

class StoredContactItem : public ContactItem {
 public:
  StoredContactItem(ProfilePtr profile, const StoredMessageStore& store, const StoredContact& contact)
      : profile_(std::move(profile)), store_(store), contact_(contact) {}

  std::string property(std::string_view name) const override {
    if (text::equalsIgnoringAsciiCase(name, "EntryID")) return contact_.entryId;
    const std::string* value = findText(contact_.properties, name);
    return value ? *value : std::string();
  }

  bool hasPicture() const override {
    if (contact_.hasPicture) return *contact_.hasPicture;
    return std::any_of(contact_.attachments.begin(), contact_.attachments.end(), [](const std::string& name) {
      return text::equalsIgnoringAsciiCase(name, "ContactPicture.jpg");
    });
  }

  std::shared_ptr<UserProperties> userProperties() const override {
    return std::make_shared<StoredUserProperties>(profile_, contact_);
  }

  std::shared_ptr<Attachments> attachments() const override {
    std::vector<std::shared_ptr<Attachment>> list;
    for (const auto& name : contact_.attachments) {
      // Only the base name of an attachment leads to its file, and the file must lie inside the store.
      fs::path file;
      try {
        file = automation::pathInside(profile_->root,
                                      store_.folder / "attachments" / contact_.entryId / automation::safeBaseName(name),
                                      "attachment file");
      } catch (const AutomationError&) {
        file.clear();  // saving it fails with a message naming the missing file
      }
      list.push_back(std::make_shared<StoredAttachment>(profile_, name, file));
    }
    return listCollection<Attachment>(std::move(list), 1, "Attachments");
  }

 private:
  ProfilePtr profile_;
  const StoredMessageStore& store_;
  const StoredContact& contact_;
};

class StoredFolderObject : public Folder {
 public:
  StoredFolderObject(ProfilePtr profile, const StoredMessageStore& store, const StoredFolder& folder)
      : profile_(std::move(profile)), store_(store), folder_(folder) {}

  std::string entryId() const override { return folder_.entryId; }
  std::string storeId() const override { return store_.storeId; }
  std::string name() const override { return folder_.name; }
  int defaultItemType() const override { return folder_.defaultItemType; }

  std::shared_ptr<Items> items() const override {
    return std::make_shared<IndexedCollection<ContactItem>>(
        folder_.items.size(), 1, "Items", [profile = profile_, &store = store_, &folder = folder_](std::size_t i) {
          return std::make_shared<StoredContactItem>(profile, store, folder.items[i]);
        });
  }

  std::shared_ptr<Folders> folders() const override {
    std::vector<std::shared_ptr<Folder>> list;
    for (const auto& child : folder_.folders)
      list.push_back(std::make_shared<StoredFolderObject>(profile_, store_, child));
    return listCollection<Folder>(std::move(list), 1, "Folders");
  }

 private:
  ProfilePtr profile_;
  const StoredMessageStore& store_;
  const StoredFolder& folder_;
};

// A default folder that the store does not hold: empty, of the store given first.
class EmptyFolder : public Folder {
 public:
  EmptyFolder(std::string storeId, int type) : storeId_(std::move(storeId)), type_(type) {}
  std::string entryId() const override { return {}; }
  std::string storeId() const override { return storeId_; }
  std::string name() const override { return "Default folder " + std::to_string(type_); }
  int defaultItemType() const override { return type_ == 10 ? kContactItem : kMailItem; }
  std::shared_ptr<Items> items() const override { return listCollection<ContactItem>({}, 1, "Items"); }
  std::shared_ptr<Folders> folders() const override { return listCollection<Folder>({}, 1, "Folders"); }

 private:
  std::string storeId_;
  int type_;
};

const StoredFolder* findFolder(const StoredFolder& folder, const std::string& entryId) {
  if (text::equalsIgnoringAsciiCase(folder.entryId, entryId)) return &folder;
  for (const auto& child : folder.folders) {
    if (const StoredFolder* found = findFolder(child, entryId)) return found;
  }
  return nullptr;
}

class JsonNamespace : public Namespace {
 public:
  explicit JsonNamespace(fs::path root) : root_(std::move(root)) {}

  void logon(const std::string& profile, const std::string& /*password*/, bool /*showDialog*/,
             bool /*newSession*/) override {
    automation::StoreSnapshot<StoredProfile> snapshot(
        [root = root_](automation::FileStamps& stamps) { return loadOutlookStore(root, stamps); });
    const ProfilePtr loaded = snapshot.current();
    if (!profile.empty() && !loaded->name.empty() && !text::equalsIgnoringAsciiCase(profile, loaded->name)) {
      throw AutomationError("The MAPI profile \"" + profile +
                            "\" does not exist (the Outlook store holds the profile \"" + loaded->name + "\")");
    }
    snapshot_.emplace(std::move(snapshot));
  }

  std::shared_ptr<Folder> getDefaultFolder(int folderType) const override {
    const ProfilePtr profile = loggedOn("GetDefaultFolder");
    return std::make_shared<EmptyFolder>(profile->stores.empty() ? std::string() : profile->stores.front().storeId,
                                         folderType);
  }

  std::shared_ptr<Folder> getFolderFromId(const std::string& entryId, const std::string& storeId) const override {
    const ProfilePtr profile = loggedOn("GetFolderFromID");
    for (const auto& store : profile->stores) {
      if (!storeId.empty() && !text::equalsIgnoringAsciiCase(store.storeId, storeId)) continue;
      if (const StoredFolder* folder = entryId.empty() ? nullptr : findFolder(store.top, entryId)) {
        return std::make_shared<StoredFolderObject>(profile, store, *folder);
      }
    }
    throw AutomationError("GetFolderFromID: no folder has the entry id \"" + entryId + "\" in the store \"" + storeId +
                          "\"");
  }

  std::shared_ptr<Folders> folders() const override {
    const ProfilePtr profile = loggedOn("Folders");
    std::vector<std::shared_ptr<Folder>> list;
    for (const auto& store : profile->stores)
      list.push_back(std::make_shared<StoredFolderObject>(profile, store, store.top));
    return listCollection<Folder>(std::move(list), 1, "Folders");
  }

 private:
  // The store as it is now: read again when one of its files changed since it was read.
  ProfilePtr loggedOn(const char* member) const {
    if (!snapshot_) throw AutomationError(std::string("NameSpace.") + member + ": the MAPI session is not logged on");
    return snapshot_->current();
  }

  fs::path root_;
  mutable std::optional<automation::StoreSnapshot<StoredProfile>> snapshot_;
};

class JsonApplication : public Application {
 public:
  explicit JsonApplication(fs::path root) : root_(std::move(root)) {}
  std::shared_ptr<Namespace> getNamespace(const std::string& type) override {
    if (!text::equalsIgnoringAsciiCase(type, "MAPI"))
      throw AutomationError("GetNameSpace: unknown type \"" + type + "\"");
    if (!namespace_) namespace_ = std::make_shared<JsonNamespace>(root_);
    return namespace_;
  }

 private:
  fs::path root_;
  std::shared_ptr<JsonNamespace> namespace_;
};

void requireStore(std::string_view programId, std::string_view wanted, const std::optional<fs::path>& store) {
  if (!text::equalsIgnoringAsciiCase(programId, wanted) || !store) {
    throw AutomationError("no automation object is registered as \"" + std::string(programId) + "\"" +
                          (store ? std::string()
                                 : std::string(" (no Outlook store is configured: set ") + kOutlookStoreVariable +
                                       " to the store folder)"));
  }
}

}  // namespace

std::optional<fs::path> configuredOutlookStore() { return automation::storeFromEnvironment(kOutlookStoreVariable); }

bool isRegistered(std::string_view programId, const std::optional<fs::path>& store) {
  return store && (text::equalsIgnoringAsciiCase(programId, kApplicationId) ||
                   text::equalsIgnoringAsciiCase(programId, kSafeContactItemId));
}

std::shared_ptr<Application> createApplication(std::string_view programId, const std::optional<fs::path>& store) {
  requireStore(programId, kApplicationId, store);
  return std::make_shared<JsonApplication>(*store);
}

std::shared_ptr<SafeContactItem> createSafeContactItem(std::string_view programId,
                                                       const std::optional<fs::path>& store) {
  requireStore(programId, kSafeContactItemId, store);
  return std::make_shared<SafeContactItem>();
}

void SafeContactItem::setItem(std::shared_ptr<ContactItem> item) { item_ = std::move(item); }

const ContactItem& SafeContactItem::item() const {
  if (!item_) throw AutomationError("SafeContactItem: no Item has been set");
  return *item_;
}

std::string SafeContactItem::property(std::string_view name) const { return item().property(name); }
bool SafeContactItem::hasPicture() const { return item().hasPicture(); }
std::shared_ptr<UserProperties> SafeContactItem::userProperties() const { return item().userProperties(); }
std::shared_ptr<Attachments> SafeContactItem::attachments() const { return item().attachments(); }

}  // namespace harvelo::outlook
