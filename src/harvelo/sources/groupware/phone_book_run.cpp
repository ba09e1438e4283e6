#include "harvelo/sources/groupware/phone_book_run.h"

#include "common/ini/job_file_keys.h"
#include "db/dataset/dataset.h"
#include "db/postgres/pg_table.h"
#include "harvelo/engine/job.h"
#include "harvelo/sources/groupware/contact_picture.h"
#include "harvelo/sources/values/value_helpers.h"

namespace harvelo::sources {

PhoneBookRun::PhoneBookRun(engine::Job& job, const char* workFolder)
    : job_(job), ui_(job.Ui()), dialable_(JobDialable(job)), workFolder_(job.FWorkDir / workFolder) {}

PhoneBookRun::~PhoneBookRun() = default;

bool PhoneBookRun::Execute() {
  Prepare();
  ui_.SetBusyCursor(true);
  try {
    Read();
  } catch (const std::exception& e) {
    job_.LogLine(e.what(), "err");
    Incomplete(e.what());
  }
  if (job_.AbortRequested()) Incomplete("the run was aborted");
  if (replacing_) EndReplacement();
  ui_.SetBusyCursor(false);
  destination_.reset();
  if (job_.Data.PSQLTable2) job_.Data.PSQLTable2->close();
  ClearStatusPanels();
  job_.LogLine("Ready. Total " + std::to_string(total_), "inf");
  return !incomplete_;
}

void PhoneBookRun::ClearStatusPanels() {
  ui_.SetStatusPanel(0, "");
  ui_.SetStatusPanel(1, "");
}

void PhoneBookRun::ReadNumberSettings(const std::string& lkz, std::string externId, int externAb) {
  job_.LogLine("Using LKZ " + lkz, "inf");
  job_.FAkz = jobfile::read(*job_.FJobIni, jobfile::keys::Defaults::AKZ);
  job_.LogLine("Using AKZ " + job_.FAkz, "inf");
  externId_ = std::move(externId);
  externAb_ = externAb;
}

void PhoneBookRun::PrepareWorkFolder() { sources::PrepareWorkFolder(workFolder_); }

void PhoneBookRun::OpenDestination() {
  destination_ = std::make_unique<PhoneBookDestination>(job_, [this](const std::string& message) {
    // After a failure in a replacement the server refuses every further write of it; nothing of it is kept.
    if (replacing_ && incomplete_) return;
    job_.LogLine(message, "err");
    Incomplete("a record was refused by the destination");
  });
}

void PhoneBookRun::ReplaceDestination() {
  destination_->beginReplacement();
  replacing_ = true;
}

bool PhoneBookRun::Stopped() const { return job_.AbortRequested() || (replacing_ && incomplete_); }

void PhoneBookRun::EndReplacement() {
  try {
    destination_->finish();  // the last refusals arrive
    if (!incomplete_) {
      destination_->endReplacement(true);
      return;
    }
  } catch (const std::exception& e) {
    job_.LogLine(e.what(), "err");
    Incomplete("the destination could not keep the new records");
  }
  try {
    destination_->endReplacement(false);
  } catch (const std::exception& e) {
    job_.LogLine(e.what(), "err");
  }
  job_.LogLine("Nothing in the destination was replaced because " + *incomplete_ + "; it keeps every record it had",
               "err");
}

std::string PhoneBookRun::PhoneNumber(const std::string& text) const {
  return job_.FAkz.empty() ? text : ExternalPrefix(text, externId_, job_.FAkz, externAb_);
}

void PhoneBookRun::Incomplete(const std::string& why) {
  if (!incomplete_) incomplete_ = why;
}

void PhoneBookRun::CancelPending() {
  try {
    if (destination_) destination_->table().cancel();
  } catch (const std::exception&) {
    // Nothing was pending.
  }
}

void PhoneBookRun::RemoveUnseen(const std::string& what, const std::string& announce,
                                const std::function<void(int)>& visited) {
  if (job_.AbortRequested()) Incomplete("the run was aborted");
  destination_->finish();
  if (incomplete_) {
    job_.LogLine(what + " was left out because " + *incomplete_ + "; no record of the destination was deleted", "err");
    return;
  }
  if (!announce.empty()) job_.LogLine(announce, "ext");
  destination_->removeRecords([this](const std::string& key) { return keys_.count(key) > 0; }, visited);
}

}  // namespace harvelo::sources
