#include "harvelo/handoff/directory_export.h"

#include <exception>

#include "common/ini/job_file_keys.h"
#include "harvelo/handoff/run_and_wait.h"

namespace harvelo::handoff {

std::filesystem::path DirectoryExportProgramPath(const std::filesystem::path& programFolder) {
  return programFolder / kDirectoryExportProgram;
}

DirectoryExportEnd StartDirectoryExport(const DirectoryExportContext& context) {
  if (!jobfile::read(context.jobIni, jobfile::keys::LDS::aktiv)) return DirectoryExportEnd::NotAsked;

  const std::filesystem::path program = DirectoryExportProgramPath(context.programFolder);
  context.log("Will synch LDS now...", "inf");
  try {
    const ProcessCommand command{program, {context.jobFile}};
    context.log("executing " + CommandLineText(command), "inf");
    context.setStatus("Executing LDS Synch");
    const RunResult result = RunAndWait(command, 0, false, true, context.waiter);
    if (result.outcome == RunOutcome::QuitRequested) return DirectoryExportEnd::QuitRequested;
    if (result.started()) {
      context.log("ready - success executing " + program.string(), "inf");
    } else {
      context.log("ready - error while executing " + program.string(), "inf");
    }
  } catch (const std::exception&) {
    context.log("ready - error while executing " + program.string(), "inf");
  }
  context.setStatus("LDS Synch Ready");
  return DirectoryExportEnd::Finished;
}

}  // namespace harvelo::handoff
