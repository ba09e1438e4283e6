#pragma once
// The LDAP run into the ldap layout (the tab template off): reads the directory in one statement (the
// opening's result when it is at hand) or in letter blocks "a" to "z" followed by one block for every other
// name, and replaces the rows of this source in the destination by the entries read, with their pictures and
// name-list lines.
//
// The old rows are removed only together with the new rows' writing, as one unit that is kept when every
// statement of the run was read to its end: a block that fails, a directory that stops answering, an
// aborted run or a removal that fails leave the destination as it was ("err" lines say why) and the run ends
// with errors. Logs "total <written>" and, on every way out, "LDAP Ready". When the connection to the
// PostgreSQL destination is lost, the run ends at that failure: nothing is kept ("total 0") and SyncLdap
// throws run::RecordLoopStopped with the line that names the server.
#include "harvelo/sources/ldap/ldap_entry_values.h"

namespace harvelo::engine {
class Job;
}

namespace harvelo::ldapsource {

class TAdoForm;

// The job's DialableNumber (its telephony line with its area code and country codes).
DialableFn JobDialableNumber(engine::Job& job);

// Returns whether the run ended without errors: false when the destination was left unchanged or a row was
// refused.
bool SyncLdap(engine::Job& job, TAdoForm& form);

}  // namespace harvelo::ldapsource
