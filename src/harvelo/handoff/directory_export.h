#pragma once
// The hand-off to the directory-export program after a job: when the job file's [LDS] aktiv is on, the
// program HarveloLDS beside the synchronisation program is started with the job file as its only argument
// and waited for (no time limit), keeping the window alive. Its exit code is not interpreted.
#include <filesystem>
#include <functional>
#include <string>

#include "harvelo/handoff/process_waiter.h"

namespace harvelo {
class IniFile;
}

namespace harvelo::handoff {

// File name of the directory-export program in the program folder.
inline constexpr const char* kDirectoryExportProgram = "HarveloLDS";

// Receives log lines: text and category.
using LogSink = std::function<void(const std::string& text, const std::string& category)>;
// Sets the status text (status panel 1).
using StatusSink = std::function<void(const std::string& text)>;

struct DirectoryExportContext {
  const IniFile& jobIni;                  // the open job file: [LDS] aktiv is read from it
  std::filesystem::path programFolder;    // folder of the running synchronisation program
  std::string jobFile;                    // path of the job file (FJobFile), passed as one argument
  LogSink log;
  StatusSink setStatus;
  ProcessWaiter& waiter;
};

enum class DirectoryExportEnd {
  NotAsked,       // [LDS] aktiv off: nothing was done
  Finished,       // the program ended, or could not be started (the log says which)
  QuitRequested,  // the program is to end while the export runs: the export was left running
};

// The path of the directory-export program in the program folder.
std::filesystem::path DirectoryExportProgramPath(const std::filesystem::path& programFolder);

// Logs "Will synch LDS now..." and "executing <command line>" ("inf"), shows "Executing LDS Synch", starts the
// program and waits for its end, then logs "ready - success executing <program>" whatever its exit code, or
// "ready - error while executing <program>" when it could not be started (or anything on the way failed), and
// shows "LDS Synch Ready". When the waiter asks to quit, it returns at once without further lines. Never
// throws.
DirectoryExportEnd StartDirectoryExport(const DirectoryExportContext& context);

}  // namespace harvelo::handoff
