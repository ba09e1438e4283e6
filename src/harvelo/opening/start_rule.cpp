#include "harvelo/opening/start_rule.h"

#include "db/dataset/dataset.h"
#include "db/odbc/odbc_query.h"
#include "db/postgres/pg_query.h"
#include "db/postgres/pg_table.h"
#include "harvelo/destinations/base/destination.h"
#include "harvelo/engine/job.h"

namespace harvelo::opening {

namespace {

template <typename Component>
bool IsOpen(const Component& component) {
  return component != nullptr && component->isOpen();
}

}  // namespace

OpenStates OpenStatesOf(const engine::JobState& job) {
  const engine::OpenComponents& data = job.Data;
  OpenStates s;
  s.Table1 = IsOpen(data.Table1);
  s.Query1 = IsOpen(data.Query1);
  s.FNotesOpen = job.FNotesOpen;
  s.FLdapOpen = job.FLdapOpen;
  s.FOutlookReady = job.FOutlookReady;
  s.FTobitReady = job.FTobitReady;
  s.FGroupwiseReady = job.FGroupwiseReady;
  s.PSQLQuery1 = IsOpen(data.PSQLQuery1);
  s.PSQLTable2 = IsOpen(data.PSQLTable2);
  s.Query2 = IsOpen(data.Query2);
  s.Table2 = IsOpen(data.Table2);
  s.Table4 = IsOpen(data.Table4);
  return s;
}

bool SourceUsable(const OpenStates& s) {
  return s.Table1 || s.Query1 || s.FNotesOpen || s.FLdapOpen || s.FOutlookReady || s.FTobitReady ||
         s.FGroupwiseReady;
}

bool StartButtonEnabled(const destinations::Destination& destination, const OpenStates& states) {
  return SourceUsable(states) && destination.Usable(states);
}

bool SourceUsable(const engine::JobState& job) { return SourceUsable(OpenStatesOf(job)); }

bool DestinationUsable(const engine::JobState& job) {
  const destinations::Destination* destination = job.Data.Destination.get();
  return destination != nullptr && destination->Usable(OpenStatesOf(job));
}

void SetStart(engine::Job& job, bool enabled) { job.Ui().SetEnabled(engine::Control::BitBtn2, enabled); }

}  // namespace harvelo::opening
