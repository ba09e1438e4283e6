#pragma once
// The Outlook folder picker without its window: the folder tree of the running Outlook, loaded as the user
// opens it, in which only folders of the selectable item type (contact folders) can be picked into the
// editor's Outlook list (ListBox6 with the EntryIDs in ListBox7 and the StoreIDs in ListBox8).
//
// Outlook runs once per user: the picker's own "Outlook.Application" is the one the editor connected and
// logged on (OutlookConnection), held by the picker while it is open.
#include <functional>
#include <memory>

#include "harveloconfig/model/control_set.h"
#include "harveloconfig/model/folder_tree_picker.h"
#include "harveloconfig/model/outlook_connection.h"
#include "platform/outlook/outlook_objects.h"

namespace harvelo::editor {

// Images of the tree: a selectable folder shows image 1 and, selected, image 2 (the contact-folder icon);
// every other folder image 0.
inline constexpr int kPlainFolderImage = 0;
inline constexpr int kSelectableFolderImage = 1;
inline constexpr int kSelectedFolderImage = 2;

// The folders of an Outlook namespace: node identifiers are EntryIDs, paths "Top->Sub->Folder".
class OutlookFolderBrowser : public FolderBrowser {
 public:
  OutlookFolderBrowser(std::shared_ptr<outlook::Namespace> mapi, int selectableType);
  std::unique_ptr<FolderLevel> TopLevel() override;
  std::unique_ptr<FolderLevel> SubfoldersOf(const FolderRecord& folder) override;

 private:
  std::shared_ptr<outlook::Namespace> namespace_;
  int selectableType_;
};

class OutlookPicker : public FolderTreePicker {
 public:
  OutlookPicker(OutlookConnection& connection, ControlSet& controls, std::function<void()> processMessages = {});

  // The item type of the folders that can be picked (the editor sets the contact-item type, 2).
  void SetSelectableType(int type) { selectableType_ = type; }

  // The first timer tick: takes Outlook's namespace and loads the top level. A failure ends it silently
  // with the tree as far as it got.
  void FirstTick();
  // A selectable folder fills Edit1 (path), Edit2 (EntryID) and Edit3 (StoreID); any other clears them.
  void SelectNode(int node) override;
  // The picker closes: it lets go of the Outlook application (the tree stays until the picker goes, as a
  // loading in progress may still use it).
  void Close() { application_.reset(); }

 private:
  OutlookConnection& connection_;
  int selectableType_ = outlook::kContactItem;
  std::shared_ptr<outlook::Application> application_;
};

}  // namespace harvelo::editor
