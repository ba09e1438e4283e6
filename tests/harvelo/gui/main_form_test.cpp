// The main window on the offscreen platform: its controls and captions after start-up, a screenshot, the
// wheel translation, the close question during a run and the guard around event handlers.
#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QMenuBar>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QStatusBar>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>
#include <QWheelEvent>
#include <QtTest>
#include <fstream>
#include <stdexcept>

#include "harvelo/gui/main_form.h"
#include "harvelo/gui/wheel_to_arrow_filter.h"

using harvelo::engine::Control;
using harvelo::gui::DialogMode;
using harvelo::gui::TForm1;

class MainFormTest : public QObject {
  Q_OBJECT

 private:
  QTemporaryDir dir_;

  // A window started on a job file written from text.
  std::unique_ptr<TForm1> StartedForm(const std::string& jobText, std::vector<std::string> extra = {},
                                      harvelo::engine::JobPhases phases = {}) {
    const QString jobPath = dir_.filePath(QStringLiteral("night.ini"));
    std::ofstream(jobPath.toStdString()) << jobText;
    auto form = std::make_unique<TForm1>(std::move(phases), DialogMode::Interactive);
    harvelo::engine::StartupContext context;
    context.programPath = dir_.filePath(QStringLiteral("harvelo")).toStdString();
    context.parameters = {"/INI:" + jobPath.toStdString()};
    for (std::string& p : extra) context.parameters.push_back(std::move(p));
    form->FormCreate(context);
    return form;
  }

  template <typename T>
  T* Find(TForm1& form, const char* name) {
    T* child = form.findChild<T*>(QString::fromLatin1(name));
    if (child == nullptr) qFatal("control %s missing", name);
    return child;
  }

