#include "harveloconfig/form/editor_form.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QStatusBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTreeView>
#include <QVBoxLayout>
#include <algorithm>

#include "common/placement/window_placement.h"
#include "common/version/program_version.h"
#include "common/widgets/exception_guard.h"
#include "common/widgets/message_box_title.h"
#include "harveloconfig/form/control_widgets.h"
#include "harveloconfig/model/control_table.h"

namespace harvelo::editor::form {
namespace {

QString Text(const std::string& text) { return QString::fromStdString(text); }

// The editor's texts use "\r" (and "\r\n") as line breaks.
QString MessageText(const std::string& text) {
  QString message = Text(text);
  message.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  message.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  return message;
}

// Scrolls the page that holds `widget` so that it is in view and gives it the focus.
void BringIntoView(QWidget* widget) {
  for (QWidget* parent = widget->parentWidget(); parent != nullptr; parent = parent->parentWidget()) {
    auto* scroll = qobject_cast<QScrollArea*>(parent);
    if (scroll == nullptr || scroll->widget() == nullptr) continue;
    if (QLayout* layout = scroll->widget()->layout()) layout->activate();  // a page not shown yet
    scroll->ensureWidgetVisible(widget, 40, 60);
    break;
  }
  widget->setFocus(Qt::OtherFocusReason);
}

// The file dialogs open large enough for their columns: the name takes the room, size, type and date show
// whole (at Qt's default size of its own dialog they were cut off).
void ShowWholeColumns(QFileDialog& dialog) {
  dialog.resize(std::max(dialog.width(), 880), std::max(dialog.height(), 520));
  if (auto* details = dialog.findChild<QTreeView*>()) {
    QHeaderView* header = details->header();
    header->setStretchLastSection(false);
    header->setSectionResizeMode(QHeaderView::ResizeToContents);
    header->setSectionResizeMode(0, QHeaderView::Stretch);
  }
}

std::vector<std::string> LinesOf(const QString& text) {
  std::vector<std::string> lines;
  if (text.isEmpty()) return lines;
  QStringList parts = text.split(QLatin1Char('\n'));
  if (parts.size() > 1 && parts.back().isEmpty()) parts.removeLast();  // a final line break ends the last line
  for (const QString& part : parts) lines.push_back(part.toStdString());
  return lines;
}

QString JoinLines(const std::vector<std::string>& lines) {
  QStringList parts;
  for (const auto& line : lines) parts << Text(line);
  return parts.join(QLatin1Char('\n'));
}

}  // namespace

TForm1::TForm1(EditorSettings settings, const std::filesystem::path& programFolder, PickerHooks pickers,
               QWidget* parent)
    : QWidget(parent) {
  setObjectName(QStringLiteral("Form1"));
  setWindowTitle(QStringLiteral("HarveloConfig"));
  editor_ = std::make_unique<JobEditor>(*this, std::move(settings), programFolder, std::move(pickers));
  widgets_ = std::make_unique<ControlWidgets>(this);

  auto* top = widgets_->TopPanel();
  auto* topLayout = new QHBoxLayout(top);
  topLayout->setContentsMargins(8, 6, 8, 6);
  auto* fileColumn = new QVBoxLayout;
  fileColumn->setSpacing(2);
  fileColumn->addWidget(widgets_->Label("Edit1"));
  fileColumn->addWidget(Control("Edit1"));
  topLayout->addLayout(fileColumn, 1);
  for (const char* button : {"Button1", "Button6", "Button2", "Button5"}) {
    topLayout->addWidget(Control(button), 0, Qt::AlignBottom);
  }
  topLayout->addSpacing(24);
  topLayout->addWidget(Control("Button3"), 0, Qt::AlignTop);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(top);
  layout->addWidget(widgets_->PageControl(), 1);
  layout->addWidget(widgets_->StatusBar());

  placement_ = new TWPlacreg(this);
  placement_->SetKey("Software\\Norvel\\HarveloConfig");
  placement_->SetSection("Forms");
  placement_->SetIdentifier("Form1");
  placement_->SetDelimiter(" ");

  // No close box of its own: "Close" is the way out (a window manager's close goes the same way).
  setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
  resize(997, 678);
  editor_->Controls().SetObserver(this);
  showAllControls();
  connectControls();
}

TForm1::~TForm1() { editor_->Controls().SetObserver(nullptr); }

QWidget* TForm1::Control(const std::string& name) const { return widgets_->Widget(name); }

template <typename Handler>
void TForm1::guarded(Handler&& handler) {
  widgets::RunGuarded(std::forward<Handler>(handler), [this](const std::string& message) { ShowError(message); });
}

void TForm1::FormCreate() {
  placement_->RestorePlacement();
  setWindowTitle(QStringLiteral("HarveloConfig ") + Text(ProgramVersionText()));
  guarded([this] { editor_->FormCreate(); });
}

void TForm1::ShowPage(const std::string& page) { editor_->ShowPage(page); }

// --- From the editor's controls to the widgets

void TForm1::showAllControls() {
  for (const auto& name : editor_->Controls().Names()) {
    for (auto aspect : {ControlAspect::Text, ControlAspect::Checked, ControlAspect::Visible, ControlAspect::Enabled,
                        ControlAspect::Items, ControlAspect::Cells, ControlAspect::GridEditing}) {
      showControl(name, aspect);
    }
  }
}

void TForm1::ControlChanged(const std::string& name, ControlAspect aspect) { showControl(name, aspect); }

void TForm1::showControl(const std::string& name, ControlAspect aspect) {
  const ControlSet& c = editor_->Controls();
  QWidget* widget = Control(name);
  const bool wasUpdating = updating_;
  updating_ = true;
  switch (aspect) {
    case ControlAspect::Visible:
      widget->setHidden(!c.Visible(name));
      if (QLabel* label = widgets_->Label(name); label != nullptr && c.Kind(name) != ControlKind::Group) {
        label->setHidden(!c.Visible(name));
      }
      break;
    case ControlAspect::Enabled:
      widget->setEnabled(c.Enabled(name));
      if (QLabel* label = widgets_->Label(name)) label->setEnabled(c.Enabled(name));
      break;
    case ControlAspect::Text:
      if (auto* edit = qobject_cast<QLineEdit*>(widget)) {
        if (edit->text() != Text(c.Text(name))) edit->setText(Text(c.Text(name)));
      } else if (auto* tabs = qobject_cast<QTabWidget*>(widget)) {
        const int index = widgets_->PageIndex(c.Text(name));
        if (index >= 0) tabs->setCurrentIndex(index);
      }
      break;
    case ControlAspect::Checked:
      if (auto* box = qobject_cast<QCheckBox*>(widget)) box->setChecked(c.Checked(name));
      break;
    case ControlAspect::Items:
    case ControlAspect::ItemIndex:
      if (auto* list = qobject_cast<QListWidget*>(widget)) {
        if (aspect == ControlAspect::Items) {
          list->clear();
          for (const auto& item : c.Items(name)) list->addItem(Text(item));
        }
        list->setCurrentRow(c.ItemIndex(name));
      } else if (auto* memo = qobject_cast<QPlainTextEdit*>(widget)) {
        if (LinesOf(memo->toPlainText()) != c.Items(name)) memo->setPlainText(JoinLines(c.Items(name)));
      }
      break;
    case ControlAspect::Cells:
      if (auto* grid = qobject_cast<QTableWidget*>(widget)) {
        grid->setHorizontalHeaderLabels({Text(c.Cell(name, 0, 0)), Text(c.Cell(name, 1, 0))});
        for (int row = 1; row < c.GridRows(name); ++row) {
          for (int column = 0; column < c.GridColumns(name); ++column) {
            auto* item = grid->item(row - 1, column);
            if (item == nullptr) {
              item = new QTableWidgetItem;
              grid->setItem(row - 1, column, item);
            }
            if (column == 0) item->setFlags(item->flags() & ~Qt::ItemIsEditable);
            item->setText(Text(c.Cell(name, column, row)));
          }
        }
      }
      break;
    case ControlAspect::Focus:
      BringIntoView(widget);
      break;
    case ControlAspect::GridEditing:
      if (auto* grid = qobject_cast<QTableWidget*>(widget)) {
        grid->setEditTriggers(c.GridEditing(name) ? QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                                                        QAbstractItemView::AnyKeyPressed
                                                  : QAbstractItemView::NoEditTriggers);
      }
      break;
  }
  updating_ = wasUpdating;
}

// --- From the widgets to the editor's controls

void TForm1::connectControls() {
  ControlSet& c = editor_->Controls();
  for (const auto& spec : EditorControls()) {
    const std::string name = spec.name;
    QWidget* widget = Control(name);
    if (auto* edit = qobject_cast<QLineEdit*>(widget)) {
      connect(edit, &QLineEdit::textEdited, this, [this, &c, name](const QString& text) {
        if (!updating_) guarded([&] { c.SetText(name, text.toStdString()); });
      });
    } else if (auto* box = qobject_cast<QCheckBox*>(widget)) {
      // Bound to toggled: it also comes for changes made by code, which the editor's controls already hold.
      connect(box, &QCheckBox::toggled, this, [this, &c, name](bool checked) {
        if (!updating_) guarded([&] { c.SetChecked(name, checked); });
      });
    } else if (auto* button = qobject_cast<QPushButton*>(widget)) {
      connect(button, &QPushButton::clicked, this, [this, name] {
        if (name == "Button3") {
          close();
        } else {
          guarded([&] { editor_->Click(name); });
        }
      });
    } else if (auto* list = qobject_cast<QListWidget*>(widget)) {
      connect(list, &QListWidget::currentRowChanged, this, [this, &c, name](int row) {
        if (!updating_) guarded([&] { c.SetItemIndex(name, row); });
      });
      connect(list, &QListWidget::itemDoubleClicked, this,
              [this, name] { guarded([&] { editor_->DoubleClick(name); }); });
    } else if (auto* memo = qobject_cast<QPlainTextEdit*>(widget)) {
      connect(memo, &QPlainTextEdit::textChanged, this, [this, &c, name, memo] {
        if (!updating_) guarded([&] { c.SetItems(name, LinesOf(memo->toPlainText())); });
      });
    } else if (auto* grid = qobject_cast<QTableWidget*>(widget)) {
      connect(grid, &QTableWidget::cellChanged, this, [this, &c, name, grid](int row, int column) {
        if (updating_) return;
        guarded([&] { c.SetCell(name, column, row + 1, grid->item(row, column)->text().toStdString()); });
      });
      connect(grid, &QTableWidget::currentCellChanged, this,
              [this](int row, int column) { guarded([&] { editor_->SelectCell(column, row + 1); }); });
    } else if (auto* tabs = qobject_cast<QTabWidget*>(widget)) {
      connect(tabs, &QTabWidget::currentChanged, this, [this, &c, name](int index) {
        if (!updating_) guarded([&] { c.SetText(name, widgets_->PageAt(index)); });
      });
    }
  }
}

void TForm1::closeEvent(QCloseEvent* event) {
  bool mayClose = closing_;
  if (!mayClose) guarded([&] { mayClose = editor_->Button3Click(); });
  if (!mayClose) {
    event->ignore();
    return;
  }
  closing_ = true;
  placement_->SavePlacement();
  event->accept();
}

// --- Dialogs

bool TForm1::AskYesNo(const std::string& text) {
  QMessageBox box(QMessageBox::NoIcon, windowTitle(), MessageText(text), QMessageBox::Yes | QMessageBox::No, this);
  widgets::KeepTitleWhole(box);
  return box.exec() == QMessageBox::Yes;
}

void TForm1::ShowMessage(const std::string& text) {
  QMessageBox box(QMessageBox::NoIcon, windowTitle(), MessageText(text), QMessageBox::Ok, this);
  widgets::KeepTitleWhole(box);
  box.exec();
}

void TForm1::ShowError(const std::string& text) {
  QMessageBox box(QMessageBox::Critical, windowTitle(), MessageText(text), QMessageBox::Ok, this);
  widgets::KeepTitleWhole(box);
  box.exec();
}

std::optional<std::filesystem::path> TForm1::ChooseJobFileToOpen(const std::filesystem::path& folder) {
  QFileDialog dialog(this, QStringLiteral("Open harvelo.ini"), Text(folder.string()),
                     QStringLiteral("harvelo Ini files (*.ini)"));
  dialog.setFileMode(QFileDialog::AnyFile);
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  dialog.setDefaultSuffix(QStringLiteral("ini"));
  ShowWholeColumns(dialog);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
  return std::filesystem::path(dialog.selectedFiles().front().toStdString());
}

std::optional<std::filesystem::path> TForm1::ChooseJobFileToSave(const std::filesystem::path& folder,
                                                                 const std::filesystem::path& fileName) {
  QFileDialog dialog(this, QStringLiteral("Save harvelo.ini as"), Text(folder.string()),
                     QStringLiteral("harvelo ini files (*.ini)"));
  dialog.setFileMode(QFileDialog::AnyFile);
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setDefaultSuffix(QStringLiteral("ini"));
  if (!fileName.empty()) dialog.selectFile(Text(fileName.string()));
  ShowWholeColumns(dialog);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
  return std::filesystem::path(dialog.selectedFiles().front().toStdString());
}

}  // namespace harvelo::editor::form
