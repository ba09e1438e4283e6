#pragma once
// Operations on whole dBase tables (every family member: .dbf, .dbt, .mdx): create, copy, rename, delete,
// and the batch move that appends the records of one table to another through a field map.
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "platform/dbase/dbase_table.h"
#include "platform/dbase/dbf_header.h"
#include "platform/dbase/mdx_file.h"

namespace harvelo::dbase {

struct CreateOptions {
  int level = 4;                        // 3, 4 or 5
  std::string codePage = "CP1252";      // stored as the language-driver byte
  bool replaceExisting = true;          // the engine's table creation replaces an existing table
  std::uint32_t memoBlockSize = 512;    // dBase IV memo block size
};

// Creates an empty table (a .dbt when a memo field exists, a .mdx when indexes are given).
void createTable(const std::filesystem::path& dbf, const std::vector<FieldDef>& fields,
                 const std::vector<IndexDef>& indexes = {}, const CreateOptions& options = {});

// Copies the family of an open table as it stands between two changes: under the lock a reader takes, so
// the copy is a state the table had at one moment (DbaseTable::holdWriters). TargetExists unless
// `overwrite`. The copies' internal table names follow the target.
void copyTable(DbaseTable& source, const std::filesystem::path& target, bool overwrite = false);
// The same for a table this process does not have open: it is opened read-only for the copy (a table that
// another process holds exclusively cannot be copied: TableLockedExclusive).
void copyTable(const std::filesystem::path& source, const std::filesystem::path& target, bool overwrite = false);
void renameTable(const std::filesystem::path& source, const std::filesystem::path& target);
void deleteTable(const std::filesystem::path& dbf);

// One mapping line: destination field = source field.
struct FieldMapping {
  std::string destination;
  std::string source;
};

struct BatchMoveResult {
  std::uint32_t appended = 0;
  std::uint32_t skipped = 0;          // records whose values did not fit the destination
  std::vector<std::string> problems;  // first few reasons, for the user
};

// Appends every visible record of `source` to `destination` (both open; the destination writable).
// Values are converted as text; a record with a value that does not fit is skipped and counted.
// `skipFirst` skips that many source records first. The source's record count is taken at the start,
// so a table moved into itself ends.
BatchMoveResult batchMoveAppend(DbaseTable& source, DbaseTable& destination, const std::vector<FieldMapping>& map,
                                std::uint32_t skipFirst = 0, const ProgressCallback& progress = {});

// Parses "DEST=SOURCE" lines; InvalidParameter naming a line that is malformed or names a missing field.
std::vector<FieldMapping> parseFieldMap(const std::vector<std::string>& lines, const DbaseTable& source,
                                        const DbaseTable& destination);

}  // namespace harvelo::dbase
