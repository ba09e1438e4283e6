#include "harvelo/engine/field_map_checks.h"

#include <algorithm>
#include <iterator>

#include "common/text/ascii_case.h"
#include "db/dataset/sql_identifiers.h"
#include "harvelo/engine/job_state.h"
#include "harvelo/engine/text_rules.h"

namespace harvelo::engine {

namespace {

bool SameField(const std::string& a, const std::string& b) { return !a.empty() && text::equalsIgnoringAsciiCase(a, b); }

std::string Quoted(const std::string& value) { return "\"" + value + "\""; }

// Whether mapping n writes exactly the record key into the key field: a table or ODBC source whose key is the
// one field q<n> names, converted the same way and without the source name in front.
bool MapsTheRecordKey(const JobState& job, int n) {
  if (job.FSourceNotes) return false;  // the key of a Notes record is its server, database, view and document
  const bool oneKeyField = job.FSourceKeyField2.empty() && job.FSourceKeyField3.empty() && job.FSourceKeyField4.empty();
  return oneKeyField && SameField(job.FSourceFields[n], job.FSourceKeyField) &&
         job.FConvertDigits[n] == job.FKeyDigitsOnly && !job.FAddAkz[n] && !job.FSourceNameInKey;
}

// The columns the record loop writes by their role, each with its key.
struct RoleField {
  const char* key;
  const std::string& field;
};

// One message per role key that holds no plain column name ("phone.merker": a table or schema in front), and
// one per pair of role keys that name the same column: the later write of a record would overwrite the
// earlier one (the key with the marker, the marker with the source name...), so that the delete phase deletes
// what the run wrote or no record is found again.
void AddRoleFieldProblems(const JobState& job, std::vector<std::string>& problems) {
  const RoleField roles[] = {{"[Ziel] Schluessel", job.FDestKeyField},
                             {"[Ziel] sichtbares_schluesselfeld", job.FVisibleKeyField},
                             {"[Ziel] Merkerfeld", job.FMarkerField},
                             {"[Ziel] Quellenfeld", job.FSourceNameField}};
  for (const RoleField& role : roles) {
    if (role.field.empty()) continue;
    try {
      db::requireColumnName(role.field);
    } catch (const db::InvalidIdentifierError& e) {
      // No record would get the value of this role, or the run would end at its first use of the column.
      problems.push_back(std::string(role.key) + ": " + e.what());
    }
  }
  for (std::size_t a = 0; a < std::size(roles); ++a) {
    for (std::size_t b = a + 1; b < std::size(roles); ++b) {
      if (!SameField(TrimBlanks(roles[a].field), TrimBlanks(roles[b].field))) continue;
      problems.push_back(std::string(roles[a].key) + " " + Quoted(roles[a].field) + " and " + roles[b].key + " " +
                         Quoted(roles[b].field) +
                         " name the same column: each record would lose one of the two values, and the delete "
                         "phase would delete records the run wrote or keep records it should delete. Name "
                         "different columns");
    }
  }
}

}  // namespace

std::vector<std::string> FieldMapProblems(const JobState& job) {
  std::vector<std::string> problems;
  if (!job.FSourceNotes && HasDirectoryOrGroupwareSource(job)) return problems;
  AddRoleFieldProblems(job, problems);
  const std::string sourceSection = job.FSourceNotes ? "[QuelleNotes]" : "[Quelle]";
  const int count = std::min(job.FFieldCount, kMaxFieldMappings);
  for (int n = 1; n <= count; ++n) {
    if (job.FSourceFields[n].empty()) continue;  // the record loop skips a mapping without a source field
    const std::string& field = job.FDestFields[n];
    const std::string mapping = "[Ziel] z" + std::to_string(n) + " " + Quoted(field) + " (from " + sourceSection +
                                " q" + std::to_string(n) + " " + Quoted(job.FSourceFields[n]) + ")";
    if (SameField(field, job.FMarkerField)) {
      problems.push_back(mapping +
                         " is the marker field [Ziel] Merkerfeld: the delete phase would delete the "
                         "records the run wrote. Map the source field onto another field");
    } else if (SameField(field, job.FSourceNameField)) {
      problems.push_back(mapping +
                         " is the source-name field [Ziel] Quellenfeld: the records would lose the job's "
                         "source name, and every run would append them again and delete the old ones. "
                         "Map the source field onto another field");
    } else if (SameField(field, job.FDestKeyField) && !MapsTheRecordKey(job, n)) {
      problems.push_back(mapping +
                         " is the destination key field [Ziel] Schluessel but does not give the record "
                         "key built from [Quelle] Schluessel: every run would append the records again "
                         "and delete the old ones. Map the source field onto another field");
    } else if (SameField(field, job.FVisibleKeyField) && !MapsTheRecordKey(job, n)) {
      problems.push_back(mapping +
                         " is the visible key field [Ziel] sichtbares_schluesselfeld but does not give the "
                         "record key built from [Quelle] Schluessel: the column would hold this field instead "
                         "of the keys. Map the source field onto another field");
    }
  }
  return problems;
}

}  // namespace harvelo::engine
