#pragma once
// The Outlook source: contacts of the Outlook folders named in [OutlookShared] replace the content of the
// PostgreSQL table outlook_shared at every run.
//
// The table is emptied and refilled in one transaction that is committed only after every folder was read
// completely and every row was written; after any failure (a folder that is not found or cannot be read to
// its end, a contact that cannot be read, a row the server refuses, a table that cannot be emptied) the
// transaction is rolled back, so the table keeps the rows of the last complete run, and an "err" line says
// why nothing was replaced.
namespace harvelo::engine {
class Job;
}

namespace harvelo::sources {

// Working file that receives each contact's picture before it is normalised (below WorkDir).
inline constexpr const char* kOutlookPictureFile = "lastimportcontact.jpg";

// Starts Outlook and logs on to its MAPI namespace, unless a session of an earlier opening is still usable.
// Returns whether the source is ready; the caller keeps the result in FOutlookReady. Every reason why it is
// not is logged ("err"), also an Outlook that is not installed (no store variable).
bool InitOutlook(engine::Job& job);

// The source's run (the job run calls it with FOutlookReady set). Logs its own totals; false when the table
// was left unchanged ("Error in Outlook Public Reload").
bool SyncOutlook(engine::Job& job);

// When the window closes: disconnects the security manager from a 64-bit Outlook, then releases the MAPI
// namespace and the Outlook application.
void ReleaseOutlook(engine::Job& job);

}  // namespace harvelo::sources
