#include <QScreen>
#include <QWidget>
#include <QtTest>

#include <cstdlib>

#include "common/placement/window_placement.h"
#include "common/registry/registry_store.h"
#include "temp_dir.h"

using harvelo::RegistryRoot;
using harvelo::RegistryStore;
using harvelo::TWPlacreg;

class PlacementTest : public QObject {
  Q_OBJECT

 private:
  std::unique_ptr<harvelo::test::TempDir> dir_;

  RegistryStore store() const { return RegistryStore(RegistryRoot::CurrentUser, dir_->path()); }

  static void configure(TWPlacreg& placement) {
    placement.SetKey("Software\\Norvel\\Harvelo");
    placement.SetSection("Forms");
    placement.SetIdentifier("Form1");
  }

 private slots:
  void init() {
    dir_ = std::make_unique<harvelo::test::TempDir>();
    ::setenv("HARVELO_REGISTRY_USER_DIR", dir_->path().c_str(), 1);
  }
  void cleanup() {
    ::unsetenv("HARVELO_REGISTRY_USER_DIR");
    dir_.reset();
  }

  void defaultsComeFromTheOwner() {
    QWidget form;
    form.setObjectName("Form2");
    TWPlacreg placement(&form);
    QCOMPARE(QString::fromStdString(placement.Key()), QString("Software\\Brammel"));
    QCOMPARE(QString::fromStdString(placement.Section()), QCoreApplication::applicationFilePath());
    QCOMPARE(QString::fromStdString(placement.Identifier()), QString("Form2"));
    QCOMPARE(QString::fromStdString(placement.Delimiter()), QString(" "));
  }

  void saveThenRestoreGivesTheSameGeometry() {
    QRect saved(40, 30, 500, 320);
    {
      QWidget form;
      TWPlacreg placement(&form);
      configure(placement);
      form.setGeometry(saved);
      form.show();
      QVERIFY(QTest::qWaitForWindowExposed(&form));
      placement.SavePlacement();
    }
    QCOMPARE(QString::fromStdString(store().readString("Software\\Norvel\\Harvelo\\Forms", "Form1").value_or("")),
             QString("0 1 -1 -1 -1 -1 40 30 540 350 "));

    QWidget form;
    form.setGeometry(5, 5, 100, 100);
    TWPlacreg placement(&form);
    configure(placement);
    placement.RestorePlacement();
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QCOMPARE(form.geometry(), saved);
    QCOMPARE(form.windowState(), Qt::WindowNoState);
  }

  void maximisedAndMinimisedStatesComeBack() {
    {
      QWidget form;
      TWPlacreg placement(&form);
      configure(placement);
      form.setGeometry(20, 20, 300, 200);
      form.showMaximized();
      placement.SavePlacement();
    }
    QString stored = QString::fromStdString(store().readString("Software\\Norvel\\Harvelo\\Forms", "Form1").value());
    QVERIFY2(stored.startsWith("0 3 "), qPrintable(stored));

    QWidget form;
    TWPlacreg placement(&form);
    configure(placement);
    placement.RestorePlacement();
    QVERIFY(form.windowState() & Qt::WindowMaximized);
    QCOMPARE(form.normalGeometry(), QRect(20, 20, 300, 200));  // where it goes when restored

    store().writeString("Software\\Norvel\\Harvelo\\Forms", "Form1", "2 2 -1 -1 -1 -1 10 10 200 200 ");
    QWidget minimised;
    TWPlacreg second(&minimised);
    configure(second);
    second.RestorePlacement();
    QCOMPARE(minimised.windowState(), Qt::WindowMinimized | Qt::WindowMaximized);
  }

  void firstStartCreatesOnlyTheKeyAndChangesNothing() {
    QWidget form;
    form.setGeometry(11, 12, 130, 140);
    TWPlacreg placement(&form);
    configure(placement);
    placement.RestorePlacement();
    QCOMPARE(form.geometry(), QRect(11, 12, 130, 140));
    QVERIFY(store().keyExists("Software\\Norvel\\Harvelo"));
    QVERIFY(!store().keyExists("Software\\Norvel\\Harvelo\\Forms"));
  }

  void unusableValuesAreIgnored_data() {
    QTest::addColumn<QString>("stored");
    QTest::newRow("left equals right") << "0 1 0 0 0 0 100 50 100 400 ";
    QTest::newRow("left beyond right") << "0 1 0 0 0 0 300 50 100 400 ";
    QTest::newRow("fewer than ten numbers") << "0 1 0 0 0 0 100 50 ";
    QTest::newRow("not numbers") << "left top right bottom";
    QTest::newRow("empty") << "";
  }
  void unusableValuesAreIgnored() {
    QFETCH(QString, stored);
    store().writeString("Software\\Norvel\\Harvelo\\Forms", "Form1", stored.toStdString());
    QWidget form;
    form.setGeometry(11, 12, 130, 140);
    TWPlacreg placement(&form);
    configure(placement);
    placement.RestorePlacement();
    QCOMPARE(form.geometry(), QRect(11, 12, 130, 140));
  }

  void shortValueWithoutFinalDelimiterRepeatsItsLastNumber() {
    store().writeString("Software\\Norvel\\Harvelo\\Forms", "Form1", "0 1 0 0 0 0 10 20 300");
    QWidget form;
    TWPlacreg placement(&form);
    configure(placement);
    placement.RestorePlacement();
    QCOMPARE(form.geometry(), QRect(10, 20, 290, 280));
  }

  void negativeCoordinatesAreStoredAndRestored() {
    QRect saved(-150, -20, 400, 300);  // partly on a screen to the left of and above the primary one
    {
      QWidget form;
      TWPlacreg placement(&form);
      configure(placement);
      form.setGeometry(saved);
      placement.SavePlacement();
    }
    QCOMPARE(QString::fromStdString(store().readString("Software\\Norvel\\Harvelo\\Forms", "Form1").value_or("")),
             QString("0 1 -1 -1 -1 -1 -150 -20 250 280 "));
    QWidget form;
    TWPlacreg placement(&form);
    configure(placement);
    placement.RestorePlacement();
    QCOMPARE(form.geometry(), saved);
  }

  void windowOffEveryScreenIsBroughtBack() {
    store().writeString("Software\\Norvel\\Harvelo\\Forms", "Form1", "0 1 -1 -1 -1 -1 -5000 -5000 -4600 -4700 ");
    QWidget form;
    TWPlacreg placement(&form);
    configure(placement);
    placement.RestorePlacement();
    QCOMPARE(form.geometry().size(), QSize(400, 300));
    QVERIFY(QGuiApplication::primaryScreen()->availableGeometry().intersects(form.geometry()));
  }

  void customDelimiter() {
    QWidget form;
    TWPlacreg placement(&form);
    configure(placement);
    placement.SetDelimiter(";");
    form.setGeometry(1, 2, 30, 40);
    placement.SavePlacement();
    QCOMPARE(QString::fromStdString(store().readString("Software\\Norvel\\Harvelo\\Forms", "Form1").value_or("")),
             QString("0;1;-1;-1;-1;-1;1;2;31;42;"));
  }
};

QTEST_MAIN(PlacementTest)
#include "placement_test.moc"
