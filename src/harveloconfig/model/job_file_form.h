#pragma once
// Between the job file and the editor's controls: the load in its fixed order (the selection rules run as
// the boxes are set, so the order decides the result) and the writes of a save in their order, with the keys
// the editor computes, forces, writes under conditions or deletes.
#include <filesystem>
#include <string>
#include <vector>

#include "common/cipher/varo_encryption.h"
#include "harveloconfig/model/control_set.h"

namespace harvelo {
class IniFile;
}

namespace harvelo::editor {

struct FormCiphers {
  TVaroEncryption& decrypt;  // crypt4: passwords read from the job file
  TVaroEncryption& encrypt;  // crypt4_2: passwords written
};

// Fills every control that holds a key from the file. A key the file lacks shows the editor's default when the
// file holds no job yet (nothing outside [Dummy]: a new job), and otherwise what the synchronisation program
// reads for a missing key (KeyBinding::fileDefault), so that the untouched form saves a job that does the same.
// `programFolder` ends with "/".
void LoadForm(const IniFile& ini, ControlSet& controls, const std::string& programFolder, FormCiphers ciphers);

// The field maps of a job file as the form showed them after its load (or its last save), with the counts
// the file held then. The program maps the rows up to [Quelle] Anzahl, which a hand-written file may set
// below its highest filled row (rows kept for later) or above the form's rows (q32.. up to the program's
// 39, kept in the file as the keys the editor does not show are kept).
struct LoadedFieldMaps {
  bool notesSource = false;  // the Notes map was the one [Quelle] Anzahl counts
  int sourceCount = 0;  // [Quelle] Anzahl as the program reads it
  int notesCount = 0;  // [QuelleNotes] Anzahl
  std::vector<std::string> sourceFields;  // the boxes of [Quelle] q1..q31
  std::vector<std::string> notesFields;  // the boxes of [QuelleNotes] q1..q26
};
LoadedFieldMaps RememberFieldMaps(const IniFile& ini, const ControlSet& controls);

// Writes every control into the file in the save order (no checks; the caller checks first). [Quelle] Anzahl
// counts the map the source uses: the Notes map for a Notes source (the program reads its count there too),
// else the source table's. A count is the highest filled row of its map, except that with `loaded` a map
// whose boxes hold what they held then keeps the file's count, and an edited map still counts the rows that
// file had beyond the form's. Throws IniWriteError when a value cannot be stored.
void SaveForm(IniFile& ini, const ControlSet& controls, FormCiphers ciphers, const LoadedFieldMaps* loaded = nullptr);

// Whether the file holds a job: a key outside [Dummy] (a file the editor created and never saved holds only
// that section).
bool HoldsAJob(const IniFile& ini);

// Rebuilds the Tobit field grid: titles, row captions, no editing.
void ResetTobitGrid(ControlSet& controls);

}  // namespace harvelo::editor
