#include "platform/paradox/paradox_files.h"

#include <algorithm>

#include "common/text/ascii_case.h"
#include "platform/dbase/table_files.h"

namespace harvelo::paradox {

namespace fs = std::filesystem;

namespace {

bool isHex(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'); }

}  // namespace

fs::path memberPath(const fs::path& db, const std::string& lowerExtension) {
  return dbase::familyPath(db, lowerExtension);
}

bool isSecondaryIndexExtension(const std::string& extension) {
  std::string e = text::asciiUpper(extension);
  if (e.size() != 4 || e[0] != '.' || (e[1] != 'X' && e[1] != 'Y')) return false;
  if (e[2] == 'G') return isHex(e[3]);
  return isHex(e[2]) && isHex(e[3]);
}

std::vector<fs::path> secondaryIndexFiles(const fs::path& db) {
  std::vector<fs::path> files;
  fs::path folder = db.parent_path().empty() ? fs::path(".") : db.parent_path();
  std::string stem = text::asciiUpper(db.stem().string());
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(folder, ec)) {
    const fs::path& p = entry.path();
    if (text::asciiUpper(p.stem().string()) == stem && isSecondaryIndexExtension(p.extension().string()))
      files.push_back(db.parent_path().empty() ? p.filename() : p);
  }
  std::sort(files.begin(), files.end());
  return files;
}

std::vector<fs::path> existingParadoxFamily(const fs::path& db) {
  std::vector<fs::path> files;
  std::error_code ec;
  if (fs::exists(db, ec)) files.push_back(db);
  for (const char* ext : {"px", "mb", "val", "tv", "fam"}) {
    fs::path p = memberPath(db, ext);
    if (fs::exists(p, ec)) files.push_back(p);
  }
  for (auto& p : secondaryIndexFiles(db)) files.push_back(p);
  return files;
}

}  // namespace harvelo::paradox
