#include "harvelo/opening/reload.h"

#include <string>
#include <vector>

#include "common/ini/ini_file.h"
#include "common/ini/job_file_keys.h"
#include "harvelo/destinations/destination_factory.h"
#include "harvelo/engine/job.h"
#include "harvelo/engine/job_file_reader.h"
#include "harvelo/engine/job_kinds.h"
#include "harvelo/log/program_log.h"
#include "harvelo/opening/destination_checks.h"
#include "harvelo/opening/live_components.h"
#include "harvelo/opening/start_rule.h"

namespace harvelo::opening {

namespace keys = jobfile::keys;
using engine::Control;
using engine::ExitStatus;
using jobfile::read;

namespace {

constexpr const char* kGoodBye = "Harvelo closed - good bye";
constexpr const char* kReloaded = "Source and destination manually releoaded";
constexpr const char* kLdapNotLoaded = "LDAP can not be loaded";

void ClearKinds(engine::Job& job) {
  job.FSourceNotes = job.FSourceLdap = job.FSourceOutlook = job.FSourceTobit = job.FSourceGroupwise = false;
  job.FSourceOdbc = job.FTemplateMode = false;
  job.FSourceView = engine::SourceView::None;
  job.FDestinationView = engine::DestinationView::None;
}

void ApplyAutomode(engine::Job& job) {
  if (job.FAutoRun) return;
  const std::string autoTime = read(*job.FJobIni, keys::Defaults::Auto);
  job.FAutomode = !autoTime.empty();
  job.Ui().SetVisible(Control::Label8, job.FAutomode);
  if (job.FAutomode) job.Ui().SetText(Control::Label8, "Auto: " + autoTime);
}

void ReadDefinition(engine::Job& job) {
  const IniFile& ini = *job.FJobIni;
  ClearKinds(job);
  const engine::KindSwitches switches = engine::ReadKindSwitches(ini);
  engine::DeriveSourceKind(switches, job);
  if (engine::IsTableOrOdbcJob(switches)) engine::ReadTableOrOdbcSource(ini, job.ProgramFolder(), job);
  job.FDestinationKind = engine::DestinationKindOf(switches);
  engine::ReadRawTel1Rule(ini, job);
  engine::ReadDestinationSettings(ini, job.ProgramFolder(), job);
  destinations::PickDestination(job);
  job.Log().addSecret(job.PSQLDatabase1.password);
}

// The combination checks as the reload makes them. Returns false when the reload must end at once (a
// failing LDAP check); a failing Outlook, Tobit or GroupWise check requests the end of the program. They
// test the destination kind: they are rules about pairs of kinds, and their messages name the kinds.
bool CheckCombination(engine::Job& job, bool& endProgram) {
  const bool postgres = job.FDestPostgres();
  const bool postgresOrTurboDb = job.FDestPostgres() || job.FDestTurboDb();
  if (job.FSourceLdap) {
    std::string problem;
    if (job.FTemplateMode && !postgres) {
      problem = "If LDAP source to Wendrix Template postgreSQL must be destination";
    } else if (!job.FTemplateMode && !postgresOrTurboDb) {
      problem = "If LDAP source destination must be postgreSQL or TurboDB";
    }
    if (!problem.empty()) {
      job.ShowOrLog(problem);
      return false;
    }
  }
  // Each check on its own, as at start-up: a hand-edited job file may switch on Outlook and GroupWise.
  std::vector<std::string> problems;
  if (job.FSourceOutlook && !postgres) problems.emplace_back("If Outlook source destination must be postgreSQL");
  if ((job.FSourceTobit || job.FSourceGroupwise) && !postgresOrTurboDb) {
    problems.emplace_back("If Tobit or Groupwise source destination must be postgreSQL or TurboDB");
  }
  for (const std::string& problem : problems) {
    job.ShowOrLog(problem);
    job.LogLine(kGoodBye, "inf");
    job.RequestEnd(ExitStatus::CouldNotStart, problem);
    endProgram = true;
  }
  if (engine::HasDirectoryOrGroupwareSource(job)) {
    job.FAreaCode = engine::kNoAreaCode;
    job.Ui().SetChecked(Control::CheckBox1, false);
    job.Ui().SetEnabled(Control::CheckBox1, false);
  }
  return true;
}

void ReadMapAndKeys(engine::Job& job) {
  const IniFile& ini = *job.FJobIni;
  for (const std::string& problem : engine::ReadFieldCount(ini, job)) job.LogLine(problem, "err");
  engine::ReadFieldMap(ini, job);
  if (!job.FSourceLdap) {
    engine::ReadSourceKeys(ini, job);
  } else if (job.FTemplateMode) {
    engine::ReadTemplateSettings(ini, job);
  }
  engine::ReadCommonKeys(ini, job);
  // The reload takes the key conversion up for every source, an LDAP source included.
  job.FKeyDigitsOnly = read(ini, keys::Quelle::Schluessel_convert);
  engine::ReadAreaCodes(ini, job);
  if (engine::HasDirectoryOrGroupwareSource(job)) job.FAreaCode = engine::kNoAreaCode;
}

}  // namespace

void Reload(engine::Job& job, const SourceOpeners& openers) {
  engine::UserInterface& ui = job.Ui();
  ui.SetText(Control::Label1, "Source");
  ui.SetText(Control::Label2, "Destination");
  CloseAllDataSets(job);
  if (job.FSourceLdap && openers.closeLdapObjects) {
    try {
      openers.closeLdapObjects(job);
    } catch (...) {
      // the LDAP objects may already be gone
    }
  }
  // The readiness of the sources that bring their own objects belongs to the kind read before: the
  // opening below sets the flag of the kind read now, so a source that is no longer the job's cannot
  // enable Start.
  job.FLdapOpen = job.FNotesOpen = job.FOutlookReady = job.FTobitReady = job.FGroupwiseReady = false;
  ApplyAutomode(job);
  ui.ProcessPendingMessages();

  ReadDefinition(job);
  DisconnectConnections(job);
  SetStart(job, false);

  // A switch that is no number: the kinds read are not the ones meant, and nothing is opened.
  const std::vector<std::string> switchProblems = engine::SwitchValueProblems(*job.FJobIni);
  for (const std::string& problem : switchProblems) job.ShowOrLogError(problem);
  if (!switchProblems.empty()) {
    ui.DataSetsChanged();
    return;
  }
  bool endProgram = false;
  if (!CheckCombination(job, endProgram)) {
    ui.DataSetsChanged();
    return;
  }
  // A count that is no number: the job would write something else than it says, and nothing is opened.
  const std::vector<std::string> countProblems = engine::CountValueProblems(*job.FJobIni, job);
  for (const std::string& problem : countProblems) job.ShowOrLogError(problem);
  if (!countProblems.empty()) {
    ui.DataSetsChanged();
    if (endProgram) ui.CloseMainForm();
    return;
  }
  if (job.FSourceLdap && !job.FAdoFormCreated && openers.createLdapConnectionForm &&
      !openers.createLdapConnectionForm(job)) {
    job.ShowOrLog("Could not initialise LDAP");
    job.LogLine(kGoodBye, "inf");
    job.RequestEnd(ExitStatus::CouldNotStart, "Could not initialise LDAP");
    endProgram = true;
  }

  if (!RefuseDestinationSettings(job)) {
    OpenSource(job, openers, kLdapNotLoaded);
    OpenDestination(job);
  }
  ui.DataSetsChanged();

  ReadMapAndKeys(job);
  job.LogLine(kReloaded, "inf");
  if (job.FLogOpen) {
    for (const std::string& line : engine::SummaryLines(*job.FJobIni, job)) job.LogLine(line, "con");
    if (read(*job.FJobIni, keys::LDS::aktiv)) job.LogLine("Will synch LDS at end of job", "inf");
  }
  if (endProgram) ui.CloseMainForm();
}

std::function<void(engine::Job&)> ReloadPhase(SourceOpeners openers) {
  return [openers = std::move(openers)](engine::Job& job) { Reload(job, openers); };
}

}  // namespace harvelo::opening
