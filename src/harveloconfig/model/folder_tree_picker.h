#pragma once
// What the pickers with a folder tree (Outlook folders, Tobit archives) share: the lazily loaded tree over
// the product's browser, made by the first timer tick, opened node by node, stopped by the Stop button.
#include <functional>
#include <memory>

#include "harveloconfig/model/lazy_folder_tree.h"
#include "harveloconfig/model/picker_selection.h"

namespace harvelo::editor {

class FolderTreePicker {
 public:
  FolderTreePicker(SearchList list, std::function<void()> processMessages);
  virtual ~FolderTreePicker() = default;

  PickerSelection& Selection() { return selection_; }
  // The tree; empty until the first tick. `observer` hears of every node added, also during the first tick.
  LazyFolderTree* Tree() { return tree_.get(); }
  void SetTreeObserver(TreeObserver* observer) { observer_ = observer; }

  // The user opens a node; a folder that cannot be read again leaves the node as it is.
  void Expand(int node);
  // The Stop button: the opening in progress ends before its next folder.
  void Stop();
  // The user selects a node.
  virtual void SelectNode(int node) = 0;

 protected:
  // Makes the tree over `browser` and loads its top level (throws when that level cannot be read).
  void LoadTree(std::unique_ptr<FolderBrowser> browser);
  // The record of `node` when it is a node of the tree, else nullptr.
  const FolderRecord* Folder(int node) const;

 private:
  PickerSelection selection_;
  std::function<void()> processMessages_;
  TreeObserver* observer_ = nullptr;
  std::unique_ptr<FolderBrowser> browser_;
  std::unique_ptr<LazyFolderTree> tree_;
};

}  // namespace harvelo::editor
