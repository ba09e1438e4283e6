#pragma once
// The GroupWise automation objects ("NovellGroupWareSession") as the synchronisation program and the job
// editor use them. Collections count from 1, as in GroupWise.
//
//   session.Login(user, "", password, "", 0)        Session::login         -> account
//   session.MultiLogin(user, "", password, "", 0)   Session::multiLogin    -> account
//   session.Login("", "")                           Session::login({}, {}) -> account
//   account.MultiLoginAddressBookSupport = true     Account::setMultiLoginAddressBookSupport
//   account.AddressBooks (Count, Item(k))           Account::addressBooks
//   book.objType, name, AddressBookEntries          AddressBook::objType, name, addressBookEntries
//   entry.objtype, DisplayName, fields              AddressBookEntry::objType, displayName, fields
//   entry.HasThumbnailImage, SaveThumbnailImageToJPGFile(file)
//                                                   AddressBookEntry::hasThumbnailImage, saveThumbnailImageToJpgFile
//   field.FieldID, value                            Field::fieldId, value
//
// Every object keeps what it needs alive. Failures throw automation::AutomationError naming what was wrong.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "platform/automation/collection.h"
#include "platform/variant/variant.h"

namespace harvelo::groupwise {

// Address-book types (AddressBook::objType).
inline constexpr int kForeignBook = 0;
inline constexpr int kUserBook = 1;
inline constexpr int kSystemBook = 2;

class Field {
 public:
  virtual ~Field() = default;
  // The field's MAPI property tag (0x3A11001E for the surname, ...).
  virtual std::uint32_t fieldId() const = 0;
  virtual Variant value() const = 0;
};
using Fields = automation::Collection<Field>;

class AddressBookEntry {
 public:
  virtual ~AddressBookEntry() = default;
  // 1 for a user, 3 for a contact; other types are groups and resources.
  virtual int objType() const = 0;
  virtual std::string displayName() const = 0;
  virtual std::shared_ptr<Fields> fields() const = 0;
  virtual bool hasThumbnailImage() const = 0;
  // Writes the entry's thumbnail picture to the file (replaced when it exists); its folder must exist.
  virtual void saveThumbnailImageToJpgFile(const std::filesystem::path& file) const = 0;
};
using AddressBookEntries = automation::Collection<AddressBookEntry>;

class AddressBook {
 public:
  virtual ~AddressBook() = default;
  // kSystemBook, kUserBook or kForeignBook.
  virtual int objType() const = 0;
  virtual std::string name() const = 0;
  virtual std::shared_ptr<AddressBookEntries> addressBookEntries() const = 0;
};
using AddressBooks = automation::Collection<AddressBook>;

class Account {
 public:
  virtual ~Account() = default;
  virtual void setMultiLoginAddressBookSupport(bool on) = 0;
  virtual bool multiLoginAddressBookSupport() const = 0;
  virtual std::shared_ptr<AddressBooks> addressBooks() const = 0;
};

class Session {
 public:
  virtual ~Session() = default;
  // Logs in as `user` (empty user and password: the user of the GroupWise client already running). Throws
  // when the login fails.
  virtual std::shared_ptr<Account> login(const std::string& user, const std::string& password) = 0;
  // The silent login that may run beside another GroupWise session; throws when it fails.
  virtual std::shared_ptr<Account> multiLogin(const std::string& user, const std::string& password) = 0;
};

}  // namespace harvelo::groupwise
