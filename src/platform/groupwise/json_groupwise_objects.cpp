// The GroupWise objects over a loaded JSON store.
#include "common/text/ascii_case.h"
#include "platform/automation/automation_error.h"
#include "platform/automation/store_files.h"
#include "platform/groupwise/groupwise_factory.h"
#include "platform/groupwise/json_groupwise_store.h"

namespace harvelo::groupwise {

namespace fs = std::filesystem;
using automation::AutomationError;
using automation::IndexedCollection;

namespace {

using OfficePtr = std::shared_ptr<const StoredPostOffice>;

// The field's tag and value live inside the loaded post office, and field_ refers to them there;
// office_ keeps that store alive for as long as this object exists.
class StoredField : public Field {
 public:
  StoredField(OfficePtr office, const std::pair<std::uint32_t, Variant>& field)
      : office_(std::move(office)), field_(field) {}
  std::uint32_t fieldId() const override { return field_.first; }
  Variant value() const override { return field_.second; }

 private:
  OfficePtr office_;
  const std::pair<std::uint32_t, Variant>& field_;
};

// book_ and entry_ point into the post office that office_ holds, so they stay valid however long
// the caller keeps the entry.
class StoredEntryObject : public AddressBookEntry {
 public:
  StoredEntryObject(OfficePtr office, const StoredBook& book, const StoredEntry& entry)
      : office_(std::move(office)), book_(book), entry_(entry) {}

  int objType() const override { return entry_.objType; }
  std::string displayName() const override { return entry_.displayName; }
  std::shared_ptr<Fields> fields() const override {
    // Each item of the collection becomes a new StoredField over one stored pair, sharing the
    // office pointer; a repeated tag appears as separate items in the stored order.
    return std::make_shared<IndexedCollection<Field>>(entry_.fields.size(), 1, "fields",
                                                      [office = office_, &entry = entry_](std::size_t i) {
                                                        return std::make_shared<StoredField>(office, entry.fields[i]);
                                                      });
  }
  bool hasThumbnailImage() const override { return !entry_.thumbnail.empty(); }

  void saveThumbnailImageToJpgFile(const fs::path& file) const override {
    // Without a thumbnail name this is an error rather than doing nothing, which matches
    // hasThumbnailImage returning false.
    if (entry_.thumbnail.empty()) {
      throw AutomationError("SaveThumbnailImageToJPGFile: \"" + entry_.displayName + "\" has no thumbnail");
    }
    // The picture is read from <store>/<book folder>/thumbnails/. The stored name goes through
    // safeBaseName, and the joined path goes through pathInside against the store root, before
    // copyStoreFile writes it over the target file.
    const fs::path source = automation::pathInside(
        office_->root, book_.folder / "thumbnails" / automation::safeBaseName(entry_.thumbnail), "thumbnail file");
    automation::copyStoreFile(source, file, "thumbnail file");
  }

 private:
  OfficePtr office_;
  const StoredBook& book_;
  const StoredEntry& entry_;
};

class StoredBookObject : public AddressBook {
 public:
  StoredBookObject(OfficePtr office, const StoredBook& book) : office_(std::move(office)), book_(book) {}
  int objType() const override { return book_.objType; }
  std::string name() const override { return book_.name; }
  std::shared_ptr<AddressBookEntries> addressBookEntries() const override {
    // Entry objects are built on demand for each item, and every one shares the office pointer
    // that its book and entry references depend on.
    return std::make_shared<IndexedCollection<AddressBookEntry>>(
        book_.entries.size(), 1, "AddressBookEntries", [office = office_, &book = book_](std::size_t i) {
          return std::make_shared<StoredEntryObject>(office, book, book.entries[i]);
        });
  }

 private:
  OfficePtr office_;
  const StoredBook& book_;
};

class StoredAccount : public Account {
 public:
  explicit StoredAccount(automation::StoreSnapshot<StoredPostOffice> snapshot) : snapshot_(std::move(snapshot)) {}
  // The flag is only stored and read back here; it does not change which address books are listed.
  void setMultiLoginAddressBookSupport(bool on) override { multiLoginBooks_ = on; }
  bool multiLoginAddressBookSupport() const override { return multiLoginBooks_; }
  std::shared_ptr<AddressBooks> addressBooks() const override {
    // current() may read the store again. The new collection and its books keep this office
    // pointer, so collections fetched earlier go on showing the older store.
    const OfficePtr office = snapshot_.current();
    return std::make_shared<IndexedCollection<AddressBook>>(
        office->books.size(), 1, "AddressBooks",
        [office](std::size_t i) { return std::make_shared<StoredBookObject>(office, office->books[i]); });
  }

 private:
  // The store as it is now: read again when one of its files changed since it was read.
  mutable automation::StoreSnapshot<StoredPostOffice> snapshot_;
  bool multiLoginBooks_ = false;
};

class JsonSession : public Session {
 public:
  explicit JsonSession(fs::path root) : root_(std::move(root)) {}

  std::shared_ptr<Account> login(const std::string& user, const std::string& password) override {
    return open("Login", user, password);
  }
  std::shared_ptr<Account> multiLogin(const std::string& user, const std::string& password) override {
    return open("MultiLogin", user, password);
  }

 private:
  // The store has no passwords: who may read it is settled by the folder's file permissions. A store that
  // names its user accepts only that user (or a login without a user).
  std::shared_ptr<Account> open(const char* call, const std::string& user, const std::string& /*password*/) {
    // Asking for current() right away makes the login read the store, so a fault in its files
    // becomes the login's AutomationError.
    automation::StoreSnapshot<StoredPostOffice> snapshot(
        [root = root_](automation::FileStamps& stamps) { return loadGroupwiseStore(root, stamps); });
    const OfficePtr office = snapshot.current();
    // A login is refused only when both the given user and the store's user are non-empty and
    // differ beyond ASCII case. For example, "Admin" against a store user "admin" passes, and an
    // empty user passes against any store.
    if (!user.empty() && !office->user.empty() && !text::equalsIgnoringAsciiCase(user, office->user)) {
      throw AutomationError(std::string(call) + " failed: the user \"" + user + "\" is not known to this post office");
    }
    return std::make_shared<StoredAccount>(std::move(snapshot));
  }

  fs::path root_;
};

}  // namespace

std::optional<fs::path> configuredGroupwiseStore() { return automation::storeFromEnvironment(kGroupwiseStoreVariable); }

std::shared_ptr<Session> createSession(std::string_view programId, const std::optional<fs::path>& store) {
  // The identifier is compared without regard to ASCII case, so "novellgroupwaresession" is
  // accepted.
  if (!text::equalsIgnoringAsciiCase(programId, kSessionId)) {
    throw AutomationError("no automation object is registered as \"" + std::string(programId) + "\"");
  }
  if (!store) {
    throw AutomationError(std::string(programId) + " cannot be created: no GroupWise store is configured (set " +
                          kGroupwiseStoreVariable + " to the store folder)");
  }
  // The folder is only remembered here; it is first read at a login, so a missing or broken store
  // fails there.
  return std::make_shared<JsonSession>(*store);
}

}  // namespace harvelo::groupwise
