#include "harveloconfig/model/modified_check.h"

#include "common/ini/ini_file.h"
#include "common/ini/ini_value_rules.h"

namespace harvelo::editor {

std::filesystem::path ScratchFileOf(const std::filesystem::path& jobFile) {
  std::filesystem::path scratch = jobFile;
  scratch += "~";
  return scratch;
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
