#pragma once
// The catalogue of the job file: one descriptor per key with its type, both programs' defaults, the moments
// at which the synchronisation program reads it and its other spellings; numbered lists are described once
// and their fixed-size members (q1 .. q31, z1 .. z31, ...) are also listed one by one.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace harvelo::jobfile {

enum class ValueType { String, Integer, Bool, Password, PasswordWithoutMarker };

// When the synchronisation program reads a key; a key without any moment is written by the editor only.
enum ReadMoment : unsigned {
  kAtStartup = 1u << 0,        // S: start-up
  kAtReload = 1u << 1,         // R: "Reload Source and Destination"
  kAtOpening = 1u << 2,        // O: opening of source and destination (every scheduled start)
  kAtConnection = 1u << 3,     // C: every connection or login of the ODBC or table source, ODBC destination
  kAtRun = 1u << 4,            // J: every job run
  kAtImport = 1u << 5,         // I: every Excel or CSV import
  kAtScheduleCheck = 1u << 6,  // T: every check of the daily start time
  kAtLogLine = 1u << 7,        // L: every log line
};

struct KeyDescriptor {
  std::string section;  // spelling of the section heading
  std::string key;
  ValueType type = ValueType::String;
  std::optional<std::string> programDefault;  // nothing: the synchronisation program never reads the key
  std::optional<std::string> editorDefault;   // nothing: the editor never writes the key
  unsigned readMoments = 0;                   // ReadMoment bits; 0: editor only
  std::vector<std::string> otherSpellings;    // other spellings of the key in the programs
  std::vector<std::string> otherSectionSpellings;
  std::string listPrefix;  // members of numbered lists: the prefix (q, z, AKZ, ...), else empty
  int listNumber = 0;      // and the number
};

struct NumberedListDescriptor {
  std::string section;
  std::string prefix;
  ValueType type = ValueType::String;
  int firstNumber = 1;  // 0 or 1
  int lastNumber = 0;   // highest number a job file holds; 0: as many as the count key says
  std::string countSection;
  std::string countKey;  // key whose value is the number of entries
  std::string programDefault;
  std::optional<std::string> editorDefault;  // per member for the fixed maps: see the member descriptors
  unsigned readMoments = 0;
  std::vector<std::string> otherSpellings;  // other spellings of the prefix in the programs
  std::vector<std::string> otherSectionSpellings;
};

// Every key, in the job file's section order.
const std::vector<KeyDescriptor>& jobFileKeys();
const std::vector<NumberedListDescriptor>& jobFileNumberedLists();
// The descriptor of a key (names compared without regard to case; a member of an open-ended list such as
// [Tobit] folder3 is described from its list), or nothing.
std::optional<KeyDescriptor> findJobFileKey(std::string_view section, std::string_view key);
// The section names in the job file's order.
std::vector<std::string> jobFileSections();

// Text form of the read moments, e.g. "S R J"; "E" for editor-only keys.
std::string readMomentCodes(unsigned moments);

}  // namespace harvelo::jobfile
