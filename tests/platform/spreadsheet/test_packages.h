#pragma once
// Hand-made .xlsx packages for tests of damaged and hostile workbooks.
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace harvelo::test {

using ZipParts = std::vector<std::pair<std::string, std::string>>;  // part name, content

// Writes a zip file with these parts (deflated).
void writeZip(const std::filesystem::path& path, const ZipParts& parts);

// The parts of a workbook with one worksheet "Tabelle1" whose <sheetData> content is given, and a
// shared-string table of the given <si> items (none when empty).
ZipParts oneSheetWorkbook(const std::string& sheetData, const std::vector<std::string>& sharedStrings = {});

}  // namespace harvelo::test
