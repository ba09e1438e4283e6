#include "harvelo/engine/command_line.h"

#include <fstream>

#include <gtest/gtest.h>

#include "job_fixture.h"

namespace harvelo::engine {
namespace {

const std::filesystem::path kProgram = "/opt/harvelo/bin/harvelo";

struct CommandLineCase {
  const char* name;
  std::vector<std::string> parameters;
  bool autoRun;
  bool minimized;
  std::string jobFile;
  std::string sourceName;
};

void PrintTo(const CommandLineCase& c, std::ostream* os) { *os << c.name; }

class CommandLineTable : public ::testing::TestWithParam<CommandLineCase> {};

TEST_P(CommandLineTable, GivesModesJobFileAndSourceName) {
  const CommandLineCase& c = GetParam();
  const CommandLine commandLine = ParseCommandLine(c.parameters);
  const JobFileChoice choice = ChooseJobFile(commandLine, kProgram);
  EXPECT_EQ(commandLine.autoRun, c.autoRun);
  EXPECT_EQ(commandLine.startMinimized, c.minimized);
  EXPECT_EQ(choice.path, c.jobFile);
  EXPECT_EQ(SourceNameFor(kProgram, choice), c.sourceName);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CommandLineTable,
    ::testing::Values(
        CommandLineCase{"NoParameters", {}, false, false, "/opt/harvelo/bin/harvelo.ini", "harvelo"},
        // Option names in any case; the path keeps its case, the base name in the source name is upper-cased.
        CommandLineCase{"WindowsPathAndAuto", {"/ini:c:\\jobs\\a.ini", "/auto"}, true, false, "c:\\jobs\\a.ini",
                        "harveloA"},
        CommandLineCase{"LowerCaseLinuxPath", {"/Ini:/srv/jobs/night.ini"}, false, false, "/srv/jobs/night.ini",
                        "harveloNIGHT"},
        CommandLineCase{"PathTrimmed", {"/INI:  /srv/Jobs/Day.Job.ini  "}, false, false, "/srv/Jobs/Day.Job.ini",
                        "harveloDAY.JOB"},
        CommandLineCase{"EmptyIniIsNoJobFile", {"/INI:"}, false, false, "/opt/harvelo/bin/harvelo.ini", "harvelo"},
        CommandLineCase{"LaterEmptyIniReplacesEarlier", {"/INI:a.ini", "/INI:"}, false, false,
                        "/opt/harvelo/bin/harvelo.ini", "harvelo"},
        CommandLineCase{"LaterIniWins", {"/INI:a.ini", "/MIN", "/ini:b.ini"}, false, true, "b.ini", "harveloB"},
        CommandLineCase{"OtherParametersIgnored", {"/AUTOX", "auto", "-min", "/MINI"}, false, false,
                        "/opt/harvelo/bin/harvelo.ini", "harvelo"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(MainWindowCaption, IsProgramVersionAndJobFile) {
  EXPECT_EQ(MainWindowCaption(kProgram, "1.2.3.4b", "/srv/jobs/night.ini"),
            "harvelo 1.2.3.4b using /srv/jobs/night.ini");
  EXPECT_EQ(MainWindowCaption(kProgram, "b", "x.ini"), "harvelo b using x.ini");
}

// A job file whose path has lower-case letters opens as written (an upper-cased path would not exist).
TEST(JobFilePath, LowerCasePathOpensOnThisSystem) {
  test::StartedJob started("[Defaults]\nVorwahl=0711\n");
  ASSERT_NE(started.jobFile().filename().string(), "JOB.INI");
  EXPECT_EQ(started.job().FJobFile, started.jobFile().string());
  EXPECT_FALSE(started.job().EndRequested());
  EXPECT_TRUE(started.ui().messages.empty());
  EXPECT_EQ(started.job().FAreaCode, "0711");  // the file was read
  EXPECT_EQ(started.job().FSourceName, "harveloJOB");
  EXPECT_EQ(started.ui().applicationTitle, "harveloJOB");
  EXPECT_EQ(started.ui().windowCaption,
            "harvelo " + started.job().FVersionText + " using " + started.jobFile().string());
}

}  // namespace
}  // namespace harvelo::engine
