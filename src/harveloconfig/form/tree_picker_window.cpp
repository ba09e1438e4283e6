#include "harveloconfig/form/tree_picker_window.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace harvelo::editor::form {
namespace {

// Keeps the window alive while a level is read: pending clicks (Stop among them) and paints are handled,
// at most every 40 ms, so that a level of thousands of folders is not laid out again after each one.
void ProcessMessages() {
  static QElapsedTimer last;
  if (last.isValid() && last.elapsed() < 40) return;
  QApplication::processEvents();
  last.start();
}

QLabel* WrappedLabel(const char* text, QWidget* parent) {
  auto* label = new QLabel(QString::fromUtf8(text), parent);
  label->setWordWrap(true);
  return label;
}

}  // namespace

TreePickerWindow::TreePickerWindow(EditorSettings& settings, std::string_view prefix, PickerDialogs& dialogs,
                                   QWidget* parent)
    : PickerWindow(settings, prefix, dialogs, parent) {
  tree_ = new FolderTreeView(this);
  SetBrowseArea(tree_);

  QWidget* panel2 = LeftColumn()->parentWidget();
  LeftColumn()->addWidget(WrappedLabel(
      "Reading all folders may take time especially in large network. Cancel process?.", panel2));
  auto* stop = new QPushButton(QStringLiteral("Stop"), panel2);
  stop->setObjectName(QStringLiteral("Button2"));
  stop->setAutoDefault(false);
  LeftColumn()->addWidget(stop);
  connect(stop, &QPushButton::clicked, this, [this] {
    if (model_ != nullptr) model_->Stop();
  });
  LeftColumn()->addStretch(1);
}

void TreePickerWindow::SetPicker(FolderTreePicker& picker) {
  model_ = &picker;
  SetSelection(picker.Selection());
  picker.SetTreeObserver(tree_);
  connect(tree_, &FolderTreeView::NodeExpanding, this, [this](int node) { guarded([&] { model_->Expand(node); }); });
  connect(tree_, &FolderTreeView::NodeSelected, this, [this](int node) {
    guarded([&] {
      model_->SelectNode(node);
      ShowSelection();
    });
  });
}

Toltreefrm::Toltreefrm(OutlookConnection& connection, ControlSet& controls, EditorSettings& settings,
                       PickerDialogs& dialogs, QWidget* parent)
    : TreePickerWindow(settings, kOutlookPickerPrefix, dialogs, parent),
      picker_(connection, controls, ProcessMessages) {
  setObjectName(QStringLiteral("oltreefrm"));
  setWindowTitle(QStringLiteral("Contacts"));
  TopColumn()->insertWidget(
      1, WrappedLabel(" If you delete or move some folders, you have to re-enter them here.", Panel1()));
  edit2_ = new QLineEdit(Panel1());
  edit2_->setObjectName(QStringLiteral("Edit2"));
  edit2_->hide();
  edit3_ = new QLineEdit(Panel1());
  edit3_->setObjectName(QStringLiteral("Edit3"));
  edit3_->hide();

  // The contact-folder icon with its hint, at the bottom of the left panel.
  QWidget* panel2 = LeftColumn()->parentWidget();
  auto* iconRow = new QHBoxLayout;
  auto* icon = new QLabel(panel2);
  icon->setObjectName(QStringLiteral("Image1"));
  icon->setPixmap(FolderTreeView::Image(kSelectableFolderImage).pixmap(16, 16));
  icon->setAlignment(Qt::AlignTop);
  iconRow->addWidget(icon, 0, Qt::AlignTop);
  iconRow->addWidget(WrappedLabel("Only folders with this icon can be selected", panel2), 1);
  LeftColumn()->addLayout(iconRow);

  SetPicker(picker_);
}

QString Toltreefrm::Edit2() const { return edit2_->text(); }
QString Toltreefrm::Edit3() const { return edit3_->text(); }

void Toltreefrm::ShowSelection() {
  TreePickerWindow::ShowSelection();
  edit2_->setText(QString::fromStdString(picker_.Selection().Edit2()));
  edit3_->setText(QString::fromStdString(picker_.Selection().Edit3()));
}

void Toltreefrm::FirstTick() {
  picker_.FirstTick();
  ShowSelection();
}

void Toltreefrm::done(int result) {
  picker_.Close();
  TreePickerWindow::done(result);
}

Ttobit_tree::Ttobit_tree(TobitConnection& connection, ControlSet& controls, EditorSettings& settings,
                         PickerDialogs& dialogs, QWidget* parent)
    : TreePickerWindow(settings, kTobitPickerPrefix, dialogs, parent),
      picker_(connection, controls, ProcessMessages) {
  setObjectName(QStringLiteral("tobit_tree"));
  setWindowTitle(QStringLiteral("Select Tobit address-archives"));
  SetPicker(picker_);
}

void Ttobit_tree::FirstTick() {
  if (const auto failure = picker_.FirstTick()) {
    Dialogs().ShowInformation(this, *failure);
    reject();
  }
}

}  // namespace harvelo::editor::form
