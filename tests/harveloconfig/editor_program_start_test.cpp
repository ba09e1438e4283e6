// HarveloConfig started where its window cannot be seen: it ends at once with status 2 and says why, also
// when QT_QPA_PLATFORM names a platform that cannot reach a display (Qt alone would end it with abort()).
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "program_copy.h"
#include "test_env.h"

namespace harvelo::editor {
namespace {

TEST(EditorProgram, WithoutADisplayItEndsWithStatus2AndSaysWhy) {
  for (const char* platform : {"", "xcb", "wayland;xcb", "offscreen"}) {
    test::ProgramCopy copy(test::binDir() / "HarveloConfig");
    if (*platform != '\0') copy.setExtraEnvironment({std::string("QT_QPA_PLATFORM=") + platform});
    const auto finished = copy.run({}, std::chrono::seconds(60));
    ASSERT_TRUE(finished.has_value()) << "still running after 60 s with QT_QPA_PLATFORM=" << platform;
    EXPECT_EQ(finished->exitStatus, 2) << platform << ": " << finished->errorOutput;
    EXPECT_EQ(finished->errorOutput.find("HarveloConfig: a display is needed to show the job editor's window, but "),
              0u)
        << finished->errorOutput;
    EXPECT_EQ(finished->errorOutput.find("Reinstalling"), std::string::npos) << finished->errorOutput;
    EXPECT_FALSE(std::filesystem::exists(copy / "harvelo.ini"));  // nothing was opened or created
  }
}

}  // namespace
}  // namespace harvelo::editor
