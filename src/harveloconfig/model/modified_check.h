#pragma once
// The comparison behind the unsaved-changes check: every key of the scratch copy (the form saved silently)
// against the job file, as the INI layer reads them, a missing key reading "999". Keys whose name holds
// "pass" or "dbpw" are skipped: their stored values change at every save (each encryption draws a new seed).
// Keys only the job file has never count.
#include <filesystem>

namespace harvelo {
class IniFile;
}

namespace harvelo::editor {

// The scratch copy of a job file: its path with "~" appended.
std::filesystem::path ScratchFileOf(const std::filesystem::path& jobFile);

// True when a compared key differs (exact text comparison).
bool ScratchDiffersFromJob(const IniFile& scratch, const IniFile& job);

}  // namespace harvelo::editor
