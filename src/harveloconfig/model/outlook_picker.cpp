/*
 * Adapts an Outlook MAPI namespace to the lazy folder tree. Levels wrap Folders collections,
 * folders give records whose id is the EntryID, and a node being opened is fetched again from its
 * EntryID and StoreID. At its first tick the picker takes the connection's running application and
 * builds the browser on its MAPI namespace. On a node click it fills or clears the selection by
 * the node's selected image.
 */
#include "harveloconfig/model/outlook_picker.h"

#include <exception>

#include "platform/automation/automation_error.h"

namespace harvelo::editor {
namespace {

class OutlookFolder : public BrowsedFolder {
 public:
  OutlookFolder(std::shared_ptr<outlook::Folder> folder, int selectableType)
      : folder_(std::move(folder)), selectableType_(selectableType) {}

  FolderRecord Record(const FolderRecord* parent) override {
    FolderRecord record;
    record.id = folder_->entryId();
    record.storeId = folder_->storeId();
    record.caption = folder_->name();
    // The path grows from the parent's: parent "Mailbox->Contacts" and caption "Team" give
    // "Mailbox->Contacts->Team".
    record.path = parent == nullptr ? record.caption : parent->path + "->" + record.caption;
    // Only a folder whose default item type equals the selectable type gets kSelectedFolderImage,
    // which SelectNode tests.
    const bool selectable = folder_->defaultItemType() == selectableType_;
    record.image = selectable ? kSelectableFolderImage : kPlainFolderImage;
    record.selectedImage = selectable ? kSelectedFolderImage : kPlainFolderImage;
    return record;
  }
  std::unique_ptr<FolderLevel> Subfolders() override;

 private:
  std::shared_ptr<outlook::Folder> folder_;
  int selectableType_;
};

// A Folders collection; Outlook counts its items from 1.
class OutlookLevel : public FolderLevel {
 public:
  OutlookLevel(std::shared_ptr<outlook::Folders> folders, int selectableType)
      : folders_(std::move(folders)), selectableType_(selectableType) {}
  int Count() override { return folders_->count(); }
  std::unique_ptr<BrowsedFolder> Item(int position) override {
    // Position 0 of the tree is Outlook's item 1.
    return std::make_unique<OutlookFolder>(folders_->item(position + 1), selectableType_);
  }

 private:
  std::shared_ptr<outlook::Folders> folders_;
  int selectableType_;
};

std::unique_ptr<FolderLevel> OutlookFolder::Subfolders() {
  return std::make_unique<OutlookLevel>(folder_->folders(), selectableType_);
}

}  // namespace

OutlookFolderBrowser::OutlookFolderBrowser(std::shared_ptr<outlook::Namespace> mapi, int selectableType)
    : namespace_(std::move(mapi)), selectableType_(selectableType) {}

std::unique_ptr<FolderLevel> OutlookFolderBrowser::TopLevel() {
  return std::make_unique<OutlookLevel>(namespace_->folders(), selectableType_);
}

std::unique_ptr<FolderLevel> OutlookFolderBrowser::SubfoldersOf(const FolderRecord& folder) {
  return std::make_unique<OutlookLevel>(namespace_->getFolderFromId(folder.id, folder.storeId)->folders(),
                                        selectableType_);
}

OutlookPicker::OutlookPicker(OutlookConnection& connection, ControlSet& controls,
                             std::function<void()> processMessages)
    : FolderTreePicker(SearchList::OutlookFolders(controls), std::move(processMessages)), connection_(connection) {}

void OutlookPicker::FirstTick() {
  try {
    application_ = connection_.Application();
    // Thrown into the catch below, so a picker opened before any connection shows an empty tree
    // without a message.
    if (!application_) throw automation::AutomationError("Outlook is not running");
    LoadTree(std::make_unique<OutlookFolderBrowser>(application_->getNamespace("MAPI"), selectableType_));
  } catch (const std::exception&) {
    // The tree stays as far as it got.
  }
}

void OutlookPicker::SelectNode(int node) {
  const FolderRecord* folder = Folder(node);
  if (folder == nullptr) return;
  if (folder->selectedImage == kSelectedFolderImage) {
    Selection().Select(folder->path, folder->id, folder->storeId);
  } else {
    // A click on a folder that cannot be picked clears an earlier selection rather than keeping
    // it.
    Selection().Clear();
  }
}

}  // namespace harvelo::editor
