// The programs that are nothing but their window (the job editor, the password encrypter, the table tool),
// started where that window cannot be seen: each ends at once with exit status 2 and says why on standard
// error, also when QT_QPA_PLATFORM names a platform that cannot reach a display (Qt alone would end the
// program with abort()) or one that shows no window (offscreen would wait for ever). Nothing is opened or
// created.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "program_copy.h"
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
      const auto finished = copy.run({}, std::chrono::seconds(2));
      ASSERT_TRUE(finished.has_value()) << "still running after 2 s";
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

}  // namespace
}  // namespace harvelo
