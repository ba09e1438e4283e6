// The duplicate review dialog over a match set held in memory.
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QTimer>

#include "common/placement/window_placement.h"
#include "harvelo/gui/duplicate_review_form.h"
#include "temp_dir.h"

namespace {

// Three matches; Synch and Delete are noted.
class MemoryReview : public harvelo::engine::DuplicateReview {
 public:
  std::vector<std::vector<std::string>> rows{{"K", "One"}, {"K", "Two"}, {"K", "Three"}};
  std::vector<int> synched;
  bool touched = false;
  std::vector<std::string> ColumnNames() const override { return {"id", "name"}; }
  int MatchCount() const override { return static_cast<int>(rows.size()); }
  std::vector<std::string> Row(int index) const override { return rows.at(static_cast<std::size_t>(index)); }
  void Synch(int index) override {
    synched.push_back(index);
    touched = true;
  }
  void Delete(int index) override {
    rows.erase(rows.begin() + index);
    touched = true;
  }
  std::string SkipCaption() const override { return touched ? "&Next" : "&Skip"; }
};

}  // namespace

class DuplicateReviewFormTest : public QObject {
  Q_OBJECT
 private slots:
  void initTestCase() {
    qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString((config_.path() / "config").string()));
  }

  void showsTheMatchesWithTheDesignedTexts() {
    MemoryReview review;
    harvelo::gui::TForm2 form(review);
    QCOMPARE(form.windowTitle(), QStringLiteral("There are  more than one matching records"));
    QCOMPARE(form.SkipButton()->text(), QStringLiteral("&Skip"));
    QCOMPARE(form.SynchButton()->text(), QStringLiteral("&Synch"));
    QCOMPARE(form.DeleteButton()->text(), QStringLiteral("&Delete"));
    QVERIFY(form.SkipButton()->isDefault());
    const auto labels = form.findChildren<QLabel*>();
    QCOMPARE(labels.size(), 1);
    QCOMPARE(labels.front()->text(), QStringLiteral("Select the record to change"));
    const auto* placement = form.findChild<harvelo::TWPlacreg*>();
    QVERIFY(placement != nullptr);
    QCOMPARE(placement->Key(), std::string("Software\\Varnholt\\Quillmark"));
    QCOMPARE(placement->Section(), std::string("Forms"));
    QCOMPARE(placement->Identifier(), std::string("Form2"));
    QCOMPARE(placement->Delimiter(), std::string(" "));
    QCOMPARE(form.Grid()->model()->rowCount(), 3);
    QCOMPARE(form.Grid()->model()->headerData(1, Qt::Horizontal).toString(), QStringLiteral("name"));
  }

  void synchActsOnTheSelectedRowAndDeletingAllDisablesBoth() {
    MemoryReview review;
    harvelo::gui::TForm2 form(review);
    form.Grid()->selectRow(1);
    QTest::mouseClick(form.SynchButton(), Qt::LeftButton);
    QCOMPARE(review.synched, std::vector<int>{1});
    QCOMPARE(form.SkipButton()->text(), QStringLiteral("&Next"));
    for (int i = 0; i < 2; ++i) QTest::mouseClick(form.DeleteButton(), Qt::LeftButton);
    QVERIFY(form.DeleteButton()->isEnabled());
    QVERIFY(form.SynchButton()->isEnabled());
    QTest::mouseClick(form.DeleteButton(), Qt::LeftButton);
    QCOMPARE(review.MatchCount(), 0);
    QVERIFY(!form.DeleteButton()->isEnabled());
    QVERIFY(!form.SynchButton()->isEnabled());
  }

  void skipAndTheCloseBoxEndTheDialog() {
    for (const bool closeBox : {false, true}) {
      MemoryReview review;
      harvelo::gui::TForm2 form(review);
      QTimer::singleShot(0, &form, [&form, closeBox] {
        if (closeBox) {
          form.close();
        } else {
          QTest::mouseClick(form.SkipButton(), Qt::LeftButton);
        }
      });
      form.exec();
      QVERIFY(!form.isVisible());
      QVERIFY(review.synched.empty());
      QCOMPARE(review.MatchCount(), 3);
    }
  }

 private:
  harvelo::test::TempDir config_;
};

QTEST_MAIN(DuplicateReviewFormTest)
#include "duplicate_review_form_test.moc"
