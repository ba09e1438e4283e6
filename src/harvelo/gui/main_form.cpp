#include "harvelo/gui/main_form.h"

#include "harvelo/gui/duplicate_review_form.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QFont>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenuBar>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>
#include <ostream>

#include "common/placement/window_placement.h"
#include "harvelo/gui/dataset_table_model.h"
#include "harvelo/gui/db_navigator.h"
#include "common/widgets/exception_guard.h"
#include "harvelo/gui/fixed_columns.h"
#include "harvelo/log/log_text_format.h"
#include "harvelo/opening/live_components.h"

namespace harvelo::gui {

using engine::Control;
using engine::Timer;

namespace {

constexpr int kClientWidth = 971;
constexpr int kClientHeight = 530;
constexpr int kMemoLines = 1000;  // lines the log view keeps

QString Q(const std::string& text) { return QString::fromStdString(text); }

// Message text for a box: a carriage return of the message is a line break.
QString BoxText(const std::string& text) {
  QString result = Q(text);
  result.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  return result;
}

QLabel* ModeLabel(const QString& text, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  QFont font = label->font();
  font.setBold(true);
  font.setPointSizeF(font.pointSizeF() * 1.2);
  label->setFont(font);
  label->setStyleSheet(QStringLiteral("color: red;"));
  label->hide();
  return label;
}

QLabel* CaptionPanel(const QString& text, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  label->setFrameShape(QFrame::Panel);
  label->setFrameShadow(QFrame::Sunken);
  label->setMinimumHeight(22);
  label->setContentsMargins(4, 0, 4, 0);
  label->setTextInteractionFlags(Qt::TextSelectableByMouse);
  return label;
}

QTableView* DataGrid(QWidget* parent) {
  auto* grid = new QTableView(parent);
  grid->setSelectionBehavior(QAbstractItemView::SelectRows);
  grid->setAlternatingRowColors(true);
  grid->verticalHeader()->setDefaultSectionSize(20);
  grid->horizontalHeader()->setStretchLastSection(true);
  return grid;
}

}  // namespace

TForm1::TForm1(engine::JobPhases phases, DialogMode dialogMode, std::ostream* errorStream, QWidget* parent)
    : QMainWindow(parent),
      job_(std::make_unique<engine::Job>(*this, std::move(phases))),
      dialogMode_(dialogMode),
      errorStream_(errorStream) {
  setObjectName(QStringLiteral("Form1"));
  // No border icons: the window is closed through File/Close or the Close button.
  setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
  BuildMenu();
  BuildControls();
  WPlacreg1 = new TWPlacreg(this);
  WPlacreg1->setObjectName(QStringLiteral("WPlacreg1"));
  WPlacreg1->SetKey("Software\\Norvel\\Harvelo");
  WPlacreg1->SetSection("Forms");
  WPlacreg1->SetIdentifier("Form1");
  resize(kClientWidth, kClientHeight + menuBar()->sizeHint().height() + statusBar()->sizeHint().height());

  // The start waits keep their length: a coarse timer may fire up to 5% late.
  Timer1 = new QTimer(this);
  Timer1->setInterval(1000);
  Timer1->setTimerType(Qt::PreciseTimer);
  Timer2 = new QTimer(this);
  Timer2->setInterval(55000);
  Timer3 = new QTimer(this);
  Timer3->setInterval(500);
  Timer3->setTimerType(Qt::PreciseTimer);
  connect(Timer3, &QTimer::timeout, this, [this] { Guarded([this] { job_->Timer3Timer(); }); });
  connect(Timer1, &QTimer::timeout, this, [this] { Guarded([this] { job_->Timer1Timer(); }); });
  connect(Timer2, &QTimer::timeout, this, [this] { Guarded([this] { job_->Timer2Timer(); }); });
}

TForm1::~TForm1() {
  if (busyCursor_) QApplication::restoreOverrideCursor();
  widgets::RunGuarded([this] { job_->FormDestroy(); }, [](const std::string&) {});
}

void TForm1::BuildMenu() {
  QMenu* file = menuBar()->addMenu(QStringLiteral("File"));
  Beenden1 = file->addAction(QStringLiteral("Close"));
  Beenden1->setObjectName(QStringLiteral("Beenden1"));
  connect(Beenden1, &QAction::triggered, this, [this] { Guarded([this] { Beenden1Click(); }); });
  QMenu* info = menuBar()->addMenu(QStringLiteral("&Info"));
  ber1 = info->addAction(QStringLiteral("about..."));
  ber1->setObjectName(QStringLiteral("ber1"));
  connect(ber1, &QAction::triggered, this, [this] { Guarded([this] { ber1Click(); }); });
}

void TForm1::BuildControls() {
  auto* central = new QWidget(this);
  setCentralWidget(central);
  auto* layout = new QVBoxLayout(central);
  layout->setContentsMargins(6, 4, 6, 4);
  layout->setSpacing(3);

  // Source view
  Label1 = CaptionPanel(QStringLiteral("Source"), central);
  Label1->setObjectName(QStringLiteral("Label1"));
  DBGrid1 = DataGrid(central);
  DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
  DBNavigator1 = new DBNavigator(DBGrid1, central);
  DBNavigator1->setObjectName(QStringLiteral("DBNavigator1"));
  auto* sourceBar = new QHBoxLayout;
  sourceBar->addWidget(Label1, 1);
  sourceBar->addWidget(DBNavigator1);
  layout->addLayout(sourceBar);
  layout->addWidget(DBGrid1, 3);
  SourceGridModel = GridModel(DBGrid1, DBNavigator1, [this] { return opening::SourceGridDataSet(*job_); });

  // Destination view
  Label2 = CaptionPanel(QStringLiteral("Destination"), central);
  Label2->setObjectName(QStringLiteral("Label2"));
  DBGrid2 = DataGrid(central);
  DBGrid2->setObjectName(QStringLiteral("DBGrid2"));
  DBNavigator2 = new DBNavigator(DBGrid2, central);
  DBNavigator2->setObjectName(QStringLiteral("DBNavigator2"));
  auto* destinationBar = new QHBoxLayout;
  destinationBar->addWidget(Label2, 1);
  destinationBar->addWidget(DBNavigator2);
  layout->addLayout(destinationBar);
  layout->addWidget(DBGrid2, 3);
  DestinationGridModel =
      GridModel(DBGrid2, DBNavigator2, [this] { return opening::DestinationGridDataSet(*job_); });

  // Log, options and commands
  auto* bottom = new QHBoxLayout;
  Memo1 = new QPlainTextEdit(central);
  Memo1->setObjectName(QStringLiteral("Memo1"));
  Memo1->setReadOnly(true);
  Memo1->setLineWrapMode(QPlainTextEdit::NoWrap);
  // A scheduled program runs for months: the view keeps the latest lines (the log file keeps them all).
  // A bounded document also keeps no undo history.
  Memo1->setMaximumBlockCount(kMemoLines);
  Memo1->setUndoRedoEnabled(false);
  bottom->addWidget(Memo1, 3);
  Memo3 = new QPlainTextEdit(central);
  Memo3->setObjectName(QStringLiteral("Memo3"));
  Memo3->hide();

  auto* side = new QGridLayout;
  side->setVerticalSpacing(3);
  CheckBox1 = new QCheckBox(QStringLiteral("delete no longer existing records "), central);
  CheckBox1->setObjectName(QStringLiteral("CheckBox1"));
  CheckBox2 = new QCheckBox(QStringLiteral("confirming deleting this records"), central);
  CheckBox2->setObjectName(QStringLiteral("CheckBox2"));
  BitBtn2 = new QPushButton(QStringLiteral("&Start"), central);
  BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
  BitBtn2->setEnabled(false);
  BitBtn3 = new QPushButton(QStringLiteral("Reload Source and Destination"), central);
  BitBtn3->setObjectName(QStringLiteral("BitBtn3"));
  BitBtn1 = new QPushButton(QStringLiteral("Close"), central);
  BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
  Button1 = new QPushButton(QStringLiteral("Get data from Excel"), central);
  Button1->setObjectName(QStringLiteral("Button1"));
  Button1->hide();
  Label10 = new QLabel(central);
  Label10->setObjectName(QStringLiteral("Label10"));
  Label10->hide();
  Label11 = new QLabel(central);
  Label11->setObjectName(QStringLiteral("Label11"));
  Label11->hide();
  Label8 = ModeLabel(QStringLiteral("Automode"), central);
  Label8->setObjectName(QStringLiteral("Label8"));
  Label9 = ModeLabel(QStringLiteral("/auto"), central);
  Label9->setObjectName(QStringLiteral("Label9"));

  side->addWidget(CheckBox1, 0, 0, 1, 3);
  side->addWidget(CheckBox2, 1, 0, 1, 3);
  side->addWidget(BitBtn2, 2, 0);
  side->addWidget(BitBtn3, 2, 1);
  side->addWidget(BitBtn1, 2, 2);
  side->addWidget(Button1, 3, 0);
  side->addWidget(Label10, 3, 1, 1, 2);
  side->addWidget(Label11, 4, 1, 1, 2);
  side->addWidget(Label8, 5, 0);
  side->addWidget(Label9, 5, 1);
  side->setRowStretch(6, 1);
  bottom->addLayout(side, 2);
  layout->addLayout(bottom, 2);

  StatusPanel0 = new QLabel(this);
  StatusPanel0->setObjectName(QStringLiteral("StatusPanel0"));
  StatusPanel0->setMinimumWidth(90);
  StatusPanel1 = new QLabel(this);
  StatusPanel1->setObjectName(QStringLiteral("StatusPanel1"));
  statusBar()->setObjectName(QStringLiteral("StatusBar1"));
  statusBar()->addPermanentWidget(StatusPanel0);
  statusBar()->addPermanentWidget(StatusPanel1, 1);

  Label2->installEventFilter(this);  // double-click on the destination caption opens the dBase table
  DBGrid1Fixed = new FixedColumns(DBGrid1);
  DBGrid2Fixed = new FixedColumns(DBGrid2);
  DBGrid1->viewport()->installEventFilter(this);
  DBGrid2->viewport()->installEventFilter(this);

  connect(BitBtn1, &QPushButton::clicked, this, [this] { Guarded([this] { BitBtn1Click(); }); });
  connect(BitBtn2, &QPushButton::clicked, this, [this] { Guarded([this] { job_->BitBtn2Click(); }); });
  connect(BitBtn3, &QPushButton::clicked, this, [this] { Guarded([this] { job_->BitBtn3Click(); }); });
  connect(Button1, &QPushButton::clicked, this, [this] { Guarded([this] { job_->Button1Click(); }); });
}

// ---------------------------------------------------------------------------------------------- lifecycle

void TForm1::FormCreate(const engine::StartupContext& context) {
  Guarded([&] { job_->FormCreate(context); });
}

void TForm1::FormShow() {
  Guarded([this] {
    WPlacreg1->RestorePlacement();
    if (job_->FStartMinimized) {
      showMinimized();
    } else {
      show();
    }
  });
}

void TForm1::closeEvent(QCloseEvent* event) {
  bool accept = true;
  Guarded([&] {
    accept = job_->FormCloseQuery();
    if (!accept) return;
    if (job_->FormClose(windowState() == Qt::WindowNoState)) WPlacreg1->SavePlacement();
  });
  if (!accept) {
    event->ignore();
    return;
  }
  event->accept();
  if (!closing_) {
    closing_ = true;
    QCoreApplication::exit(static_cast<int>(job_->GetExitStatus()));
  }
}

bool TForm1::eventFilter(QObject* watched, QEvent* event) {
  if (watched == Label2 && event->type() == QEvent::MouseButtonDblClick) {
    Guarded([this] { job_->Panel5DblClick(); });
    return true;
  }
  if (event->type() == QEvent::MouseButtonDblClick) {
    if (watched == DBGrid1->viewport()) Guarded([this] { DBGrid1DblClick(); });
    if (watched == DBGrid2->viewport()) Guarded([this] { DBGrid2DblClick(); });
  }
  return QMainWindow::eventFilter(watched, event);
}

void TForm1::BitBtn1Click() { close(); }

void TForm1::DBGrid1DblClick() { DBGrid1Fixed->SetCount(2); }

void TForm1::DBGrid2DblClick() { DBGrid2Fixed->SetCount(2); }

void TForm1::Beenden1Click() { close(); }

void TForm1::ber1Click() {
  if (dialogMode_ == DialogMode::Headless) return;
  QMessageBox box(QMessageBox::NoIcon, applicationTitle_, Q(job_->AboutText()), QMessageBox::Ok, this);
  box.exec();
}

void TForm1::Guarded(const std::function<void()>& handler) {
  widgets::RunGuarded(handler, [this](const std::string& message) { job_->AppException(message); });
}

// ---------------------------------------------------------------------------------------------- dialogs

void TForm1::HeadlessAnswer(const std::string& text, const char* answer) {
  if (errorStream_ == nullptr) return;
  *errorStream_ << "harvelo: " << log::oneLineText(text);
  if (answer != nullptr) *errorStream_ << " [answered " << answer << ": no display]";
  *errorStream_ << '\n';
  errorStream_->flush();
}

void TForm1::ShowMessage(const std::string& text) {
  if (dialogMode_ == DialogMode::Headless) {
    HeadlessAnswer(text, nullptr);
    return;
  }
  QMessageBox box(QMessageBox::NoIcon, applicationTitle_, BoxText(text), QMessageBox::Ok, this);
  box.exec();
}

bool TForm1::AskYesNo(const std::string& text, const std::string& caption, engine::MessageIcon icon) {
  if (dialogMode_ == DialogMode::Headless) {
    HeadlessAnswer(text, "No");
    return false;
  }
  QMessageBox box(icon == engine::MessageIcon::Warning ? QMessageBox::Warning : QMessageBox::NoIcon,
                  caption.empty() ? applicationTitle_ : Q(caption), BoxText(text),
                  QMessageBox::Yes | QMessageBox::No, this);
  return box.exec() == QMessageBox::Yes;
}

bool TForm1::AskOkCancel(const std::string& text, engine::MessageIcon icon) {
  if (dialogMode_ == DialogMode::Headless) {
    HeadlessAnswer(text, "Cancel");
    return false;
  }
  QMessageBox box(icon == engine::MessageIcon::Warning ? QMessageBox::Warning : QMessageBox::NoIcon,
                  applicationTitle_, BoxText(text), QMessageBox::Ok | QMessageBox::Cancel, this);
  return box.exec() == QMessageBox::Ok;
}

engine::YesNoAllAnswer TForm1::AskYesNoAll(const std::string& text, const std::string& caption) {
  if (dialogMode_ == DialogMode::Headless) {
    HeadlessAnswer(text, "No");
    return engine::YesNoAllAnswer::No;
  }
  QMessageBox box(QMessageBox::NoIcon, caption.empty() ? applicationTitle_ : Q(caption), BoxText(text),
                  QMessageBox::Yes | QMessageBox::No | QMessageBox::YesToAll, this);
  box.button(QMessageBox::YesToAll)->setText(QStringLiteral("All"));
  switch (box.exec()) {
    case QMessageBox::Yes: return engine::YesNoAllAnswer::Yes;
    case QMessageBox::YesToAll: return engine::YesNoAllAnswer::All;
    default: return engine::YesNoAllAnswer::No;
  }
}

void TForm1::ReviewDuplicates(engine::DuplicateReview& review) {
  if (dialogMode_ == DialogMode::Headless) {
    job_->LogLine("Duplicate review answered Skip: no display", "inf");
    return;
  }
  TForm2 dialog(review, this);
  dialog.exec();
}

// ---------------------------------------------------------------------------------------------- controls

void TForm1::SetApplicationTitle(const std::string& title) { applicationTitle_ = Q(title); }

void TForm1::SetWindowCaption(const std::string& caption) { setWindowTitle(Q(caption)); }

void TForm1::ShowMinimized() { setWindowState(windowState() | Qt::WindowMinimized); }

QWidget* TForm1::ControlWidget(Control control) const {
  switch (control) {
    case Control::Form: return const_cast<TForm1*>(this);
    case Control::BitBtn1: return BitBtn1;
    case Control::BitBtn2: return BitBtn2;
    case Control::BitBtn3: return BitBtn3;
    case Control::Button1: return Button1;
    case Control::CheckBox1: return CheckBox1;
    case Control::CheckBox2: return CheckBox2;
    case Control::Label1: return Label1;
    case Control::Label2: return Label2;
    case Control::Label8: return Label8;
    case Control::Label9: return Label9;
    case Control::Label10: return Label10;
    case Control::Label11: return Label11;
    case Control::DBGrid1: return DBGrid1;
    case Control::DBGrid2: return DBGrid2;
    case Control::Beenden1: return nullptr;
  }
  return nullptr;
}

void TForm1::SetText(Control control, const std::string& text) {
  const QString value = Q(text);
  if (control == Control::Beenden1) {
    Beenden1->setText(value);
  } else if (control == Control::Form) {
    setWindowTitle(value);
  } else if (auto* label = qobject_cast<QLabel*>(ControlWidget(control))) {
    label->setText(value);
  } else if (auto* button = qobject_cast<QAbstractButton*>(ControlWidget(control))) {
    button->setText(value);
  }
}

std::string TForm1::Text(Control control) const {
  if (control == Control::Beenden1) return Beenden1->text().toStdString();
  if (control == Control::Form) return windowTitle().toStdString();
  if (auto* label = qobject_cast<QLabel*>(ControlWidget(control))) return label->text().toStdString();
  if (auto* button = qobject_cast<QAbstractButton*>(ControlWidget(control))) return button->text().toStdString();
  return {};
}

void TForm1::SetEnabled(Control control, bool enabled) {
  if (control == Control::Beenden1) {
    Beenden1->setEnabled(enabled);
  } else if (QWidget* widget = ControlWidget(control)) {
    widget->setEnabled(enabled);
  }
  if (control == Control::Form) UpdateGridFollowing();
}

bool TForm1::IsEnabled(Control control) const {
  if (control == Control::Beenden1) return Beenden1->isEnabled();
  const QWidget* widget = ControlWidget(control);
  return widget != nullptr && widget->isEnabled();
}

void TForm1::SetVisible(Control control, bool visible) {
  if (control == Control::Beenden1) {
    Beenden1->setVisible(visible);
  } else if (control == Control::Form) {
    setVisible(visible);
  } else if (QWidget* widget = ControlWidget(control)) {
    widget->setHidden(!visible);
  }
}

bool TForm1::IsVisible(Control control) const {
  if (control == Control::Beenden1) return Beenden1->isVisible();
  if (control == Control::Form) return isVisible();
  const QWidget* widget = ControlWidget(control);
  return widget != nullptr && !widget->isHidden();
}

void TForm1::SetChecked(Control control, bool checked) {
  if (auto* box = qobject_cast<QCheckBox*>(ControlWidget(control))) box->setChecked(checked);
}

bool TForm1::IsChecked(Control control) const {
  const auto* box = qobject_cast<QCheckBox*>(ControlWidget(control));
  return box != nullptr && box->isChecked();
}

void TForm1::AppendMemoLine(const std::string& line) {
  QString text = Q(line);
  text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  Memo1->appendPlainText(text);
}

void TForm1::SetStatusPanel(int panel, const std::string& text) {
  // A run sets the status for every record; the label takes the text when the window is next served.
  pendingStatus_.at(static_cast<std::size_t>(panel == 0 ? 0 : 1)) = text;
  if (statusShowPosted_) return;
  statusShowPosted_ = true;
  QMetaObject::invokeMethod(this, [this] { ShowPendingStatus(); }, Qt::QueuedConnection);
}

void TForm1::ShowPendingStatus() {
  statusShowPosted_ = false;
  for (std::size_t panel = 0; panel < pendingStatus_.size(); ++panel) {
    if (!pendingStatus_[panel]) continue;
    (panel == 0 ? StatusPanel0 : StatusPanel1)->setText(Q(*pendingStatus_[panel]));
    pendingStatus_[panel].reset();
  }
}

QString TForm1::StatusPanelText(int panel) const {
  const auto& pending = pendingStatus_.at(static_cast<std::size_t>(panel == 0 ? 0 : 1));
  return pending ? Q(*pending) : (panel == 0 ? StatusPanel0 : StatusPanel1)->text();
}

void TForm1::SetBusyCursor(bool busy) {
  if (busy == busyCursor_) return;
  busyCursor_ = busy;
  if (busy) {
    QApplication::setOverrideCursor(Qt::WaitCursor);
  } else {
    QApplication::restoreOverrideCursor();
  }
}

QTimer* TForm1::TimerOf(Timer timer) const {
  switch (timer) {
    case Timer::Timer1: return Timer1;
    case Timer::Timer2: return Timer2;
    case Timer::Timer3: return Timer3;
  }
  return nullptr;
}

void TForm1::SetTimerEnabled(Timer timer, bool enabled) {
  QTimer* t = TimerOf(timer);
  if (enabled) {
    t->start();
  } else {
    t->stop();
  }
}

bool TForm1::IsTimerActive(Timer timer) const { return TimerOf(timer)->isActive(); }

// Called once per record by the record loops: the window is served at most every 20 ms, so that a run
// over many records does not spend its time repainting the status bar.
void TForm1::ProcessPendingMessages() {
  const auto now = std::chrono::steady_clock::now();
  if (now - lastPendingMessages_ < std::chrono::milliseconds(20)) return;
  QCoreApplication::processEvents();
  lastPendingMessages_ = std::chrono::steady_clock::now();
}

DataSetTableModel* TForm1::GridModel(QTableView* grid, DBNavigator* navigator,
                                     std::function<db::DataSet*()> dataSet) {
  auto* model = new DataSetTableModel(
      std::move(dataSet), [this](const std::string& message) { job_->AppException(message); }, grid);
  grid->setModel(model);
  connect(model, &QAbstractItemModel::modelReset, navigator, &DBNavigator::UpdateButtons);
  connect(model, &QAbstractItemModel::rowsInserted, navigator, &DBNavigator::UpdateButtons);
  return model;
}

void TForm1::UpdateGridFollowing() {
  const bool frozen = dataControlsFrozen_ || !isEnabled();
  SourceGridModel->setFrozen(frozen);
  DestinationGridModel->setFrozen(frozen);
}

void TForm1::DataSetsChanged() {
  SourceGridModel->reload();
  DestinationGridModel->reload();
}

void TForm1::SetDataControlsFrozen(bool frozen) {
  dataControlsFrozen_ = frozen;
  UpdateGridFollowing();
}

void TForm1::CloseMainForm() { QMetaObject::invokeMethod(this, [this] { close(); }, Qt::QueuedConnection); }

}  // namespace harvelo::gui
