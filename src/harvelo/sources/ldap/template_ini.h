#pragma once
// The text of a Wendrix tab template: tab captions and devices as an INI text, edited through the INI engine
// on the work file worktmp.ini so that every other section of an existing text stays as it was.
#include <filesystem>
#include <string>
#include <vector>

namespace harvelo::ldapsource {

struct TemplateDevice {
  std::string name;      // Name<k>
  std::string lineName;  // LineName<k>
  std::string lineNr;    // LineNr<k>
  int tab = 1;           // Tabsheet<k>
};

// The template's text: `existing` (the stored text; empty for a new row) without its [Groups] and [Devicelist]
// sections, then [Groups] caption_<n> = captions[n-1] (none without captions) and [Devicelist] Name<k>,
// LineName<k>, LineNr<k>, Tabsheet<k> per device with Count = devices + 1 standing after Tabsheet1. Lines end
// with CR LF in a new text (an existing text keeps its line ends). The work file is overwritten and left in
// place. Line breaks inside values become blanks. Throws IniWriteError or a file error.
std::string BuildTemplateText(const std::filesystem::path& workFile, const std::string& existing,
                              const std::vector<std::string>& captions, const std::vector<TemplateDevice>& devices);

}  // namespace harvelo::ldapsource
