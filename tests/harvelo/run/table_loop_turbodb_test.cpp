// The record loop and the job run on a dBase source and a TurboDB destination.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <iostream>

#include "db/dbase/dbase_dataset.h"
#include "db/turbodb/turbo_table.h"
#include "run_fixture.h"

namespace harvelo::test {
namespace {

using engine::Control;

// Test harness for one job run: it builds the fixture from the job settings, writes the given rows
// as the dBase source, creates the TurboDB destination, and then opens both data sets into the
// job. The tests read and change the destination file phone.tdb directly with SQLite helpers, both
// to seed it before a run and to check it afterwards.
struct TurboRun {
  // The settings become the job text. The parameters go to the fixture unchanged; the tests use
  // them to pass "/AUTO" for unattended runs.
  explicit TurboRun(const std::map<std::string, std::string>& settings, const Rows& source,
                    std::vector<std::string> parameters = {})
      : fixture(JobText(settings), std::move(parameters)) {
    // Both files must exist before Reopen, because Reopen opens them.
    WriteDbaseSource(fixture.folder(), source);
    CreateTurboDestination(fixture.folder());
    Reopen();
  }
  // Hands freshly opened data sets to the job (after a scheduled or unattended run closed them).
  void Reopen() {
    fixture.job().Data.Table1 = OpenDbaseSource(fixture.folder());
    fixture.job().Data.Table4 = OpenTurboDestination(fixture.folder());
  }
  // The values are a raw SQL values list for a fixed six-column insert, so each tuple must give
  // id, name, vorname, merker, sichtbar and quelle in that order.
  void Insert(const std::string& values) {
    SqliteExec(fixture.folder() / "phone.tdb", "insert into phone (id, name, vorname, merker, sichtbar, quelle) values " + values);
  }
  // Rows come back in rowid order, which is the order they were inserted, so tests can compare
  // whole row lists. The default column list leaves out quelle.
  Rows Destination(const std::string& columns = "id, name, vorname, buero, mobil, merker, sichtbar") {
    return SqliteRows(fixture.folder() / "phone.tdb", "select " + columns + " from phone order by rowid");
  }
  // Queues the Yes answer that the start question needs. Tests that want that question answered
  // No, and unattended or scheduled runs that ask nothing, call fixture.Run directly so that no
  // answer is queued.
  void Run(run::RunHooks hooks = {}) {
    fixture.ui().yesNoAnswers.push_back(true);  // "Start process now ?"
    fixture.Run(std::move(hooks));
  }
  RunFixture fixture;
};

// A delete phase that only notes that it ran.
run::RunHooks CountingHooks(int& deletePhases, int& kpxPasses) {
  // The lambdas capture both counters by reference, so the counters must outlive the run. The kpx
  // hook also logs a line so that tests can check where the pass falls among the location lines.
  run::RunHooks hooks;
  hooks.deletePhase = [&deletePhases](engine::Job&) { ++deletePhases; };
  hooks.kpxCheckPass = [&kpxPasses](engine::Job& job) {
    ++kpxPasses;
    job.LogLine("kpx pass", "inf");
  };
  return hooks;
}

TEST(TableLoopTurboDb, AppendsThenEditsWithTheFillOrder) {
  // The key goes into the visible-key column as well (a mapping onto that column is refused at start-up).
  TurboRun run({}, {{"1", "Miller", "Anna", "030 1234", "0171"}, {"2", "Smith", "", "", ""}});
  // This first run finds neither key in the destination, so it appends both records. Each record's
  // key is copied into sichtbar and the job's source name into quelle.
  run.Run();
  const std::string sourceName = run.fixture.job().FSourceName;
  EXPECT_EQ(run.Destination("id, name, vorname, buero, mobil, merker, sichtbar, quelle"),
            (Rows{{"1", "Miller", "Anna", "030 1234", "0171", "", "1", sourceName},
                  {"2", "Smith", "", "", "", "", "2", sourceName}}));  // an empty marker, never NULL
  EXPECT_EQ(run.fixture.Lines("inf"),
            (std::vector<std::string>{"Start", "0 duplicates found", "0 records processed", "2 records added",
                                      "0 records  deleted", "Process finished without errors"}));

  // Overwrites name, quelle and sichtbar on both rows, so the second run has to edit all of them
  // back. The expected counts are 2 processed and 0 added.
  SqliteExec(run.fixture.folder() / "phone.tdb", "update phone set name = 'old', quelle = 'other', sichtbar = 'x'");
  run.Run();
  EXPECT_EQ(run.Destination("id, name, sichtbar, quelle"),
            (Rows{{"1", "Miller", "1", sourceName}, {"2", "Smith", "2", sourceName}}));
  EXPECT_EQ(run.fixture.CountLines("2 records processed"), 1);
  EXPECT_EQ(run.fixture.CountLines("0 records added"), 1);
  // Label2 reports the destination's record count followed by the table path, which is built from
  // the destination's DatabaseName.
  EXPECT_EQ(run.fixture.ui().Text(Control::Label2),
            "Destination 2 rec --> " + (std::filesystem::path(run.fixture.job().Table4.DatabaseName) / "phone").string());
}

// Markers of its scope that an earlier run left (it ended before it reset them) are emptied at the start
// of the next run with the delete option on, with one line: the record that left the source since is deleted
// instead of being taken for seen.
TEST(TableLoopTurboDb, MarkersLeftByAnEarlierRunAreEmptiedFirst) {
  TurboRun run({{"Defaults.Loesche_nicht_vorhandene", "1"}}, {{"1", "One"}});
  const std::string sourceName = run.fixture.job().FSourceName;
  // Seeds three rows carrying the "nicht_l" marker. Rows 1 and 2 belong to this job's source and
  // row 3 to another source. Only key 1 is still in the source.
  run.Insert("('1', 'One', '', 'nicht_l', '1', '" + sourceName + "'), ('2', 'Gone', '', 'nicht_l', '2', '" +
             sourceName + "'), ('3', 'Other', '', 'nicht_l', '3', 'OTHERJOB')");
  // Default hooks are used here because CountingHooks replaces the delete phase with a counter,
  // and row 2 would then stay.
  run.Run(run::DefaultRunHooks());
  EXPECT_EQ(run.Destination("id, merker"), (Rows{{"1", ""}, {"3", ""}}));
  EXPECT_EQ(run.fixture.CountLines(
                "(inf): 2 reminder fields that an earlier run left (it ended before it reset them) resetted"),
            1)
      << run.fixture.LogText();
  EXPECT_EQ(run.fixture.CountLines("1 record deleted"), 1);
  EXPECT_EQ(run.fixture.CountLines("Process finished without errors"), 1);
}

TEST(TableLoopTurboDb, KeyConversionKeepsDigitsPerRecordAndSkipsEmptyKeys) {
  // With key conversion on, "07-11" becomes 711 and "0042" becomes 42, while the 12-digit key is
  // kept whole. Both "abc" (which has no digits) and "" end as empty keys, and each of those is an
  // error.
  TurboRun run({{"Quelle.Schluessel_convert", "1"}, {"Defaults.Loesche_nicht_vorhandene", "1"}},
               {{"07-11", "A"}, {"abc", "B"}, {"123456789012", "C"}, {"0042", "D"}, {"", "E"}});
  int deletes = 0, kpx = 0;
  run.Run(CountingHooks(deletes, kpx));
  EXPECT_EQ(run.Destination("id, name"), (Rows{{"711", "A"}, {"123456789012", "C"}, {"42", "D"}}));
  EXPECT_TRUE(run.fixture.job().FKeyDigitsOnly);
  // The count is 2, one for each record whose key ended empty. After those errors the delete phase
  // is skipped and logs a third err line, so the delete hook never runs.
  EXPECT_EQ(run.fixture.job().FErrorCount, 2);
  EXPECT_EQ(run.fixture.Lines("err").size(), 3u);  // two empty keys, then the skipped delete phase
  EXPECT_EQ(deletes, 0);
  EXPECT_EQ(run.fixture.CountLines("2 records could not be processed"), 1);
  EXPECT_EQ(run.fixture.CountLines("Process is finished. The errors may be a result of locked records"), 1);
}

// A mistyped destination column or marker column fails every found record: the counts stay as they are and
// the reason is logged once per run.
TEST(TableLoopTurboDb, ReasonOfFailedChangesIsLoggedOncePerRun) {
  struct Case {
    std::map<std::string, std::string> settings;
    std::string named;
  };
  // The first case names a destination column that does not exist. The second names a marker
  // column that does not exist, with the delete option on so that the marker column is used.
  const std::vector<Case> cases{
      {{{"Ziel.z2", "vornme"}}, "vornme"},
      {{{"Ziel.Merkerfeld", "mrker"}, {"Defaults.Loesche_nicht_vorhandene", "1"}}, "mrker"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.named);
    TurboRun run(c.settings, {{"1", "A", "a"}, {"2", "B", "b"}, {"3", "C", "c"}});
    // All three source keys already exist in the destination, so every record takes the change
    // path rather than the append path.
    run.Insert("('1', 'x', '', '', '', ''), ('2', 'x', '', '', '', ''), ('3', 'x', '', '', '', '')");
    int deletes = 0, kpx = 0;
    // Runs twice on the same destination so that the logged-once rule is checked in a second run
    // as well, not only in the first.
    for (int round = 0; round < 2; ++round) {
      SCOPED_TRACE(round);
      run.Run(CountingHooks(deletes, kpx));
      const auto errors = run.fixture.Lines("err");
      ASSERT_FALSE(errors.empty()) << run.fixture.LogText();
      EXPECT_EQ(errors[0].rfind("A record could not be changed: ", 0), 0u) << errors[0];
      EXPECT_NE(errors[0].find(c.named), std::string::npos) << errors[0];
      // The count of 1 must hold in both rounds even though all three records fail in each round.
      EXPECT_EQ(run.fixture.CountLines(errors[0]), 1);  // once in each run
      EXPECT_EQ(run.fixture.CountLines("3 records could not be processed"), 1);
      EXPECT_EQ(run.fixture.CountLines("Process is finished. The errors may be a result of locked records"), 1);
    }
    // No round ever reaches the delete phase, because each round ends with failed records.
    EXPECT_EQ(deletes, 0);
  }
}

TEST(TableLoopTurboDb, UnreadableKeyIsAnErrorNotTheFallbackRecord) {
  // The source key column is set to a name the source does not have, so every record's key is
  // unreadable.
  TurboRun run({{"Quelle.Schluessel", "NOPE"}, {"Defaults.Loesche_nicht_vorhandene", "1"}},
               {{"1", "A"}, {"2", "B"}});
  run.Insert("('20384023849384', 'Fallback', '', '', '', '')");
  int deletes = 0, kpx = 0;
  run.Run(CountingHooks(deletes, kpx));
  // The only destination row must stay as it is, and no source record may be written onto it.
  EXPECT_EQ(run.Destination("id, name"), (Rows{{"20384023849384", "Fallback"}}));
  const auto errors = run.fixture.Lines("err");
  // One err line per source record, whose first line names the missing column, and then the line
  // for the skipped delete phase.
  ASSERT_EQ(errors.size(), 3u);
  EXPECT_NE(errors[0].find("NOPE"), std::string::npos);
  EXPECT_EQ(errors[2].rfind("The delete phase was skipped because", 0), 0u);
  EXPECT_EQ(deletes, 0);
  EXPECT_EQ(run.fixture.job().FErrorCount, 2);
}

TEST(TableLoopTurboDb, MappedValueConversions) {
  struct Case {
    std::string buero, mobil, expectedBuero, expectedMobil;
  };
  // Each case gives buero and mobil as they are in the source and as they are expected in the
  // destination. For example "Tel. 0-30" keeps its digits "030" and is stored as 30, and "042" is
  // stored as 42.
  const std::vector<Case> cases{
      {"042", "01", "42", "001"},
      {"", "+49 30 1", "", "+49 30 1"},
      {"123456789012", "171", "123456789012", "171"},
      {"Tel. 0-30", "", "30", ""},
  };
  Rows source;
  for (std::size_t i = 0; i < cases.size(); ++i) {
    // Source columns are id, name, vorname, buero and mobil. The ids run 1 to 4 so that
    // destination rows line up with the cases.
    source.push_back({std::to_string(i + 1), "N", "V", cases[i].buero, cases[i].mobil});
  }
  // convert3 and AKZ4 switch on the conversions that the case table expects, with Defaults.AKZ set
  // to "0".
  TurboRun run({{"Quelle.convert3", "1"}, {"Quelle.AKZ4", "1"}, {"Defaults.AKZ", "0"}}, source);
  run.Run();
  const Rows rows = run.Destination("buero, mobil");
  ASSERT_EQ(rows.size(), cases.size());
  for (std::size_t i = 0; i < cases.size(); ++i) {
    EXPECT_EQ(rows[i], (std::vector<std::string>{cases[i].expectedBuero, cases[i].expectedMobil})) << i;
  }
}

TEST(TableLoopTurboDb, DuplicatesAreMarkedOnlyWithTheDeleteOption) {
  for (const bool deleteOption : {true, false}) {
    SCOPED_TRACE(deleteOption);
    // Each pass builds a new run, so the two option values never share a destination.
    TurboRun run({{"Defaults.Loesche_nicht_vorhandene", deleteOption ? "1" : "0"}}, {{"K", "New", "Name"}});
    // Key K appears twice in the destination and L once. The source has only K, so K is a
    // duplicate with two matches.
    run.Insert("('K', 'First', 'a', '', 's1', 'q1'), ('K', 'Second', 'b', 'x', 's2', 'q2'), ('L', 'Other', 'c', '', '', '')");
    int deletes = 0, kpx = 0;
    run.Run(CountingHooks(deletes, kpx));
    const std::string marker = deleteOption ? "nicht_l" : "";
    // Neither K row takes the source's values. With the delete option both K rows get the marker,
    // which replaces the "x" of the second row. Without the option every marker stays as it was. L
    // is untouched in both cases.
    EXPECT_EQ(run.Destination("id, name, vorname, merker, sichtbar, quelle"),
              (Rows{{"K", "First", "a", marker, "s1", "q1"},
                    {"K", "Second", "b", deleteOption ? marker : "x", "s2", "q2"},
                    {"L", "Other", "c", "", "", ""}}));
    // The count is 2 for one duplicate key because it counts matching destination rows, not keys.
    EXPECT_EQ(run.fixture.job().FDuplicateCount, 2);
    EXPECT_EQ(run.fixture.CountLines("2 duplicates found"), 1);
    EXPECT_EQ(run.fixture.CountLines("0 records processed"), 1);
    EXPECT_EQ(run.fixture.CountLines("0 records added"), 1);
    EXPECT_EQ(deletes, deleteOption ? 1 : 0);
    // No review is shown, because Frage_bei_Mehreren is not set.
    EXPECT_EQ(run.fixture.ui().reviews, 0);
  }
}

TEST(TableLoopTurboDb, ReviewDeletesAndSynchsWithTheLoopKey) {
  TurboRun run({{"Defaults.Frage_bei_Mehreren", "1"}, {"Defaults.Loesche_nicht_vorhandene", "1"},
                {"Quelle.Quellenname_in_Schluessel", "1"}},
               {{"K", "Fresh", "", "030", ""}});
  // With Quellenname_in_Schluessel the loop's key is the source name, then "_", then the source
  // key.
  const std::string key = run.fixture.job().FSourceName + "_K";
  run.Insert("('" + key + "', 'One', 'a', 'nicht_l', '', ''), ('" + key + "', 'Two', 'b', '', '', ''), ('" + key +
             "', 'Three', 'c', '', '', '')");
  std::vector<std::string> captions;
  run.fixture.ui().onReview = [&](engine::DuplicateReview& review) {
    ASSERT_EQ(review.MatchCount(), 3);
    captions.push_back(review.SkipCaption());
    // Deleting index 1 twice removes "Two" and then "Three", since "Three" moves to index 1 after
    // the first delete. That leaves "One" at index 0.
    review.Delete(1);
    review.Delete(1);
    EXPECT_TRUE(review.CanDelete());
    EXPECT_TRUE(review.CanSynch());
    // After a deletion the skip caption reads "&Next" instead of "&Skip".
    captions.push_back(review.SkipCaption());
    review.Synch(0);
  };
  int deletes = 0, kpx = 0;
  run.Run(CountingHooks(deletes, kpx));
  EXPECT_EQ(captions, (std::vector<std::string>{"&Skip", "&Next"}));
  // Synch: marker in front of the stored one, the loop's key, non-empty values only.
  EXPECT_EQ(run.Destination("id, name, vorname, buero, merker, sichtbar"),
            (Rows{{key, "Fresh", "a", "030", "nicht_lnicht_l", key}}));
  // Two rows were deleted by the review and the remaining match was synched. That gives one
  // duplicate and one processed record.
  EXPECT_EQ(run.fixture.job().FDeletedCount, 2);
  EXPECT_EQ(run.fixture.job().FDuplicateCount, 1);
  EXPECT_EQ(run.fixture.job().FProcessedCount, 1);
  EXPECT_EQ(run.fixture.CountLines("1 duplicate found"), 1);
  EXPECT_EQ(run.fixture.CountLines("1 record processed"), 1);
  EXPECT_EQ(run.fixture.CountLines("2 records  deleted"), 1);
}

TEST(TableLoopTurboDb, ReviewSynchWritesConvertedValuesOnlyAsIntegers) {
  struct Case {
    std::string buero;
    bool written;
    std::string stored;
  };
  // Using convert3, "0-42" is written as 42. "abc" and the 12-digit value are not written, and in
  // those cases the synched row keeps its "keep" value.
  const std::vector<Case> cases{{"0-42", true, "42"}, {"abc", false, "keep"}, {"123456789012", false, "keep"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.buero);
    TurboRun run({{"Defaults.Frage_bei_Mehreren", "1"}, {"Quelle.convert3", "1"}}, {{"K", "Fresh", "", c.buero}});
    SqliteExec(run.fixture.folder() / "phone.tdb",
               "insert into phone (id, name, buero) values ('K', 'One', 'keep'), ('K', 'Two', 'keep')");
    run.fixture.ui().onReview = [](engine::DuplicateReview& review) { review.Synch(0); };
    run.Run();
    EXPECT_EQ(run.Destination("name, buero"),
              (Rows{{c.written ? "Fresh" : "One", c.stored}, {"Two", "keep"}}));
    EXPECT_EQ(run.fixture.job().FErrorCount, c.written ? 0 : 1);
    EXPECT_EQ(run.fixture.job().FHadErrors, !c.written);
  }
}

TEST(TableLoopTurboDb, ReviewDeletingEveryMatchDisablesSynchAndDelete) {
  TurboRun run({{"Defaults.Frage_bei_Mehreren", "1"}}, {{"K", "Fresh"}});
  run.Insert("('K', 'One', '', '', '', ''), ('K', 'Two', '', '', '', ''), ('K', 'Three', '', '', '', '')");
  run.fixture.ui().onReview = [](engine::DuplicateReview& review) {
    // Deleting index 0 three times removes every match, since each delete moves the next match to
    // index 0.
    for (int i = 0; i < 3; ++i) review.Delete(0);
    EXPECT_EQ(review.MatchCount(), 0);
    EXPECT_FALSE(review.CanDelete());
    EXPECT_FALSE(review.CanSynch());
  };
  run.Run();
  // The table is empty after the run: the review removed all three rows and the source record "K"
  // was not appended in their place.
  EXPECT_TRUE(run.Destination().empty());
  EXPECT_EQ(run.fixture.job().FDuplicateCount, 0);
  EXPECT_EQ(run.fixture.CountLines("3 records  deleted"), 1);
}

TEST(TableLoopTurboDb, UnattendedRunSkipsTheReviewWithALogLine) {
  // "/AUTO" makes the run unattended. fixture.Run is therefore called without a queued answer,
  // because nothing is asked.
  TurboRun run({{"Defaults.Frage_bei_Mehreren", "1"}}, {{"K", "Fresh"}}, {"/AUTO"});
  run.Insert("('K', 'One', '', '', '', ''), ('K', 'Two', '', '', '', '')");
  run.fixture.Run();
  EXPECT_EQ(run.fixture.ui().reviews, 0);
  // The skipped review is logged with the key and the number of matches.
  EXPECT_EQ(run.fixture.CountLines("Key K found 2 times: duplicate review answered Skip (nobody can answer)"), 1);
  EXPECT_EQ(run.fixture.ui().closeRequests, 1);
  EXPECT_EQ(run.fixture.job().GetExitStatus(), engine::ExitStatus::Success);
  // An unattended run closes the destination data set once it finishes.
  EXPECT_FALSE(run.fixture.job().Data.Table4->isOpen());
}

// The program starts under location 1: a job location of 0 or 1 switches nothing, so nothing is switched back.
TEST(JobRunLocation, NoSwitchBackWithoutASwitch) {
  // -1 is treated the same as 0 and 1 here, so none of the three values logs a location switch.
  for (const char* index : {"0", "1", "-1"}) {
    SCOPED_TRACE(index);
    TurboRun run({{"Defaults.location_index", index}, {"Defaults.Generiere_KPX", "1"}}, {{"1", "A"}});
    int deletes = 0, kpx = 0;
    run.Run(CountingHooks(deletes, kpx));
    const std::string log = run.fixture.LogText();
    EXPECT_EQ(log.find("Set location"), std::string::npos) << log;
    // The kpx pass still runs once even though there is no location switch.
    EXPECT_EQ(kpx, 1);
    EXPECT_EQ(run.fixture.CountLines("Process finished without errors"), 1);
  }
}

TEST(JobRunLocation, SwitchesBackExactlyOnceOnEveryWayOut) {
  struct Case {
    const char* name;
    std::map<std::string, std::string> settings;
    bool expectError;
  };
  // The last case maps z1 to a column the destination lacks, so appending fails and the run ends
  // with errors.
  const std::vector<Case> cases{
      {"normal", {}, false},
      {"kpx pass", {{"Defaults.Generiere_KPX", "1"}}, false},
      {"failed append", {{"Ziel.z1", "nosuchcolumn"}}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto settings = c.settings;
    // Index 2 differs from the starting location 1, so each case has to switch to 2 and back.
    settings["Defaults.location_index"] = "2";
    TurboRun run(settings, {{"1", "A"}});
    int deletes = 0, kpx = 0;
    run.Run(CountingHooks(deletes, kpx));
    EXPECT_EQ(run.fixture.CountLines("Set location from index 1 to 2"), 1);
    EXPECT_EQ(run.fixture.CountLines("Set location from index 2 to 1"), 1);
    const auto lines = run.fixture.LogLines();
    const auto back = std::find(lines.begin(), lines.end(), "(inf): Set location from index 2 to 1");
    if (kpx > 0) {
      // When the kpx pass ran, the switch back must be the line right after it. This means the
      // pass runs while location 2 is still set.
      EXPECT_EQ(std::find(lines.begin(), lines.end(), "(inf): kpx pass") + 1, back);
    }
    EXPECT_EQ(!run.fixture.Lines("err").empty(), c.expectError);
    EXPECT_EQ(run.fixture.CountLines("Process finished without errors"), c.expectError ? 0 : 1);
    // Whichever way the run ended, the form and these buttons are enabled again.
    for (Control control : {Control::Form, Control::BitBtn1, Control::BitBtn2, Control::BitBtn3, Control::Beenden1}) {
      EXPECT_TRUE(run.fixture.ui().IsEnabled(control));
    }
  }
}

TEST(JobRunFreeze, GridsStopFollowingTheirDataSetsUntilTheRelease) {
  for (const bool failedAppend : {false, true}) {
    SCOPED_TRACE(failedAppend);
    // Only the case without the failed append sets the delete option, so only that case reaches
    // the delete hook.
    TurboRun run(failedAppend ? std::map<std::string, std::string>{{"Ziel.z1", "nosuchcolumn"}}
                              : std::map<std::string, std::string>{{"Defaults.Loesche_nicht_vorhandene", "1"}},
                 {{"1", "A"}});
    bool frozenInDeletePhase = false;
    run::RunHooks hooks;
    // Records whether the grids are frozen while the delete phase runs.
    hooks.deletePhase = [&](engine::Job&) { frozenInDeletePhase = run.fixture.ui().dataControlsFrozen; };
    run.Run(hooks);
    EXPECT_EQ(frozenInDeletePhase, !failedAppend);
    // In both cases the grids are released by the time the run returns.
    EXPECT_FALSE(run.fixture.ui().dataControlsFrozen);
  }
}

// The kinds of source that bring their own runs, with the flags that select them.
struct OwnRunSource {
  const char* name;
  // Sets the job flags for one kind of source. The ready argument is used only by the Outlook,
  // Tobit and GroupWise entries, and the LDAP entries ignore it.
  std::function<void(engine::Job&, bool ready)> select;
};

// Five kinds of source. The LDAP template entry sets both FSourceLdap and FTemplateMode.
std::vector<OwnRunSource> OwnRunSources() {
  return {
      {"LDAP", [](engine::Job& job, bool) { job.FSourceLdap = true; }},
      {"LDAP template", [](engine::Job& job, bool) { job.FSourceLdap = job.FTemplateMode = true; }},
      {"Outlook", [](engine::Job& job, bool ready) { job.FSourceOutlook = true, job.FOutlookReady = ready; }},
      {"Tobit", [](engine::Job& job, bool ready) { job.FSourceTobit = true, job.FTobitReady = ready; }},
      {"GroupWise", [](engine::Job& job, bool ready) { job.FSourceGroupwise = true, job.FGroupwiseReady = ready; }},
  };
}

TEST(JobRunChecks, SourcesThatCannotDeliverEndTheRunWithTheirMessage) {
  const std::map<std::string, std::string> messages{
      {"LDAP", "No data in source, operation canceled"},
      {"LDAP template", "No data in source, operation canceled"},
      {"Outlook", "Outlook not initalized, operation canceled"},
      {"Tobit", "Tobit not initalized, operation canceled"},
      {"GroupWise", "Groupwise not initalized, operation canceled"},
  };
  for (const OwnRunSource& source : OwnRunSources()) {
    SCOPED_TRACE(source.name);
    TurboRun run({}, {{"1", "A"}});
    // Selects the source as not ready. The hook below makes the LDAP kinds find no data.
    source.select(run.fixture.job(), false);
    run::RunHooks hooks;
    hooks.ldapSourceHasData = [](engine::Job&) { return false; };
    run.Run(hooks);
    // The whole log is one err line, and no question is asked, so these checks happen before the
    // start question.
    EXPECT_EQ(run.fixture.LogLines(), (std::vector<std::string>{"(err): " + messages.at(source.name)}));
    EXPECT_TRUE(run.fixture.ui().questions.empty());
  }
  {
    SCOPED_TRACE("Notes");
    TurboRun run({}, {{"1", "A"}});
    run.fixture.job().FSourceNotes = true;
    // The Notes work folder lies under the job's work directory. It is seeded with a stale file so
    // that the test can check the folder is emptied.
    const std::filesystem::path folder = run.fixture.job().FWorkDir / run::kNotesWorkFolder;
    std::filesystem::create_directories(folder);
    std::ofstream(folder / "old.jpg") << "x";
    run::RunHooks hooks;
    hooks.notesEntryCount = [](engine::Job&) { return 0; };
    run.Run(hooks);
    EXPECT_EQ(run.fixture.LogLines(),
              (std::vector<std::string>{"(err): No data in Notes/Domino source, operation canceled"}));
    // A Notes source with no entries empties the work folder but keeps the folder itself.
    EXPECT_TRUE(std::filesystem::is_directory(folder));
    EXPECT_FALSE(std::filesystem::exists(folder / "old.jpg"));
  }
}

TEST(JobRunPhases, OwnRunsOfDirectoryAndGroupwareSourcesSkipCountLinesDeletePhaseAndKpxPass) {
  for (const OwnRunSource& source : OwnRunSources()) {
    SCOPED_TRACE(source.name);
    // The delete option, the kpx pass and a location switch are all on, so the test can show that
    // an own run skips the first two but still switches location.
    TurboRun run({{"Defaults.Loesche_nicht_vorhandene", "1"}, {"Defaults.Generiere_KPX", "1"},
                  {"Defaults.location_index", "2"}},
                 {{"1", "A"}});
    source.select(run.fixture.job(), true);
    int deletes = 0, kpx = 0;
    run::RunHooks hooks = CountingHooks(deletes, kpx);
    const auto ran = [name = std::string(source.name)](engine::Job& job) {
      job.LogLine(name + " ran", "inf");
      return true;
    };
    // The same lambda serves all five hooks, so whichever source is selected logs "<name> ran".
    hooks.syncLdap = hooks.buildTabTemplate = hooks.syncOutlook = hooks.syncTobit = hooks.syncGroupwise = ran;
    run.Run(hooks);
    // The only inf lines are these four: an own run logs no count lines.
    EXPECT_EQ(run.fixture.Lines("inf"),
              (std::vector<std::string>{"Start", "Set location from index 1 to 2", std::string(source.name) + " ran",
                                        "Set location from index 2 to 1"}));
    EXPECT_EQ(deletes, 0);
    EXPECT_EQ(kpx, 0);
    // The label still reports 0 records, since the record loop did not run.
    EXPECT_EQ(run.fixture.ui().Text(Control::Label2).rfind("Destination 0 rec --> ", 0), 0u);
    EXPECT_TRUE(run.fixture.ui().IsEnabled(Control::Form));
  }
}

// Whichever source ran, an own run that reports errors ends an unattended run with exit status 1, and one
// that reports none with 0.
TEST(JobRunPhases, OwnRunThatEndsWithErrorsEndsAnUnattendedRunWithStatus1) {
  for (const OwnRunSource& source : OwnRunSources()) {
    // Each source is run once with its own run reporting success and once reporting failure.
    for (const bool clean : {true, false}) {
      SCOPED_TRACE(std::string(source.name) + (clean ? " without errors" : " with errors"));
      TurboRun run({}, {{"1", "A"}}, {"/AUTO"});
      source.select(run.fixture.job(), true);
      run::RunHooks hooks;
      const auto ran = [clean](engine::Job&) { return clean; };
      hooks.syncLdap = hooks.buildTabTemplate = hooks.syncOutlook = hooks.syncTobit = hooks.syncGroupwise = ran;
      run.fixture.Run(hooks);
      EXPECT_EQ(run.fixture.ui().closeRequests, 1);
      // The exit status follows only what the own run's hook returned.
      EXPECT_EQ(run.fixture.job().GetExitStatus(),
                clean ? engine::ExitStatus::Success : engine::ExitStatus::RunErrors);
    }
  }
}

TEST(JobRunPhases, ScheduledRunAsksNothingAndClosesItsDataSets) {
  TurboRun run({{"Defaults.Auto", "23:59"}}, {{"1", "A"}});
  // A time in Defaults.Auto puts the job in automatic mode; the constructor has already set the
  // flag.
  ASSERT_TRUE(run.fixture.job().FAutomode);
  run.fixture.Run();
  EXPECT_TRUE(run.fixture.ui().questions.empty());
  EXPECT_EQ(run.fixture.CountLines("Process finished without errors"), 1);
  EXPECT_EQ(run.Destination("id, name"), (Rows{{"1", "A"}}));
  // A scheduled run closes both data sets when it ends. A later run needs TurboRun::Reopen before
  // it can use them.
  EXPECT_FALSE(run.fixture.job().Data.Table1->isOpen());
  EXPECT_FALSE(run.fixture.job().Data.Table4->isOpen());
  // Unlike a "/AUTO" run, a scheduled run does not ask the window to close.
  EXPECT_EQ(run.fixture.ui().closeRequests, 0);
  EXPECT_TRUE(run.fixture.ui().IsEnabled(Control::Form));
  EXPECT_TRUE(run.fixture.ui().IsEnabled(Control::BitBtn2));
}

TEST(JobRunChecks, EarlyExitsChangeNothing) {
  {
    // An empty source ends the run with one err line, even though a Yes answer was queued.
    TurboRun run({}, {});
    run.Run();
    EXPECT_EQ(run.fixture.LogLines(), (std::vector<std::string>{"(err): No data in source, operation canceled"}));
  }
  {
    TurboRun run({}, {{"1", "A"}});
    run.fixture.Run();  // "Start process now ?" answered No
    EXPECT_TRUE(run.fixture.LogLines().empty());
    EXPECT_TRUE(run.Destination().empty());
    EXPECT_EQ(run.fixture.ui().questions, (std::vector<std::string>{"Start process now ?"}));
  }
  {
    // Bestaetige_Loeschen adds the delete warning after the start question. Only one Yes is
    // queued, so the warning gets no Yes.
    TurboRun run({{"Defaults.Loesche_nicht_vorhandene", "1"}, {"Defaults.Bestaetige_Loeschen", "1"}}, {{"1", "A"}});
    run.Run();  // the delete warning answered Cancel
    EXPECT_TRUE(run.fixture.LogLines().empty());
    EXPECT_EQ(run.fixture.ui().questions,
              (std::vector<std::string>{"Start process now ?",
                                        "Caution! No more exisiting records in source\r"
                                        "will be deleted permantantely in the destination!"}));
  }
  {
    // An unattended run with an empty source still asks the window to close, and it ends with the
    // error exit status.
    TurboRun run({}, {}, {"/AUTO"});
    run.fixture.Run();
    EXPECT_EQ(run.fixture.ui().closeRequests, 1);
    EXPECT_EQ(run.fixture.job().GetExitStatus(), engine::ExitStatus::RunErrors);
  }
}

}  // namespace
}  // namespace harvelo::test
