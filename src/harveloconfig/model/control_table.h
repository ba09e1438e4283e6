#pragma once
// The job editor's controls as one table: every control of the main form by its designer name, where it
// sits, its caption, its design state and, for the controls that hold a job-file value, the key and how the
// value is converted. The keys and their defaults come from the job-file catalogue (common/ini); this table
// adds only which control holds which key. The Qt form is built from the same table.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "harveloconfig/model/control_set.h"

namespace harvelo::editor {

// How a value goes between the job file and its control.
enum class Conversion {
  Box,             // check box: on when the value is a number other than 0; saved "1"/"0"
  Text,            // edit box: the text as read; saved unchanged
  TrimmedText,     // as Text, blanks at both ends removed when loading
  Int,             // loaded as an integer and shown in decimal; saved as the integer of the text
  TextSavedAsInt,  // loaded as text; saved as the integer of the text
  Password,        // stored-password rules (marker)
  LdsPassword,     // the directory-export password (no marker)
  FolderList,      // list box: folder_count and folder<N> from 0
  OutlookFolderList,  // the three parallel Outlook lists: folder<N>, entryID<N>, storeID<N>
  MemoList,        // memo: a count key and <prefix><N> from 1
  GridCell,        // one cell of column 1 of a grid
};

// Keys that are not written every time.
enum class SaveRule {
  Always,
  UnlessLdapUserPlaceholder,  // not written while the box holds the placeholder text
  EmptyForDirectorySource,  // written empty for a Notes, LDAP or Outlook source
  DefaultWhenEmpty,  // an empty box writes what the program reads for an empty value (fileDefault)
};

// Groups of keys that load and save as one step (the orders are in job_file_plan.h).
enum class Block {
  DefaultsGeneral,
  SourceFlags,
  ExcelActive,
  CsvActive,
  NotesLogin,
  OutlookOptions,
  OutlookFolders,
  TobitOptions,
  TobitPictures,
  TobitArchives,
  TobitFields,
  GroupwiseLogin,
  GroupwiseOptions,
  GroupwiseBooks,
  LdapLogin,
  SourceOdbc,
  ExcelSettings,
  CsvSettings,
  DestinationKinds,
  DestinationLogin,
  DestinationUser,  // DESTINATION_DBUSER and DESTINATION_DBPW: two boxes each, written under conditions
  QuelleTable,
  QuelleKeys,
  QuelleFields,
  QuelleAkz,
  LdapAttributes,
  LdapCountry,
  LdapPrefixes,
  LdapPrefixLength,
  NotesFields,
  NotesPhoto,
  NotesAkz,
  Ziel,
  WendrixNames,
  WendrixTemplate,
  Lds,
};

struct KeyBinding {
  Block block = Block::DefaultsGeneral;
  std::string section;
  std::string key;         // lists: the count key
  std::string listPrefix;  // lists: the prefix of the numbered keys
  Conversion conversion = Conversion::Text;
  // The value shown when the key is missing from a file that holds no job yet (a new job), from the
  // catalogue; kProgramFolder stands for the editor's program folder.
  std::string loadDefault;
  // The value shown when a job file lacks the key: what the synchronisation program reads for a missing key,
  // so that saving the untouched form gives a job that does the same. The editor's default where the program
  // never reads the key or reads the editor's default the same way.
  std::string fileDefault;
  int saveFallback = 0;  // Int and TextSavedAsInt: saved when the text is not a number
  SaveRule saveRule = SaveRule::Always;
  int gridRow = 0;  // GridCell: the row of column 1
};

// The placeholder of the catalogue's defaults for the editor's program folder.
inline constexpr std::string_view kProgramFolder = "{editor folder}";

// What an edit that holds a number accepts (checked before a save; an empty box saves the key's default).
enum class NumberKind {
  None,
  Integer,          // a whole number a job file holds (decimal with sign, or 0x hexadecimal, as the readers take it)
  NotNegative,      // a whole number of 0 or more (lengths, sizes)
  Positive,         // a whole number of 1 or more (rows, columns)
  Port,             // a TCP port, 1 to 65535
  OutsideLineCode,  // digits only, at most kOutsideLineCodeDigits
};
inline constexpr std::size_t kOutsideLineCodeDigits = 10;

struct ControlSpec {
  std::string name;
  ControlKind kind = ControlKind::Edit;
  std::string parent;   // the page, group or panel it sits on ("" for the form itself)
  std::string caption;  // pages, groups, check boxes, buttons: their caption; edits, lists, memos: their label
  bool designVisible = true;
  bool designEnabled = true;
  bool password = false;  // shows "#" for every character
  bool readOnly = false;
  int maxLength = 0;       // > 0: at most this many characters
  // Layout: a control with cellsPerLine > 0 starts a new block of lines in its parent with that many cells per
  // line; fullLine puts it on a line of its own across the parent.
  int cellsPerLine = 0;
  bool fullLine = false;
  bool neverShown = false;  // hidden at design and by no rule: takes no place in the layout
  NumberKind number = NumberKind::None;  // edits that hold a number
  bool besidePrevious = false;  // a check box in the cell of the control before it, after that control
  std::string hint;  // shown when the pointer rests on the control (empty: none)
  std::vector<KeyBinding> bindings;  // the job-file keys it holds (grids: one per cell)
};

// Every control of the main form, parents before their children, each parent's children in layout order.
const std::vector<ControlSpec>& EditorControls();
// The control of that name, or nullptr.
const ControlSpec* FindControl(std::string_view name);
// A control set holding every control of the table in its design state.
void AddDesignControls(ControlSet& controls);

// --- Names the rules and buttons use.

// The 29 phone-book field names of the source and destination maps (q1..q29, z1..z29).
const std::vector<std::string>& PhoneBookFieldNames();
// Row captions of the Tobit grid, rows 1 to 29.
const std::vector<std::string>& TobitGridCaptions();

// The check box beside [Quelle] q<n> ("add ext. dial code").
std::string SourceAkzBox(int n);
// The edit of [Quelle] q<n>, [Ziel] z<n> and [QuelleNotes] q<n>.
std::string SourceFieldEdit(int n);
std::string DestinationFieldEdit(int n);
std::string NotesFieldEdit(int n);

// Text of the LDAP user box that means "no user entered".
inline constexpr std::string_view kLdapUserPlaceholder = "Enter User and password if starting Harvelo as task service";

// Page names as the save checks and the defaults buttons show them.
inline constexpr std::string_view kPageSource = "TabSheet2";
inline constexpr std::string_view kPageDestination = "TabSheet3";
inline constexpr std::string_view kPageMapping = "TabSheet4";
inline constexpr std::string_view kPageWendrix = "TabSheet5";

}  // namespace harvelo::editor
