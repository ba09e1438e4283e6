#pragma once
// The Tobit David automation objects ("DVOBJAPILib.DvISEAPI") as the synchronisation program and the job
// editor use them. Collections count from 0, as in Tobit David.
//
//   api.Logon                                   Api::logon                    -> session
//   session.User                                Session::user                 -> user
//   session.PersonalAddressBook, GlobalAddressBook  Session::personalAddressBook, globalAddressBook
//   session.ArchiveFromID(id text)              Session::archiveFromId        -> archive
//   session.ArchiveRoot.archives                Session::archiveRoot, ArchiveRoot::archives
//   addressbook.Archive, Count, Item(i)         AddressBook::archive, count, item -> item
//   archive.addressbook, fullpath, ID, DisplayName, archives
//                                               Archive::addressBook, fullPath, id, displayName, archives
//   item.AddressItem                            AddressBookItem::addressItem  -> address entry
//   entry._id, getfield(name), <property>       AddressEntry::id, getField, property
//   entry.attachments (count, item(i))          AddressEntry::attachments
//   attachment.filetype, filename, copyout(folder, name)  Attachment::fileType, fileName, copyOut
//
// Every object keeps what it needs alive. Failures throw automation::AutomationError naming what was wrong.
#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "platform/automation/collection.h"
#include "platform/variant/variant.h"

namespace harvelo::tobit {

class Attachment {
 public:
  virtual ~Attachment() = default;
  virtual std::string fileType() const = 0;
  virtual std::string fileName() const = 0;
  // Writes the attachment as the file `name` in `folder`. `name` must be a plain file name (no folder
  // part); the folder must exist.
  virtual void copyOut(const std::filesystem::path& folder, const std::string& name) const = 0;
};
using Attachments = automation::Collection<Attachment>;

class AddressEntry {
 public:
  virtual ~AddressEntry() = default;
  // The entry's number in its archive (_id).
  virtual Variant id() const = 0;
  // The field of that name (compared without regard to case); throws when the entry has no such field.
  virtual Variant getField(const std::string& name) const = 0;
  // getField without the throw: nothing where getField throws. A run asks for many fields an entry does
  // not have, and a throw for each costs more than the rest of the entry.
  virtual std::optional<Variant> findField(const std::string& name) const {
    try {
      return getField(name);
    } catch (const std::exception&) {
      return std::nullopt;
    }
  }
  // A property of the entry by name (LastName, FirstName, salutation, company, zipcode, city, street,
  // country, phoneoffice, phonemobile, phoneprivate, faxnumber, email, altemail, website); empty when the
  // entry does not fill it.
  virtual Variant property(std::string_view name) const = 0;
  virtual std::shared_ptr<Attachments> attachments() const = 0;
};

class AddressBookItem {
 public:
  virtual ~AddressBookItem() = default;
  virtual std::shared_ptr<AddressEntry> addressItem() const = 0;
};

class Archive;
using Archives = automation::Collection<Archive>;

// An address book: its entries (Count, Item from 0) and its archive.
class AddressBook : public automation::Collection<AddressBookItem> {
 public:
  virtual std::shared_ptr<Archive> archive() const = 0;
};

class Archive {
 public:
  virtual ~Archive() = default;
  virtual Variant id() const = 0;
  virtual std::string displayName() const = 0;
  virtual std::string fullPath() const = 0;
  virtual std::shared_ptr<AddressBook> addressBook() const = 0;
  // The archives below this one.
  virtual std::shared_ptr<Archives> archives() const = 0;
};

class ArchiveRoot {
 public:
  virtual ~ArchiveRoot() = default;
  virtual std::shared_ptr<Archives> archives() const = 0;
};

class User {
 public:
  virtual ~User() = default;
  virtual std::string name() const = 0;
};

class Session {
 public:
  virtual ~Session() = default;
  virtual std::shared_ptr<User> user() const = 0;
  virtual std::shared_ptr<AddressBook> personalAddressBook() const = 0;
  virtual std::shared_ptr<AddressBook> globalAddressBook() const = 0;
  // The archive of that ID (compared as text, without regard to case); throws when there is none.
  virtual std::shared_ptr<Archive> archiveFromId(const std::string& id) const = 0;
  virtual std::shared_ptr<ArchiveRoot> archiveRoot() const = 0;
};

class Api {
 public:
  virtual ~Api() = default;
  // Logs on to the store; throws when it cannot be read.
  virtual std::shared_ptr<Session> logon() = 0;
};

}  // namespace harvelo::tobit
