#include "harveloconfig/form/control_widgets.h"

#include <QCheckBox>
#include <QFont>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QStatusBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>
#include <limits>
#include <stdexcept>

#include "common/widgets/password_character.h"
#include "harveloconfig/model/control_table.h"

namespace harvelo::editor::form {
namespace {

QString Text(const std::string& text) { return QString::fromStdString(text); }

// Group captions longer than this are shown as a wrapped line inside the group instead of its title.
constexpr int kLongCaption = 70;

bool IsContainer(ControlKind kind) { return kind == ControlKind::Group || kind == ControlKind::Panel; }

}  // namespace

ControlWidgets::ControlWidgets(QWidget* form) {
  const auto& table = EditorControls();
  for (const auto& spec : table) children_[spec.parent].push_back(&spec);
  for (const auto& spec : table) {
    QWidget* parent = spec.parent.empty() ? form : Widget(spec.parent);
    if (spec.kind == ControlKind::Page) parent = nullptr;  // added to the page control
    QWidget* widget = create(spec, parent);
    widgets_.emplace(spec.name, widget);
  }
  // Lay out each container's children in table order.
  for (const auto& spec : table) {
    if (!IsContainer(spec.kind) && spec.kind != ControlKind::Page) continue;
    if (spec.name == "Panel1") continue;  // the top panel has its own layout
    layOut(spec.name, Widget(spec.name), std::max(spec.cellsPerLine, 1));
  }
  for (const auto& spec : table) Widget(spec.name)->setHidden(!spec.designVisible);
  for (const auto& [name, label] : labels_) label->setHidden(!FindControl(name)->designVisible);
  for (const auto& spec : table) Widget(spec.name)->setEnabled(spec.designEnabled);
}

QWidget* ControlWidgets::Widget(const std::string& name) const {
  const auto it = widgets_.find(name);
  if (it == widgets_.end()) throw std::logic_error("no widget named " + name);
  return it->second;
}

QLabel* ControlWidgets::Label(const std::string& name) const {
  const auto it = labels_.find(name);
  return it == labels_.end() ? nullptr : it->second;
}

int ControlWidgets::PageIndex(const std::string& page) const {
  for (std::size_t i = 0; i < pages_.size(); ++i) {
    if (pages_[i] == page) return static_cast<int>(i);
  }
  return -1;
}

std::string ControlWidgets::PageAt(int index) const {
  return index >= 0 && index < static_cast<int>(pages_.size()) ? pages_[static_cast<std::size_t>(index)] : "";
}

QWidget* ControlWidgets::create(const ControlSpec& spec, QWidget* parent) {
  QWidget* widget = nullptr;
  const QString caption = Text(spec.caption);
  switch (spec.kind) {
    case ControlKind::PageControl: {
      pageControl_ = new QTabWidget(parent);
      widget = pageControl_;
      break;
    }
    case ControlKind::Page: {
      auto* page = new QWidget;
      auto* scroll = new QScrollArea;
      scroll->setWidgetResizable(true);
      scroll->setFrameShape(QFrame::NoFrame);
      scroll->setWidget(page);
      pageControl_->addTab(scroll, caption);
      pages_.push_back(spec.name);
      widget = page;
      break;
    }
    case ControlKind::Group: {
      auto* group = new QGroupBox(caption.size() > kLongCaption ? QString() : caption, parent);
      if (caption.size() > kLongCaption) {
        auto* title = new QLabel(caption, group);
        title->setWordWrap(true);
        QFont bold = title->font();
        bold.setBold(true);
        title->setFont(bold);
        title->setObjectName(Text(spec.name + "Caption"));
        labels_.emplace(spec.name, title);
      }
      widget = group;
      break;
    }
    case ControlKind::Panel:
      widget = new QWidget(parent);
      if (spec.name == "Panel1") topPanel_ = widget;
      break;
    case ControlKind::Label:
      if (spec.name == "StatusBar1") {
        auto* bar = new QStatusBar(parent);
        statusBar_ = bar;
        widget = bar;
      } else {
        auto* label = new QLabel(caption, parent);
        label->setWordWrap(true);
        widget = label;
      }
      break;
    case ControlKind::Edit: {
      auto* edit = new QLineEdit(parent);
      if (spec.password) widgets::SetPasswordCharacter(edit);
      // Without a limit of its own a box takes any value a job file holds (Qt's default cuts at 32,767).
      edit->setMaxLength(spec.maxLength > 0 ? spec.maxLength : std::numeric_limits<int>::max());
      edit->setReadOnly(spec.readOnly);
      widget = edit;
      break;
    }
    case ControlKind::CheckBox:
      widget = new QCheckBox(caption, parent);
      break;
    case ControlKind::Button:
      widget = new QPushButton(caption, parent);
      break;
    case ControlKind::ListBox: {
      auto* list = new QListWidget(parent);
      list->setMinimumHeight(80);
      list->setMaximumHeight(120);
      widget = list;
      break;
    }
    case ControlKind::Memo: {
      auto* memo = new QPlainTextEdit(parent);
      memo->setReadOnly(spec.readOnly);
      memo->setMinimumHeight(spec.readOnly ? 130 : 90);
      memo->setMaximumHeight(spec.name == "Memo4" ? 360 : 160);
      if (spec.name == "Memo1") {
        QFont bold = memo->font();
        bold.setBold(true);
        memo->setFont(bold);
      }
      widget = memo;
      break;
    }
    case ControlKind::Grid: {
      auto* grid = new QTableWidget(29, 2, parent);
      grid->verticalHeader()->hide();
      grid->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
      grid->verticalHeader()->setDefaultSectionSize(22);
      grid->setMinimumHeight(22 * 30 + 6);  // every row without a scroll bar of its own
      grid->setTabKeyNavigation(true);
      widget = grid;
      break;
    }
  }
  widget->setObjectName(Text(spec.name));
  if (!spec.hint.empty()) widget->setToolTip(Text(spec.hint));
  if (!caption.isEmpty() && (spec.kind == ControlKind::Edit || spec.kind == ControlKind::ListBox ||
                             spec.kind == ControlKind::Memo)) {
    auto* label = new QLabel(caption, parent);
    label->setBuddy(widget);
    labels_.emplace(spec.name, label);
  }
  return widget;
}

// Lines of cells: an edit takes a label and a field, a check box or button one cell across both; a control
// marked fullLine, a list, a memo, a grid or a container takes a line of its own; a control with cellsPerLine
// starts a new block of lines with that many cells per line.
void ControlWidgets::layOut(const std::string& container, QWidget* widget, int cellsPerLine) {
  auto* outer = new QVBoxLayout(widget);
  if (widget->inherits("QGroupBox") || container == "Panel3") outer->setContentsMargins(8, 6, 8, 8);
  if (container == "Panel3") outer->setContentsMargins(0, 0, 0, 0);
  if (QLabel* title = Label(container); title != nullptr && widget->inherits("QGroupBox")) outer->addWidget(title);
  const bool page = FindControl(container)->kind == ControlKind::Page;

  QGridLayout* grid = nullptr;
  int line = 0;
  int cell = 0;
  int cells = cellsPerLine;
  const auto newGrid = [&] {
    grid = new QGridLayout;
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(4);
    for (int c = 0; c < 2 * cells; ++c) grid->setColumnStretch(c, c % 2 == 1 ? 3 : 0);
    outer->addLayout(grid);
    line = 0;
    cell = 0;
  };
  const auto nextLine = [&] {
    if (cell > 0) {
      ++line;
      cell = 0;
    }
  };
  const std::vector<const ControlSpec*>& children = children_[container];
  for (std::size_t index = 0; index < children.size(); ++index) {
    const ControlSpec* child = children[index];
    QWidget* w = Widget(child->name);
    // A check box beside this control shares its cell: the two go into one row of their own.
    if (index + 1 < children.size() && children[index + 1]->besidePrevious) {
      auto* pair = new QWidget(widget);
      auto* row = new QHBoxLayout(pair);
      row->setContentsMargins(0, 0, 0, 0);
      row->addWidget(w, 1);
      row->addWidget(Widget(children[++index]->name));
      w = pair;
    }
    if (page || IsContainer(child->kind)) {
      outer->addWidget(w);
      grid = nullptr;
      continue;
    }
    if (child->neverShown) {  // hidden for good: kept out of the lines
      outer->addWidget(w);
      if (QLabel* label = Label(child->name)) outer->addWidget(label);
      continue;
    }
    if (child->cellsPerLine > 0) {
      cells = child->cellsPerLine;
      grid = nullptr;
    }
    if (grid == nullptr) newGrid();
    QLabel* label = Label(child->name);
    const bool wide = child->fullLine || child->kind == ControlKind::ListBox || child->kind == ControlKind::Memo ||
                      child->kind == ControlKind::Grid;
    if (wide) {
      nextLine();
      if (label != nullptr && (child->kind == ControlKind::ListBox || child->kind == ControlKind::Memo)) {
        grid->addWidget(label, line++, 0, 1, 2 * cells);
        label = nullptr;
      }
      if (label != nullptr) {
        grid->addWidget(label, line, 0);
        grid->addWidget(w, line, 1, 1, 2 * cells - 1);
      } else if (child->kind == ControlKind::Button) {
        grid->addWidget(w, line, 0, 1, 2 * cells, Qt::AlignLeft);
      } else {
        grid->addWidget(w, line, 0, 1, 2 * cells);
      }
      ++line;
      continue;
    }
    if (cell >= cells) nextLine();
    if (label != nullptr) {
      grid->addWidget(label, line, 2 * cell);
      grid->addWidget(w, line, 2 * cell + 1);
    } else if (child->kind == ControlKind::Button) {
      grid->addWidget(w, line, 2 * cell, 1, 2, Qt::AlignLeft);
    } else {
      grid->addWidget(w, line, 2 * cell, 1, 2);
    }
    ++cell;
  }
  if (page) outer->addStretch(1);
}

}  // namespace harvelo::editor::form
