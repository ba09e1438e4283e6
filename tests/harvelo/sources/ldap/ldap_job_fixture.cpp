/*
 * Builds LDAP test jobs. LdapSource writes the source keys into a job text. LdapJob saves that
 * text as job.ini in its temporary folder and starts the job from it as the program would, with
 * the LDAP source wired into the opening, reload and run phases. Open and Run each first mark the
 * end of the log file, so lines, logged and allLines see only what that step wrote.
 */
#include "ldap_job_fixture.h"

#include <algorithm>
#include <fstream>
#include <stdexcept>

#include "harvelo/log/program_log.h"
#include "harvelo/opening/reload.h"
#include "harvelo/sources/ldap/ldap_source.h"
#include "log_lines.h"

namespace harvelo::test {

JobText& LdapSource(JobText& job, const LdapTestDirectory& directory) {
  return job.set("Defaults", "ldap", "1")
      .set("Defaults", "log", "1")
      .set("QuelleLdap", "Suchbasis", directory.adsPath())
      .set("QuelleLdap", "Suchstring", "WHERE objectCategory = 'person'")
      .set("QuelleLdap", "User", LdapTestDirectory::readerDn())
      .set("QuelleLdap", "Passwort", LdapTestDirectory::readerPassword());
}

LdapJob::LdapJob(const std::string& jobText) {
  const std::filesystem::path jobFile = dir_ / "job.ini";
  std::ofstream(jobFile) << jobText;
  engine::JobPhases phases;
  opening::SourceOpeners openers;
  run::RunHooks hooks = run::DefaultRunHooks();
  // AddLdapSource must extend the hooks before the run lambda copies them, or the run would go
  // without the LDAP hooks and the replaced closingWait.
  ldapsource::AddLdapSource(phases, openers, hooks);
  hooks.closingWait = [](engine::Job&) {};
  phases.opening = opening::OpeningPhase(openers);
  phases.reload = opening::ReloadPhase(openers);
  phases.run = [hooks](engine::Job& job) { run::BitBtn2Click(job, hooks); };
  job_ = std::make_unique<engine::Job>(ui_, std::move(phases));
  engine::StartupContext context;
  context.programPath = dir_ / "harvelo";
  // The job file reaches the job only through this /INI: start parameter.
  context.parameters.push_back("/INI:" + jobFile.string());
  context.errorStream = &errors_;
  context.machineRegistryFolder = dir_ / "registry";
  job_->FormCreate(context);
  // A start that asked to end leaves no usable job, so the reason surfaces as an exception.
  if (job_->EndRequested()) throw std::runtime_error("job did not start: " + job_->EndReason());
  // Start is disabled after start-up, so a Start button enabled later can only come from the
  // opening.
  ui_.SetEnabled(engine::Control::BitBtn2, false);
}

void LdapJob::Open() {
  logStart_ = logMark(job_->Log().filePath());
  job_->Opening();
}

void LdapJob::Run() {
  logStart_ = logMark(job_->Log().filePath());
  // Queued before the click so the start question finds its Yes answer waiting.
  ui_.yesNoAnswers.push_back(true);
  job_->BitBtn2Click();
}

std::vector<std::string> LdapJob::lines() const { return logLinesSince(job_->Log().filePath(), logStart_); }

// Matches a whole line exactly, not a part of one.
bool LdapJob::logged(const std::string& line) const {
  const auto all = lines();
  return std::find(all.begin(), all.end(), line) != all.end();
}

std::string LdapJob::allLines() const {
  std::string text;
  for (const auto& line : lines()) text += line + "\n";
  return text;
}

}  // namespace harvelo::test
