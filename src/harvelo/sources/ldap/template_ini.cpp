/*
 * Produces a template's INI text in three steps. The stored text is written to the work file,
 * IniFile edits [Groups] and [Devicelist] inside one batch, and the file is read back as the
 * result.
 */
#include "harvelo/sources/ldap/template_ini.h"

#include <fstream>
#include <sstream>
#include <stdexcept>

#include "common/files/atomic_file.h"
#include "common/ini/ini_file.h"

namespace harvelo::ldapsource {
namespace {

constexpr const char* kGroups = "Groups";
constexpr const char* kDevicelist = "Devicelist";

std::string oneLine(std::string value) {
  for (char& c : value) {
    // CR, LF and NUL are replaced with blanks so that a value cannot break its INI line or add new
    // keys.
    if (c == '\r' || c == '\n' || c == '\0') c = ' ';
  }
  return value;
}

std::string readWholeFile(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) throw std::runtime_error("Cannot read " + file.string());
  std::ostringstream text;
  text << in.rdbuf();
  return std::move(text).str();
}

}  // namespace

std::string BuildTemplateText(const std::filesystem::path& workFile, const std::string& existing,
                              const std::vector<std::string>& captions, const std::vector<TemplateDevice>& devices) {
  // The stored text goes to disk first so the INI engine edits it in place and keeps its other
  // sections and line ends. An empty text starts a new file with CRLF.
  writeFileAtomically(workFile, existing);
  IniFile ini(workFile);
  ini.setNewFileLineEnding(IniLineEnding::Crlf);
  ini.beginBatch();
  try {
    ini.eraseSection(kGroups);
    ini.eraseSection(kDevicelist);
    for (std::size_t n = 1; n <= captions.size(); ++n) {
      ini.writeString(kGroups, "caption_" + std::to_string(n), oneLine(captions[n - 1]));
    }
    for (std::size_t k = 1; k <= devices.size(); ++k) {
      const TemplateDevice& device = devices[k - 1];
      const std::string number = std::to_string(k);
      ini.writeString(kDevicelist, "Name" + number, oneLine(device.name));
      ini.writeString(kDevicelist, "LineName" + number, oneLine(device.lineName));
      ini.writeString(kDevicelist, "LineNr" + number, oneLine(device.lineNr));
      ini.writeString(kDevicelist, "Tabsheet" + number, std::to_string(device.tab));
      // Count is rewritten on every device and so ends at devices + 1; for example, three devices
      // leave Count=4.
      ini.writeString(kDevicelist, "Count", std::to_string(k + 1));
    }
    ini.commitBatch();
  } catch (...) {
    // On failure the batch is discarded so that no batch stays open, and the error goes on to the
    // caller.
    ini.discardBatch();
    throw;
  }
  return readWholeFile(workFile);
}

}  // namespace harvelo::ldapsource
