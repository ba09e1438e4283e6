/*
 * Takes one keyed source record through the destination. SyncKeyedRecord runs SyncRecordSteps,
 * which first refuses a key too long for the destination's key field and then looks the key up.
 * One hit is edited, no hit is appended, and two or more hits are marked and reviewed as
 * duplicates. A failure of a single record is logged and counted, and may block the delete phase
 * in RunValues. A failure the destination reports as a lost connection becomes RecordLoopStopped
 * through StopWhenLost. BeginSourceRecord comes before each record, so a stop set by an earlier
 * write, or an abort request, ends the loop first.
 */
#include "harvelo/run/record_sync.h"

#include <utility>

#include "harvelo/engine/job.h"
#include "harvelo/run/duplicate_review_session.h"
#include "harvelo/run/record_fill.h"
#include "harvelo/run/record_outcome.h"

namespace harvelo::run {

namespace {

// A failure that means the destination's server is gone ends the loop: nothing after it can be written.
void StopWhenLost(const destinations::RecordDestination& destination, const std::exception& failure) {
  // LostConnection gives the err line when the server is gone. That line becomes the exception's
  // message, and SyncKeyedRecord rethrows this exception unchanged.
  if (auto lost = destination.LostConnection(failure)) throw RecordLoopStopped(*lost);
}

// Writes the marker alone into the current record (the record with this key); false when that fails too.
bool MarkOnly(engine::Job& job, destinations::RecordDestination& destination, const std::string& key) {
  db::DataSet& data = destination.Data();
  try {
    data.edit();
    // Only the marker is set here; every other field of the record keeps its stored value.
    data.setText(job.FMarkerField, kMarkerValue);
    destination.BeforePost(std::string(), false);
    data.post();
    return true;
  } catch (const std::exception& e) {
    // The edit is cancelled first so the data set leaves edit state before the failure is looked
    // at and logged.
    CancelQuietly(data);
    StopWhenLost(destination, e);
    LogFailureOnce(job, key, e);
    return false;
  }
}

void MarkDuplicates(engine::Job& job, RunValues& values, destinations::RecordDestination& destination,
                    const std::string& key) {
  db::DataSet& data = destination.Data();
  // Every record in the data set is marked, from first to eof, and one failure does not stop the
  // rest. Each failure is counted, while BlockDeletePhase keeps only the first reason.
  for (data.first(); !data.eof(); data.next()) {
    if (!MarkOnly(job, destination, key)) {
      CountFailedRecord(job);
      values.BlockDeletePhase(kNotMarked);
    }
  }
}

void ReviewDuplicates(engine::Job& job, destinations::RecordDestination& destination, const std::string& key,
                      const FieldTextReader& readSource, const RecordSyncOptions& options, int hits) {
  // With nobody to answer, the review is only logged as Skip and no session opens; AfterReview
  // runs in both branches.
  if (job.NobodyCanAnswer()) {
    job.LogLine("Key " + key + " found " + std::to_string(hits) +
                    " times: duplicate review answered Skip (nobody can answer)",
                "inf");
  } else {
    DuplicateReviewSession session(job, destination, key, readSource, options.deleteOption);
    job.Ui().ReviewDuplicates(session);
  }
  destination.AfterReview();
}

void EditFound(engine::Job& job, RunValues& values, destinations::RecordDestination& destination,
               const std::string& key, const FieldTextReader& readSource, const RecordSyncOptions& options) {
  db::DataSet& data = destination.Data();
  try {
    data.edit();
    // The first flag is false here and true in AppendNew. KPX numbers are filled only when the
    // run's switch is on and the destination writes them.
    FillRecord(job, data, key, readSource,
               {false, options.deleteOption, values.kpxSwitch && destination.WritesKpxNumbers(), options.extraFill});
    destination.BeforePost(key, false);
    data.post();
    ++job.FProcessedCount;  // a write sent ahead that fails later is taken back (RecordDestination::BeforePost)
  } catch (const std::exception& e) {
    CancelQuietly(data);
    StopWhenLost(destination, e);
    CountFailedRecord(job, key, e);
    // With the delete option on, a record whose edit failed still needs its marker, or the delete
    // phase could remove it. If even the marker fails, the delete phase is blocked.
    if (options.deleteOption && !MarkOnly(job, destination, key)) values.BlockDeletePhase(kNotMarked);
  }
}

void AppendNew(engine::Job& job, RunValues& values, destinations::RecordDestination& destination,
               const std::string& key, const FieldTextReader& readSource, const RecordSyncOptions& options) {
  db::DataSet& data = destination.Data();
  destination.BeforeAppend();
  data.append();
  FillRecord(job, data, key, readSource,
             {true, options.deleteOption, values.kpxSwitch && destination.WritesKpxNumbers(), options.extraFill});
  destination.BeforePost(key, true);
  // Without the guard, a failed post propagates to the caller and AfterAppend is skipped.
  if (!destination.GuardsAppendPost() || !options.guardPostgresAppendPost) {
    data.post();
    ++values.addedCount;
    destination.AfterAppend();
    return;
  }
  try {
    data.post();
    ++values.addedCount;  // a write sent ahead that fails later is taken back (RecordDestination::BeforePost)
  } catch (const std::exception& e) {
    // On a lost connection the append is cancelled before StopWhenLost throws. Otherwise the
    // record stays appended so its stored key can still be read below.
    if (destination.LostConnection(e)) CancelQuietly(data);
    StopWhenLost(destination, e);
    std::string storedKey = key;
    try {
      // This read must come before the cancel, which discards the appended values. If the read
      // throws, storedKey keeps the record key.
      storedKey = data.text(job.FDestKeyField);
    } catch (const std::exception&) {
      // The key column cannot be read: the record key names the record.
    }
    job.LogRefusedRecord(storedKey, e.what());
    CancelQuietly(data);
    CountFailedRecord(job);
    values.BlockDeletePhase(kNotAppended);
  }
  destination.AfterAppend();
}

}  // namespace

bool BeginSourceRecord(engine::Job& job, RunValues& values) {
  // A stop set by an earlier write is thrown before the progress count rises.
  values.ThrowIfStopped();
  ++values.progressCount;
  job.Ui().SetStatusPanel(0, std::to_string(values.progressCount));
  // Pending messages are handled here so that a close request from the window shows in
  // AbortRequested just below.
  job.Ui().ProcessPendingMessages();
  if (!job.AbortRequested()) return true;
  values.BlockDeletePhase(kNotReadToItsEnd);
  return false;
}

namespace {

void SyncRecordSteps(engine::Job& job, RunValues& values, destinations::RecordDestination& destination, std::string key,
                     const FieldTextReader& readSource, const RecordSyncOptions& options) {
  if (!destination.KeyFits(key)) {
    job.LogLine("Key " + key + " is longer than the destination's key field " + job.FDestKeyField +
                    "; the record was not processed",
                "err");
    CountFailedRecord(job);
    values.BlockDeletePhase(kKeyTooLong);
    return;
  }
  const int hits = destination.Lookup(key);
  // The whole number of hits is counted: three records with one key add 3 to FDuplicateCount, not
  // 2.
  if (hits >= 2) {
    job.FDuplicateCount += hits;
    if (options.deleteOption) MarkDuplicates(job, values, destination, key);
    if (job.FAskOnDuplicates) {
      ReviewDuplicates(job, destination, key, readSource, options, hits);
    } else {
      // AfterReview is called even when no review is asked for, so the destination always gets the
      // same closing call.
      destination.AfterReview();
    }
    job.Ui().ProcessPendingMessages();
  } else if (hits == 1) {
    EditFound(job, values, destination, key, readSource, options);
  } else {
    AppendNew(job, values, destination, key, readSource, options);
  }
}

}  // namespace

void SyncKeyedRecord(engine::Job& job, RunValues& values, destinations::RecordDestination& destination, std::string key,
                     const FieldTextReader& readSource, const RecordSyncOptions& options) {
  try {
    SyncRecordSteps(job, values, destination, std::move(key), readSource, options);
  } catch (const RecordLoopStopped&) {
    // A stop is passed on as it is, so it is never checked for a lost connection a second time.
    throw;
  } catch (const std::exception& e) {
    StopWhenLost(destination, e);
    throw;
  }
  // A stop set while this record was written ends the loop here, before the caller moves on.
  values.ThrowIfStopped();
}

}  // namespace harvelo::run
