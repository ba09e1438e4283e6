#pragma once
// The tree of a picker that browses folders (Outlook folders, Tobit archives), loaded level by level as the
// user opens it. A level adds a node for each of its folders and, below it, a node for the folder's first
// subfolder, so that the node can be opened; opening a node that is not loaded yet reads its subfolders,
// reuses the nodes the tree holds already for their identifiers (the first subfolder among them) and again
// adds the first subfolder below each. Folders below nodes that were never opened are not read.
//
// Loading processes pending messages before and after each folder, so the window stays alive and a click on
// Stop comes through: the stop flag is cleared when a node starts loading and ends that loading before its
// next folder (the node counts as loaded all the same). The top level does not look at the flag. A folder
// that fails while it is read is left out.
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace harvelo::editor {

// What a node keeps of its folder.
struct FolderRecord {
  std::string id;       // the identifier the tree folds nodes by (Outlook EntryID, Tobit archive ID as text)
  std::string storeId;  // Outlook: the folder's StoreID
  std::string caption;  // the node's text
  std::string path;     // Outlook: "Top->Sub->Folder"; Tobit: the display name
  int image = 0;
  int selectedImage = 0;
};

class BrowsedFolder;

// One level: the folders of a collection, by position from 0.
class FolderLevel {
 public:
  virtual ~FolderLevel() = default;
  virtual int Count() = 0;
  virtual std::unique_ptr<BrowsedFolder> Item(int position) = 0;
};

class BrowsedFolder {
 public:
  virtual ~BrowsedFolder() = default;
  // The folder's record below the node of `parent` (nullptr at the top level).
  virtual FolderRecord Record(const FolderRecord* parent) = 0;
  virtual std::unique_ptr<FolderLevel> Subfolders() = 0;
};

// The product's side of a tree picker.
class FolderBrowser {
 public:
  virtual ~FolderBrowser() = default;
  virtual std::unique_ptr<FolderLevel> TopLevel() = 0;
  // The subfolders of the folder that `folder` was made from, fetched again by its identifiers.
  virtual std::unique_ptr<FolderLevel> SubfoldersOf(const FolderRecord& folder) = 0;
};

struct TreeNode {
  FolderRecord folder;
  int parent = -1;  // -1: a node of the top level
  std::vector<int> children;
  bool loaded = false;   // its subfolders were read (also when Stop ended the reading)
  bool loading = false;  // its subfolders are being read
};

class TreeObserver {
 public:
  virtual ~TreeObserver() = default;
  virtual void NodeAdded(const class LazyFolderTree& tree, int node) = 0;
};

class LazyFolderTree {
 public:
  // `processMessages` keeps the window alive during a loading; it may call Stop, and Expand for another node.
  explicit LazyFolderTree(FolderBrowser& browser, std::function<void()> processMessages = {});

  void SetObserver(TreeObserver* observer) { observer_ = observer; }

  // Loads the top level. Throws when the level itself cannot be read (what was added stays).
  void LoadTopLevel();
  // The user opens `node`: its subfolders are read unless they were. Throws when the folder or its
  // subfolders cannot be fetched; the node then stays unloaded, so opening it again tries again.
  void Expand(int node);
  // The Stop button: the loading in progress ends before its next folder.
  void Stop() { stop_ = true; }
  bool StopRequested() const { return stop_; }
  // Whether a loading is in progress (also while it processes pending messages).
  bool Loading() const { return loadings_ > 0; }

  int Size() const { return static_cast<int>(nodes_.size()); }
  const TreeNode& Node(int node) const { return nodes_.at(static_cast<std::size_t>(node)); }
  const std::vector<int>& TopNodes() const { return top_; }
  // The first node of that identifier, or -1.
  int Find(const std::string& id) const;

 private:
  void loadLevel(FolderLevel& level, int parent, bool expansion);
  int add(int parent, FolderRecord record);
  void processMessages();

  FolderBrowser& browser_;
  std::function<void()> processMessages_;
  TreeObserver* observer_ = nullptr;
  std::vector<TreeNode> nodes_;
  std::vector<int> top_;
  std::unordered_map<std::string, int> byId_;
  bool stop_ = false;
  int loadings_ = 0;
};

}  // namespace harvelo::editor
