// The programs that are nothing but their window (the job editor, the password encrypter, the table tool),
// started where that window cannot be seen: each ends at once with exit status 2 and says why on standard
// error, also when QT_QPA_PLATFORM names a platform that cannot reach a display (Qt alone would end the
// program with abort()) or one that shows no window (offscreen would wait for ever). Nothing is opened or
// created.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "program_copy.h"
#include "silent_server.h"
#include "test_env.h"

namespace harvelo {
namespace {

struct WindowedProgram {
  const char* file;
  const char* saysFirst;  // the start of its standard error
};

constexpr WindowedProgram kPrograms[] = {
    {"HarveloConfig", "HarveloConfig: a display is needed to show the job editor's window, but "},
    {"harvelo_password_encrypter",
     "harvelo_password_encrypter: a display is needed to type the password into its window, but "},
    {"tablekeeper", "tablekeeper: a display is needed to show the table tool's window, but "},
};

TEST(WindowedPrograms, WithoutADisplayTheyEndWithStatus2AndSayWhy) {
  for (const WindowedProgram& program : kPrograms) {
    for (const char* platform : {"", "xcb", "wayland;xcb", "offscreen"}) {
      SCOPED_TRACE(std::string(program.file) + " with QT_QPA_PLATFORM=" + platform);
      test::ProgramCopy copy(test::binDir() / program.file);
      if (*platform != '\0') copy.setExtraEnvironment({std::string("QT_QPA_PLATFORM=") + platform});
      const auto finished = copy.run({}, std::chrono::seconds(60));
      ASSERT_TRUE(finished.has_value()) << "still running after 60 s";
      EXPECT_EQ(finished->exitStatus, 2) << finished->errorOutput;
      EXPECT_EQ(finished->errorOutput.find(program.saysFirst), 0u) << finished->errorOutput;
      EXPECT_EQ(finished->errorOutput.find("Reinstalling"), std::string::npos) << finished->errorOutput;
      // Nothing beside the program: no settings, no job file, no log.
      std::size_t entries = 0;
      for (const auto& entry : std::filesystem::directory_iterator(copy.folder())) {
        const std::string name = entry.path().filename().string();
        if (name != program.file && name != "stderr.txt") ++entries;
      }
      EXPECT_EQ(entries, 0u);
    }
  }
}

// A display whose listener accepts the connection and never answers (a hung X server, a forwarding that leads
// nowhere): Qt, like every X program, would wait for it without end. Each program ends with status 2 and says
// that the display gave no answer, naming it, whether Qt's default platform or xcb is asked for.
TEST(WindowedPrograms, OnADisplayThatNeverAnswersTheyEndWithStatus2AndSayWhy) {
  test::SilentServer display;  // X display n listens on TCP port 6000 + n
  ASSERT_GT(display.port(), 6000);
  const std::string displayName = "127.0.0.1:" + std::to_string(display.port() - 6000);
  struct Started {
    const WindowedProgram* program;
    const char* platform;
    std::optional<test::ProgramResult> finished;
  };
  std::vector<Started> runs;
  for (const WindowedProgram& program : kPrograms) {
    for (const char* platform : {"", "xcb"}) runs.push_back({&program, platform, std::nullopt});
  }
  {
    std::vector<std::jthread> running;
    for (Started& run : runs) {
      running.emplace_back([&run, &displayName] {
        test::ProgramCopy copy(test::binDir() / run.program->file);
        std::vector<std::string> environment{"DISPLAY=" + displayName};
        if (*run.platform != '\0') environment.push_back(std::string("QT_QPA_PLATFORM=") + run.platform);
        copy.setExtraEnvironment(environment);
        run.finished = copy.run({}, std::chrono::seconds(60));
      });
    }
  }
  for (const Started& run : runs) {
    SCOPED_TRACE(std::string(run.program->file) + " with QT_QPA_PLATFORM=" + run.platform);
    ASSERT_TRUE(run.finished.has_value()) << "still running after 60 s";
    const std::string& said = run.finished->errorOutput;
    EXPECT_EQ(run.finished->exitStatus, 2) << said;
    EXPECT_EQ(said.find(run.program->saysFirst), 0u) << said;
    EXPECT_NE(said.find("got no answer from the display within 3 s (DISPLAY=" + displayName +
                        ", WAYLAND_DISPLAY not set): the display cannot be reached\n"),
              std::string::npos)
        << said;
  }
}

}  // namespace
}  // namespace harvelo
