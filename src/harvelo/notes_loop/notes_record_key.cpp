#include "harvelo/notes_loop/notes_record_key.h"

#include "common/ini/job_file_keys.h"
#include "harvelo/numbers/digits_only.h"
#include "harvelo/run/record_key.h"

namespace harvelo::notesloop {

namespace keys = jobfile::keys;

NotesOrigin ReadNotesOrigin(const IniFile& jobIni) {
  return {jobfile::read(jobIni, keys::QuelleNotes::NotesServer), jobfile::read(jobIni, keys::QuelleNotes::NotesDatabase),
          jobfile::read(jobIni, keys::QuelleNotes::NotesView)};
}

std::string NotesPlainKey(const NotesOrigin& origin, const std::string& universalId) {
  return origin.server + "/" + origin.database + "/" + origin.view + "/" + universalId;
}

std::string NotesRecordKey(const std::string& plainKey, bool keyDigitsOnly) {
  if (!keyDigitsOnly) return plainKey;
  return run::IntegerText(numbers::DigitsOnly(plainKey)).value_or(plainKey);
}

}  // namespace harvelo::notesloop
