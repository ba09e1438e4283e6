#include "harvelo/run/job_run.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <stdexcept>
#include <thread>

#include "common/ini/job_file_keys.h"
#include "common/registry/registry_store.h"
#include "db/dbase/dbase_dataset.h"
#include "harvelo/delete_phase/delete_phase.h"
#include "harvelo/destinations/destination_factory.h"
#include "harvelo/engine/job.h"
#include "harvelo/handoff/directory_export.h"
#include "harvelo/handoff/process_waiter.h"
#include "harvelo/namelist/name_list_row.h"
#include "harvelo/namelist/name_list_state.h"
#include "harvelo/numbers/tapi_location.h"
#include "harvelo/opening/destination_checks.h"
#include "harvelo/opening/destination_view.h"
#include "harvelo/opening/live_components.h"
#include "harvelo/phonebook_tables/phone_book_tables.h"
#include "harvelo/run/table_record_loop.h"

namespace harvelo::run {

namespace keys = jobfile::keys;
using engine::Control;

namespace {

std::string CountLine(int count, const std::string& singular, const std::string& plural) {
  return count == 1 ? singular : std::to_string(count) + plural;
}

// Table, ODBC and Notes runs: the runs that write count lines and know the delete phase.
bool IsRecordLoopRun(const engine::Job& job) {
  return job.FSourceNotes || !engine::HasDirectoryOrGroupwareSource(job);
}

template <typename Phase>
void Require(const Phase& phase, const char* what) {
  if (!phase) throw std::runtime_error(std::string(what) + " is not available in this build of harvelo");
}

// A waiter for a run whose window has already been closed (unattended): the export is left running.
class QuitAtOnceWaiter : public handoff::ProcessWaiter {
 public:
  handoff::WaitResult Wait(int, std::optional<std::chrono::milliseconds>) override {
    return handoff::WaitResult::Quit;
  }
};

class JobRun {
 public:
  JobRun(engine::Job& job, const RunHooks& hooks) : job_(job), ui_(job.Ui()), hooks_(hooks) {}

  void Execute() {
    job_.FNameLines.clear();
    bool normalEnd = false;
    std::string error;
    try {
      normalEnd = Steps();
    } catch (const std::exception& e) {
      error = e.what();
      if (error.empty()) error = "Unknown error";
    } catch (...) {
      error = "Unknown error";
    }
    if (!error.empty()) EndAfterError(error);
    RecordExitStatus(normalEnd && error.empty());
    if (job_.FAutoRun) ClosingPart();
    if (normalEnd && error.empty()) {
      HandOff();
      ui_.SetEnabled(Control::Form, true);
    }
  }

 private:
  engine::Job& job_;
  engine::UserInterface& ui_;
  const RunHooks& hooks_;
  RunValues values_;
  // The record loop or the source's own run has begun; the count lines of the record loop are in the log.
  bool dispatched_ = false;
  bool countsWritten_ = false;
  bool started_ = false;            // "Start" is in the log
  bool deletePhaseReached_ = false;  // the delete phase ran or said why it was skipped
  bool finalLineWritten_ = false;
  bool locationSwitchPassed_ = false;
  bool locationSwitched_ = false;
  bool switchedBack_ = false;
  bool frozen_ = false;
  DestinationLock destinationLock_;

