#pragma once
// The GroupWise source: the entries of the system address book (unless [Groupwise] global is off) and of the
// address books named by [Groupwise] folder<N> become records of the standard phone-book layout on
// PostgreSQL or TurboDB, keyed by mobile number, office numbers and display name in info3.
//
// With [Groupwise] delete set, the records whose keys were not produced in this run are deleted afterwards.
// The deletion is left out, with an "err" line saying why, when an address book or an entry could not be
// read, so that no record is deleted after an incomplete read.
#include <cstdint>

namespace harvelo::engine {
class Job;
}

namespace harvelo::sources {

// Folder below WorkDir that receives each entry's thumbnail; emptied at the start of every run.
inline constexpr const char* kGroupwiseWorkFolder = "groupwise";
inline constexpr const char* kGroupwisePictureFile = "lastgwcontact.jpg";

// Creates the GroupWise automation object and logs in with [Groupwise] User and Passwort (once; later
// openings reuse the account). Returns at once when FGroupwiseReady is set.
bool InitGroupwise(engine::Job& job);

// The source's run (the job run calls it with FGroupwiseReady set). Logs its own totals; false when it ended
// with errors (PhoneBookRun::Execute).
bool SyncGroupwise(engine::Job& job);

}  // namespace harvelo::sources
