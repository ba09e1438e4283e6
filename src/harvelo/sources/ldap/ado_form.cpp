/*
 * Drives the LDAP connection form. OpenLdapQuery builds the opening statement and hands it to
 * QueryStep. QueryStep closes any earlier result, runs the search and installs the new result
 * between its before-open and after-open events. Those events keep the job's FLdapOpen flag, the
 * Start button and the source caption in line with whether a result is open.
 */
#include "harvelo/sources/ldap/ado_form.h"

#include <exception>

#include "harvelo/engine/job.h"
#include "harvelo/opening/start_rule.h"
#include "harvelo/sources/ldap/ldap_statements.h"

namespace harvelo::ldapsource {

using engine::Control;

TAdoForm::TAdoForm(engine::Job& job) : job_(job) { job_.FAdoFormCreated = true; }

TAdoForm::~TAdoForm() = default;

void TAdoForm::CloseDataset() {
  // Without an open result the closing event is not run, so FLdapOpen and the caption stay as they
  // are.
  if (!dataset_) return;
  try {
    ADOQuery1AfterClose();
  } catch (...) {
    // a closing event that fails does not keep the result open
  }
  // Reached even when the event threw, so the result is always released.
  dataset_.reset();
}

void TAdoForm::CloseAll() {
  CloseDataset();
  ADOConnection1.close();
}

void TAdoForm::QueryStep() {
  job_.LogLine("Executing ADO LDAP Query. This may take a little time. Please wait....", "inf");
  // Lets the queued log line show before the search blocks the window.
  job_.Ui().ProcessPendingMessages();
  CloseDataset();
  std::unique_ptr<directory::DirectoryRecordSet> result = ADOConnection1.execute(CommandText, kPageSize);
  // The statement is logged only after execute succeeded; a failing search throws before this and
  // leaves the result closed.
  AdoDataset1BeforeOpen();
  // Installed before the after-open event, which reads its record count.
  dataset_ = std::move(result);
  ADOQuery1AfterOpen();
}

void TAdoForm::OpenLdapQuery() {
  CloseDataset();
  CommandText.clear();
  CommandText = OpenLdapStatement(job_);
  try {
    QueryStep();
  } catch (const std::exception& e) {
    job_.LogLine(e.what(), "err");
    job_.LogLine(CommandText, "err");
  }
}

void TAdoForm::AdoDataset1BeforeOpen() { job_.LogLine(CommandText, "inf"); }

void TAdoForm::ADOQuery1AfterOpen() {
  try {
    job_.FLdapOpen = true;
    const opening::OpenStates open = opening::OpenStatesOf(job_);
    // Tests the kind, as it always did: unlike the destination objects' rule after a source opened, a
    // PostgreSQL destination counts only with its view (PSQLQuery1) open.
    bool destinationOpen = open.Table2 || open.Table4;
    if (job_.FDestOdbc()) {
      destinationOpen = open.Query2;
    } else if (job_.FDestPostgres()) {
      destinationOpen = open.PSQLQuery1;
    }
    // Start is enabled only when the directory result and the destination are both open.
    opening::SetStart(job_, job_.FLdapOpen && destinationOpen);
    const std::string count = std::to_string(dataset_->recordCount());
    job_.Ui().SetText(Control::Label1, job_.FLdapSearchBase + " " + job_.FLdapFilter + " count: " + count);
    job_.LogLine("count: " + count, "inf");
  } catch (const std::exception& e) {
    job_.Ui().SetText(Control::Label1, e.what());
    job_.LogLine(e.what(), "err");
    job_.LogLine(CommandText, "err");
  }
}

void TAdoForm::ADOQuery1AfterClose() {
  job_.FLdapOpen = false;
  // The button is disabled only when LDAP is the job's source.
  if (job_.FSourceLdap) job_.Ui().SetEnabled(Control::BitBtn2, false);
  job_.Ui().SetText(Control::Label1, "Quelle");
}

}  // namespace harvelo::ldapsource
