#pragma once
// The synchronisation job of one process: its state (JobState), its start-up from the command line and the
// job file, its messages and log lines, the timers that lead to the opening, and the close and error
// handling of the main window. Display-free: everything shown to a person goes through UserInterface.
#include <filesystem>
#include <functional>
#include <iosfwd>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "harvelo/engine/job_state.h"
#include "harvelo/engine/schedule_clock.h"
#include "harvelo/engine/user_interface.h"

namespace harvelo::log {
class ProgramLog;
}

namespace harvelo::engine {

// Exit status of the program.
enum class ExitStatus {
  Success = 0,        // the run ended without errors (or the window was closed)
  RunErrors = 1,      // the run ended with record errors or was aborted
  CouldNotStart = 2,  // missing job file, kinds that do not fit, opening failed
};

// What the process was started with.
struct StartupContext {
  std::filesystem::path programPath;    // the running executable
  std::vector<std::string> parameters;  // command-line parameters after the program name
  bool hasDisplay = true;               // false: no dialog can be answered
  std::ostream* errorStream = nullptr;  // where end reasons go when nobody can see a dialog (may be null)
  // Folder of the machine registry (dialling locations); empty: the registry's default folder.
  std::filesystem::path machineRegistryFolder;
};

class Job;

// Phases that other parts of the program provide. A phase left empty behaves as described.
struct JobPhases {
  // Opens source and destination and enables Start when both are usable. Empty: reports that opening is not
  // available; Start stays disabled, so the timers end the program.
  std::function<void(Job&)> opening;
  // The job run (the Start button). Empty: reports that the run is not available.
  std::function<void(Job&)> run;
  // The Excel or CSV import (the import button), which starts the run itself. Empty: as for `run`.
  std::function<void(Job&)> import;
  // "Reload Source and Destination": closes everything, reads the job file again and opens again. Empty:
  // reports that the reload is not available.
  std::function<void(Job&)> reload;
  // Opens the dBase destination table (double-click on the destination caption). Empty: nothing.
  std::function<void(Job&)> openTable2;
  // Creates the LDAP connection form for an LDAP source; false when it cannot be created. Empty: nothing to
  // create.
  std::function<bool(Job&)> createLdapConnectionForm;
  // When the window closes, before the good-bye line: disconnects and releases the sources' automation
  // objects (Outlook's security manager, namespace and application). Empty: nothing to release.
  std::function<void(Job&)> releaseOnClose;
};

class Job : public JobState {
 public:
  explicit Job(UserInterface& ui, JobPhases phases = {});
  ~Job();
  Job(const Job&) = delete;
  Job& operator=(const Job&) = delete;

  // --- Start-up: turns the command line and the job file into job state. Never throws for bad input; a
  // start that cannot go on requests the end of the program (EndRequested) and the remaining steps still run.
  void FormCreate(const StartupContext& context);

  // --- Messages
  // A line in the log view and, when the log file is open and [Defaults] log is on, in the log file. In an
  // unattended run, and in a scheduled run without a display, every "err" line also goes to the error stream,
  // from the start-up to the end of the program: the one place where failures reach standard error.
  void LogLine(const std::string& message, const std::string& category);
  // A record the destination refused: its key followed by ":" ("inf") and the reason ("err"). Where "err"
  // lines reach the error stream, the reason goes there after the key ("<key>: <reason>"), so that the line
  // names the record it is about.
  void LogRefusedRecord(const std::string& key, const std::string& reason);
  // A message box in interactive runs; an "inf" log line in unattended and scheduled runs.
  void ShowOrLog(const std::string& message);
  // The same for a failure (a source or destination that does not open, a job the opening refuses): the
  // log line is an "err" line.
  void ShowOrLogError(const std::string& message);
  // Status text (panel 1).
  void SetStatus(const std::string& text);

  // --- Timers (Timer3 fires once 500 ms after start-up, Timer1 once 1 s after it is enabled, Timer2 every
  // 55 s in a scheduled run)
  void Timer3Timer();
  void Timer1Timer();
  void Timer2Timer(const ClockReading& now);
  // Timer2 with the current reading of the job's clock.
  void Timer2Timer();
  // The clock of the schedule check (default: the local time of this machine).
  void SetClock(ScheduleClock clock);

