// The destination grid of the main window over a PostgreSQL table of a million rows: the opening shows it
// without reading every row, scrolling reads one portion more, and a frozen grid neither reads nor moves
// the data set.
#include <QTableView>
#include <QtTest>
#include <fstream>

#include "harvelo/gui/dataset_table_model.h"
#include "harvelo/gui/main_form.h"
#include "harvelo/opening/live_components.h"
#include "harvelo/opening/opening.h"
#include "opening_fixture.h"
#include "pg_test_database.h"
#include "temp_dir.h"
#include "test_env.h"

using harvelo::gui::DataSetTableModel;
using harvelo::gui::DialogMode;
using harvelo::gui::TForm1;
namespace test = harvelo::test;

class DestinationGridTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() {
    if (!test::envValue("HARVELO_TEST_PG_PORT")) {
      if (test::runningUnderCi()) QFAIL("HARVELO_TEST_PG_PORT is not set: test services missing");
      QSKIP("HARVELO_TEST_PG_PORT is not set (scripts/dev-services.sh start DIR)");
    }
    database_ = std::make_unique<test::PgTestDatabase>();
    database_->exec("create table phone (uid serial primary key, name varchar(50), buero_nr varchar(50)); "
                    "insert into phone (name, buero_nr) select 'Name ' || lpad(g::text, 7, '0'), g::text "
                    "from generate_series(1, 1000000) g");
  }

  void millionRowTableOpensWithoutReadingEveryRow() {
    auto form = OpenedForm();
    auto* grid = form->findChild<QTableView*>(QStringLiteral("DBGrid2"));
    QVERIFY(grid != nullptr);
    auto* model = qobject_cast<DataSetTableModel*>(grid->model());
    QVERIFY(model != nullptr);
    QTRY_VERIFY(model->rowCount() > 0);
    const harvelo::db::PgQuery& view = *form->Job().Data.PSQLQuery1;

    QVERIFY(form->IsEnabled(harvelo::engine::Control::BitBtn2));
    QCOMPARE(model->index(0, model->columnCount() - 2).data().toString(), QStringLiteral("Name 0000001"));
    QVERIFY2(view.rowsRead() <= 2 * static_cast<int>(harvelo::opening::kViewFetchRows),
             qPrintable(QString::number(view.rowsRead())));
    QVERIFY(model->rowsRead() <= 2 * DataSetTableModel::kRowsPerFetch);

    // Scrolling to the end reads one portion more, not the rest of the table.
    const auto shown = model->rowCount();
    grid->scrollToBottom();
    QTRY_VERIFY(model->rowCount() > shown);
    QVERIFY(model->rowCount() <= shown + DataSetTableModel::kRowsPerFetch);
    QVERIFY(view.rowsRead() < 10000);
  }

  void frozenGridNeitherReadsNorMovesTheDataSet() {
    auto form = OpenedForm();
    auto* grid = form->findChild<QTableView*>(QStringLiteral("DBGrid2"));
    auto* model = qobject_cast<DataSetTableModel*>(grid->model());
    QTRY_VERIFY(model->rowCount() > 0);
    harvelo::db::PgQuery& view = *form->Job().Data.PSQLQuery1;

    form->SetDataControlsFrozen(true);
    const int shown = model->rowCount();
    const auto read = view.rowsRead();
    // What a run does with the destination query: lookups of one record each.
    view.setSql("select * from phone where uid = $1");
    for (int uid : {5, 500000, 999999}) {
      view.close();
      view.setParams({std::to_string(uid)});
      view.open();
      QCOMPARE(view.recordCount(), 1);
      grid->scrollToBottom();
      QCoreApplication::processEvents();
    }
    QCOMPARE(model->rowCount(), shown);
    QVERIFY(!model->canFetchMore(QModelIndex()));
    QCOMPARE(model->index(0, model->columnCount() - 2).data().toString(), QStringLiteral("Name 0000001"));
    QCOMPARE(view.rowsRead(), 1);  // only the last lookup's row: the grid read nothing
    Q_UNUSED(read);

    // Released, the grid shows the data set as it is now.
    form->SetDataControlsFrozen(false);
    QTRY_COMPARE(model->rowCount(), 1);
    QCOMPARE(model->index(0, model->columnCount() - 2).data().toString(), QStringLiteral("Name 0999999"));
  }

  void disabledFormFreezesTheGridsToo() {
    auto form = OpenedForm();
    auto* model = qobject_cast<DataSetTableModel*>(
        form->findChild<QTableView*>(QStringLiteral("DBGrid2"))->model());
    QTRY_VERIFY(model->rowCount() > 0);
    form->SetEnabled(harvelo::engine::Control::Form, false);  // a run is in progress
    QVERIFY(model->isFrozen());
    form->SetEnabled(harvelo::engine::Control::Form, true);
    QVERIFY(!model->isFrozen());
  }

 private:
  std::unique_ptr<TForm1> OpenedForm() {
    test::JobText text;
    test::NotesSource(text);
    test::PostgresDestination(text, *database_, "phone", "uid");
    const std::filesystem::path job = dir_.path() / "grid.ini";
    std::ofstream(job) << text.text();
    harvelo::engine::JobPhases phases;
    phases.opening = harvelo::opening::OpeningPhase(test::FixtureOpeners());
    auto form = std::make_unique<TForm1>(std::move(phases), DialogMode::Headless);
    harvelo::engine::StartupContext context;
    context.programPath = dir_.path() / "harvelo";
    context.parameters = {"/INI:" + job.string()};
    context.hasDisplay = false;
    form->FormCreate(context);
    form->show();
    form->Job().Opening();
    return form;
  }

  test::TempDir dir_;
  std::unique_ptr<test::PgTestDatabase> database_;
};

QTEST_MAIN(DestinationGridTest)
#include "destination_grid_test.moc"
