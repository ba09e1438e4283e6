#include "harvelo/engine/job.h"

#include <ostream>
#include <stdexcept>
#include <system_error>
#include <utility>

#include "common/files/disk.h"
#include "common/ini/ini_file.h"
#include "common/ini/ini_value_rules.h"
#include "common/ini/job_file_keys.h"
#include "common/registry/registry_store.h"
#include "harvelo/engine/command_line.h"
#include "harvelo/engine/field_map_checks.h"
#include "harvelo/engine/job_file_reader.h"
#include "harvelo/engine/job_kinds.h"
#include "harvelo/log/program_log.h"
#include "harvelo/numbers/tapi_line.h"
#include "harvelo/numbers/tapi_location.h"
#include "platform/telephony/registry_telephony.h"

namespace harvelo::engine {

namespace {

constexpr const char* kGoodBye = "Harvelo closed - good bye";
constexpr const char* kOpeningNotAvailable =
    "Opening source and destination is not available in this build of harvelo";
constexpr const char* kRunNotAvailable = "The job run is not available in this build of harvelo";
constexpr const char* kStartSkippedWhileBusy = "Start skipped: an opening, import or run is still in progress";
constexpr const char* kReloadNotAvailable =
    "Reloading source and destination is not available in this build of harvelo";

std::string MissingJobFileMessage(const std::string& path) {
  return "Configfile: " + path + "does not exist." + "\r" +
         "Please first run HarveloConfig.exe and configure a proper harvelo job";
}

// Runs `step`; returns the text of the error it broke off with, or "" when it ended normally.
template <typename Step>
std::string ErrorOf(Step&& step) {
  try {
    step();
    return {};
  } catch (const std::exception& e) {
    return *e.what() != '\0' ? e.what() : "Unknown error";
  } catch (...) {
    return "Unknown error";
  }
}

}  // namespace

// Counts an opening, import or run in progress for as long as it lives.
class Job::BusyScope {
 public:
  explicit BusyScope(Job& job) : job_(job) { ++job_.busyDepth_; }
  ~BusyScope() { --job_.busyDepth_; }
  BusyScope(const BusyScope&) = delete;
  BusyScope& operator=(const BusyScope&) = delete;

