// The delete phase of TurboDB and dBase destinations on real tables: marker and scope rules, the question
// per record, failed deletions, the runs where nobody can answer, and the emptied markers.
#include <gtest/gtest.h>

#include "delete_phase_test_support.h"
#include "harvelo/delete_phase/delete_phase.h"
#include "harvelo/engine/job.h"

namespace harvelo::deletephase {
namespace {

using engine::Control;
using engine::YesNoAllAnswer;
using harvelo::test::StartedJob;
using test::DestRow;
using test::TableDestination;
using test::TableKind;

const char* kSource = "harveloJOB";  // program base name + upper-cased job base name

std::string SwitchOf(TableKind kind) { return kind == TableKind::TurboDb ? "DESTINATION_TurboDB" : "DESTINATION_dbase"; }

class TableDeletePhase : public ::testing::TestWithParam<TableKind> {
 protected:
  StartedJob& Start(const std::string& extraJobLines = {}, std::vector<std::string> parameters = {}) {
    started_ = std::make_unique<StartedJob>(test::JobText(SwitchOf(GetParam()), extraJobLines),
                                            harvelo::test::WithParameters(std::move(parameters)));
    EXPECT_EQ(started_->job().FSourceName, kSource);
    return *started_;
  }
  TableDestination& Destination(const std::vector<DestRow>& rows) {
    destination_ = std::make_unique<TableDestination>(GetParam(), *started_, rows);
    return *destination_;
  }
  engine::Job& job() { return started_->job(); }
  harvelo::test::ScriptedUi& ui() { return started_->ui(); }

