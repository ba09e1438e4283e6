// The lazily loaded tree of the folder pickers over a generated folder tree that counts what is read.
#include <gtest/gtest.h>

#include <map>
#include <stdexcept>

#include "harveloconfig/model/lazy_folder_tree.h"

namespace harvelo::editor {
namespace {

struct Folder {
  std::string id;
  std::vector<Folder> folders;
  bool broken = false;  // reading it fails
};

// `depth` levels of `width` folders each below `prefix`.
std::vector<Folder> Generate(const std::string& prefix, int depth, int width) {
  std::vector<Folder> level;
  if (depth == 0) return level;
  for (int n = 0; n < width; ++n) {
    const std::string id = prefix + (prefix.empty() ? "" : ".") + std::to_string(n);
    level.push_back({id, Generate(id, depth - 1, width)});
  }
  return level;
}

// The product's side over the generated tree; counts every level read, by the folder it belongs to.
class GeneratedBrowser : public FolderBrowser {
 public:
  explicit GeneratedBrowser(std::vector<Folder> top) : top_(std::move(top)) {}

  std::map<std::string, int> reads;  // "" is the top level
  std::function<void(int)> onItem;   // runs before a folder is handed out, with its position

  class Level : public FolderLevel {
   public:
    Level(GeneratedBrowser& browser, const std::vector<Folder>& folders) : browser_(browser), folders_(folders) {}
    int Count() override { return static_cast<int>(folders_.size()); }
    std::unique_ptr<BrowsedFolder> Item(int position) override;

   private:
    GeneratedBrowser& browser_;
    const std::vector<Folder>& folders_;
  };

  class Entry : public BrowsedFolder {
   public:
    Entry(GeneratedBrowser& browser, const Folder& folder) : browser_(browser), folder_(folder) {}
    FolderRecord Record(const FolderRecord* parent) override {
      if (folder_.broken) throw std::runtime_error("broken folder " + folder_.id);
      return {folder_.id, "store", "Folder " + folder_.id, parent ? parent->path + "->" + folder_.id : folder_.id};
    }
    std::unique_ptr<FolderLevel> Subfolders() override { return browser_.levelOf(folder_); }

   private:
    GeneratedBrowser& browser_;
    const Folder& folder_;
  };

  std::unique_ptr<FolderLevel> TopLevel() override {
    ++reads[""];
    return std::make_unique<Level>(*this, top_);
  }
  std::unique_ptr<FolderLevel> SubfoldersOf(const FolderRecord& record) override {
    const Folder* folder = find(top_, record.id);
    if (folder == nullptr) throw std::runtime_error("no folder " + record.id);
    return levelOf(*folder);
  }
  std::unique_ptr<FolderLevel> levelOf(const Folder& folder) {
    ++reads[folder.id];
    return std::make_unique<Level>(*this, folder.folders);
  }
  std::vector<Folder>& top() { return top_; }

