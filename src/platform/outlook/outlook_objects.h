#pragma once
// The Outlook object model as the synchronisation program and the job editor use it ("Outlook.Application"
// and "vxredemption.SafeContactItem"). Collections count from 1, as in Outlook.
//
//   application.GetNameSpace("MAPI")                 Application::getNamespace     -> namespace
//   namespace.Logon(profile, password, show, new)    Namespace::logon
//   namespace.GetDefaultFolder(type)                 Namespace::getDefaultFolder   -> folder
//   namespace.GetFolderFromID(entryId, storeId)      Namespace::getFolderFromId    -> folder
//   namespace.Folders                                Namespace::folders            -> the stores' top folders
//   folder.EntryID, StoreID, Name, DefaultItemType   Folder::entryId, storeId, name, defaultItemType
//   folder.Items, folder.Folders                     Folder::items, Folder::folders
//   item.<property> (FirstName, EntryID, ...)        ContactItem::property         -> text
//   item.HasPicture                                  ContactItem::hasPicture
//   item.UserProperties.Item(name).Value             ContactItem::userProperties, UserProperties::item
//   item.Attachments                                 ContactItem::attachments
//   attachment.DisplayName, SaveAsFile(path)         Attachment::displayName, saveAsFile
//   SafeContactItem.Item = item                      SafeContactItem::setItem
//
// Every object keeps what it needs alive, so objects may be released in any order. Failures throw
// automation::AutomationError with a message naming what was wrong.
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/automation/collection.h"

namespace harvelo::outlook {

// Values of the item type a folder holds by default (Folder::defaultItemType).
inline constexpr int kMailItem = 0;
inline constexpr int kContactItem = 2;

class Attachment {
 public:
  virtual ~Attachment() = default;
  virtual std::string displayName() const = 0;
  // Writes the attachment to the file at path (replaced when it exists); its folder must exist.
  virtual void saveAsFile(const std::filesystem::path& path) const = 0;
};
using Attachments = automation::Collection<Attachment>;

class UserProperties {
 public:
  virtual ~UserProperties() = default;
  // The value of the user-defined property of that name (compared without regard to case), or nothing
  // when the item has no such property.
  virtual std::optional<std::string> item(std::string_view name) const = 0;
};

class ContactItem {
 public:
  virtual ~ContactItem() = default;
  // A property by its Outlook name, compared without regard to case ("FirstName", "Email1AddressType",
  // "EntryID", ...). A property the contact does not fill reads as "".
  virtual std::string property(std::string_view name) const = 0;
  virtual bool hasPicture() const = 0;
  virtual std::shared_ptr<UserProperties> userProperties() const = 0;
  virtual std::shared_ptr<Attachments> attachments() const = 0;
};
using Items = automation::Collection<ContactItem>;

class Folder;
using Folders = automation::Collection<Folder>;

class Folder {
 public:
  virtual ~Folder() = default;
  virtual std::string entryId() const = 0;
  virtual std::string storeId() const = 0;
  virtual std::string name() const = 0;
  virtual int defaultItemType() const = 0;
  virtual std::shared_ptr<Items> items() const = 0;
  virtual std::shared_ptr<Folders> folders() const = 0;
};

class Namespace {
 public:
  virtual ~Namespace() = default;
  // Logs on to the profile (empty: the default profile). Throws when the profile cannot be used.
  virtual void logon(const std::string& profile, const std::string& password, bool showDialog, bool newSession) = 0;
  // The default folder of the given kind (Outlook's olDefaultFolders numbers); throws before a logon.
  virtual std::shared_ptr<Folder> getDefaultFolder(int folderType) const = 0;
  // The folder of that entry id in the store of that store id (an empty store id searches every store);
  // throws when there is none.
  virtual std::shared_ptr<Folder> getFolderFromId(const std::string& entryId, const std::string& storeId) const = 0;
  // The top folder of every store of the profile.
  virtual std::shared_ptr<Folders> folders() const = 0;
};

class Application {
 public:
  virtual ~Application() = default;
  // The namespace of that type; only "MAPI" exists.
  virtual std::shared_ptr<Namespace> getNamespace(const std::string& type) = 0;
};

// A contact item read through "vxredemption.SafeContactItem": it answers the properties of the item it is
// given.
class SafeContactItem : public ContactItem {
 public:
  void setItem(std::shared_ptr<ContactItem> item);

  std::string property(std::string_view name) const override;
  bool hasPicture() const override;
  std::shared_ptr<UserProperties> userProperties() const override;
  std::shared_ptr<Attachments> attachments() const override;

 private:
  const ContactItem& item() const;
  std::shared_ptr<ContactItem> item_;
};

}  // namespace harvelo::outlook
