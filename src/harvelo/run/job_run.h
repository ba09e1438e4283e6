#pragma once
// The job run: the Start button of the main window. One job from its first check to its last log line:
// checks that the source can deliver, asks for confirmation in interactive runs, prepares the name list,
// switches the dialling location to the job's, freezes the window, dispatches on the source kind to a
// record loop or to the source's own run, and then carries out the closing phases in their fixed order
// (count lines, refresh of the destination view, delete phase, caption, error count, KPX check pass, final
// line, release, end of a scheduled run, name-list row, end of an unattended run, directory-export hand-off).
//
// From its first write to its last the run holds the lock of its destination (destination_lock.h); a
// destination that another run holds for longer than the wait ends the run without writing.
//
// On every way out (normal end, early exit, error) the dialling location is switched back exactly once
// when the run switched it, the controls are enabled again, and an unattended run closes everything and
// ends the program with its exit status (0 without errors, 1 with record errors, an error or an abort).
#include <functional>
#include <memory>

#include "harvelo/run/destination_lock.h"
#include "harvelo/run/run_values.h"

namespace harvelo::engine {
class Job;
}
namespace harvelo::handoff {
class ProcessWaiter;
}

namespace harvelo::run {

// Folder below WorkDir that receives the pictures of a Notes run: created and emptied by the run before the
// Notes loop extracts into it.
inline constexpr const char* kNotesWorkFolder = "notes";

// The own run of a directory or groupware source (LDAP, tab template, Outlook, Tobit, GroupWise): it keeps and
// logs its own totals and returns whether it ended without errors. It ends with errors when something was not
// read to its end, a record or row could not be written, or the run was aborted; the job run then ends as a
// run with errors (exit status 1), whichever source it was.
using SourceRun = std::function<bool(engine::Job&)>;

// Phases that other parts of the program provide. An empty phase that a run needs ends that run with an
// error naming it (the delete phase, the Notes loop and the directory and groupware runs).
struct RunHooks {
  // Notes source: number of entries of the view (checked before the run) and the Notes record loop.
  std::function<int(engine::Job&)> notesEntryCount;
  std::function<void(engine::Job&, RunValues&)> syncNotesRecords;
  // LDAP source: whether the connection form's data set holds records when it is open (empty: passes),
  // the plain run and the tab template, and the closing of the form's data set and connection.
  std::function<bool(engine::Job&)> ldapSourceHasData;
  SourceRun syncLdap;
  SourceRun buildTabTemplate;
  std::function<void(engine::Job&)> closeLdapConnection;
  // The groupware runs.
  SourceRun syncOutlook;
  SourceRun syncTobit;
  SourceRun syncGroupwise;
  // Closing phases of table, ODBC and Notes runs.
  std::function<void(engine::Job&)> deletePhase;
  std::function<void(engine::Job&)> kpxCheckPass;
  // The wait of the unattended closing part; empty: 5 seconds with the window kept alive.
  std::function<void(engine::Job&)> closingWait;
  // Makes a picture table of the name list ready; empty: on the destination connection.
  std::function<bool(engine::Job&, const std::string& table)> ensurePictureTable;
  // How long the run waits for a destination that another run holds (destination_lock.h).
  std::chrono::milliseconds destinationLockWait = kDestinationLockWait;
};

// The run phases of this build: the table and ODBC loop with the delete phase and the KPX check pass.
RunHooks DefaultRunHooks();

// Runs the job once. Never throws: an error that ends the run goes to the job's error handler
// (AppException) after the location was switched back and the controls were enabled again.
void BitBtn2Click(engine::Job& job, const RunHooks& hooks);

}  // namespace harvelo::run
