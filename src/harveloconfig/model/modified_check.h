#pragma once
// The comparison behind the unsaved-changes check: every key of the scratch copy (the form saved silently)
// against the job file, as the INI layer reads them, a missing key reading "999". Keys whose name holds
// "pass" or "dbpw" are skipped: their stored values change at every save (each encryption draws a new seed).
// Keys only the job file has never count. A key that differs from the job file still counts as unchanged when
// the untouched form (saved the same way right after the load) wrote the same: a key the file lacks or holds
// in another form (a Boolean "yes", a count the editor computes) is no edit.
#include <filesystem>
#include <string>

namespace harvelo {
class IniFile;
}

namespace harvelo::editor {

// The scratch copy of a job file: its path with "~" appended (the name editors such as Emacs and
// "cp --backup" give their backups too: a file of that name without ScratchCopyHeader is not the editor's).
std::filesystem::path ScratchFileOf(const std::filesystem::path& jobFile);
// The first line of a scratch copy: a comment that marks the file as the editor's.
std::string ScratchCopyHeader(const std::filesystem::path& jobFile);
// Whether the file begins with that comment (of any job file).
bool IsScratchCopy(const std::filesystem::path& file);

// True when a compared key differs (exact text comparison). `untouched`: the form as loaded, saved; nothing
// when the load left none (a new job: every difference from the file counts).
bool ScratchDiffersFromJob(const IniFile& scratch, const IniFile& job, const IniFile* untouched = nullptr);

}  // namespace harvelo::editor
