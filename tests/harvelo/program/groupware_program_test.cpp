// harvelo with a Tobit David job, unattended, on the example store into a TurboDB phone book: the program
// opens the source through the stand-in, runs the source's own run and ends without errors.
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "program_copy.h"
#include "sqlite_test_file.h"
#include "test_env.h"
#include "test_files.h"

namespace {

namespace fs = std::filesystem;
using harvelo::test::ProgramCopy;

// The job turns on the Tobit source and the TurboDB destination with an empty AKZ and exports only
// the folder SUPPLIERS; every check below follows from that one run.
TEST(HarveloProgram, TobitJobFillsATurboDbPhoneBookFromTheExampleStore) {
  ProgramCopy copy(HARVELO_PROGRAM_PATH);
  const fs::path data = copy.folder() / "turbodb";
  fs::create_directories(data);
  // The phone book file is built from the documented SQL script before the run, so the table the
  // run fills already exists.
  harvelo::test::runSqliteScript(data / "phonebook.tdb",
                                 harvelo::test::readFile(harvelo::test::sourceDir() / "docs/turbodb-phonebook.sql"));
  const fs::path job = copy.folder() / "tobit.ini";
  std::ofstream(job) << "[Defaults]\ntobit=1\nDESTINATION_TurboDB=1\nAKZ=\nlog=1\n"
                        "[Ziel]\nDataBaseName=" << data.string() << "\nTableName=phonebook\n"
                        "[Tobit]\nfolder_count=1\nfolder0=SUPPLIERS\n";
  ::setenv("HARVELO_TOBIT_STORE", (harvelo::test::sourceDir() / "examples/stores/tobit").c_str(), 1);
  // The started program inherits the environment, so the store path goes through
  // HARVELO_TOBIT_STORE and is removed right after the run.
  const auto finished = copy.run({"/AUTO", "/INI:" + job.string()}, std::chrono::seconds(60));
  ::unsetenv("HARVELO_TOBIT_STORE");
  ASSERT_TRUE(finished.has_value()) << "harvelo did not end:\n" << copy.logText();
  EXPECT_EQ(finished->exitStatus, 0) << finished->errorOutput << copy.logText();
  const std::string log = copy.logText();
  // The log must show the source's start, its archive pass and a total of 3, and no line of
  // category err.
  EXPECT_NE(log.find("(inf): Init Tobit success"), std::string::npos) << log;
  EXPECT_NE(log.find("(ext): Processing Tobit Archive: "), std::string::npos) << log;
  EXPECT_NE(log.find("(inf): Ready. Total 3"), std::string::npos) << log;
  EXPECT_EQ(log.find("(err)"), std::string::npos) << log;
  const fs::path file = data / "phonebook.tdb";
  EXPECT_EQ(harvelo::test::sqliteScalar(file, "select count(*) from phonebook"), "3");
  // The backslash is doubled for C++, so SQLite compares info3 with SUPPLIERS\1.
  EXPECT_EQ(harvelo::test::sqliteScalar(file, "select name from phonebook where info3 = 'SUPPLIERS\\1'"),
            "Paper Mill Ltd.");
  // SQLite gives 1 for a true comparison, so the row named Berger must hold an image.
  EXPECT_EQ(harvelo::test::sqliteScalar(file, "select image is not null from phonebook where name = 'Berger'"), "1");
}

}  // namespace
