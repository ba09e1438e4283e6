#pragma once
// The Tobit David source: the address entries of the personal archive (when [Tobit] personal is set), the
// global archive (unless [Tobit] global is off) and the archives named by [Tobit] folder<N> become records of
// the standard phone-book layout on PostgreSQL or TurboDB, keyed by archive and entry in info3.
//
// The destination is either replaced ([Tobit] empty: emptied and refilled as one unit of work, kept only when
// every archive was read to its end and every record written) or checked backwards after the reading:
// records whose key was not produced in this run are deleted. The backwards check is left out, with an "err"
// line saying why, when any archive could not be read to its end or a record could not be written, so that
// no record is deleted after an incomplete read.
namespace harvelo::engine {
class Job;
}

namespace harvelo::sources {

// Folder below WorkDir that receives the copied picture attachments; emptied at the start of every run.
inline constexpr const char* kTobitWorkFolder = "tobit";

// Creates the Tobit David automation object and logs on, once: returns at once when FTobitReady is set, and
// false without a new attempt when the object exists while FTobitReady is clear.
bool InitTobit(engine::Job& job);

// The source's run (the job run calls it with FTobitReady set). Logs its own totals; false when it ended with
// errors (PhoneBookRun::Execute).
bool SyncTobit(engine::Job& job);

}  // namespace harvelo::sources
