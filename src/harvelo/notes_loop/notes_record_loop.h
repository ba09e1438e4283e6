#pragma once
// The record loop of a job whose source is a Notes view: every document of the view opened with the job
// (Job::Data.FNotesView) is keyed by server, database, view and universal id and synchronised into the
// destination like a table record (harvelo/run/record_sync.h), with its item values as the source values,
// its contact picture in the image column and, on TurboDB and PostgreSQL destinations, info1 to info4 and
// refcode telling where it came from.
#include "harvelo/run/job_run.h"
#include "harvelo/run/run_values.h"

namespace harvelo::engine {
class Job;
}

namespace harvelo::notesloop {

// Walks the view from its first document to its last. Failures follow the table loop: a failed change of a
// found record is counted and the walk goes on; a failure while looking a document up or appending it
// (including its picture and the post on a PostgreSQL destination) ends the run. A run closed half-way
// (AbortRequested) stops the walk and blocks the delete phase. Afterwards FNotesDocument and
// FNotesAttachment are empty.
void SyncNotesRecords(engine::Job& job, run::RunValues& values);

// The number of entries of the opened view, 0 when no view is open.
int NotesEntryCount(const engine::Job& job);

// Puts the Notes loop and the entry count into the run's phases.
void AddNotesRunHooks(run::RunHooks& hooks);

}  // namespace harvelo::notesloop
