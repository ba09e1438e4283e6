#include "harveloconfig/model/lazy_folder_tree.h"

#include <exception>

namespace harvelo::editor {
namespace {

// Counts a loading in progress for as long as it runs, also when it ends with an exception.
class LoadingScope {
 public:
  explicit LoadingScope(int& loadings) : loadings_(loadings) { ++loadings_; }
  ~LoadingScope() { --loadings_; }
  LoadingScope(const LoadingScope&) = delete;
  LoadingScope& operator=(const LoadingScope&) = delete;

 private:
  int& loadings_;
};

}  // namespace

LazyFolderTree::LazyFolderTree(FolderBrowser& browser, std::function<void()> processMessages)
    : browser_(browser), processMessages_(std::move(processMessages)) {}

int LazyFolderTree::Find(const std::string& id) const {
  const auto it = byId_.find(id);
  return it == byId_.end() ? -1 : it->second;
}

void LazyFolderTree::processMessages() {
  if (processMessages_) processMessages_();
}

int LazyFolderTree::add(int parent, FolderRecord record) {
  const int node = static_cast<int>(nodes_.size());
  byId_.try_emplace(record.id, node);
  TreeNode added;
  added.folder = std::move(record);
  added.parent = parent;
  nodes_.push_back(std::move(added));
  if (parent < 0) {
    top_.push_back(node);
  } else {
    nodes_[static_cast<std::size_t>(parent)].children.push_back(node);
  }
  if (observer_ != nullptr) observer_->NodeAdded(*this, node);
  return node;
}

void LazyFolderTree::LoadTopLevel() {
  LoadingScope scope(loadings_);
  auto level = browser_.TopLevel();
  loadLevel(*level, -1, false);
}

void LazyFolderTree::Expand(int node) {
  if (node < 0 || node >= Size()) return;
  if (nodes_[static_cast<std::size_t>(node)].loaded || nodes_[static_cast<std::size_t>(node)].loading) return;
  LoadingScope scope(loadings_);
  stop_ = false;
  nodes_[static_cast<std::size_t>(node)].loading = true;
  try {
    const FolderRecord folder = nodes_[static_cast<std::size_t>(node)].folder;
    auto level = browser_.SubfoldersOf(folder);
    loadLevel(*level, node, true);
  } catch (...) {
    nodes_[static_cast<std::size_t>(node)].loading = false;
    throw;
  }
  nodes_[static_cast<std::size_t>(node)].loading = false;
  nodes_[static_cast<std::size_t>(node)].loaded = true;
}

void LazyFolderTree::loadLevel(FolderLevel& level, int parent, bool expansion) {
  const int count = level.Count();
  for (int position = 0; position < count; ++position) {
    if (expansion && stop_) break;
    processMessages();
    try {
      auto folder = level.Item(position);
      // Copies, not references: nodes are added (here and by a nested loading) while they are used.
      const FolderRecord parentRecord = parent < 0 ? FolderRecord{} : nodes_[static_cast<std::size_t>(parent)].folder;
      FolderRecord record = folder->Record(parent < 0 ? nullptr : &parentRecord);
      int node = expansion ? Find(record.id) : -1;
      if (node < 0) node = add(parent, std::move(record));
      // The first subfolder makes the node one that can be opened; a node that has children already (a
      // folder met before under another node) keeps them.
      auto subfolders = folder->Subfolders();
      if (subfolders->Count() > 0 && nodes_[static_cast<std::size_t>(node)].children.empty()) {
        const FolderRecord nodeRecord = nodes_[static_cast<std::size_t>(node)].folder;
        add(node, subfolders->Item(0)->Record(&nodeRecord));
      }
    } catch (const std::exception&) {
      // The folder is left out (or keeps what was added of it before the failure).
    }
    processMessages();
  }
}

}  // namespace harvelo::editor
