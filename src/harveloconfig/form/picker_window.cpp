#include "harveloconfig/form/picker_window.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QStatusBar>
#include <QTimer>
#include <QVBoxLayout>

#include "common/widgets/message_box_title.h"

namespace harvelo::editor::form {
namespace {

constexpr int kTopPanelHeight = 89;
constexpr int kLeftPanelWidth = 177;
constexpr int kTimerInterval = 100;  // ms

}  // namespace

QString PickerText(std::string_view text) {
  QString message = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
  message.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  message.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  return message;
}

bool MessageBoxPickerDialogs::AskConfirmation(QWidget* parent, const std::string& text) {
  QMessageBox box(QMessageBox::Question, parent->windowTitle(), PickerText(text), QMessageBox::Yes | QMessageBox::No,
                  parent);
  widgets::KeepTitleWhole(box);
  return box.exec() == QMessageBox::Yes;
}

void MessageBoxPickerDialogs::ShowInformation(QWidget* parent, const std::string& text) {
  QMessageBox box(QMessageBox::Information, parent->windowTitle(), PickerText(text), QMessageBox::Ok, parent);
  widgets::KeepTitleWhole(box);
  box.exec();
}

void MessageBoxPickerDialogs::ShowError(QWidget* parent, const std::string& text) {
  QMessageBox box(QMessageBox::Critical, parent->windowTitle(), PickerText(text), QMessageBox::Ok, parent);
  widgets::KeepTitleWhole(box);
  box.exec();
}

PickerWindow::PickerWindow(EditorSettings& settings, std::string_view prefix, PickerDialogs& dialogs, QWidget* parent)
    : QDialog(parent), settings_(settings), prefix_(prefix), dialogs_(dialogs) {
  // Only the system menu: no minimise, maximise or help buttons.
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowCloseButtonHint);
  QFont arial = font();
  arial.setFamily(QStringLiteral("Arial"));
  setFont(arial);

  panel1_ = new QWidget(this);
  panel1_->setObjectName(QStringLiteral("Panel1"));
  panel1_->setFixedHeight(kTopPanelHeight);
  topColumn_ = new QVBoxLayout(panel1_);
  topColumn_->setContentsMargins(7, 8, 8, 4);
  edit1_ = new QLineEdit(panel1_);
  edit1_->setObjectName(QStringLiteral("Edit1"));
  edit1_->setReadOnly(true);
  topColumn_->addWidget(edit1_);
  auto* label4 = new QLabel(panel1_);
  label4->setObjectName(QStringLiteral("Label4"));
  topColumn_->addWidget(label4);
  topColumn_->addStretch(1);

  auto* panel2 = new QWidget(this);
  panel2->setObjectName(QStringLiteral("Panel2"));
  panel2->setFixedWidth(kLeftPanelWidth);
  leftColumn_ = new QVBoxLayout(panel2);
  leftColumn_->setContentsMargins(8, 4, 8, 8);
  const auto addButton = [&](const char* name, const char* text) {
    auto* button = new QPushButton(QString::fromUtf8(text), panel2);
    button->setObjectName(QString::fromUtf8(name));
    button->setAutoDefault(false);
    leftColumn_->addWidget(button);
    return button;
  };
  connect(addButton("Button1", "Add to searchlist"), &QPushButton::clicked, this, [this] { Button1Click(); });
  connect(addButton("Button4", "Remove from searchlist"), &QPushButton::clicked, this, [this] { Button4Click(); });
  leftColumn_->addSpacing(8);
  connect(addButton("Button3", "Finish"), &QPushButton::clicked, this, [this] { accept(); });
  leftColumn_->addSpacing(16);

  browseHolder_ = new QWidget(this);
  auto* browseLayout = new QVBoxLayout(browseHolder_);
  browseLayout->setContentsMargins(0, 4, 8, 4);

  auto* middle = new QHBoxLayout;
  middle->setContentsMargins(0, 0, 0, 0);
  middle->setSpacing(0);
  middle->addWidget(panel2);
  middle->addWidget(browseHolder_, 1);

  statusBar_ = new QStatusBar(this);
  statusBar_->setObjectName(QStringLiteral("StatusBar1"));
  statusBar_->setSizeGripEnabled(false);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(panel1_);
  layout->addLayout(middle, 1);
  layout->addWidget(statusBar_);

  const PickerGeometry geometry;
  resize(geometry.width, geometry.height);

  // FormCreate: the timer runs once the window is on the screen.
  timer_ = new QTimer(this);
  timer_->setObjectName(QStringLiteral("Timer1"));
  timer_->setInterval(kTimerInterval);
  connect(timer_, &QTimer::timeout, this, [this] { timerTick(); });
  timer_->start();
}

PickerWindow::~PickerWindow() = default;

void PickerWindow::SetBrowseArea(QWidget* area) { browseHolder_->layout()->addWidget(area); }

void PickerWindow::ShowSelection() {
  edit1_->setText(QString::fromStdString(selection_->Edit1()));
  statusBar_->showMessage(QString::fromStdString(selection_->Status()));
}

void PickerWindow::timerTick() {
  timer_->stop();
  guarded([this] { FirstTick(); });
  tickDone_ = true;
}

void PickerWindow::runOutcome(const SearchListOutcome& outcome) {
  switch (outcome.kind) {
    case SearchListOutcome::AskRemove:
      if (dialogs_.AskConfirmation(this, outcome.text)) selection_->RemoveConfirmed(outcome);
      break;
    case SearchListOutcome::LimitReached:
    case SearchListOutcome::NotInList:
      dialogs_.ShowInformation(this, outcome.text);
      break;
    case SearchListOutcome::Nothing:
    case SearchListOutcome::Added:
      break;
  }
  ShowSelection();
}

void PickerWindow::Button1Click() {
  guarded([this] { runOutcome(selection_->Button1Click()); });
}

void PickerWindow::Button4Click() {
  guarded([this] { runOutcome(selection_->Button4Click()); });
}

void PickerWindow::showEvent(QShowEvent* event) {
  if (!placed_) {
    placed_ = true;
    PickerGeometry geometry;
    guarded([&] { geometry = ReadPickerGeometry(settings_, prefix_); });
    // The window's own area, without the frame a window manager draws around it: read back at the close as
    // it was set, so the picker opens where it was closed (placed by its frame, it moved by the frame's
    // border at every opening).
    setGeometry(geometry.left, geometry.top, geometry.width, geometry.height);
  }
  QDialog::showEvent(event);
}

void PickerWindow::done(int result) {
  guarded([this] {
    const QRect area = geometry();
    WritePickerGeometry(settings_, prefix_, PickerGeometry{area.y(), area.x(), area.width(), area.height()});
  });
  timer_->stop();
  QDialog::done(result);
}

}  // namespace harvelo::editor::form
