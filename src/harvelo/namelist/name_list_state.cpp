#include "harvelo/namelist/name_list_state.h"

#include <exception>

#include "common/ini/job_file_keys.h"
#include "harvelo/namelist/name_list_text.h"

namespace harvelo::namelist {

namespace keys = jobfile::keys::WendrixNames;

void PrepareNameList(NameListState& state, const IniFile& jobFile, bool destinationKeepsNames, const LogSink& log,
                     const EnsurePictureTableFn& ensurePictureTable) {
  state.FNamesMode = destinationKeepsNames && jobfile::read(jobFile, keys::aktiv);
  state.FPictureTableOk = false;  // only a table made ready in this run counts
  if (!state.FNamesMode) return;

  state.FNamesName1Field = jobfile::read(jobFile, keys::wxnames_name1);
  state.FNamesName2Field = jobfile::read(jobFile, keys::wxnames_name2);
  state.FNamesLineField = jobfile::read(jobFile, keys::wxnames_line);
  state.FNamesIniName = jobfile::read(jobFile, keys::ininame);
  state.FNamesLinePrefix = NameListLinePrefix(jobfile::read(jobFile, keys::wxnames_line_prefix));
  state.FNamesLineSize = jobfile::read(jobFile, keys::wxnames_line_size);
  state.FNamesLineDigitsOnly = jobfile::read(jobFile, keys::wxnames_line_onlynumbers);
  state.FNamesPictures = jobfile::read(jobFile, keys::wxnames_wxpicture);

  if (state.FNamesName1Field.empty() || state.FNamesLineField.empty() || state.FNamesIniName.empty()) {
    log("wxnames_mode switched off", "inf");
    log("wxnames_mode not configured", "inf");
    state.FNamesMode = false;
    return;
  }

  if (!state.FNamesPictures) return;
  state.FPictureTable = PictureTableName(state.FNamesIniName);
  try {
    state.FPictureTableOk = ensurePictureTable && ensurePictureTable(state.FPictureTable);
  } catch (const std::exception&) {
    state.FPictureTableOk = false;
  }
  if (state.FPictureTableOk) {
    log(state.FPictureTable + " OK", "inf");
  } else {
    log(state.FPictureTable + " error", "err");
  }
}

}  // namespace harvelo::namelist