 private:
  Job& job_;
};

namespace keys = jobfile::keys;
using jobfile::read;

Job::Job(UserInterface& ui, JobPhases phases)
    : ui_(ui), phases_(std::move(phases)), log_(std::make_unique<log::ProgramLog>(nullptr)) {
  log_->setMemoSink([this](const std::string& line) { ui_.AppendMemoLine(line); });
  log_->setMessageBox([this](const std::string& message) { ui_.ShowMessage(message); });
  log_->setMessagesLogged([this] { return FAutomode || FAutoRun; });
  log_->setFileFailureReport([this](const std::string& reason) { ReportToErrorStream(reason); });
}

Job::~Job() = default;

// ---------------------------------------------------------------------------------------------- start-up

void Job::FormCreate(const StartupContext& context) {
  try {
    Start(context);
  } catch (const std::exception& e) {
    const std::string reason = std::string("Start-up failed: ") + e.what();
    LogLine(e.what(), "err");
    errorStream_ = context.errorStream;
    nobodyWatches_ = FAutoRun || !context.hasDisplay;
    if (!nobodyWatches_) ui_.ShowMessage(reason);
    RequestEnd(ExitStatus::CouldNotStart, reason);
  }
}

void Job::Start(const StartupContext& context) {
  FProgramPath = context.programPath;
  programFolder_ = context.programPath.parent_path();
  errorStream_ = context.errorStream;
  FVersionText = log::GetFileVersionText() + "b";

  ReadStartLocation(context);
  PrepareWorkDir();
  ApplyCommandLine(context);
  nobodyWatches_ = FAutoRun || !context.hasDisplay;
  CheckJobFileReadable();

  FSourceName = SourceNameFor(FProgramPath, {FJobFile, FJobFileFromIni});
  ui_.SetApplicationTitle(FSourceName);
  ui_.SetWindowCaption(MainWindowCaption(FProgramPath, FVersionText, FJobFile));
  FJobIni = std::make_unique<IniFile>(FJobFile);
  FJobIni->setMalformedNumberReport(
      [this](std::string_view section, std::string_view key, const std::string& value, int defaultValue) {
        ReportMalformedNumber(section, key, value, defaultValue);
      });
  // Known before the first line is logged: it decides whether "err" lines go to standard error too.
  FAutomode = !FAutoRun && !read(*FJobIni, keys::Defaults::Auto).empty();
  FCountryCodes = numbers::BuildCountryCodes();
  StartLog();
  ReadSourceAndDestination();
  ApplyDeleteBoxes();
  ReadAreaCodes(*FJobIni, *this);
  // Logged after the start lines, which open every start's part of the log file.
  for (const std::string& problem : ReadFieldCount(*FJobIni, *this)) pendingLogLines_.emplace_back(problem, "err");
  ApplyImportButton();

  if (FLogOpen) log_->writeStartLines(FVersionText, FAutoRun);
  holdLogLines_ = false;
  for (const auto& [message, category] : pendingLogLines_) {
    // An end reason reached standard error when it was requested, before the log was open.
    if (category == "err" && reportedEndReasons_.contains(log::oneLineText(log_->masked(message)))) {
      log_->LogLine(message, category);
    } else {
      LogLine(message, category);
    }
  }
  pendingLogLines_.clear();

  ApplyModeLabels();
  CheckCombination();
  ReadRawTel1Rule(*FJobIni, *this);
  ReadMapKeysOrTemplate();
  ReadCommonKeys(*FJobIni, *this);
  for (const std::string& problem : FieldMapProblems(*this)) FailStartCheck(problem, log::kErr);
  WriteSummary();
  InitTapi(context);
  ui_.SetTimerEnabled(Timer::Timer3, true);
}

namespace {

RegistryStore MachineRegistry(const StartupContext& context) {
  if (context.machineRegistryFolder.empty()) return RegistryStore(RegistryRoot::LocalMachine);
  return RegistryStore(RegistryRoot::LocalMachine, context.machineRegistryFolder);
}

}  // namespace

void Job::ReadStartLocation(const StartupContext& context) {
  FStartLocation = 1;
  const auto logError = [this](const std::string& message) { pendingLogLines_.emplace_back(message, "err"); };
  try {
    FLocationRegistry = std::make_unique<RegistryStore>(MachineRegistry(context));
    FStartLocation = numbers::ReadStartLocation(*FLocationRegistry, logError);
  } catch (const std::exception& e) {
    logError(e.what());
  }
}

void Job::InitTapi(const StartupContext& context) {
  try {
    FTelephony = std::make_unique<telephony::RegistryTelephony>(MachineRegistry(context));
    FTapi = std::make_unique<numbers::TapiLine>(*FTelephony);
    FTapi->InitTapi();
  } catch (const std::exception& e) {
    LogLine(e.what(), "err");
  }
}

void Job::PrepareWorkDir() {
  FWorkDir = programFolder_ / "WorkDir";
  std::error_code error;
  if (!std::filesystem::is_directory(FWorkDir, error)) MakeDirectory(FWorkDir);
}

void Job::ApplyCommandLine(const StartupContext& context) {
  const CommandLine commandLine = ParseCommandLine(context.parameters);
  FAutoRun = commandLine.autoRun;
  FStartMinimized = commandLine.startMinimized;
  const JobFileChoice choice = ChooseJobFile(commandLine, FProgramPath);
  FJobFile = choice.path;
  FJobFileFromIni = choice.fromIniParameter;
}

void Job::CheckJobFileReadable() {
  std::error_code error;
  std::string message;
  if (!std::filesystem::is_regular_file(FJobFile, error)) {
    message = MissingJobFileMessage(FJobFile);
  } else if (const IniFile probe(FJobFile); probe.state() == IniFileState::Unreadable) {
    message = "Configfile: " + FJobFile + " cannot be read: " + probe.readError();
  } else {
    return;
  }
  if (nobodyWatches_) {
    pendingLogLines_.emplace_back(message, "err");
  } else {
    ui_.ShowMessage(message);
  }
  RequestEnd(ExitStatus::CouldNotStart, message);
}

void Job::StartLog() {
  log_->setJobFile(FJobIni.get());
  FLogOpen = log_->start(programFolder_, FProgramPath.filename().string());
}

void Job::ReadSourceAndDestination() {
  const IniFile& ini = *FJobIni;
  const KindSwitches switches = ReadKindSwitches(ini);
  DeriveSourceKind(switches, *this);
  if (IsTableOrOdbcJob(switches)) {
    ReadTableOrOdbcSource(ini, programFolder_, *this);
  }
  FDestinationKind = DestinationKindOf(switches);
  ReadOdbcDestinationOptions(ini, *this);
  ReadDestinationSettings(ini, programFolder_, *this);
  log_->addSecret(PSQLDatabase1.password);
}

void Job::ApplyDeleteBoxes() {
  ui_.SetChecked(Control::CheckBox1, read(*FJobIni, keys::Defaults::Loesche_nicht_vorhandene));
  // The start-up sets the form before the opening makes the destination object (and the job library sits
  // below the destinations), so it tests the kind: only a file table asks before each delete.
  if (!IsFileTableDestination(FDestinationKind)) {
    ui_.SetChecked(Control::CheckBox2, false);
    ui_.SetEnabled(Control::CheckBox2, false);
  } else {
    ui_.SetChecked(Control::CheckBox2, read(*FJobIni, keys::Defaults::Bestaetige_Loeschen));
  }
}

void Job::ApplyImportButton() {
  const IniFile& ini = *FJobIni;
  // A missing path or sheet shows a placeholder beside the button.
  const auto shown = [&ini](const jobfile::StringKey& key, const char* missing) {
    return ini.valueExists(key.section, key.key) ? read(ini, key) : std::string(missing);
  };
  if (read(ini, keys::Excel::aktiv)) {
    ui_.SetVisible(Control::Button1, true);
    ui_.SetVisible(Control::Label10, true);
    ui_.SetVisible(Control::Label11, true);
    ui_.SetText(Control::Label10, shown(keys::Excel::pfad, "kein Pfad"));
    ui_.SetText(Control::Label11, shown(keys::Excel::sheet, "kein Sheet"));
  }
  if (read(ini, keys::CSV::aktiv)) {
    ui_.SetVisible(Control::Button1, true);
    ui_.SetText(Control::Button1, "Get data from CSV");
    ui_.SetVisible(Control::Label10, true);
    ui_.SetText(Control::Label10, shown(keys::CSV::pfad, "kein Pfad"));
    ui_.SetVisible(Control::Label11, false);
  }
}

void Job::ApplyModeLabels() {
  ui_.SetVisible(Control::Label9, FAutoRun);
  if (read(*FJobIni, keys::LDS::aktiv)) LogLine("Will synch LDS at end of job", "inf");
  if (FStartMinimized) ui_.ShowMinimized();
  if (!FAutoRun) {
    ui_.SetVisible(Control::Label8, FAutomode);
    if (FAutomode) ui_.SetText(Control::Label8, "Auto: " + read(*FJobIni, keys::Defaults::Auto));
  }
}

void Job::CheckCombination() {
  const std::vector<std::string> switchProblems = SwitchValueProblems(*FJobIni);
  // With a switch that is no number the kinds are not known, and their combination says nothing.
  for (const std::string& problem : switchProblems) FailStartCheck(problem, log::kErr);
  if (switchProblems.empty()) {
    for (const std::string& problem : CombinationProblems(*this)) FailStartCheck(problem);
    for (const std::string& problem : CountValueProblems(*FJobIni, *this)) FailStartCheck(problem, log::kErr);
  }
  if (HasDirectoryOrGroupwareSource(*this)) {
    FAreaCode = kNoAreaCode;
    ui_.SetChecked(Control::CheckBox1, false);
    ui_.SetEnabled(Control::CheckBox1, false);
  }
}

void Job::ReadMapKeysOrTemplate() {
  const IniFile& ini = *FJobIni;
  if (FSourceLdap) {
    if (!FAdoFormCreated && phases_.createLdapConnectionForm && !phases_.createLdapConnectionForm(*this)) {
      FailStartCheck("Could not initialise LDAP");
    }
  } else {
    if (!HasDirectoryOrGroupwareSource(*this) && !FSourceNotes) ui_.SetVisible(Control::DBGrid1, true);
    ReadFieldMap(ini, *this);
    ReadSourceKeys(ini, *this);
  }
  if (FSourceLdap && FTemplateMode) {
    ReadTemplateSettings(ini, *this);
    for (const std::string& problem : TemplateProblems(*this)) FailStartCheck(problem);
  }
}

void Job::WriteSummary() {
  if (!FLogOpen) return;
  for (const std::string& line : SummaryLines(*FJobIni, *this)) LogLine(line, "con");
}

void Job::FailStartCheck(const std::string& message, std::string_view category) {
  ShowOrLogAs(message, category);
  LogLine(kGoodBye, "inf");
  RequestEnd(ExitStatus::CouldNotStart, message);
}

// ---------------------------------------------------------------------------------------------- messages

bool Job::ReportsToErrorStream() const { return nobodyWatches_ && (FAutomode || FAutoRun); }

void Job::LogLine(const std::string& message, const std::string& category) {
  log_->LogLine(message, category);
  if (category == "err" && ReportsToErrorStream()) ReportToErrorStream(message);
}

void Job::LogRefusedRecord(const std::string& key, const std::string& reason) {
  log_->LogLine(key + ":", "inf");
  log_->LogLine(reason, "err");
  if (ReportsToErrorStream()) ReportToErrorStream(key + ": " + reason);
}

void Job::ShowOrLog(const std::string& message) { ShowOrLogAs(message, log::kInf); }

void Job::ShowOrLogError(const std::string& message) { ShowOrLogAs(message, log::kErr); }

void Job::ShowOrLogAs(const std::string& message, std::string_view category) {
  log_->ShowOrLog(message, category);
  // Logged instead of shown: when nobody watches, standard error gets it too (cron mails it).
  if (ReportsToErrorStream()) ReportToErrorStream(message);
}

void Job::ReportMalformedNumber(std::string_view section, std::string_view key, const std::string& value,
                                int defaultValue) {
  if (IsKindSwitch(section, key)) return;  // refused at start-up and at the reload
  const std::string message = "[" + std::string(section) + "] " + std::string(key) + " \"" + value +
                              "\" is not a whole number; read as " + std::to_string(defaultValue);
  {
    std::lock_guard lock(reportedNumbersMutex_);
    if (!reportedNumbers_.insert(ini_detail::foldName(message)).second) return;
  }
  if (holdLogLines_) {
    pendingLogLines_.emplace_back(message, "inf");
  } else {
    LogLine(message, "inf");
  }
}

void Job::SetStatus(const std::string& text) { ui_.SetStatusPanel(1, text); }

// ---------------------------------------------------------------------------------------------- timers

void Job::Timer3Timer() {
  ui_.SetTimerEnabled(Timer::Timer3, false);
  ui_.SetTimerEnabled(FAutomode ? Timer::Timer2 : Timer::Timer1, true);
}

void Job::Timer1Timer() {
  ui_.SetTimerEnabled(Timer::Timer1, false);
  if (Busy()) {
    // A run started by hand is still working on source and destination; opening now would close them
    // under it. The start is skipped, as a start time reached during a run is.
    LogLine(kStartSkippedWhileBusy, "inf");
    return;
  }
  const std::string openingError = ErrorOf([this] { Opening(); });
  if (!openingError.empty()) {
    // An opening that broke off leaves nothing that can be relied on: it counts as failed.
    AppException(openingError);
    ui_.SetEnabled(Control::BitBtn2, false);
  }
  if (ui_.IsEnabled(Control::BitBtn2)) {
    if (FAutomode || FAutoRun) HandOverAfterOpening();
    return;
  }
  // The messages of the opening have reached standard error already when nobody watches; an opening that
  // broke off has only its error.
  std::string reason = "Source or destination could not be opened";
  if (!openingError.empty()) reason += ": " + openingError;
  RequestEnd(ExitStatus::CouldNotStart, reason);
  ui_.CloseMainForm();
}

// Unattended and scheduled runs: the import (which starts the run itself) or the run. An unattended
// program must end whatever happens here, so a phase that is missing or breaks off still closes it.
void Job::HandOverAfterOpening() {
  const bool import = ui_.IsVisible(Control::Button1);
  const std::function<void(Job&)>& phase = import ? phases_.import : phases_.run;
  const std::string error = ErrorOf([this, import] { import ? Button1Click() : BitBtn2Click(); });
  if (!error.empty()) {
    AppException(error);
    SetExitStatus(ExitStatus::RunErrors);
  }
  if (!FAutoRun || (phase && error.empty())) return;
  if (!phase) RequestEnd(ExitStatus::CouldNotStart, kRunNotAvailable);
  ui_.SetEnabled(Control::Beenden1, true);
  ui_.CloseMainForm();
}

void Job::Timer2Timer() { Timer2Timer(clock_()); }

void Job::SetClock(ScheduleClock clock) {
  if (!clock) throw std::invalid_argument("The schedule clock must not be empty");
  clock_ = std::move(clock);
}

void Job::Timer2Timer(const ClockReading& now) {
  const std::string autoTime = FJobIni ? read(*FJobIni, keys::Defaults::Auto) : std::string();
  if (autoTime.empty() || now.timeHhMm != autoTime || Busy()) return;
  const std::string startKey = now.date + ' ' + autoTime;
  if (startKey == lastScheduledStart_) return;
  lastScheduledStart_ = startKey;
  ui_.SetTimerEnabled(Timer::Timer1, true);
}

// ---------------------------------------------------------------------------------------------- phases

void Job::RunPhase(const std::function<void(Job&)>& phase, const char* notAvailable) {
  BusyScope busy(*this);
  if (phase) {
    phase(*this);
  } else {
    ShowOrLog(notAvailable);
  }
}

void Job::Opening() {
  if (!phases_.opening) ui_.SetEnabled(Control::BitBtn2, false);
  RunPhase(phases_.opening, kOpeningNotAvailable);
}

void Job::BitBtn2Click() { RunPhase(phases_.run, kRunNotAvailable); }

void Job::Button1Click() { RunPhase(phases_.import, kRunNotAvailable); }

void Job::BitBtn3Click() { RunPhase(phases_.reload, kReloadNotAvailable); }

void Job::Panel5DblClick() {
  if (phases_.openTable2) phases_.openTable2(*this);
}

// ---------------------------------------------------------------------------------------------- lifecycle

bool Job::FormCloseQuery() {
  if (ui_.IsEnabled(Control::Beenden1)) return true;
  const bool closeAnyway = ui_.AskYesNo(
      std::string("While processing you should not close Harvelo!") + "\r" + "Do you want to close anyway?",
      "Warning", MessageIcon::Warning);
  if (closeAnyway) {
    exitStatus_ = ExitStatus::RunErrors;
    abortRequested_ = true;
  }
  return closeAnyway;
}

bool Job::FormClose(bool windowStateNormal) {
  if (phases_.releaseOnClose) {
    try {
      phases_.releaseOnClose(*this);
    } catch (...) {
      // The window closes all the same.
    }
  }
  LogLine(kGoodBye, "inf");
  return windowStateNormal && !FAutoRun && !FStartMinimized;
}

void Job::FormDestroy() {}

void Job::AppException(const std::string& message) {
  try {
    ui_.SetBusyCursor(false);
    LogLine(message, "err");
    ui_.SetEnabled(Control::Form, true);
  } catch (...) {
    // The error handler itself must never fail.
  }
}

std::string Job::AboutText() const {
  return "Harvelo " + FVersionText + " for Vista/7/8/Server2003/Server2008(R2)/Server2012(R2)/Server2019" +
         "\n\nHarvelo for Linux: synchronises phone books of the Ovanti telephony products.";
}

// ---------------------------------------------------------------------------------------------- end

void Job::RequestEnd(ExitStatus status, const std::string& reason) {
  if (!endRequested_ || exitStatus_ == ExitStatus::Success) {
    exitStatus_ = status;
    endReason_ = reason;
  }
  endRequested_ = true;
  // A start check's message is also its end reason: the line it wrote last is not written again.
  const std::string line = log::oneLineText(log_->masked(reason));
  if (nobodyWatches_ && line != lastReported_) {
    ReportToErrorStream(reason);
    reportedEndReasons_.insert(line);
  }
}

void Job::ReportToErrorStream(const std::string& text) {
  if (errorStream_ == nullptr) return;
  const std::string line = log::oneLineText(log_->masked(text));
  lastReported_ = line;
  *errorStream_ << "harvelo: " << line << '\n';
  errorStream_->flush();
}

}  // namespace harvelo::engine