  // Steps 2 to 26; false after an early exit.
  bool Steps() {
    ui_.ProcessPendingMessages();
    if (!SourceCheck()) return false;
    values_.kpxSwitch = IsRecordLoopRun(job_) && jobfile::read(*job_.FJobIni, keys::Defaults::Generiere_KPX);
    if (!job_.FAutomode && !job_.FAutoRun &&
        !ui_.AskYesNo("Start process now ?", std::string(), engine::MessageIcon::None)) {
      return false;
    }
    PrepareNames();
    const bool deleteOption = ui_.IsChecked(Control::CheckBox1);
    if (deleteOption && ui_.IsChecked(Control::CheckBox2) && !job_.FAutomode && !job_.FAutoRun &&
        !ui_.AskOkCancel(std::string("Caution! No more exisiting records in source") + "\r" +
                             "will be deleted permantantely in the destination!",
                         engine::MessageIcon::Warning)) {
      return false;
    }
    if (!DestinationFitsTheRun(deleteOption)) return false;
    job_.LogLine("Start", "inf");
    started_ = true;
    SwitchLocation();
    Freeze();
    Reset();
    destinationLock_ = DestinationLock::Take(job_, hooks_.destinationLockWait);
    if (deleteOption && IsRecordLoopRun(job_)) deletephase::ResetLeftMarkers(job_);
    ImportCheck();
    FieldCountCheck();
    dispatched_ = true;
    Dispatch();

    const bool recordLoopRun = IsRecordLoopRun(job_);
    const bool kpxPass = values_.kpxSwitch && destinations::DestinationOf(job_).HasKpxPass();
    if (!kpxPass) SwitchBackOnce();
    destinations::DestinationOf(job_).AfterRecordLoop(job_);
    if (recordLoopRun) WriteCountLines();
    ui_.SetBusyCursor(false);
    opening::RefreshDestinationView(job_);
    if (recordLoopRun) ui_.SetStatusPanel(1, "Processing records in the destination finished");
    ui_.ProcessPendingMessages();
    if (recordLoopRun && ui_.IsChecked(Control::CheckBox1)) RunDeletePhase();
    if (recordLoopRun) {
      job_.LogLine(CountLine(job_.FDeletedCount, "1 record deleted", " records  deleted"), "inf");
    }
    ui_.SetText(Control::Label2, opening::DestinationCaption(job_));
    if (recordLoopRun) WriteErrorCountLine();
    ui_.ProcessPendingMessages();
    if (kpxPass) {
      Require(hooks_.kpxCheckPass, "The KPX check pass");
      hooks_.kpxCheckPass(job_);
      SwitchBackOnce();
    }
    destinationLock_.Release();  // the last write to the destination is done
    ui_.SetBusyCursor(false);
    ui_.SetEnabled(Control::BitBtn3, true);
    if (recordLoopRun) WriteFinalLine(job_.FHadErrors);
    Release();
    if (job_.FAutomode) opening::CloseDataComponents(job_);
    WriteNames();
    return true;
  }

  // The duplicate, processed and added counts of a table, ODBC or Notes run: what the destination took.
  void WriteCountLines() {
    countsWritten_ = true;
    job_.LogLine(CountLine(job_.FDuplicateCount, "1 duplicate found", " duplicates found"), "inf");
    job_.LogLine(CountLine(job_.FProcessedCount, "1 record processed", " records processed"), "inf");
    job_.LogLine(CountLine(values_.addedCount, "1 record added", " records added"), "inf");
  }

  void WriteFinalLine(bool withErrors) {
    finalLineWritten_ = true;
    job_.LogLine(withErrors ? "Process is finished. The errors may be a result of locked records"
                            : "Process finished without errors",
                 "inf");
  }

  void WriteErrorCountLine() {
    if (job_.FErrorCount <= 0) return;
    job_.LogLine(CountLine(job_.FErrorCount, "1 record could not be processed", " records could not be processed"),
                 "inf");
  }

  bool SourceCheck() {
    const auto fail = [this](const char* message) {
      job_.LogLine(message, "err");
      return false;
    };
    if (job_.FSourceNotes) {
      PrepareNotesFolder();
      const int entries = hooks_.notesEntryCount ? hooks_.notesEntryCount(job_) : 0;
      return entries >= 1 || fail("No data in Notes/Domino source, operation canceled");
    }
    if (job_.FSourceLdap) {
      return !hooks_.ldapSourceHasData || hooks_.ldapSourceHasData(job_) ||
             fail("No data in source, operation canceled");
    }
    if (job_.FSourceOutlook) return job_.FOutlookReady || fail("Outlook not initalized, operation canceled");
    if (job_.FSourceTobit) return job_.FTobitReady || fail("Tobit not initalized, operation canceled");
    if (job_.FSourceGroupwise) {
      return job_.FGroupwiseReady || fail("Groupwise not initalized, operation canceled");
    }
    db::DataSet* source = opening::TableOrOdbcSource(job_);
    bool hasRecords = false;
    try {
      // A dBase source as it stands now: its window may have opened it long before, and another program may
      // have emptied or filled it since.
      auto* table = dynamic_cast<db::DbaseDataSet*>(source);
      if (table != nullptr && table->isOpen()) table->readRecordCountAgain();
      hasRecords = source != nullptr && source->isOpen() && source->recordCount() >= 1;
    } catch (const std::exception& e) {
      // A dBase source cut short since its opening: the line says that it is the source.
      job_.LogLine(std::string("The source could not be read: ") + e.what(), "err");
      return false;
    }
    return hasRecords || fail("No data in source, operation canceled");
  }

  // The destination checks of the opening once more, with the delete option as it is now: a person may have
  // ticked it since. A problem is logged ("err") and the run ends before it writes.
  bool DestinationFitsTheRun(bool deleteOption) {
    const std::vector<std::string> problems = opening::DestinationProblems(job_, deleteOption);
    for (const std::string& problem : problems) job_.LogLine(problem, "err");
    return problems.empty();
  }

