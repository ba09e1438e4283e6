/*
 * Lays out a dialog with the caller's label, one line edit and OK and Cancel buttons. OK accepts
 * and Cancel rejects, and after exec returns the caller reads the typed text through Edit1.
 */
#include "tablekeeper/gui/goto_dialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace harvelo::tablekeeper::gui {

TForm2::TForm2(const std::string& label, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
  setObjectName("Form2");
  setWindowTitle("Gehe zu");
  resize(332, 153);
  auto* layout = new QVBoxLayout(this);
  label1_ = new QLabel(QString::fromStdString(label), this);
  label1_->setObjectName("Label1");
  layout->addWidget(label1_);
  edit1_ = new QLineEdit(this);
  edit1_->setObjectName("Edit1");
  layout->addWidget(edit1_);
  layout->addStretch();
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  ok_ = new QPushButton(style()->standardIcon(QStyle::SP_DialogOkButton), "OK", this);
  ok_->setObjectName("BitBtn1");
  // OK is the default button, so Enter in the edit accepts the dialog.
  ok_->setDefault(true);
  cancel_ = new QPushButton(style()->standardIcon(QStyle::SP_DialogCancelButton), "Abbrechen", this);
  cancel_->setObjectName("BitBtn2");
  buttons->addWidget(ok_);
  buttons->addWidget(cancel_);
  layout->addLayout(buttons);
  connect(ok_, &QPushButton::clicked, this, &QDialog::accept);
  connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
}

}  // namespace harvelo::tablekeeper::gui