  // Clicks the button of the next message box that opens.
  static void AnswerNextBox(QMessageBox::StandardButton button) {
    QTimer::singleShot(0, [button] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (box != nullptr) box->button(button)->click();
    });
  }

 private slots:
  void initTestCase() {
    QVERIFY(dir_.isValid());
    qputenv("HARVELO_REGISTRY_USER_DIR", dir_.filePath(QStringLiteral("user-registry")).toUtf8());
    qputenv("HARVELO_REGISTRY_MACHINE_DIR", dir_.filePath(QStringLiteral("machine-registry")).toUtf8());
    static harvelo::gui::WheelToArrowFilter filter;
    qApp->installEventFilter(&filter);
  }

  void showsControlsAndCaptions() {
    auto form = StartedForm(
        "[Defaults]\nDESTINATION_TurboDB=1\nLoesche_nicht_vorhandene=1\nAuto=06:30\n[Quelle]\nTableName=people.dbf\n"
        "[Excel]\naktiv=1\npfad=/data/contacts.xlsx\nsheet=Staff\n");
    form->FormShow();
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));

    QVERIFY(form->windowTitle().startsWith(QStringLiteral("harvelo ")));
    QVERIFY(form->windowTitle().endsWith(QStringLiteral(" using ") + dir_.filePath(QStringLiteral("night.ini"))));
    QCOMPARE(form->ApplicationTitle(), QStringLiteral("harveloNIGHT"));
    QCOMPARE(Find<QLabel>(*form, "Label1")->text(), QStringLiteral("Source"));
    QCOMPARE(Find<QLabel>(*form, "Label2")->text(), QStringLiteral("Destination"));
    QCOMPARE(Find<QCheckBox>(*form, "CheckBox1")->text(), QStringLiteral("delete no longer existing records "));
    QVERIFY(Find<QCheckBox>(*form, "CheckBox1")->isChecked());
    QCOMPARE(Find<QCheckBox>(*form, "CheckBox2")->text(), QStringLiteral("confirming deleting this records"));
    QVERIFY(Find<QCheckBox>(*form, "CheckBox2")->isEnabled());
    QCOMPARE(Find<QPushButton>(*form, "BitBtn2")->text(), QStringLiteral("&Start"));
    QVERIFY(!Find<QPushButton>(*form, "BitBtn2")->isEnabled());
    QCOMPARE(Find<QPushButton>(*form, "BitBtn3")->text(), QStringLiteral("Reload Source and Destination"));
    QCOMPARE(Find<QPushButton>(*form, "BitBtn1")->text(), QStringLiteral("Close"));
    QVERIFY(Find<QPushButton>(*form, "Button1")->isVisible());
    QCOMPARE(Find<QPushButton>(*form, "Button1")->text(), QStringLiteral("Get data from Excel"));
    QCOMPARE(Find<QLabel>(*form, "Label10")->text(), QStringLiteral("/data/contacts.xlsx"));
    QCOMPARE(Find<QLabel>(*form, "Label11")->text(), QStringLiteral("Staff"));
    QVERIFY(Find<QLabel>(*form, "Label8")->isVisible());
    QCOMPARE(Find<QLabel>(*form, "Label8")->text(), QStringLiteral("Auto: 06:30"));
    QVERIFY(!Find<QLabel>(*form, "Label9")->isVisible());
    QVERIFY(Find<QTableView>(*form, "DBGrid1")->isVisible());
    QVERIFY(Find<QTableView>(*form, "DBGrid2")->isVisible());
    QVERIFY(!Find<QPlainTextEdit>(*form, "Memo3")->isVisible());
    const QString memo = Find<QPlainTextEdit>(*form, "Memo1")->toPlainText();
    QVERIFY(memo.contains(QStringLiteral("Source data is Excel")));
    QVERIFY(memo.contains(QStringLiteral("TurboDB is destination")));

    const QStringList menus = [&] {
      QStringList titles;
      for (QAction* action : form->menuBar()->actions()) titles << action->text();
      return titles;
    }();
    QCOMPARE(menus, (QStringList{QStringLiteral("File"), QStringLiteral("&Info")}));
    // Timer3 (500 ms) may already have fired on a busy machine and handed over to the schedule's timer.
    QVERIFY(form->IsTimerActive(harvelo::engine::Timer::Timer3) ||
            form->IsTimerActive(harvelo::engine::Timer::Timer2));

    form->SetStatusPanel(0, "17");
    form->SetStatusPanel(1, "Processing records in the destination");
    QCOMPARE(form->StatusPanelText(0), QStringLiteral("17"));
    QCoreApplication::processEvents();  // the labels take the texts when the window is served, as on screen

    const QString artifacts = qEnvironmentVariable("HARVELO_TEST_ARTIFACTS", QDir::currentPath());
    QDir().mkpath(artifacts);
    const QString shot = artifacts + QStringLiteral("/harvelo_main_form.png");
    QVERIFY(form->grab().save(shot));
    qInfo("screenshot: %s", qPrintable(shot));
  }

  // A double-click on a grid fixes its first data column: it stays in view while the grid scrolls sideways.
  void doubleClickOnAGridFixesItsFirstColumn() {
    auto form = StartedForm("");
    form->FormShow();
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    auto* grid = Find<QTableView>(*form, "DBGrid1");
    QStandardItemModel model(3, 12);
    for (int column = 0; column < 12; ++column) model.setItem(0, column, new QStandardItem(QString::number(column)));
    grid->setModel(&model);
    QVERIFY(grid->findChild<QTableView*>(QStringLiteral("DBGrid1Fixed")) == nullptr);

    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
    auto* fixed = grid->findChild<QTableView*>(QStringLiteral("DBGrid1Fixed"));
    QVERIFY(fixed != nullptr);
    QVERIFY(fixed->isVisible());
    QVERIFY(!fixed->isColumnHidden(0));
    QVERIFY(fixed->isColumnHidden(1));
    QCOMPARE(fixed->width(), grid->columnWidth(0));
    const int left = fixed->geometry().left();
    grid->horizontalScrollBar()->setValue(grid->horizontalScrollBar()->maximum());
    QVERIFY(grid->horizontalScrollBar()->value() > 0);
    QCOMPARE(fixed->geometry().left(), left);
    QCOMPARE(fixed->model()->data(fixed->model()->index(0, 0)).toString(), QStringLiteral("0"));
    QVERIFY(Find<QTableView>(*form, "DBGrid2")->findChild<QTableView*>(QStringLiteral("DBGrid2Fixed")) == nullptr);
  }

  void wheelMovesTheFocusedGridOneRowPerNotch() {
    auto form = StartedForm("");
    form->FormShow();
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    auto* grid = Find<QTableView>(*form, "DBGrid2");
    QStandardItemModel model(5, 2);
    grid->setModel(&model);
    grid->setCurrentIndex(model.index(0, 0));
    grid->setFocus();
    QTRY_VERIFY(grid->hasFocus());

    const QPointF at(10, 10);
    QWheelEvent towardsUser(at, grid->viewport()->mapToGlobal(at), QPoint(), QPoint(0, -240), Qt::NoButton,
                            Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(grid->viewport(), &towardsUser);
    QCOMPARE(grid->currentIndex().row(), 2);
    QWheelEvent away(at, grid->viewport()->mapToGlobal(at), QPoint(), QPoint(0, 120), Qt::NoButton,
                     Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(grid->viewport(), &away);
    QCOMPARE(grid->currentIndex().row(), 1);
    grid->setModel(nullptr);
  }

  void closingDuringARunAsksFirst() {
    auto form = StartedForm("");
    form->FormShow();
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    form->SetEnabled(Control::Beenden1, false);  // a run is in progress

    AnswerNextBox(QMessageBox::No);
    form->close();
    QVERIFY(form->isVisible());
    QCOMPARE(form->Job().GetExitStatus(), harvelo::engine::ExitStatus::Success);

    AnswerNextBox(QMessageBox::Yes);
    form->close();
    QVERIFY(!form->isVisible());
    QCOMPARE(form->Job().GetExitStatus(), harvelo::engine::ExitStatus::RunErrors);
  }

  void placementSavedOnCloseAndRestoredOnShow() {
    {
      auto form = StartedForm("");
      form->FormShow();
      QVERIFY(QTest::qWaitForWindowExposed(form.get()));
      form->setGeometry(40, 50, 900, 500);
      form->close();
    }
    QFile registry(dir_.filePath(QStringLiteral("user-registry/HKEY_CURRENT_USER.reg")));
    QVERIFY(registry.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(registry.readAll());
    QVERIFY2(text.contains(QStringLiteral("\\Norvel\\Harvelo\\Forms]"), Qt::CaseInsensitive), qPrintable(text));
    QVERIFY(text.contains(QStringLiteral("\"Form1\"")));

    auto again = StartedForm("");
    again->FormShow();
    QVERIFY(QTest::qWaitForWindowExposed(again.get()));
    QCOMPARE(again->geometry().size(), QSize(900, 500));

    // Unattended runs leave the stored placement alone.
    auto unattended = StartedForm("", {"/AUTO"});
    unattended->FormShow();
    unattended->setGeometry(10, 10, 700, 400);
    unattended->close();
    auto third = StartedForm("");
    third->FormShow();
    QCOMPARE(third->geometry().size(), QSize(900, 500));
  }

  void exceptionInHandlerIsLoggedNotThrown() {
    harvelo::engine::JobPhases phases;
    phases.run = [](harvelo::engine::Job& job) {
      job.Ui().SetEnabled(Control::Form, false);
      throw std::runtime_error("append failed: disk full");
    };
    auto form = StartedForm("", {}, std::move(phases));
    form->FormShow();
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    auto* start = Find<QPushButton>(*form, "BitBtn2");
    start->setEnabled(true);
    QTest::mouseClick(start, Qt::LeftButton);
    QVERIFY(Find<QPlainTextEdit>(*form, "Memo1")->toPlainText().endsWith(QStringLiteral("append failed: disk full")));
    QVERIFY(form->isEnabled());
  }
};

QTEST_MAIN(MainFormTest)
#include "main_form_test.moc"
