#pragma once
// A record of an ODBC source whose key or a mapped value holds a NUL character. PostgreSQL cannot store such a
// text, and an ODBC driver such as the PostgreSQL one ends it at the NUL, so the key would meet the key of
// another record and a value would be cut without a word. The record loop refuses the record instead, as the
// CSV import refuses such a line: the log names its key and the field, the record counts as failed, the others
// are written, and the delete phase does not run (the refused record may stand in the destination from an
// earlier run).
#include <map>
#include <string>
#include <vector>

#include "harvelo/run/record_key.h"
#include "harvelo/run/run_values.h"

namespace harvelo::engine {
class Job;
}

namespace harvelo::run {

// Why the delete phase is skipped after such a refusal.
inline constexpr const char* kHeldNul = "a record of the source holds a NUL character and was not written";

// Refuses the record with this key when its key, or the value of a mapped field as it would be written, holds a
// NUL: logs "<key>:" ("inf", every NUL shown as "<NUL>") and "The source field <field> holds a NUL character,
// which a phone book cannot store" ("err", on standard error too), counts the record as failed and blocks the
// delete phase. False, doing nothing, for a record without a NUL. `read` reads a key field; `mapped` holds the
// texts of the mapped source fields that the source has (by field name).
bool RefuseRecordWithNul(engine::Job& job, RunValues& values, const std::string& key,
                         const std::vector<std::string>& keyFields, const FieldTextReader& read,
                         const std::map<std::string, std::string>& mapped);

}  // namespace harvelo::run
