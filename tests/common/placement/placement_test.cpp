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

  // A form with its placement component set as the main form sets it.
  struct PlacedForm {
    QWidget form;
    TWPlacreg placement{&form};
    explicit PlacedForm(QRect geometry = QRect()) {
      placement.SetKey("Software\\Norvel\\Harvelo");
      placement.SetSection("Forms");
      placement.SetIdentifier("Form1");
      if (geometry.isValid()) form.setGeometry(geometry);
    }
  };

  QString storedValue() const {
    auto value = store().readString("Software\\Norvel\\Harvelo\\Forms", "Form1");
    return QString::fromStdString(value.value_or("<none>"));
  }
  void storeValue(const std::string& value) const {
    store().writeString("Software\\Norvel\\Harvelo\\Forms", "Form1", value);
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
      PlacedForm placed(saved);
      placed.form.show();
      QVERIFY(QTest::qWaitForWindowExposed(&placed.form));
      placed.placement.SavePlacement();
    }
    QCOMPARE(storedValue(), QString("0 1 -1 -1 -1 -1 40 30 540 350 "));

    PlacedForm placed(QRect(5, 5, 100, 100));
    placed.placement.RestorePlacement();
    placed.form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&placed.form));
    QCOMPARE(placed.form.geometry(), saved);
    QCOMPARE(placed.form.windowState(), Qt::WindowNoState);
  }

  void maximisedAndMinimisedStatesComeBack() {
    {
      PlacedForm placed(QRect(20, 20, 300, 200));
      placed.form.showMaximized();
      placed.placement.SavePlacement();
    }
    QVERIFY2(storedValue().startsWith("0 3 "), qPrintable(storedValue()));

    PlacedForm maximised;
    maximised.placement.RestorePlacement();
    QVERIFY(maximised.form.windowState() & Qt::WindowMaximized);
    QCOMPARE(maximised.form.normalGeometry(), QRect(20, 20, 300, 200));  // where it goes when restored

    storeValue("2 2 -1 -1 -1 -1 10 10 200 200 ");
    PlacedForm minimised;
    minimised.placement.RestorePlacement();
    QCOMPARE(minimised.form.windowState(), Qt::WindowMinimized | Qt::WindowMaximized);
  }

  void firstStartCreatesOnlyTheKeyAndChangesNothing() {
    PlacedForm placed(QRect(11, 12, 130, 140));
    placed.placement.RestorePlacement();
    QCOMPARE(placed.form.geometry(), QRect(11, 12, 130, 140));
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
    storeValue(stored.toStdString());
    PlacedForm placed(QRect(11, 12, 130, 140));
    placed.placement.RestorePlacement();
    QCOMPARE(placed.form.geometry(), QRect(11, 12, 130, 140));
  }

  void shortValueWithoutFinalDelimiterRepeatsItsLastNumber() {
    storeValue("0 1 0 0 0 0 10 20 300");
    PlacedForm placed;
    placed.placement.RestorePlacement();
    QCOMPARE(placed.form.geometry(), QRect(10, 20, 290, 280));
  }

  void negativeCoordinatesAreStoredAndRestored() {
    QRect saved(-150, -20, 400, 300);  // partly on a screen to the left of and above the primary one
    {
      PlacedForm placed(saved);
      placed.placement.SavePlacement();
    }
    QCOMPARE(storedValue(), QString("0 1 -1 -1 -1 -1 -150 -20 250 280 "));
    PlacedForm placed;
    placed.placement.RestorePlacement();
    QCOMPARE(placed.form.geometry(), saved);
  }

  void windowOffEveryScreenIsBroughtBack() {
    storeValue("0 1 -1 -1 -1 -1 -5000 -5000 -4600 -4700 ");
    PlacedForm placed;
    placed.placement.RestorePlacement();
    QCOMPARE(placed.form.geometry().size(), QSize(400, 300));
    QVERIFY(QGuiApplication::primaryScreen()->availableGeometry().intersects(placed.form.geometry()));
  }

  void customDelimiter() {
    PlacedForm placed(QRect(1, 2, 30, 40));
    placed.placement.SetDelimiter(";");
    placed.placement.SavePlacement();
    QCOMPARE(storedValue(), QString("0;1;-1;-1;-1;-1;1;2;31;42;"));
  }
};

QTEST_MAIN(PlacementTest)
#include "placement_test.moc"
