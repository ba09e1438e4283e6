#pragma once
// What the record loops and the delete phase take for granted of the destination, checked after the
// destination opened and again before a run writes, so that a job whose destination would lose records is
// refused instead of run. Each destination kind has its own checks (Destination::CheckFitsTheRun: the index
// of a file table, the field widths of a dBase table, the row identifier of a PostgreSQL table; ODBC has
// none). Only table, ODBC and Notes sources are checked: the directory and groupware sources bring their
// own rules. The field map's rules (engine/field_map_checks.h) are checked with them. Each problem names the
// job-file keys involved.
#include <string>
#include <vector>

namespace harvelo::engine {
class Job;
}

namespace harvelo::opening {

// The problems of the field map and of the open destination (empty: none). `deleteOption`: whether the run
// marks and deletes.
std::vector<std::string> DestinationProblems(engine::Job& job, bool deleteOption);

// The opening's side: reports every problem as a failure (ShowOrLogError) and closes the destination's data
// set, so that Start stays disabled. Returns whether the destination passed.
bool RefuseDestinationWithProblems(engine::Job& job);

// Before the source is opened: a destination whose names or port are refused (Destination::SettingsRefusal)
// is reported as a failure and Start stays disabled, so that neither a source is read (a whole directory
// search for a template job) nor anything made for a job that cannot run. Returns whether it was refused.
bool RefuseDestinationSettings(engine::Job& job);

}  // namespace harvelo::opening
