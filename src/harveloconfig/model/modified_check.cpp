/*
 * Names the scratch copy beside a job file, marks it and recognises it by a first-line comment,
 * and compares its keys with the job file's. The comparison walks the scratch copy's sections and
 * keys in order and stops at the first difference that the untouched form does not explain.
 */
#include "harveloconfig/model/modified_check.h"

#include <fstream>
#include <string_view>

#include "common/ini/ini_file.h"
#include "common/ini/ini_value_rules.h"

namespace harvelo::editor {

std::filesystem::path ScratchFileOf(const std::filesystem::path& jobFile) {
  std::filesystem::path scratch = jobFile;
  // Appends to the whole path: "a.ini" becomes "a.ini~".
  scratch += "~";
  return scratch;
}

namespace {
constexpr std::string_view kScratchMarker = "; HarveloConfig's scratch copy of ";
}  // namespace

std::string ScratchCopyHeader(const std::filesystem::path& jobFile) {
  return std::string(kScratchMarker) + jobFile.filename().string() +
         ": the form as it was at the last check for unsaved changes, not a job to run\r\n";
}

bool IsScratchCopy(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::string start(kScratchMarker.size(), '\0');
  // A file shorter than the marker, or one that cannot be opened, fails the read and is no scratch
  // copy.
  if (!in.read(start.data(), static_cast<std::streamsize>(start.size()))) return false;
  return start == kScratchMarker;
}

bool ScratchDiffersFromJob(const IniFile& scratch, const IniFile& job, const IniFile* untouched) {
  for (const auto& section : scratch.readSections()) {
    for (const auto& key : scratch.readSectionKeys(section)) {
      const std::string folded = ini_detail::foldName(key);
      if (folded.find("pass") != std::string::npos || folded.find("dbpw") != std::string::npos) continue;
      const std::string value = scratch.readString(section, key, "999");
      if (value == job.readString(section, key, "999")) continue;
      if (untouched != nullptr && value == untouched->readString(section, key, "999")) continue;
      return true;
    }
  }
  return false;
}

}  // namespace harvelo::editor
