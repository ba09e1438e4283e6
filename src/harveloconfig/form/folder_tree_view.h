#pragma once
// The tree of the folder pickers (TreeView1): shows the nodes of a LazyFolderTree as they are added, with
// the image list of the pickers (0 a folder, 1 a contact folder, 2 a contact folder selected), and reports
// which node the user opens or selects.
#include <QTreeWidget>
#include <functional>
#include <map>
#include <utility>
#include <vector>

#include "harveloconfig/model/lazy_folder_tree.h"

namespace harvelo::editor::form {

class FolderTreeView : public QTreeWidget, public TreeObserver {
  Q_OBJECT
 public:
  explicit FolderTreeView(QWidget* parent = nullptr);

  void NodeAdded(const LazyFolderTree& tree, int node) override;

  // The item of a node (nullptr when not shown) and the node of an item (-1 for none).
  QTreeWidgetItem* ItemOf(int node) const;
  int NodeOf(const QTreeWidgetItem* item) const;

  // The picture of an image of the image list.
  static QIcon Image(int image);

 signals:
  void NodeExpanding(int node);
  void NodeSelected(int node);

 private:
  // The icon of a node: its image, and its selected image while it is selected (made once per pair).
  const QIcon& iconOf(int image, int selectedImage);

  std::vector<QTreeWidgetItem*> items_;
  std::map<std::pair<int, int>, QIcon> icons_;
};

}  // namespace harvelo::editor::form
