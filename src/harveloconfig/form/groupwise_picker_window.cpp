#include "harveloconfig/form/groupwise_picker_window.h"

#include <QApplication>
#include <QLabel>
#include <QListWidget>
#include <QVBoxLayout>

namespace harvelo::editor::form {
namespace {

// The hourglass for as long as it lives.
class WaitCursor {
 public:
  WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
  ~WaitCursor() { QApplication::restoreOverrideCursor(); }
  WaitCursor(const WaitCursor&) = delete;
  WaitCursor& operator=(const WaitCursor&) = delete;
};

void Fill(QListWidget* list, const std::vector<std::string>& entries) {
  list->clear();
  for (const auto& entry : entries) list->addItem(QString::fromStdString(entry));
}

}  // namespace

Tgw_conf_frm::Tgw_conf_frm(GroupwiseConnection& connection, ControlSet& controls, EditorSettings& settings,
                           PickerDialogs& dialogs, QWidget* parent)
    : PickerWindow(settings, kGroupwisePickerPrefix, dialogs, parent), picker_(connection, controls) {
  setObjectName(QStringLiteral("gw_conf_frm"));
  setWindowTitle(QStringLiteral("Select GroupWise addressbooks"));
  SetSelection(picker_.Selection());

  books_ = new QListWidget(this);
  books_->setObjectName(QStringLiteral("ListBox1"));
  SetBrowseArea(books_);
  connect(books_, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
    guarded([&] {
      picker_.ClickBook(books_->row(item));
      ShowSelection();
    });
  });

  QWidget* panel2 = LeftColumn()->parentWidget();
  auto* label = new QLabel(
      QStringLiteral("foreign books (try multilogin if no groupwise addressbooks appear in right window)"), panel2);
  label->setWordWrap(true);
  LeftColumn()->addWidget(label);
  foreign_ = new QListWidget(panel2);
  foreign_->setObjectName(QStringLiteral("ListBox2"));
  foreign_->setSelectionMode(QAbstractItemView::NoSelection);
  LeftColumn()->addWidget(foreign_, 1);
}

void Tgw_conf_frm::showBooks() {
  Fill(books_, picker_.Books());
  Fill(foreign_, picker_.ForeignBooks());
}

void Tgw_conf_frm::FirstTick() {
  std::optional<std::string> failure;
  {
    WaitCursor wait;
    failure = picker_.LogIn();
    if (!failure) {
      QApplication::processEvents();
      try {
        picker_.ListBooks();
      } catch (...) {
        showBooks();
        throw;  // the application's error message; the picker stays open with what was listed
      }
      showBooks();
    }
  }
  if (failure) {
    Dialogs().ShowInformation(this, *failure);
    reject();
  }
}

}  // namespace harvelo::editor::form