 private:
  static const Folder* find(const std::vector<Folder>& folders, const std::string& id) {
    for (const auto& folder : folders) {
      if (folder.id == id) return &folder;
      if (const Folder* found = find(folder.folders, id)) return found;
    }
    return nullptr;
  }
  std::vector<Folder> top_;
};

std::unique_ptr<BrowsedFolder> GeneratedBrowser::Level::Item(int position) {
  if (browser_.onItem) browser_.onItem(position);
  return std::make_unique<Entry>(browser_, folders_.at(static_cast<std::size_t>(position)));
}

std::vector<std::string> Captions(const LazyFolderTree& tree, const std::vector<int>& nodes) {
  std::vector<std::string> captions;
  for (int node : nodes) captions.push_back(tree.Node(node).folder.id);
  return captions;
}

const std::vector<int>& ChildrenOf(const LazyFolderTree& tree, const std::string& id) {
  return tree.Node(tree.Find(id)).children;
}

// Five levels of four folders: only the levels of opened nodes, and of their children, are read.
TEST(LazyFolderTree, ReadsOnlyWhatIsOpened) {
  GeneratedBrowser browser(Generate("", 5, 4));
  LazyFolderTree tree(browser);
  tree.LoadTopLevel();
  EXPECT_EQ(Captions(tree, tree.TopNodes()), (std::vector<std::string>{"0", "1", "2", "3"}));
  for (int top : tree.TopNodes()) EXPECT_EQ(tree.Node(top).children.size(), 1u);  // the first subfolder
  EXPECT_EQ(Captions(tree, ChildrenOf(tree, "2")), std::vector<std::string>{"2.0"});
  EXPECT_EQ(tree.Size(), 8);
  EXPECT_EQ(browser.reads, (std::map<std::string, int>{{"", 1}, {"0", 1}, {"1", 1}, {"2", 1}, {"3", 1}}));

  tree.Expand(tree.Find("2"));
  // The first subfolder is reused, not added twice; each child got its own first subfolder.
  EXPECT_EQ(Captions(tree, ChildrenOf(tree, "2")), (std::vector<std::string>{"2.0", "2.1", "2.2", "2.3"}));
  for (int child : ChildrenOf(tree, "2")) EXPECT_EQ(tree.Node(child).children.size(), 1u);
  EXPECT_EQ(tree.Node(tree.Find("2.3")).folder.path, "2->2.3");
  EXPECT_EQ(tree.Node(tree.Find("2.3.0")).folder.path, "2->2.3->2.3.0");
  EXPECT_TRUE(tree.Node(tree.Find("2")).loaded);
  EXPECT_FALSE(tree.Node(tree.Find("2.3")).loaded);

  tree.Expand(tree.Find("2.3"));
  tree.Expand(tree.Find("2"));  // loaded: not read again
  std::map<std::string, int> expected{{"", 1}, {"0", 1}, {"1", 1}, {"2", 2}, {"3", 1}};
  for (const char* id : {"2.0", "2.1", "2.2", "2.3"}) expected[id] = 1;
  expected["2.3"] = 2;
  for (const char* id : {"2.3.0", "2.3.1", "2.3.2", "2.3.3"}) expected[id] = 1;
  EXPECT_EQ(browser.reads, expected);
  EXPECT_EQ(tree.Size(), 8 + 3 + 4 + 3 + 4);  // of 1364 folders
}

// A folder met again under another node (the same identifier) is folded into the node the tree holds.
TEST(LazyFolderTree, FoldsFoldersByIdentifier) {
  auto top = Generate("", 2, 2);             // 0 {0.0, 0.1}, 1 {1.0, 1.1}
  top[1].folders.push_back(top[0].folders[1]);  // 1 also shows 0.1
  GeneratedBrowser browser(std::move(top));
  LazyFolderTree tree(browser);
  tree.LoadTopLevel();
  tree.Expand(tree.Find("0"));
  tree.Expand(tree.Find("1"));
  EXPECT_EQ(Captions(tree, ChildrenOf(tree, "0")), (std::vector<std::string>{"0.0", "0.1"}));
  EXPECT_EQ(Captions(tree, ChildrenOf(tree, "1")), (std::vector<std::string>{"1.0", "1.1"}));
  EXPECT_EQ(tree.Size(), 6);
}

// Stop ends the loading of an opened node before its next folder; the node counts as loaded. The top
// level does not look at the flag, and the next opening starts with the flag cleared.
TEST(LazyFolderTree, StopEndsALongLoading) {
  std::vector<Folder> top{{"big", Generate("big", 1, 1000)}, {"other", Generate("other", 1, 3)}};
  GeneratedBrowser browser(std::move(top));
  int messages = 0;
  bool clicked = false;
  LazyFolderTree tree(browser, [&] {
    ++messages;
    if (!clicked && tree.Loading() && tree.Size() == 40) {  // the user clicks Stop while the window is alive
      clicked = true;
      tree.Stop();
    }
  });
  tree.Stop();
  tree.LoadTopLevel();
  EXPECT_EQ(tree.TopNodes().size(), 2u);
  tree.Expand(tree.Find("big"));
  const auto& children = ChildrenOf(tree, "big");
  EXPECT_EQ(tree.Size(), 40);
  EXPECT_EQ(children.size(), 37u);  // 1 preloaded + 36 read before the click came
  EXPECT_TRUE(tree.Node(tree.Find("big")).loaded);
  EXPECT_FALSE(tree.Loading());
  EXPECT_LT(browser.reads["big.999"], 1);
  tree.Expand(tree.Find("big"));  // loaded: the missing folders appear only in a new picker
  EXPECT_EQ(tree.Size(), 40);
  tree.Expand(tree.Find("other"));
  EXPECT_EQ(ChildrenOf(tree, "other").size(), 3u);
  EXPECT_GE(messages, 2 * (2 + 36 + 3));  // before and after each folder read
}

TEST(LazyFolderTree, FailingFoldersAreLeftOutAndFailedOpeningsTriedAgain) {
  auto top = Generate("", 2, 3);
  top[1].broken = true;
  top[2].folders[1].broken = true;
  GeneratedBrowser browser(std::move(top));
  LazyFolderTree tree(browser);
  tree.LoadTopLevel();
  EXPECT_EQ(Captions(tree, tree.TopNodes()), (std::vector<std::string>{"0", "2"}));
  tree.Expand(tree.Find("2"));
  EXPECT_EQ(Captions(tree, ChildrenOf(tree, "2")), (std::vector<std::string>{"2.0", "2.2"}));

  browser.top()[0].id = "gone";  // the folder disappeared from the store since it was listed
  EXPECT_THROW(tree.Expand(tree.Find("0")), std::runtime_error);
  EXPECT_FALSE(tree.Node(tree.Find("0")).loaded);
  EXPECT_FALSE(tree.Loading());
  browser.top()[0].id = "0";
  tree.Expand(tree.Find("0"));
  EXPECT_EQ(ChildrenOf(tree, "0").size(), 3u);
}

// Opening another node while a node loads (the window is alive) loads that one too; the node being loaded is
// not loaded a second time.
TEST(LazyFolderTree, OpeningDuringALoading) {
  GeneratedBrowser browser(Generate("", 3, 5));
  bool opened = false;
  LazyFolderTree* treePointer = nullptr;
  LazyFolderTree tree(browser, [&] {
    if (!treePointer || !treePointer->Loading() || opened || treePointer->Find("0.2") < 0) return;
    opened = true;
    treePointer->Expand(treePointer->Find("0"));  // being loaded: nothing
    treePointer->Expand(treePointer->Find("1"));
  });
  tree.LoadTopLevel();
  treePointer = &tree;
  tree.Expand(tree.Find("0"));
  EXPECT_TRUE(opened);
  EXPECT_EQ(ChildrenOf(tree, "0").size(), 5u);
  EXPECT_EQ(ChildrenOf(tree, "1").size(), 5u);
  EXPECT_EQ(browser.reads["0"], 2);
}

}  // namespace
}  // namespace harvelo::editor