  // --- Phases (see JobPhases)
  void Opening();
  void BitBtn2Click();
  void Button1Click();
  void BitBtn3Click();
  void Panel5DblClick();
  // True while an opening, import or run of this process is in progress.
  bool Busy() const { return busyDepth_ > 0; }
  // True when no person can answer a dialog: an unattended run (/AUTO) or no display.
  bool NobodyCanAnswer() const { return nobodyWatches_; }

  // --- Window lifecycle
  // Whether the window may close: always when the Close command is enabled, otherwise after the person
  // confirms closing during a run (the run then sees AbortRequested and ends at its next record).
  bool FormCloseQuery();
  bool AbortRequested() const { return abortRequested_; }
  // Releases the sources' automation objects (JobPhases::releaseOnClose; a failure there is passed over)
  // and logs the good-bye line. Returns whether the window placement is to be saved (normal window state,
  // neither /AUTO nor /MIN).
  bool FormClose(bool windowStateNormal);
  void FormDestroy();
  // The application's error handler: resets the cursor, logs the message ("err") and enables the window.
  void AppException(const std::string& message);
  // Text of the about box.
  std::string AboutText() const;

  // --- End of the program
  bool EndRequested() const { return endRequested_; }
  ExitStatus GetExitStatus() const { return exitStatus_; }
  const std::string& EndReason() const { return endReason_; }
  // Requests the end of the program with the given status. The reason goes to the error stream when nobody
  // can see the dialogs (unattended or without a display).
  void RequestEnd(ExitStatus status, const std::string& reason);
  // Sets the status the program ends with when the window closes (for example after a run with errors).
  void SetExitStatus(ExitStatus status) { exitStatus_ = status; }

  UserInterface& Ui() { return ui_; }
  log::ProgramLog& Log() { return *log_; }
  const std::filesystem::path& ProgramFolder() const { return programFolder_; }

 private:
  class BusyScope;
  void ReadStartLocation(const StartupContext& context);
  void InitTapi(const StartupContext& context);
  void PrepareWorkDir();
  void ApplyCommandLine(const StartupContext& context);
  void Start(const StartupContext& context);
  void CheckJobFileReadable();
  void StartLog();
  void ReadSourceAndDestination();
  void ApplyDeleteBoxes();
  void ApplyImportButton();
  void ApplyModeLabels();
  void CheckCombination();
  void ReadMapKeysOrTemplate();
  void WriteSummary();
  void FailStartCheck(const std::string& message, std::string_view category = "inf");
  void ShowOrLogAs(const std::string& message, std::string_view category);
  // A whole-number key of the job file written with something else: logged once per key and value ("inf"),
  // except the kind switches, which refuse the job instead.
  void ReportMalformedNumber(std::string_view section, std::string_view key, const std::string& value,
                             int defaultValue);
  // Whether "err" lines and messages logged instead of shown also go to the error stream.
  bool ReportsToErrorStream() const;
  // One line on standard error (passwords masked, line breaks joined).
  void ReportToErrorStream(const std::string& text);
  void RunPhase(const std::function<void(Job&)>& phase, const char* notAvailable);
  void HandOverAfterOpening();

  UserInterface& ui_;
  JobPhases phases_;
  std::filesystem::path programFolder_;
  std::string lastReported_;  // the last line on the error stream: an end reason that repeats it is not written
  std::set<std::string> reportedEndReasons_;  // end reasons written to the error stream by RequestEnd
  std::ostream* errorStream_ = nullptr;
  bool nobodyWatches_ = false;  // unattended, or no display: dialogs of every mode go to the error stream
  std::vector<std::pair<std::string, std::string>> pendingLogLines_;  // lines written before the log opened
  bool holdLogLines_ = true;  // until the start lines are written: new lines wait in pendingLogLines_
  std::set<std::string> reportedNumbers_;  // the malformed-number lines logged so far
  std::mutex reportedNumbersMutex_;
  bool endRequested_ = false;
  bool abortRequested_ = false;
  ExitStatus exitStatus_ = ExitStatus::Success;
  std::string endReason_;
  int busyDepth_ = 0;
  std::string lastScheduledStart_;  // date and Auto value of the last scheduled start
  ScheduleClock clock_ = LocalClockReading;
  std::unique_ptr<log::ProgramLog> log_;
};

}  // namespace harvelo::engine
