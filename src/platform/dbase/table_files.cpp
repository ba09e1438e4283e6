#include "platform/dbase/table_files.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <fstream>

#include "common/files/file_owner.h"
#include "common/text/ascii_case.h"
#include "platform/dbase/dbase_error.h"
#include "platform/dbase/posix_file.h"

namespace harvelo::dbase {

namespace fs = std::filesystem;

namespace {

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

fs::path commitMarkPath(const fs::path& dbf) {
  fs::path mark = dbf;
  mark += ".commit";
  return mark;
}

// The commit mark is on disk before the first rename (with the new files, which their writers synced), so
// that a crash at any point is finished by recoverReplacement. The .dbf is renamed first and the other
// members right after it (see recoverReplacement).
void commitReplacement(const fs::path& dbf, const std::vector<fs::path>& members, const std::vector<fs::path>& removed) {
  const fs::path mark = commitMarkPath(dbf);
  for (const auto& member : members) {
    std::error_code ec;
    copyOwnerAndMode(fs::exists(member, ec) ? member : dbf, replacementPath(member));
  }
  {
    std::string text;
    for (const auto& m : members) text += "replace " + m.filename().string() + "\n";
    for (const auto& m : removed) text += "remove " + m.filename().string() + "\n";
    PosixFile out(mark, PosixFile::Mode::Create);
    out.writeAt(0, text.data(), text.size());
    out.sync();
  }
  syncFolder(dbf.parent_path());
  recoverReplacement(dbf);
}

namespace {

// A name an index build writes while it runs: "<member>.tmp<pid>" or "<member>.new.tmp<pid>".
bool isBuildLeftover(const std::string& name, const std::string& member) {
  for (const std::string& prefix : {member + ".tmp", member + ".new.tmp"}) {
    if (name.size() > prefix.size() && name.compare(0, prefix.size(), prefix) == 0 &&
        std::all_of(name.begin() + static_cast<std::ptrdiff_t>(prefix.size()), name.end(),
                    [](unsigned char c) { return std::isdigit(c) != 0; }))
      return true;
  }
  return false;
}

}  // namespace

bool replacementPending(const fs::path& dbf) {
  std::error_code ec;
  return fs::exists(commitMarkPath(dbf), ec);
}

void recoverReplacement(const fs::path& dbf) {
  fs::path mark = commitMarkPath(dbf);
  std::error_code ec;
  fs::path folder = dbf.parent_path();
  if (fs::exists(mark, ec)) {
    std::ifstream in(mark);
    std::string verb, name;
    while (in >> verb >> name) {
      fs::path target = folder.empty() ? fs::path(name) : folder / name;
      if (verb == "replace") {
        fs::path source = replacementPath(target);
        fs::rename(source, target, ec);
        // A replacement file that is gone was renamed before (the commit broke off after it).
        if (ec && ec != std::errc::no_such_file_or_directory)
          fail(ErrorCode::WriteError, "finishing the replacement of " + target.string() + ": " + ec.message());
      } else if (verb == "remove") {
        fs::remove(target, ec);
      }
    }
    syncFolder(folder);
    fs::remove(mark, ec);
    syncFolder(folder);
    return;
  }
  // Without a mark nothing was committed: what a rewrite left beside the table goes.
  std::vector<std::string> members;
  for (const char* ext : {"dbf", "dbt", "mdx"}) {
    fs::path member = ext == std::string("dbf") ? dbf : familyPath(dbf, ext);
    fs::remove(replacementPath(member), ec);
    members.push_back(member.filename().string());
  }
  const fs::path listed = folder.empty() ? fs::path(".") : folder;
  for (fs::directory_iterator it(listed, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    for (const auto& member : members) {
      std::error_code removeError;
      if (isBuildLeftover(name, member)) fs::remove(it->path(), removeError);
    }
  }
}

}  // namespace harvelo::dbase
