#pragma once
// The field map's own rules: mappings that would make the record loop destroy the phone book it fills. The
// record loop writes the marker, the key and the source name first and every mapped field after them, so a
// mapping onto one of those fields overwrites it: onto the marker field ([Ziel] Merkerfeld) the delete phase
// deletes the records the run wrote; onto the source-name field ([Ziel] Quellenfeld) or, with another value
// than the record key, onto the destination key field ([Ziel] Schluessel), no record is found again and
// every run appends them anew and deletes the old ones; onto the visible key field
// ([Ziel] sichtbares_schluesselfeld) with another value than the record key, that column holds no keys. The
// same holds for two role keys ([Ziel] Schluessel, sichtbares_schluesselfeld, Merkerfeld, Quellenfeld) that
// name one column, and a role key that is no plain column name (a table or schema in front finds no column).
// Such a job is refused before anything is written.
#include <string>
#include <vector>

namespace harvelo::engine {

struct JobState;

// One message per role key that is no column name (db/dataset/sql_identifiers.h), naming the key, then one per
// pair of role keys that name the same column (case-insensitive, trimmed, empty names left out), naming both
// keys, then one per mapping that breaks the rules, naming the z<n> key, its field and the source field
// (empty: none). Only table, ODBC and Notes sources have a field map and these roles; the others
// give none.
std::vector<std::string> FieldMapProblems(const JobState& job);

}  // namespace harvelo::engine
