/*
 * Runs the frame that both phone-book imports share. Execute calls the subclass's Prepare and
 * Read, waits for the last writes, ends any replacement, closes the destination and logs the
 * total. Two first-reason slots carry the run's state: incomplete_ blocks removal and keeps a
 * replacement from being committed, and lost_ records a lost PostgreSQL connection and makes
 * Execute throw at its very end. The refusal handler given to the destination in OpenDestination
 * feeds the same slots as the server's answers arrive. Subclasses poll Stopped between records.
 */
#include "harvelo/sources/groupware/phone_book_run.h"

#include "common/ini/job_file_keys.h"
#include "db/dataset/dataset.h"
#include "db/postgres/pg_table.h"
#include "harvelo/engine/job.h"
#include "harvelo/run/lost_connection.h"
#include "harvelo/run/run_values.h"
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
    // The last answers of the writes sent ahead may say that the server is gone.
    if (destination_ && !lost_) destination_->finish();
  } catch (const std::exception& e) {
    // A lost connection is only noted here. The throw waits until the table is closed and the
    // total is logged.
    if (auto lost = run::LostConnectionLine(job_, e)) {
      Lost(*lost);
    } else {
      job_.LogLine(e.what(), "err");
      Incomplete(e.what());
    }
  }
  // An abort that made Read return quietly still counts as incomplete, so a replacement below is
  // rolled back.
  if (job_.AbortRequested()) Incomplete("the run was aborted");
  // This must run before destination_.reset(), whose destructor would only roll an open
  // replacement back.
  if (replacing_) EndReplacement();
  ui_.SetBusyCursor(false);
  try {
    destination_.reset();
    if (job_.Data.PSQLTable2) job_.Data.PSQLTable2->close();
  } catch (const std::exception&) {
    // After a lost connection, closing may fail too. That failure is swallowed so that the
    // RecordLoopStopped below carries the server's line.
    if (!lost_) throw;
  }
  ClearStatusPanels();
  job_.LogLine("Ready. Total " + std::to_string(total_), "inf");
  if (lost_) throw run::RecordLoopStopped(*lost_);
  return !incomplete_;
}

void PhoneBookRun::Lost(const std::string& line) {
  // Only the first line is kept, so failures of writes still in flight do not replace it.
  if (!lost_) lost_ = line;
  Incomplete(line);
}

void PhoneBookRun::StopOnLostConnection(const std::exception& failure) {
  if (auto lost = run::LostConnectionLine(job_, failure)) {
    Lost(*lost);
    throw run::RecordLoopStopped(*lost);
  }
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
  destination_ = std::make_unique<PhoneBookDestination>(job_, [this](const db::PgError& error) {
    if (auto lost = run::LostPostgresServer(job_, error)) {
      // Every write still on its way fails with it: the reading stops (Stopped), and the run says so once.
      Lost(*lost);
      return;
    }
    // After a failure in a replacement the server refuses every further write of it; nothing of it is kept.
    if (lost_ || (replacing_ && incomplete_)) return;
    job_.LogLine(error.what(), "err");
    Incomplete("a record was refused by the destination");
  });
}

void PhoneBookRun::ReplaceDestination() {
  destination_->beginReplacement();
  replacing_ = true;
}

bool PhoneBookRun::Stopped() const { return job_.AbortRequested() || lost_ || (replacing_ && incomplete_); }

void PhoneBookRun::EndReplacement() {
  try {
    destination_->finish();  // the last refusals arrive
    // The commit happens only when neither the reading nor the refusals delivered by finish()
    // noted anything. Otherwise control falls through to the rollback.
    if (!incomplete_) {
      destination_->endReplacement(true);
      return;
    }
  } catch (const std::exception& e) {
    if (auto lost = run::LostConnectionLine(job_, e)) {
      Lost(*lost);
    } else {
      job_.LogLine(e.what(), "err");
      Incomplete("the destination could not keep the new records");
    }
  }
  // Without a server the replacement ends with the connection: only the line that says so is written.
  try {
    destination_->endReplacement(false);
  } catch (const std::exception& e) {
    if (!lost_) job_.LogLine(e.what(), "err");
  }
  if (lost_) return;
  job_.LogLine("Nothing in the destination was replaced because " + *incomplete_ + "; it keeps every record it had",
               "err");
}

std::string PhoneBookRun::PhoneNumber(const std::string& text) const {
  // With no AKZ configured, numbers are stored unchanged and externId_ and externAb_ go unused.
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
  // The writes are finished first so that refusals of records still in flight reach incomplete_
  // before the decision to delete.
  destination_->finish();
  if (lost_) throw run::RecordLoopStopped(*lost_);
  if (incomplete_) {
    job_.LogLine(what + " was left out because " + *incomplete_ + "; no record of the destination was deleted", "err");
    return;
  }
  if (!announce.empty()) job_.LogLine(announce, "ext");
  // keys_ holds every key the run handed to the destination, so only records this run did not
  // produce are deleted.
  destination_->removeRecords([this](const std::string& key) { return keys_.count(key) > 0; }, visited);
  // The final finish() inside removeRecords may deliver a lost connection through the refusal
  // handler.
  if (lost_) throw run::RecordLoopStopped(*lost_);
}

}  // namespace harvelo::sources
