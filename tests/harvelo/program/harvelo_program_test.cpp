// Runs the built harvelo program without a display, as cron or a service would.
#include <chrono>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "program_copy.h"

namespace {

namespace fs = std::filesystem;
using harvelo::test::ProgramCopy;

TEST(HarveloProgram, MissingJobFileUnattendedEndsWithStatus2) {
  ProgramCopy copy(HARVELO_PROGRAM_PATH);
  // That the end is requested at start-up, before any run and its closing wait, is shown by the start-up
  // tests of the job; a wall-clock limit here only measured how busy the machine was.
  const auto finished =
      copy.run({"/AUTO", "/INI:missing.ini"}, std::chrono::seconds(30));
  ASSERT_TRUE(finished.has_value()) << "harvelo did not end";
  EXPECT_EQ(finished->exitStatus, 2);
  EXPECT_NE(finished->errorOutput.find("Configfile: missing.inidoes not exist. - Please first run HarveloConfig.exe "
                                       "and configure a proper harvelo job"),
            std::string::npos)
      << finished->errorOutput;
  EXPECT_NE(copy.logText().find("(err): Configfile: missing.inidoes not exist."), std::string::npos);
}

TEST(HarveloProgram, JobFileLogsStartLinesAndEndsWhenTheSourceCannotBeOpened) {
  ProgramCopy copy(HARVELO_PROGRAM_PATH);
  const fs::path job = copy.folder() / "nightly.ini";
  std::ofstream(job) << "[Defaults]\nDESTINATION_TurboDB=1\n[Quelle]\nTableName=people.dbf\n";
  const auto finished =
      copy.run({"/auto", "/ini:" + job.string()}, std::chrono::seconds(20));
  ASSERT_TRUE(finished.has_value()) << "harvelo did not end";
  EXPECT_EQ(finished->exitStatus, 2);
  EXPECT_NE(finished->errorOutput.find("Source or destination could not be opened"), std::string::npos)
      << finished->errorOutput;
  const std::string log = copy.logText();
  EXPECT_EQ(log.rfind("**********************startup************************\n", 0), 0u) << log;
  EXPECT_NE(log.find(" harvelo Version "), std::string::npos);
  EXPECT_NE(log.find("b started with /auto\n"), std::string::npos);
  EXPECT_NE(log.find("(con): dbase, Excel or CSV is source\n"), std::string::npos);
  EXPECT_NE(log.find("(con): TurboDB is destination\n"), std::string::npos);
  EXPECT_NE(log.find("(inf): Could not open source "), std::string::npos) << log;
  EXPECT_TRUE(fs::is_directory(copy.folder() / "WorkDir"));
}

}  // namespace
