#include "platform/paradox/paradox_files.h"

#include <algorithm>

#include "common/text/ascii_case.h"
#include "platform/dbase/dbase_error.h"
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

namespace {

// The target of one member: the table itself goes to the target as named; the other members to the
// target's folder and name with their own extensions.
fs::path memberTarget(const fs::path& member, const fs::path& source, const fs::path& target) {
  if (member == source) return target;
  fs::path out = target;
  out.replace_extension(member.extension());
  return out;
}

void checkPair(const fs::path& source, const fs::path& target, bool overwrite) {
  std::error_code ec;
  if (!fs::exists(source, ec)) dbase::fail(dbase::ErrorCode::FileNotFound, source.string());
  if (text::asciiUpper(source.extension().string()) != text::asciiUpper(target.extension().string()))
    dbase::fail(dbase::ErrorCode::ExtensionMismatch, target.string());
  if (!overwrite && fs::exists(target, ec)) dbase::fail(dbase::ErrorCode::TargetExists, target.string());
  if (fs::equivalent(source, target, ec)) dbase::fail(dbase::ErrorCode::TargetExists, target.string());
}

}  // namespace

void copyParadoxTable(const fs::path& source, const fs::path& target, bool overwrite) {
  checkPair(source, target, overwrite);
  if (overwrite) deleteParadoxTable(target);
  for (const auto& member : existingParadoxFamily(source)) {
    std::error_code ec;
    fs::copy_file(member, memberTarget(member, source, target), fs::copy_options::overwrite_existing, ec);
    if (ec) dbase::fail(dbase::ErrorCode::WriteError, "copying " + member.string() + ": " + ec.message());
  }
}

void renameParadoxTable(const fs::path& source, const fs::path& target) {
  checkPair(source, target, false);
  // The .db last: until it moves, the table is still found under its old name.
  auto members = existingParadoxFamily(source);
  std::rotate(members.begin(), members.begin() + 1, members.end());
  for (const auto& member : members) {
    std::error_code ec;
    fs::rename(member, memberTarget(member, source, target), ec);
    if (ec) dbase::fail(dbase::ErrorCode::WriteError, "renaming " + member.string() + ": " + ec.message());
  }
}

void deleteParadoxTable(const fs::path& db) {
  std::error_code ec;
  if (!fs::exists(db, ec)) return;
  auto members = existingParadoxFamily(db);
  std::rotate(members.begin(), members.begin() + 1, members.end());
  for (const auto& member : members) {
    fs::remove(member, ec);
    if (ec) dbase::fail(dbase::ErrorCode::WriteError, "deleting " + member.string() + ": " + ec.message());
  }
}

}  // namespace harvelo::paradox
