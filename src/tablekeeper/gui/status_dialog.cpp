/*
 * Builds the fixed-size progress dialog: a bold waiting label above a sunken panel, where a
 * caption label and a percentage gauge lie on top of each other and only one shows. The
 * constructor hands the TDBProgress component's two callbacks to this dialog and activates it.
 * From then on each report updates the panel, copies abort_ into the caller's flag, and processes
 * pending events so the change appears during the blocking operation.
 */
#include "tablekeeper/gui/status_dialog.h"

#include <QApplication>
#include <QFrame>
#include <QLabel>
#include <QProgressBar>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace harvelo::tablekeeper::gui {

TdlgStatus::TdlgStatus(dbase::CallbackRegistry& session, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowStaysOnTopHint),
      progress_(session) {
  setObjectName("dlgStatus");
  setWindowTitle("Database Progress");
  setFixedSize(309, 103);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(12, 10, 12, 10);
  auto* wait = new QLabel("Bitte warten....", this);
  QFont bold = wait->font();
  bold.setBold(true);
  wait->setFont(bold);
  wait->setAlignment(Qt::AlignCenter);
  layout->addWidget(wait);

  panBackground_ = new QFrame(this);
  panBackground_->setObjectName("panBackground");
  panBackground_->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  panBackground_->setFixedSize(285, 41);
  auto* stack = new QStackedLayout(panBackground_);
  // StackAll keeps both widgets visible in the same place, so hide and show pick which one shows,
  // not the stack's current index.
  stack->setStackingMode(QStackedLayout::StackAll);
  panelCaption_ = new QLabel(panBackground_);
  panelCaption_->setAlignment(Qt::AlignCenter);
  stack->addWidget(panelCaption_);
  gauge_ = new QProgressBar(panBackground_);
  gauge_->setObjectName("gauDBStatus");
  gauge_->setRange(0, 100);
  gauge_->setStyleSheet("QProgressBar { background: silver; }");
  gauge_->hide();
  stack->addWidget(gauge_);
  layout->addWidget(panBackground_, 0, Qt::AlignHCenter);

  progress_.OnStatusChange = [this](TDBProgress& sender, bool& abort) { DBProgress1StatusChange(sender, abort); };
  progress_.OnCheckCancelQuery = [this](TDBProgress& sender, bool& abort) {
    DBProgress1CheckCancelQuery(sender, abort);
  };
  progress_.SetActive(true);
}

void TdlgStatus::DBProgress1StatusChange(TDBProgress& sender, bool& abort) {
  // A PercentDone of -1 means a message only: the gauge hides and the text shows. Any other value
  // clears the text and sets the gauge, whose range is 0 to 100.
  if (sender.PercentDone() == -1) {
    gauge_->hide();
    panelCaption_->setText(QString::fromStdString(sender.Message()));
  } else {
    panelCaption_->clear();
    gauge_->show();
    // Raising puts the gauge above the caption label in the shared panel.
    gauge_->raise();
    gauge_->setValue(sender.PercentDone());
  }
  abort = abort_;
  QApplication::processEvents();
}

void TdlgStatus::DBProgress1CheckCancelQuery(TDBProgress&, bool& abort) {
  gauge_->hide();
  // A query check always shows this fixed text and hides any gauge.
  panelCaption_->setText("Processing Query...");
  abort = abort_;
  QApplication::processEvents();
}

}  // namespace harvelo::tablekeeper::gui