  // The working folder of the Notes pictures is created when missing and emptied; failures are ignored.
  void PrepareNotesFolder() {
    std::error_code ignored;
    const std::filesystem::path folder = job_.FWorkDir / kNotesWorkFolder;
    std::filesystem::create_directories(folder, ignored);
    for (const auto& entry : std::filesystem::directory_iterator(folder, ignored)) {
      if (entry.is_regular_file(ignored)) std::filesystem::remove(entry.path(), ignored);
    }
  }

  void PrepareNames() {
    const auto log = [this](const std::string& text, const std::string& category) {
      job_.LogLine(text, category);
    };
    const auto ensure = [this, &log](const std::string& table) {
      if (hooks_.ensurePictureTable) return hooks_.ensurePictureTable(job_, table);
      if (!job_.Data.PSQLDatabase1) return false;
      phonebook::PhoneBookTables tables(*job_.Data.PSQLDatabase1, log);
      return tables.EnsurePictureTable(table);
    };
    namelist::PrepareNameList(job_.FNameList, *job_.FJobIni, destinations::DestinationOf(job_).KeepsNameList(), log,
                              ensure);
  }

  void SwitchLocation() {
    job_.FJobLocation = jobfile::read(*job_.FJobIni, keys::Defaults::location_index);
    locationSwitchPassed_ = true;
    if (job_.FJobLocation > 0 && job_.FJobLocation != job_.FStartLocation) {
      job_.LogLine("Set location from index " + std::to_string(job_.FStartLocation) + " to " +
                       std::to_string(job_.FJobLocation),
                   "inf");
      locationSwitched_ = true;
      SetLocation(job_.FJobLocation);
    }
  }

  // Once per run that switched: back to the location of the program start. A run that switched nothing
  // (location_index 0 or the start location) has nothing to switch back.
  void SwitchBackOnce() {
    if (!locationSwitchPassed_ || switchedBack_) return;
    switchedBack_ = true;
    if (locationSwitched_ && job_.FStartLocation > 0 && job_.FStartLocation != job_.FJobLocation) {
      job_.LogLine("Set location from index " + std::to_string(job_.FJobLocation) + " to " +
                       std::to_string(job_.FStartLocation),
                   "inf");
      SetLocation(job_.FStartLocation);
    }
  }

  void SetLocation(int index) {
    if (!job_.FLocationRegistry) return;
    numbers::SetTapiLocation(index, *job_.FLocationRegistry,
                             [this](const std::string& message) { job_.LogLine(message, "err"); });
  }

  void Freeze() {
    frozen_ = true;
    ui_.SetEnabled(Control::Form, false);
    for (Control control : {Control::BitBtn1, Control::BitBtn2, Control::BitBtn3, Control::Beenden1}) {
      ui_.SetEnabled(control, false);
    }
    ui_.SetDataControlsFrozen(true);
  }

  void Release() {
    ui_.SetDataControlsFrozen(false);
    for (Control control : {Control::BitBtn1, Control::BitBtn2, Control::BitBtn3, Control::Beenden1}) {
      ui_.SetEnabled(control, true);
    }
    frozen_ = false;
  }

  void Reset() {
    ui_.SetStatusPanel(0, "");
    ui_.SetStatusPanel(1, "");
    job_.FProcessedCount = 0;
    job_.FDeletedCount = 0;
    job_.FErrorCount = 0;
    job_.FDuplicateCount = 0;
    job_.FHadErrors = false;
    job_.FLoggedFailures.clear();
    values_.addedCount = 0;
    ui_.SetBusyCursor(true);
    ui_.SetStatusPanel(1, "Processing records in the destination");
    ui_.SetStatusPanel(0, "0");
    values_.progressCount = 0;
    ui_.ProcessPendingMessages();
  }

  // A run from a staging table that misses lines of its import file synchronises what is there, skips the
  // delete phase (it would delete the contacts of the missing lines) and ends as a run with errors.
  void ImportCheck() {
    if (job_.FImportIncomplete.empty()) return;
    job_.FHadErrors = true;
    values_.BlockDeletePhase(job_.FImportIncomplete + "; no record is deleted in this run");
  }

  // A field count that the job file gave outside the map's slots: the run maps what fits, says so again (a
  // scheduled program logged it at its start, maybe days ago) and ends with errors.
  void FieldCountCheck() {
    if (!IsRecordLoopRun(job_) || job_.FFieldCountProblem.empty()) return;
    job_.LogLine(job_.FFieldCountProblem, "err");
    job_.FHadErrors = true;
  }

