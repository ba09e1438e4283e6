#include "harveloconfig/model/folder_tree_picker.h"

#include <exception>

namespace harvelo::editor {

FolderTreePicker::FolderTreePicker(SearchList list, std::function<void()> processMessages)
    : selection_(std::move(list)), processMessages_(std::move(processMessages)) {}

void FolderTreePicker::LoadTree(std::unique_ptr<FolderBrowser> browser) {
  tree_.reset();
  browser_ = std::move(browser);
  tree_ = std::make_unique<LazyFolderTree>(*browser_, processMessages_);
  tree_->SetObserver(observer_);
  tree_->LoadTopLevel();
}

void FolderTreePicker::Expand(int node) {
  if (!tree_) return;
  try {
    tree_->Expand(node);
  } catch (const std::exception&) {
    // The folder cannot be read again (moved or deleted meanwhile): the node stays as it is.
  }
}

void FolderTreePicker::Stop() {
  if (tree_) tree_->Stop();
}

const FolderRecord* FolderTreePicker::Folder(int node) const {
  if (!tree_ || node < 0 || node >= tree_->Size()) return nullptr;
  return &tree_->Node(node).folder;
}

}  // namespace harvelo::editor
