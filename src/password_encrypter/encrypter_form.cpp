#include "password_encrypter/encrypter_form.h"

#include <QGridLayout>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>

#include "common/cipher/stored_password.h"
#include "common/widgets/password_character.h"

namespace harvelo::password_encrypter {

TForm1::TForm1(QWidget* parent) : TForm1(makeStoredPasswordCipher(TActionType::atEncryption), parent) {}

TForm1::TForm1(TVaroEncryption crypt4, QWidget* parent) : QWidget(parent), crypt4_(std::move(crypt4)) {
  setObjectName(QStringLiteral("Form1"));
  setWindowTitle(QStringLiteral("Harvelo password encrypter"));

  label1_ = new QLabel(QStringLiteral("Enter password (at least 4 characters)"), this);
  label1_->setObjectName(QStringLiteral("Label1"));
  label2_ = new QLabel(QStringLiteral("Output"), this);
  label2_->setObjectName(QStringLiteral("Label2"));
  edit2_ = new QLineEdit(this);
  edit2_->setObjectName(QStringLiteral("Edit2"));
  widgets::SetPasswordCharacter(edit2_);
  button1_ = new QPushButton(QStringLiteral("Encrypt"), this);
  button1_->setObjectName(QStringLiteral("Button1"));
  button1_->setEnabled(false);
  edit1_ = new QLineEdit(this);
  edit1_->setObjectName(QStringLiteral("Edit1"));
  label1_->setBuddy(edit2_);
  label2_->setBuddy(edit1_);

  auto* layout = new QGridLayout(this);
  layout->setContentsMargins(32, 16, 32, 16);
  layout->setHorizontalSpacing(15);
  layout->addWidget(label1_, 0, 0, 1, 2);
  layout->addWidget(label2_, 0, 2);
  layout->addWidget(edit2_, 1, 0);
  layout->addWidget(button1_, 1, 1);
  layout->addWidget(edit1_, 1, 2);
  layout->setColumnStretch(0, 2);
  layout->setColumnStretch(2, 3);
  layout->setRowStretch(2, 1);
  setTabOrder(edit2_, button1_);
  setTabOrder(button1_, edit1_);

  connect(edit2_, &QLineEdit::textChanged, this, [this] { Edit2Change(); });
  connect(button1_, &QPushButton::clicked, this, [this] { Button1Click(); });

  resize(677, 135);
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    move(screen->availableGeometry().center() - rect().center());
  }
}

namespace {

bool LongEnough(const QString& password) {
  return password.toUcs4().size() >= TForm1::kMinimumPasswordCharacters;
}

}  // namespace

void TForm1::Edit2Change() { button1_->setEnabled(LongEnough(edit2_->text())); }

void TForm1::Button1Click() {
  if (!LongEnough(edit2_->text())) return;
  const QByteArray password = edit2_->text().toUtf8();
  edit1_->setText(QString::fromStdString(EncryptStoredPassword(crypt4_, password.toStdString())));
  button1_->setEnabled(false);
  edit2_->setEnabled(false);
}

}  // namespace harvelo::password_encrypter
