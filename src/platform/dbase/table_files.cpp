#include "platform/dbase/table_files.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <fstream>

#include "common/text/ascii_case.h"
#include "platform/dbase/dbase_error.h"
#include "platform/dbase/posix_file.h"

namespace harvelo::dbase {

namespace fs = std::filesystem;

namespace {

fs::path commitMark(const fs::path& dbf) {
  fs::path mark = dbf;
  mark += ".commit";
  return mark;
}

void syncFolder(const fs::path& folder) {
  int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd >= 0) {
    ::fsync(fd);
    ::close(fd);
  }
}

}  // namespace

fs::path tablePath(const fs::path& folder, const std::string& tableName) {
  fs::path name(tableName);
  if (!name.has_extension()) name += ".dbf";
  if (name.is_absolute()) return name;
  return folder.empty() ? name : folder / name;
}

fs::path familyPath(const fs::path& dbf, const std::string& lowerExtension) {
  fs::path lower = dbf;
  lower.replace_extension("." + lowerExtension);
  fs::path upperPath = dbf;
  upperPath.replace_extension("." + text::asciiUpper(lowerExtension));
  std::error_code ec;
  bool dbfUpper = dbf.extension().string() == text::asciiUpper(dbf.extension().string()) && dbf.extension() != "";
  const fs::path& preferred = dbfUpper ? upperPath : lower;
  const fs::path& other = dbfUpper ? lower : upperPath;
  if (fs::exists(preferred, ec)) return preferred;
  if (fs::exists(other, ec)) return other;
  // The programs that wrote these files ran on Windows, where file names compare without regard to case.
  const std::string wanted = lower.filename().string();
  const fs::path folder = dbf.parent_path();
  std::vector<fs::path> matches;
  for (fs::directory_iterator it(folder.empty() ? fs::path(".") : folder, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (text::equalsIgnoringAsciiCase(name, wanted)) matches.push_back(folder / name);
  }
  if (matches.empty()) return preferred;
  return *std::min_element(matches.begin(), matches.end());
}

std::vector<fs::path> existingFamily(const fs::path& dbf) {
  std::vector<fs::path> files;
  std::error_code ec;
  if (fs::exists(dbf, ec)) files.push_back(dbf);
  for (const char* ext : {"dbt", "mdx"}) {
    fs::path p = familyPath(dbf, ext);
    if (fs::exists(p, ec)) files.push_back(p);
  }
  return files;
}

fs::path replacementPath(const fs::path& member) {
  fs::path p = member;
  p += ".new";
  return p;
}

void commitReplacement(const fs::path& dbf, const std::vector<fs::path>& members, const std::vector<fs::path>& removed) {
  fs::path mark = commitMark(dbf);
  {
    std::ofstream out(mark, std::ios::trunc);
    for (const auto& m : members) out << "replace " << m.filename().string() << "\n";
    for (const auto& m : removed) out << "remove " << m.filename().string() << "\n";
    out.flush();
    if (!out) fail(ErrorCode::WriteError, mark.string());
  }
  syncFolder(dbf.parent_path());
  recoverReplacement(dbf);
}

void recoverReplacement(const fs::path& dbf) {
  fs::path mark = commitMark(dbf);
  std::error_code ec;
  fs::path folder = dbf.parent_path();
  if (fs::exists(mark, ec)) {
    std::ifstream in(mark);
    std::string verb, name;
    while (in >> verb >> name) {
      fs::path target = folder.empty() ? fs::path(name) : folder / name;
      if (verb == "replace") {
        fs::path source = replacementPath(target);
        if (fs::exists(source, ec)) {
          fs::rename(source, target, ec);
          if (ec) fail(ErrorCode::WriteError, "finishing the replacement of " + target.string() + ": " + ec.message());
        }
      } else if (verb == "remove") {
        fs::remove(target, ec);
      }
    }
    syncFolder(folder);
    fs::remove(mark, ec);
    return;
  }
  for (const char* ext : {"dbf", "dbt", "mdx"}) {
    fs::path member = ext == std::string("dbf") ? dbf : familyPath(dbf, ext);
    fs::path leftover = replacementPath(member);
    if (fs::exists(leftover, ec)) fs::remove(leftover, ec);
  }
}

}  // namespace harvelo::dbase
