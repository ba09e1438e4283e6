#include "harvelo/gui/db_navigator.h"

#include <QAbstractItemModel>
#include <QHBoxLayout>
#include <QTableView>
#include <QToolButton>

namespace harvelo::gui {

DBNavigator::DBNavigator(QTableView* grid, QWidget* parent) : QWidget(parent), grid_(grid) {
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(1);
  first_ = AddButton(QStringLiteral("|◀"), tr("First record"));
  prior_ = AddButton(QStringLiteral("◀"), tr("Prior record"));
  next_ = AddButton(QStringLiteral("▶"), tr("Next record"));
  last_ = AddButton(QStringLiteral("▶|"), tr("Last record"));
  editing_ = {AddButton(QStringLiteral("+"), tr("Insert record")), AddButton(QStringLiteral("−"), tr("Delete record")),
              AddButton(QStringLiteral("▲"), tr("Edit record")), AddButton(QStringLiteral("✓"), tr("Post edit")),
              AddButton(QStringLiteral("✗"), tr("Cancel edit")), AddButton(QStringLiteral("↻"), tr("Refresh data"))};
  layout->addStretch();
  connect(first_, &QToolButton::clicked, this, [this] { MoveTo(0); });
  connect(prior_, &QToolButton::clicked, this, [this] { MoveTo(grid_->currentIndex().row() - 1); });
  connect(next_, &QToolButton::clicked, this, [this] { MoveTo(grid_->currentIndex().row() + 1); });
  connect(last_, &QToolButton::clicked, this, [this] {
    if (grid_->model() != nullptr) MoveTo(grid_->model()->rowCount() - 1);
  });
  UpdateButtons();
}

QToolButton* DBNavigator::AddButton(const QString& text, const QString& tip) {
  auto* button = new QToolButton(this);
  button->setText(text);
  button->setToolTip(tip);
  button->setFixedSize(26, 22);
  layout()->addWidget(button);
  return button;
}

void DBNavigator::UpdateButtons() {
  const bool hasRows = grid_->model() != nullptr && grid_->model()->rowCount() > 0;
  for (QToolButton* button : {first_, prior_, next_, last_}) button->setEnabled(hasRows);
  for (QToolButton* button : editing_) button->setEnabled(false);
}

void DBNavigator::MoveTo(int row) {
  QAbstractItemModel* model = grid_->model();
  if (model == nullptr || model->rowCount() == 0) return;
  row = std::clamp(row, 0, model->rowCount() - 1);
  const int column = grid_->currentIndex().isValid() ? grid_->currentIndex().column() : 0;
  grid_->setCurrentIndex(model->index(row, column));
}

}  // namespace harvelo::gui
