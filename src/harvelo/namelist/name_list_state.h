#pragma once
// The name list's part of the job state and its set-up at the start of a run.
//
// Set-up (PrepareNameList) runs after the run's confirmation: with a PostgreSQL destination it reads the
// [WendrixNames] keys of the job file; an incomplete configuration switches the list off; with pictures on it
// makes the picture table ready. The entries themselves live in the job's FNameLines (name_list_entry.h) and
// are written at the end of the run by WriteNameListRow (name_list_row.h).
#include <functional>
#include <string>

namespace harvelo {
class IniFile;
}

namespace harvelo::namelist {

// Receives log lines: text and category ("inf", "err").
using LogSink = std::function<void(const std::string& text, const std::string& category)>;

// Makes a picture table ready (creates it when missing) and tells whether it exists; the job passes
// PhoneBookTables::EnsurePictureTable on the destination connection.
using EnsurePictureTableFn = std::function<bool(const std::string& tableName)>;

struct NameListState {
  // --- From [WendrixNames], read at the set-up of each run with a PostgreSQL destination
  bool FNamesMode = false;            // aktiv: the list is collected in this run
  std::string FNamesName1Field;       // wxnames_name1: source field of the first name part
  std::string FNamesName2Field;       // wxnames_name2: source field of the second name part
  std::string FNamesLineField;        // wxnames_line: source field of the line
  std::string FNamesIniName;          // ininame: key of the wxnames row, base of the picture table's name
  std::string FNamesLinePrefix;       // wxnames_line_prefix, as NameListLinePrefix gives it
  int FNamesLineSize = 0;             // wxnames_line_size: keep the last n characters; 0 or less keeps all
  bool FNamesLineDigitsOnly = true;   // wxnames_line_onlynumbers
  bool FNamesPictures = true;         // wxnames_wxpicture: make the picture table ready

  // --- Computed by the set-up
  std::string FPictureTable;     // "wxpictures_" + AlnumLower(FNamesIniName)
  bool FPictureTableOk = false;  // the picture table was made ready in this run

  // --- The current source record's values (set per record before the entry rule)
  std::string FNamesName1Value;
  std::string FNamesName2Value;
  std::string FNamesLineValue;
};

// The set-up at the start of a run. Logs "wxnames_mode switched off" and "wxnames_mode not configured"
// ("inf") when the first name field, the line field or ininame is empty, and switches the list off; with
// pictures on logs "<picture table> OK" ("inf") or "<picture table> error" ("err"). Never throws for a table
// that cannot be made ready (the run goes on either way).
// destinationKeepsNames: the job's destination keeps a name list (Destination::KeepsNameList, PostgreSQL).
void PrepareNameList(NameListState& state, const IniFile& jobFile, bool destinationKeepsNames, const LogSink& log,
                     const EnsurePictureTableFn& ensurePictureTable);

}  // namespace harvelo::namelist
