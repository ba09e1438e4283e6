#include "harvelo/gui/duplicate_review_form.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QStandardItemModel>
#include <QStatusBar>
#include <QTableView>
#include <QVBoxLayout>

#include "common/placement/window_placement.h"

namespace harvelo::gui {

namespace {
QString Q(const std::string& text) { return QString::fromStdString(text); }
}  // namespace

TForm2::TForm2(engine::DuplicateReview& review, QWidget* parent) : QDialog(parent), review_(review) {
  setObjectName(QStringLiteral("Form2"));
  setWindowTitle(QStringLiteral("There are  more than one matching records"));
  setGeometry(263, 225, 552, 283);
  setModal(true);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  auto* Panel1 = new QWidget(this);
  Panel1->setObjectName(QStringLiteral("Panel1"));
  Panel1->setFixedHeight(41);
  auto* top = new QHBoxLayout(Panel1);
  Label1 = new QLabel(QStringLiteral("Select the record to change"), Panel1);
  BitBtn1 = new QPushButton(QStringLiteral("&Skip"), Panel1);
  BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
  BitBtn1->setDefault(true);
  Button1 = new QPushButton(QStringLiteral("&Synch"), Panel1);
  Button1->setObjectName(QStringLiteral("Button1"));
  Button2 = new QPushButton(QStringLiteral("&Delete"), Panel1);
  Button2->setObjectName(QStringLiteral("Button2"));
  top->addWidget(Label1);
  top->addStretch();
  top->addWidget(BitBtn1);
  top->addWidget(Button1);
  top->addWidget(Button2);
  layout->addWidget(Panel1);

  DBGrid1 = new QTableView(this);
  DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
  DBGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
  DBGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
  DBGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
  QFont small = DBGrid1->font();
  small.setPointSizeF(small.pointSizeF() * 0.85);
  DBGrid1->setFont(small);
  model_ = new QStandardItemModel(this);
  DBGrid1->setModel(model_);
  layout->addWidget(DBGrid1, 1);
  auto* StatusBar1 = new QStatusBar(this);
  StatusBar1->setSizeGripEnabled(false);
  layout->addWidget(StatusBar1);

  WPlacreg1 = new TWPlacreg(this);
  WPlacreg1->setObjectName(QStringLiteral("WPlacreg1"));
  WPlacreg1->SetKey("Software\\Varnholt\\Quillmark");
  WPlacreg1->SetSection("Forms");
  WPlacreg1->SetIdentifier("Form2");
  WPlacreg1->SetDelimiter(" ");

  connect(BitBtn1, &QPushButton::clicked, this, [this] { BitBtn1Click(); });
  connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
  connect(Button2, &QPushButton::clicked, this, [this] { Button2Click(); });
  FillGrid();
}

void TForm2::showEvent(QShowEvent* event) {
  WPlacreg1->RestorePlacement();
  QDialog::showEvent(event);
  DBGrid1->setFocus();
}

// Every way of closing (Skip, the close box, Escape) ends here: the placement is saved.
void TForm2::done(int result) {
  WPlacreg1->SavePlacement();
  QDialog::done(result);
}

void TForm2::BitBtn1Click() { accept(); }

int TForm2::SelectedRow() const {
  const QModelIndex current = DBGrid1->currentIndex();
  return current.isValid() ? current.row() : 0;
}

void TForm2::Button1Click() {
  const int row = SelectedRow();
  if (review_.MatchCount() > 0) review_.Synch(row);
  FillGrid();
  DBGrid1->selectRow(std::min(row, model_->rowCount() - 1));
  DBGrid1->setFocus();
}

void TForm2::Button2Click() {
  const int row = SelectedRow();
  if (review_.MatchCount() > 0) review_.Delete(row);
  FillGrid();
  if (model_->rowCount() > 0) DBGrid1->selectRow(std::min(row, model_->rowCount() - 1));
  DBGrid1->setFocus();
}

void TForm2::FillGrid() {
  model_->clear();
  const std::vector<std::string> columns = review_.ColumnNames();
  QStringList headers;
  for (const std::string& column : columns) headers << Q(column);
  model_->setHorizontalHeaderLabels(headers);
  for (int i = 0; i < review_.MatchCount(); ++i) {
    QList<QStandardItem*> items;
    for (const std::string& value : review_.Row(i)) items << new QStandardItem(Q(value));
    model_->appendRow(items);
  }
  if (model_->rowCount() > 0 && !DBGrid1->currentIndex().isValid()) DBGrid1->selectRow(0);
  UpdateButtons();
}

void TForm2::UpdateButtons() {
  BitBtn1->setText(Q(review_.SkipCaption()));
  Button2->setEnabled(review_.CanDelete());
  Button1->setEnabled(Button2->isEnabled());
}

}  // namespace harvelo::gui