  void Dispatch() {
    if (job_.FSourceNotes) {
      if (!hooks_.syncNotesRecords) throw std::runtime_error("The Notes source is not available in this build of harvelo");
      hooks_.syncNotesRecords(job_, values_);
    } else if (job_.FSourceLdap) {
      RunSource(job_.FTemplateMode ? hooks_.buildTabTemplate : hooks_.syncLdap, "The LDAP source");
    } else if (job_.FSourceOutlook) {
      if (job_.FOutlookReady) RunSource(hooks_.syncOutlook, "The Outlook source");
    } else if (job_.FSourceTobit) {
      if (job_.FTobitReady) RunSource(hooks_.syncTobit, "The Tobit source");
    } else if (job_.FSourceGroupwise) {
      if (job_.FGroupwiseReady) RunSource(hooks_.syncGroupwise, "The GroupWise source");
    } else {
      SyncTableRecords(job_, values_);
    }
  }

  // The one rule for the sources' own runs: a run that reports errors ends the job run with errors.
  void RunSource(const SourceRun& run, const char* what) {
    Require(run, what);
    if (!run(job_)) job_.FHadErrors = true;
  }

  void RunDeletePhase() {
    deletePhaseReached_ = true;
    if (job_.AbortRequested()) values_.BlockDeletePhase(kNotReadToItsEnd);
    if (!values_.deletePhaseBlocked.empty()) {
      job_.LogLine("The delete phase was skipped because " + values_.deletePhaseBlocked, "err");
      deletephase::ResetMarkersOfSkippedPhase(job_);
      return;
    }
    Require(hooks_.deletePhase, "The delete phase");
    hooks_.deletePhase(job_);
  }

  // A name list that cannot be written ends the run with errors.
  void WriteNames() {
    if (job_.FNameLines.empty() || !job_.Data.PSQLDatabase1) return;
    const bool written = namelist::WriteNameListRow(
        *job_.Data.PSQLDatabase1, job_.FNameList.FNamesIniName, job_.FNameLines,
        [this](const std::string& text, const std::string& category) { job_.LogLine(text, category); });
    if (!written) job_.FHadErrors = true;
  }

  void EndAfterError(const std::string& error) {
    destinationLock_.Release();
    try {
      SwitchBackOnce();
    } catch (...) {
      // The error of the run is what gets reported.
    }
    if (frozen_) Release();
    job_.AppException(error);
    if (!started_ || !IsRecordLoopRun(job_)) return;
    // What the record loop did before the error, as far as the destination took it.
    if (dispatched_ && !countsWritten_) {
      WriteCountLines();
      WriteErrorCountLine();
    }
    // The log says how the run ended: without its delete phase, and with errors. The error itself is the
    // run's "err" line.
    if (!deletePhaseReached_ && ui_.IsChecked(Control::CheckBox1)) {
      job_.LogLine("The delete phase was skipped because an error ended the run", "inf");
    }
    if (!finalLineWritten_) WriteFinalLine(true);
  }

  void RecordExitStatus(bool completed) {
    if (!job_.FAutoRun && !job_.FAutomode) return;
    const bool clean = completed && !job_.FHadErrors && job_.FErrorCount == 0 && !job_.AbortRequested();
    job_.SetExitStatus(clean ? engine::ExitStatus::Success : engine::ExitStatus::RunErrors);
  }

  void ClosingPart() {
    try {
      if (hooks_.closingWait) {
        hooks_.closingWait(job_);
      } else {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        for (auto now = std::chrono::steady_clock::now(); now < end; now = std::chrono::steady_clock::now()) {
          ui_.ProcessPendingMessages();
          std::this_thread::sleep_for(
              std::min<std::chrono::steady_clock::duration>(std::chrono::milliseconds(50), end - now));
        }
      }
    } catch (...) {
      // The program ends all the same.
    }
    opening::CloseDataComponents(job_);
    if (job_.FSourceLdap && hooks_.closeLdapConnection) {
      try {
        hooks_.closeLdapConnection(job_);
      } catch (...) {
        // Errors of the LDAP connection form are ignored here.
      }
    }
    ui_.SetEnabled(Control::Beenden1, true);
    ui_.CloseMainForm();
  }

  void HandOff() {
    QuitAtOnceWaiter closed;
    handoff::PumpingProcessWaiter pumping([this] {
      ui_.ProcessPendingMessages();
      return job_.AbortRequested();
    });
    handoff::ProcessWaiter& waiter = job_.FAutoRun ? static_cast<handoff::ProcessWaiter&>(closed) : pumping;
    handoff::StartDirectoryExport({*job_.FJobIni, job_.ProgramFolder(), job_.FJobFile,
                                   [this](const std::string& text, const std::string& category) {
                                     job_.LogLine(text, category);
                                   },
                                   [this](const std::string& text) { ui_.SetStatusPanel(1, text); }, waiter});
  }
};

}  // namespace

void BitBtn2Click(engine::Job& job, const RunHooks& hooks) { JobRun(job, hooks).Execute(); }

}  // namespace harvelo::run