  // Declared before the destination: the destination's data set goes before the job.
  std::unique_ptr<StartedJob> started_;
  std::unique_ptr<TableDestination> destination_;
};

const std::vector<DestRow> kMarkerRows = {
    {"k1", "Seen", "nicht_l", kSource},
    {"k2", "Empty marker", "", kSource},
    {"k3", "No marker", std::nullopt, kSource},
    {"k4", "Marker inside", "xnicht_l", kSource},
    {"k5", "Other source", "", "OTHERJOB"},
    {"k6", "Other source seen", "nicht_l", "OTHERJOB"},
    {"k7", "Source in lower case", "", "harvelojob"},
    {"k8", "No source", std::nullopt, std::nullopt},
};

TEST_P(TableDeletePhase, DeletesUnseenRecordsInScopeAndEmptiesEveryMarker) {
  struct Case {
    const char* scopeField;
    std::vector<std::string> kept;
    int deleted;
  };
  const Case cases[] = {
      {"quelle", {"k1", "k4", "k5", "k6", "k8"}, 3},  // contains "nicht_l" counts as seen; scope ignores case
      {"", {"k1", "k4", "k6"}, 5},                     // no source-name field: the whole table is in scope
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("Quellenfeld=") + c.scopeField);
    Start(std::string("Quellenfeld=") + c.scopeField + "\n");
    TableDestination& destination = Destination(kMarkerRows);
    job().FDeletedCount = 0;
    DeletePhase(job());
    EXPECT_EQ(destination.Keys(), c.kept);
    EXPECT_EQ(job().FDeletedCount, c.deleted);
    EXPECT_EQ(job().FErrorCount, 0);
    EXPECT_FALSE(job().FHadErrors);
    for (const std::string& marker : destination.Markers()) EXPECT_EQ(marker.substr(marker.find('=')), "=");
    EXPECT_TRUE(ui().questions.empty());
    EXPECT_EQ(ui().statusPanels[1], "Deleting no longer existing records finished");
    EXPECT_FALSE(ui().busyCursor);
    ASSERT_FALSE(destination.table().eof());
    EXPECT_EQ(destination.table().text("SCHLUESSEL"), c.kept.front());  // left on the first record
    destination_.reset();
  }
}

TEST_P(TableDeletePhase, QuestionAnswersNoYesAndAll) {
  Start();
  TableDestination& destination = Destination({{"k1", "Abel", "", kSource},
                                               {"k2", "Berg", "", kSource},
                                               {"k3", "Cramer", "nicht_l", kSource},
                                               {"k4", "Dorn", "", kSource},
                                               {"k5", "Engel", "", kSource}});
  ui().SetChecked(Control::CheckBox2, true);
  ui().yesNoAllAnswers = {YesNoAllAnswer::No, YesNoAllAnswer::Yes, YesNoAllAnswer::All};
  DeletePhase(job());
  EXPECT_EQ(ui().questions,
            (std::vector<std::string>{
                "k1 -> Abel is not exisiting in the source\rDelete this record in the destination?",
                "k2 -> Berg is not exisiting in the source\rDelete this record in the destination?",
                "k4 -> Dorn is not exisiting in the source\rDelete this record in the destination?",
            }));
  EXPECT_EQ(destination.Keys(), (std::vector<std::string>{"k1", "k3"}));  // All took k4 and k5 without asking
  EXPECT_EQ(job().FDeletedCount, 3);
  EXPECT_FALSE(ui().IsChecked(Control::CheckBox2));  // unticked for the rest of the process
}

TEST_P(TableDeletePhase, YesOnALockedRecordAsksAgainAndCountsTheFailure) {
  Start();
  TableDestination& destination =
      Destination({{"k1", "Abel", "", kSource}, {"k2", "Berg", "", kSource}, {"k3", "Cramer", "", kSource}});
  auto lock = destination.LockRecord("k2");
  ui().SetChecked(Control::CheckBox2, true);
  ui().yesNoAllAnswers = {YesNoAllAnswer::Yes, YesNoAllAnswer::Yes, YesNoAllAnswer::No, YesNoAllAnswer::Yes};
  DeletePhase(job());
  const std::string k2 = "k2 -> Berg is not exisiting in the source\rDelete this record in the destination?";
  ASSERT_EQ(ui().questions.size(), 4u);
  EXPECT_EQ(ui().questions[1], k2);
  EXPECT_EQ(ui().questions[2], k2);  // the same record again, until the answer is No
  EXPECT_EQ(job().FErrorCount, 0);   // the record loop's count
  EXPECT_TRUE(job().FHadErrors);
  EXPECT_EQ(test::LogLines(*started_).back(), "(inf): 1 record could not be deleted");
  EXPECT_EQ(job().FDeletedCount, 2);
  lock.reset();
  EXPECT_EQ(destination.Keys(), (std::vector<std::string>{"k2"}));
}

TEST_P(TableDeletePhase, WithoutQuestionsALockedRecordIsCountedAndSkipped) {
  Start();
  TableDestination& destination = Destination({{"k1", "Abel", "", kSource},
                                               {"k2", "Berg", "", kSource},
                                               {"k3", "Cramer", "nicht_l", kSource},
                                               {"k4", "Dorn", "", kSource}});
  auto lock = destination.LockRecord("k2");
  DeletePhase(job());
  EXPECT_EQ(job().FDeletedCount, 2);
  EXPECT_EQ(job().FErrorCount, 0);  // the record loop's count
  EXPECT_TRUE(job().FHadErrors);
  EXPECT_EQ(test::LogLines(*started_).back(), "(inf): 1 record could not be deleted");
  lock.reset();
  EXPECT_EQ(destination.Keys(), (std::vector<std::string>{"k2", "k3"}));
}

// The markers an earlier run left are emptied in the run's scope only, with one line; a table without them
// is only read.
TEST_P(TableDeletePhase, LeftMarkersAreEmptiedInScope) {
  StartedJob& started = Start();
  TableDestination& destination = Destination(kMarkerRows);
  ResetLeftMarkers(job());
  EXPECT_EQ(destination.Keys(), (std::vector<std::string>{"k1", "k2", "k3", "k4", "k5", "k6", "k7", "k8"}));
  const std::vector<std::string> markers = destination.Markers();
  EXPECT_EQ(markers[0], "k1=");               // emptied
  EXPECT_EQ(markers[3], "k4=");               // contains the value: counts as seen, emptied
  EXPECT_EQ(markers[5], "k6=nicht_l");        // another source's: kept
  const std::string line =
      "(inf): 2 reminder fields that an earlier run left (it ended before it reset them) resetted";
  EXPECT_EQ(test::LogLines(started).back(), line);
  const std::size_t lines = test::LogLines(started).size();
  ResetLeftMarkers(job());
  EXPECT_EQ(test::LogLines(started).size(), lines);
  EXPECT_FALSE(job().FHadErrors);
}

TEST_P(TableDeletePhase, UnattendedRunAnswersNoWithALogLine) {
  StartedJob& started = Start("", {"/AUTO"});
  ASSERT_TRUE(job().NobodyCanAnswer());
  TableDestination& destination = Destination({{"k1", "Abel", "", kSource}, {"k2", "Berg", "nicht_l", kSource}});
  ui().SetChecked(Control::CheckBox2, true);
  DeletePhase(job());
  EXPECT_TRUE(ui().questions.empty());
  EXPECT_EQ(job().FDeletedCount, 0);
  EXPECT_EQ(destination.Keys(), (std::vector<std::string>{"k1", "k2"}));
  EXPECT_EQ(destination.Markers(), (std::vector<std::string>{"k1=", "k2="}));
  EXPECT_TRUE(test::ContainsRun(test::LogLines(started),
                                {"(inf): Delete question for k1 -> Abel answered No (nobody can answer it in this run)"}));
}

TEST_P(TableDeletePhase, MissingMarkerFieldOrFirstMappedFieldEndsThePhase) {
  Start("Merkerfeld=merkmal\n");
  TableDestination& destination = Destination({{"k1", "Abel", "", kSource}});
  EXPECT_THROW(DeletePhase(job()), db::DataSetError);
  EXPECT_EQ(destination.Keys(), (std::vector<std::string>{"k1"}));

  job().FMarkerField = "merker";
  job().FDestFields[1].clear();  // the question cannot be built
  ui().SetChecked(Control::CheckBox2, true);
  EXPECT_THROW(DeletePhase(job()), db::DataSetError);
  EXPECT_EQ(destination.Keys(), (std::vector<std::string>{"k1"}));
}

INSTANTIATE_TEST_SUITE_P(Kinds, TableDeletePhase, ::testing::Values(TableKind::TurboDb, TableKind::Dbase),
                         [](const auto& info) { return test::KindName(info.param); });

}  // namespace
}  // namespace harvelo::deletephase
