#include "harveloconfig/form/folder_tree_view.h"

#include <QHeaderView>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include "harveloconfig/model/outlook_picker.h"

namespace harvelo::editor::form {
namespace {

constexpr int kNodeRole = Qt::UserRole;

QPixmap FolderPicture(bool contacts, bool selected) {
  QPixmap picture(16, 16);
  picture.fill(Qt::transparent);
  QPainter painter(&picture);
  painter.setRenderHint(QPainter::Antialiasing);
  const QColor paper = contacts ? QColor(selected ? 0x6f : 0x9c, selected ? 0xa8 : 0xc8, 0xe8) : QColor(0xf0, 0xc8, 0x50);
  painter.setPen(QPen(contacts ? QColor(0x2c, 0x5a, 0x9a) : QColor(0xa0, 0x78, 0x10), 1));
  painter.setBrush(paper);
  QPainterPath folder;
  folder.moveTo(1.5, 3.5);
  folder.lineTo(6.5, 3.5);
  folder.lineTo(7.5, 5.0);
  folder.lineTo(14.5, 5.0);
  folder.lineTo(14.5, 13.5);
  folder.lineTo(1.5, 13.5);
  folder.closeSubpath();
  painter.drawPath(folder);
  if (contacts) {  // a person on the folder
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0x1e, 0x3c, 0x78));
    painter.drawEllipse(QRectF(6.0, 6.0, 4.0, 4.0));
    painter.drawRoundedRect(QRectF(4.5, 10.0, 7.0, 3.5), 1.5, 1.5);
  }
  return picture;
}

}  // namespace

QIcon FolderTreeView::Image(int image) {
  switch (image) {
    case kSelectableFolderImage: return QIcon(FolderPicture(true, false));
    case kSelectedFolderImage: return QIcon(FolderPicture(true, true));
    default: return QIcon(FolderPicture(false, false));
  }
}

FolderTreeView::FolderTreeView(QWidget* parent) : QTreeWidget(parent) {
  setObjectName(QStringLiteral("TreeView1"));
  setHeaderHidden(true);
  setUniformRowHeights(true);
  setColumnCount(1);
  setEditTriggers(QAbstractItemView::NoEditTriggers);  // read-only
  setSelectionMode(QAbstractItemView::SingleSelection);
  connect(this, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem* item) {
    const int node = NodeOf(item);
    if (node >= 0) emit NodeExpanding(node);
  });
  connect(this, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item, QTreeWidgetItem*) {
    const int node = NodeOf(item);
    if (node >= 0) emit NodeSelected(node);
  });
}

void FolderTreeView::NodeAdded(const LazyFolderTree& tree, int node) {
  const TreeNode& added = tree.Node(node);
  QTreeWidgetItem* parentItem = ItemOf(added.parent);
  auto* item = parentItem != nullptr ? new QTreeWidgetItem(parentItem) : new QTreeWidgetItem(this);
  item->setText(0, QString::fromStdString(added.folder.caption));
  item->setIcon(0, iconOf(added.folder.image, added.folder.selectedImage));
  item->setData(0, kNodeRole, node);
  if (items_.size() <= static_cast<std::size_t>(node)) items_.resize(static_cast<std::size_t>(node) + 1, nullptr);
  items_[static_cast<std::size_t>(node)] = item;
}

const QIcon& FolderTreeView::iconOf(int image, int selectedImage) {
  const auto key = std::make_pair(image, selectedImage);
  auto it = icons_.find(key);
  if (it == icons_.end()) {
    QIcon icon = Image(image);
    icon.addPixmap(Image(selectedImage).pixmap(16, 16), QIcon::Selected);
    it = icons_.emplace(key, icon).first;
  }
  return it->second;
}

QTreeWidgetItem* FolderTreeView::ItemOf(int node) const {
  if (node < 0 || static_cast<std::size_t>(node) >= items_.size()) return nullptr;
  return items_[static_cast<std::size_t>(node)];
}

int FolderTreeView::NodeOf(const QTreeWidgetItem* item) const {
  if (item == nullptr) return -1;
  bool ok = false;
  const int node = item->data(0, kNodeRole).toInt(&ok);
  return ok ? node : -1;
}

}  // namespace harvelo::editor::form
