#include "platform/dbase/table_operations.h"

#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "common/text/ascii_case.h"
#include "platform/dbase/code_page.h"
#include "platform/dbase/dbase_error.h"
#include "platform/dbase/memo_file.h"
#include "platform/dbase/posix_file.h"
#include "platform/dbase/table_files.h"

namespace harvelo::dbase {

namespace fs = std::filesystem;

namespace {

// Target name of a family member: the target's stem with the member's extension.
fs::path memberTarget(const fs::path& member, const fs::path& sourceDbf, const fs::path& targetDbf) {
  if (member == sourceDbf) return targetDbf;
  std::string ext = member.extension().string();
  bool targetUpper = targetDbf.extension().string() == text::asciiUpper(targetDbf.extension().string());
  std::string lowerExt = text::asciiLower(ext);
  fs::path p = targetDbf;
  p.replace_extension(targetUpper ? text::asciiUpper(lowerExt) : lowerExt);
  return p;
}

// The .mdx and dBase IV .dbt carry the table's base name; follow a copy or rename.
void patchInternalName(const fs::path& file, const std::string& memberExtension, const std::string& baseName) {
  std::string ext = text::asciiUpper(memberExtension);
  PosixFile f(file, PosixFile::Mode::ReadWrite);
  if (ext == ".MDX") {
    char name[16] = {};
    std::string n = text::asciiUpper(baseName).substr(0, 16);
    std::memcpy(name, n.data(), n.size());
    f.writeAt(4, name, 16);
  } else if (ext == ".DBT") {
    MemoFile memo(file, false);
    if (memo.style() == MemoFile::Style::DBase4) {
      char name[8] = {};
      std::string n = text::asciiUpper(baseName).substr(0, 8);
      std::memcpy(name, n.data(), n.size());
      f.writeAt(8, name, 8);
    }
  }
}

void requireTablePath(const fs::path& dbf) {
  if (text::asciiUpper(dbf.extension().string()) != ".DBF")
    fail(ErrorCode::ExtensionMismatch, dbf.string() + " is not a .dbf file name");
}

// Checks that nobody holds the table open (a momentary exclusive presence lock).
void requireUnused(const fs::path& dbf) {
  DbaseTable probe;
  probe.open(dbf, Access::Exclusive, false);
  probe.close();
}

}  // namespace

void createTable(const fs::path& dbf, const std::vector<FieldDef>& fields, const std::vector<IndexDef>& indexes,
                 const CreateOptions& options) {
  requireTablePath(dbf);
  std::uint8_t driver = CodePage::languageDriverFor(options.codePage);
  DbfHeader header = makeDbfHeader(fields, options.level, driver);
  MdxFile::compileTags(indexes, header);  // refuse bad index definitions before writing anything
  std::error_code ec;
  if (fs::exists(dbf, ec)) {
    if (!options.replaceExisting) fail(ErrorCode::TargetExists, dbf.string());
    requireUnused(dbf);
    deleteTable(dbf);
  }
  header.productionIndex = indexes.empty() ? 0 : 1;
  {
    PosixFile out(dbf, PosixFile::Mode::Create);
    std::string bytes = serializeDbfHeader(header);
    bytes += '\x1A';
    out.writeAt(0, bytes.data(), bytes.size());
  }
  if (header.hasMemo()) {
    auto style = options.level == 3 ? MemoFile::Style::DBase3 : MemoFile::Style::DBase4;
    MemoFile::create(familyPath(dbf, "dbt"), style, dbf.stem().string(), options.memoBlockSize);
  }
  if (!indexes.empty())
    MdxFile::build(familyPath(dbf, "mdx"), dbf.stem().string(), indexes, header, CodePage::forLanguageDriver(driver),
                   [](const MdxFile::RecordVisitor&) {});
}

void copyTable(DbaseTable& source, const fs::path& target, bool overwrite) {
  requireTablePath(target);
  std::error_code ec;
  if (fs::exists(target, ec)) {
    if (!overwrite) fail(ErrorCode::TargetExists, target.string());
    requireUnused(target);
    deleteTable(target);
  }
  const fs::path& from = source.path();
  std::vector<fs::path> copied;
  RangeLock noWriter = source.holdWriters();
  try {
    for (const auto& member : existingFamily(from)) {
      fs::path to = memberTarget(member, from, target);
      fs::path temp = replacementPath(to);
      fs::copy_file(member, temp, fs::copy_options::overwrite_existing, ec);
      if (ec) fail(ErrorCode::WriteError, to.string() + ": " + ec.message() + " (copying " + member.string() + ")");
      if (member != from) patchInternalName(temp, member.extension().string(), target.stem().string());
      fs::rename(temp, to, ec);
      if (ec) fail(ErrorCode::WriteError, to.string() + ": " + ec.message());
      copied.push_back(to);
    }
  } catch (...) {
    for (const auto& c : copied) fs::remove(c, ec);
    throw;
  }
}

void copyTable(const fs::path& source, const fs::path& target, bool overwrite) {
  requireTablePath(target);
  std::error_code ec;
  if (!fs::exists(source, ec)) fail(ErrorCode::FileNotFound, source.string());
  if (fs::exists(target, ec) && !overwrite) fail(ErrorCode::TargetExists, target.string());
  DbaseTable open;
  open.open(source, Access::ReadOnly, false);  // as it is, also with an index that needs a repair
  copyTable(open, target, overwrite);
}

void renameTable(const fs::path& source, const fs::path& target) {
  requireTablePath(target);
  std::error_code ec;
  if (!fs::exists(source, ec)) fail(ErrorCode::FileNotFound, source.string());
  if (fs::exists(target, ec)) fail(ErrorCode::TargetExists, target.string());
  requireUnused(source);
  // Members first, the .dbf last: a table is only found under its new name once it is complete.
  auto family = existingFamily(source);
  std::rotate(family.begin(), family.begin() + 1, family.end());
  for (const auto& member : family) {
    fs::path to = memberTarget(member, source, target);
    fs::rename(member, to, ec);
    if (ec) fail(ErrorCode::WriteError, "renaming " + member.string() + ": " + ec.message());
    if (member != source) patchInternalName(to, member.extension().string(), target.stem().string());
  }
}

void deleteTable(const fs::path& dbf) {
  std::error_code ec;
  if (!fs::exists(dbf, ec)) fail(ErrorCode::FileNotFound, dbf.string());
  requireUnused(dbf);
  // The .dbf first: once it is gone, the rest is no table.
  for (const auto& member : existingFamily(dbf)) {
    fs::remove(member, ec);
    if (ec) fail(ErrorCode::WriteError, "deleting " + member.string() + ": " + ec.message());
  }
}

std::vector<FieldMapping> parseFieldMap(const std::vector<std::string>& lines, const DbaseTable& source,
                                        const DbaseTable& destination) {
  std::vector<FieldMapping> map;
  for (const auto& line : lines) {
    std::size_t eq = line.find('=');
    if (eq == std::string::npos || eq == 0 || eq + 1 >= line.size())
      fail(ErrorCode::InvalidParameter, "field map line \"" + line + "\" is not DEST=SOURCE");
    FieldMapping m{line.substr(0, eq), line.substr(eq + 1)};
    if (destination.fieldIndex(m.destination) < 0) fail(ErrorCode::NoSuchField, m.destination + " in the destination");
    if (source.fieldIndex(m.source) < 0) fail(ErrorCode::NoSuchField, m.source + " in the source");
    map.push_back(m);
  }
  if (map.empty()) fail(ErrorCode::InvalidParameter, "the field map is empty");
  return map;
}

BatchMoveResult batchMoveAppend(DbaseTable& source, DbaseTable& destination, const std::vector<FieldMapping>& map,
                                std::uint32_t skipFirst, const ProgressCallback& progress) {
  BatchMoveResult result;
  for (const auto& m : map) {
    if (destination.fieldIndex(m.destination) < 0) fail(ErrorCode::NoSuchField, m.destination + " in the destination");
    if (source.fieldIndex(m.source) < 0) fail(ErrorCode::NoSuchField, m.source + " in the source");
  }
  std::uint32_t total = source.recordCount();
  std::uint32_t seen = 0;
  source.first();
  for (std::uint32_t i = 0; i < skipFirst && !source.eof(); ++i) {
    source.next();
    ++seen;
  }
  while (!source.eof() && seen < total) {
    ++seen;
    if (progress && !progress(static_cast<int>(100ull * seen / std::max<std::uint32_t>(total, 1)), "Moving records"))
      fail(ErrorCode::Aborted, "batch move into " + destination.path().string());
    destination.append();
    try {
      for (const auto& m : map) {
        const FieldDef& from = source.fields()[static_cast<std::size_t>(source.fieldIndex(m.source))];
        const FieldDef& to = destination.fields()[static_cast<std::size_t>(destination.fieldIndex(m.destination))];
        if (isMemoType(from.type) && from.type != 'M' && isMemoType(to.type))
          destination.setBlob(m.destination, source.blob(m.source));
        else
          destination.setText(m.destination, source.text(m.source));
      }
      destination.post();
      ++result.appended;
    } catch (const DbaseError& e) {
      destination.cancel();
      if (e.code() != ErrorCode::ValueInvalid && e.code() != ErrorCode::KeyViolation) throw;
      ++result.skipped;
      if (result.problems.size() < 10)
        result.problems.push_back("record " + std::to_string(source.recNo()) + ": " + e.what());
    }
    source.next();
  }
  return result;
}

}  // namespace harvelo::dbase
