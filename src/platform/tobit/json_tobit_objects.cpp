// The Tobit David objects over a loaded JSON store.
#include "common/text/ascii_case.h"
#include "platform/automation/automation_error.h"
#include "platform/automation/store_files.h"
#include "platform/tobit/json_tobit_store.h"
#include "platform/tobit/tobit_factory.h"

namespace harvelo::tobit {

namespace fs = std::filesystem;
using automation::AutomationError;
using automation::IndexedCollection;

namespace {

using StorePtr = std::shared_ptr<const StoredTobit>;

// An archive the store does not hold (a personal or global address book that was not named): no entries.
const StoredArchive& EmptyArchive(const char* name) {
  static const StoredArchive personal = [] {
    StoredArchive a;
    a.id = Variant::string("");
    a.name = a.fullPath = "Personal Addresses";
    return a;
  }();
  static const StoredArchive global = [] {
    StoredArchive a;
    a.id = Variant::string("");
    a.name = a.fullPath = "Global Addresses";
    return a;
  }();
  return std::string_view(name) == "personal" ? personal : global;
}

class StoredAttachment : public Attachment {
 public:
  StoredAttachment(StorePtr store, const StoredArchive& archive, std::int32_t entryId, std::string name)
      : store_(std::move(store)), archive_(archive), entryId_(entryId), name_(std::move(name)) {}

  std::string fileType() const override {
    const auto dot = name_.find_last_of('.');
    return dot == std::string::npos ? std::string() : name_.substr(dot + 1);
  }
  std::string fileName() const override { return name_; }

  void copyOut(const fs::path& folder, const std::string& name) const override {
    if (name.empty() || name == "." || name == ".." ||
        name.find_first_of(std::string("/\\\0", 3)) != std::string::npos) {
      throw AutomationError("copyout: \"" + name + "\" is no plain file name");
    }
    // Only the base name of an attachment leads to its file, and the file must lie inside the store.
    const fs::path source = automation::pathInside(
        store_->root, archive_.folder / "attachments" / std::to_string(entryId_) / automation::safeBaseName(name_),
        "attachment file");
    automation::copyStoreFile(source, folder / name, "attachment file");
  }

 private:
  StorePtr store_;
  const StoredArchive& archive_;
  std::int32_t entryId_;
  std::string name_;
};

class StoredAddressEntry : public AddressEntry {
 public:
  StoredAddressEntry(StorePtr store, const StoredArchive& archive, const StoredEntry& entry)
      : store_(std::move(store)), archive_(archive), entry_(entry) {}

  Variant id() const override { return Variant::int32(entry_.id); }

  Variant getField(const std::string& name) const override {
    if (const Variant* value = find(name)) return *value;
    throw AutomationError("getfield: the address entry " + std::to_string(entry_.id) + " has no field \"" + name +
                          "\"");
  }

  std::optional<Variant> findField(const std::string& name) const override {
    const Variant* value = find(name);
    return value ? std::optional<Variant>(*value) : std::nullopt;
  }

  Variant property(std::string_view name) const override {
    const Variant* value = find(name);
    return value ? *value : Variant();
  }

  std::shared_ptr<Attachments> attachments() const override {
    return std::make_shared<IndexedCollection<Attachment>>(
        entry_.attachments.size(), 0, "attachments",
        [store = store_, &archive = archive_, &entry = entry_](std::size_t i) {
          return std::make_shared<StoredAttachment>(store, archive, entry.id, entry.attachments[i]);
        });
  }

 private:
  const Variant* find(std::string_view name) const {
    if (name.empty()) return nullptr;
    for (const auto& [field, value] : entry_.fields) {
      if (text::equalsIgnoringAsciiCase(field, name)) return &value;
    }
    return nullptr;
  }

  StorePtr store_;
  const StoredArchive& archive_;
  const StoredEntry& entry_;
};

class StoredItem : public AddressBookItem {
 public:
  explicit StoredItem(std::shared_ptr<AddressEntry> entry) : entry_(std::move(entry)) {}
  std::shared_ptr<AddressEntry> addressItem() const override { return entry_; }

 private:
  std::shared_ptr<AddressEntry> entry_;
};

std::shared_ptr<Archives> ArchivesOf(StorePtr store, const std::vector<StoredArchive>& archives);

class StoredArchiveObject : public Archive, public std::enable_shared_from_this<StoredArchiveObject> {
 public:
  StoredArchiveObject(StorePtr store, const StoredArchive& archive) : store_(std::move(store)), archive_(archive) {}
  Variant id() const override { return archive_.id; }
  std::string displayName() const override { return archive_.name; }
  std::string fullPath() const override { return archive_.fullPath; }
  std::shared_ptr<AddressBook> addressBook() const override;
  std::shared_ptr<Archives> archives() const override { return ArchivesOf(store_, archive_.archives); }
  const StoredArchive& stored() const { return archive_; }
  const StorePtr& store() const { return store_; }

