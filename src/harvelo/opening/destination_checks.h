#pragma once
// What the record loops and the delete phase take for granted of the destination, checked after the
// destination opened and again before a run writes, so that a job whose destination would lose records is
// refused instead of run:
//   - TurboDB and dBase: the index the destination is opened in ([Ziel] IndexName) begins with the key field
//     ([Ziel] Schluessel); the loop finds a record by a key range on that index, and any other index lets it
//     append every record again each run and delete the old ones.
//   - dBase: the marker field ([Ziel] Merkerfeld, delete option on) holds the 7 characters of "nicht_l",
//     and the source-name field ([Ziel] Quellenfeld) holds the job's source name; a cut value makes every
//     record look unmarked, or out of the job's scope.
//   - PostgreSQL (delete option on): the row identifier of the delete statements ([Ziel] ID) is unique
//     (the primary key or a unique index of its own); a repeated identifier deletes marked records.
// Only table, ODBC and Notes sources are checked: the directory and groupware sources bring their own
// rules. Each problem names the job-file keys involved.
#include <string>
#include <vector>

namespace harvelo::engine {
class Job;
}

namespace harvelo::opening {

// The problems of the open destination (empty: none). `deleteOption`: whether the run marks and deletes.
std::vector<std::string> DestinationProblems(engine::Job& job, bool deleteOption);

// The opening's side: reports every problem through ShowOrLog and closes the destination's data set, so
// that Start stays disabled. Returns whether the destination passed.
bool RefuseDestinationWithProblems(engine::Job& job);

}  // namespace harvelo::opening
