// The delete phase of a TurboDB phone book whose table refuses some of its work (triggers of the telephony
// product that keep records), with the built program run unattended: the reason of each refusal reaches
// standard error and the log as an "err" line before the count of what could not be done, and the run ends
// with 1.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "log_lines.h"
#include "run_fixture.h"
#include "unattended_program.h"

namespace harvelo::test {
namespace {

TEST(RefusedSweepProgram, TheReasonOfARefusedDeleteAndResetIsAnErrLine) {
  UnattendedProgram harvelo;
  CreateTurboDestination(harvelo.folder());
  // Records 1 to 5 in the phone book; the source holds 1 to 3. The table keeps 4 and 5, and the marker of 2.
  SqliteExec(harvelo.folder() / "phone.tdb",
             "INSERT INTO phone (id, name, merker, quelle) VALUES ('1', 'Old', '', 'harveloJOB'), "
             "('2', 'Old', '', 'harveloJOB'), ('3', 'Old', '', 'harveloJOB'), ('4', 'Old', '', 'harveloJOB'), "
             "('5', 'Old', '', 'harveloJOB');"
             "CREATE TRIGGER keep BEFORE DELETE ON phone WHEN old.id IN ('4', '5') "
             "BEGIN SELECT raise(ABORT, 'kept by the switchboard'); END;"
             "CREATE TRIGGER keep_marker BEFORE UPDATE OF merker ON phone "
             "WHEN old.id = '2' AND old.merker = 'nicht_l' AND new.merker = '' "
             "BEGIN SELECT raise(ABORT, 'marker held by the switchboard'); END;");
  WriteDbaseSource(harvelo.folder(), {{"1", "Anna"}, {"2", "Berta"}, {"3", "Cleo"}});

  const int status = harvelo.Run(JobText({{"Defaults.Loesche_nicht_vorhandene", "1"}}));

  const std::string log = harvelo.logText();
  const std::string& errors = harvelo.errorOutput();
  EXPECT_EQ(status, 1) << errors << log;
  EXPECT_EQ(SqliteRows(harvelo.folder() / "phone.tdb", "select group_concat(id || '=' || name) from phone").at(0).at(0),
            "1=Anna,2=Berta,3=Cleo,4=Old,5=Old");
  const std::vector<std::string> said = errMessages(log);
  const std::vector<std::string> expected = {
      "A record could not be deleted: kept by the switchboard (first record: key 4)",
      "A reminder field could not be reset: marker held by the switchboard (first record: key 2)"};
  EXPECT_EQ(said, expected) << log;
  for (const std::string& line : expected) EXPECT_NE(errors.find("harvelo: " + line), std::string::npos) << errors;
  // Each reason before the count it explains.
  const auto reason = log.find(expected[0]);
  const auto count = log.find("(inf): 2 records could not be deleted\n");
  ASSERT_NE(count, std::string::npos) << log;
  EXPECT_LT(reason, count) << log;
  const auto resetReason = log.find(expected[1]);
  const auto resetCount = log.find("(inf): 1 reminder field could not be reset\n");
  ASSERT_NE(resetCount, std::string::npos) << log;
  EXPECT_LT(resetReason, resetCount) << log;
}

}  // namespace
}  // namespace harvelo::test