 private:
  StorePtr store_;
  const StoredArchive& archive_;
};

class StoredAddressBook : public AddressBook {
 public:
  explicit StoredAddressBook(std::shared_ptr<const StoredArchiveObject> archive) : archive_(std::move(archive)) {}

  int count() const override { return static_cast<int>(archive_->stored().entries.size()); }
  std::shared_ptr<AddressBookItem> item(int index) const override {
    const auto& entries = archive_->stored().entries;
    if (index < 0 || index >= static_cast<int>(entries.size())) {
      throw AutomationError("AddressBook.Item(" + std::to_string(index) + "): no such item (the address book holds " +
                            std::to_string(entries.size()) + ", counted from 0)");
    }
    return std::make_shared<StoredItem>(std::make_shared<StoredAddressEntry>(archive_->store(), archive_->stored(),
                                                                             entries[static_cast<std::size_t>(index)]));
  }
  std::shared_ptr<Archive> archive() const override { return std::const_pointer_cast<StoredArchiveObject>(archive_); }

 private:
  std::shared_ptr<const StoredArchiveObject> archive_;
};

std::shared_ptr<AddressBook> StoredArchiveObject::addressBook() const {
  return std::make_shared<StoredAddressBook>(shared_from_this());
}

std::shared_ptr<Archives> ArchivesOf(StorePtr store, const std::vector<StoredArchive>& archives) {
  return std::make_shared<IndexedCollection<Archive>>(
      archives.size(), 0, "archives", [store = std::move(store), &archives](std::size_t i) {
        return std::make_shared<StoredArchiveObject>(store, archives[i]);
      });
}

class StoredArchiveRoot : public ArchiveRoot {
 public:
  explicit StoredArchiveRoot(StorePtr store) : store_(std::move(store)) {}
  std::shared_ptr<Archives> archives() const override { return ArchivesOf(store_, store_->archives); }

 private:
  StorePtr store_;
};

class StoredUser : public User {
 public:
  explicit StoredUser(StorePtr store) : store_(std::move(store)) {}
  std::string name() const override { return store_->user; }

 private:
  StorePtr store_;
};

class StoredSession : public Session {
 public:
  explicit StoredSession(fs::path root)
      : snapshot_([root = std::move(root)](automation::FileStamps& stamps) { return loadTobitStore(root, stamps); }) {
    snapshot_.current();
  }

  std::shared_ptr<User> user() const override { return std::make_shared<StoredUser>(snapshot_.current()); }
  std::shared_ptr<AddressBook> personalAddressBook() const override {
    return bookOf(&StoredTobit::personalId, "personal");
  }
  std::shared_ptr<AddressBook> globalAddressBook() const override { return bookOf(&StoredTobit::globalId, "global"); }

  std::shared_ptr<Archive> archiveFromId(const std::string& id) const override {
    const StorePtr store = snapshot_.current();
    const StoredArchive* archive = findArchive(*store, id);
    if (!archive) throw AutomationError("ArchiveFromID: the Tobit store holds no archive with the id \"" + id + "\"");
    return std::make_shared<StoredArchiveObject>(store, *archive);
  }

  std::shared_ptr<ArchiveRoot> archiveRoot() const override {
    return std::make_shared<StoredArchiveRoot>(snapshot_.current());
  }

 private:
  std::shared_ptr<AddressBook> bookOf(std::string StoredTobit::*id, const char* which) const {
    const StorePtr store = snapshot_.current();
    const std::string& archiveId = (*store).*id;
    const StoredArchive* archive = archiveId.empty() ? &EmptyArchive(which) : findArchive(*store, archiveId);
    return std::make_shared<StoredArchiveObject>(store, *archive)->addressBook();
  }

  // The store as it is now: read again when one of its files changed since it was read.
  mutable automation::StoreSnapshot<StoredTobit> snapshot_;
};

class JsonApi : public Api {
 public:
  explicit JsonApi(fs::path root) : root_(std::move(root)) {}
  std::shared_ptr<Session> logon() override { return std::make_shared<StoredSession>(root_); }

 private:
  fs::path root_;
};

}  // namespace

std::optional<fs::path> configuredTobitStore() { return automation::storeFromEnvironment(kTobitStoreVariable); }

std::shared_ptr<Api> createApi(std::string_view programId, const std::optional<fs::path>& store) {
  if (!text::equalsIgnoringAsciiCase(programId, kApiId)) {
    throw AutomationError("no automation object is registered as \"" + std::string(programId) + "\"");
  }
  if (!store) {
    throw AutomationError(std::string(programId) + " cannot be created: no Tobit store is configured (set " +
                          kTobitStoreVariable + " to the store folder)");
  }
  return std::make_shared<JsonApi>(*store);
}

}  // namespace harvelo::tobit
