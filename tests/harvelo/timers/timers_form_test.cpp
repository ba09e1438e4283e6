// The timers of the main window on the offscreen platform: the schedule check reads the job's clock through
// the window's own timers, and the log view keeps a bounded number of lines.
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTimer>
#include <QtTest>
#include <fstream>

#include "harvelo/gui/main_form.h"

using harvelo::engine::Control;
using harvelo::engine::Job;
using harvelo::gui::DialogMode;
using harvelo::gui::TForm1;

class TimersFormTest : public QObject {
  Q_OBJECT

 private:
  QTemporaryDir dir_;

  std::unique_ptr<TForm1> StartedForm(const std::string& jobText, harvelo::engine::JobPhases phases = {}) {
    const QString jobPath = dir_.filePath(QStringLiteral("night.ini"));
    std::ofstream(jobPath.toStdString()) << jobText;
    auto form = std::make_unique<TForm1>(std::move(phases), DialogMode::Headless);
    harvelo::engine::StartupContext context;
    context.programPath = dir_.filePath(QStringLiteral("harvelo")).toStdString();
    context.parameters = {"/INI:" + jobPath.toStdString()};
    context.machineRegistryFolder = dir_.filePath(QStringLiteral("machine-registry")).toStdString();
    form->FormCreate(context);
    return form;
  }

  // The window's timer with the given interval (500: Timer3, 1000: Timer1, 55000: Timer2).
  static QTimer* TimerWithInterval(TForm1& form, int interval) {
    for (QTimer* timer : form.findChildren<QTimer*>()) {
      if (timer->interval() == interval) return timer;
    }
    qFatal("no timer with interval %d", interval);
    return nullptr;
  }

 private slots:
  void initTestCase() {
    QVERIFY(dir_.isValid());
    qputenv("HARVELO_REGISTRY_USER_DIR", dir_.filePath(QStringLiteral("user-registry")).toUtf8());
    qputenv("HARVELO_REGISTRY_MACHINE_DIR", dir_.filePath(QStringLiteral("machine-registry")).toUtf8());
  }

  // Start-up, Timer3, Timer2 checking the job's clock, Timer1 opening and running: once per start time, with
  // the intervals shortened so the chain runs in milliseconds.
  void scheduledStartThroughTheWindowTimers() {
    int openings = 0;
    int runs = 0;
    harvelo::engine::JobPhases phases;
    phases.opening = [&openings](Job& job) {
      ++openings;
      job.Ui().SetEnabled(Control::BitBtn2, true);
    };
    phases.run = [&runs](Job&) { ++runs; };
    auto form = StartedForm("[Defaults]\nAuto=10:30\n", std::move(phases));
    QVERIFY(!form->Job().EndRequested());
    QString now = QStringLiteral("10:29");
    form->Job().SetClock([&now] { return harvelo::engine::ClockReading{now.toStdString(), "2026-12-14"}; });
    QTimer* timer3 = TimerWithInterval(*form, 500);
    QTimer* timer2 = TimerWithInterval(*form, 55000);
    QTimer* timer1 = TimerWithInterval(*form, 1000);
    QVERIFY(timer3->isActive());
    timer3->setInterval(5);
    timer2->setInterval(5);
    timer1->setInterval(5);

    QTRY_VERIFY(timer2->isActive());
    QTest::qWait(50);
    QCOMPARE(openings, 0);
    now = QStringLiteral("10:30");
    QTRY_COMPARE(runs, 1);
    QTest::qWait(100);  // many more checks in the same minute
    QCOMPARE(openings, 1);
    QCOMPARE(runs, 1);
    QVERIFY(timer2->isActive());
    QVERIFY(!timer1->isActive());
  }

  // A scheduled program runs for months: the view shows the latest lines only.
  void logViewKeepsTheLatestLines() {
    auto form = StartedForm("[Defaults]\nlog=0\n");
    auto* memo = form->findChild<QPlainTextEdit*>(QStringLiteral("Memo1"));
    QVERIFY(memo != nullptr);
    for (int i = 0; i < 2500; ++i) form->AppendMemoLine("line " + std::to_string(i));
    QCOMPARE(memo->blockCount(), 1000);
    QCOMPARE(memo->document()->lastBlock().text(), QStringLiteral("line 2499"));
    QCOMPARE(memo->document()->firstBlock().text(), QStringLiteral("line 1500"));
    QVERIFY(!memo->document()->isUndoAvailable());
  }
};

QTEST_MAIN(TimersFormTest)
#include "timers_form_test.moc"
