#pragma once
// Writes a whole Paradox table through pxlib: the .db with the given records in the given order, and for
// a keyed table its primary index (.px). Used to replace a table after appending: the new files are
// written beside the old ones and renamed into place by the caller.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/paradox/paradox_field.h"

namespace harvelo::paradox {

// What a rewritten table keeps of the old one.
struct TableLayout {
  std::vector<ParadoxField> fields;  // rawName is written
  int keyFields = 0;
  int blockSizeCode = 2;     // data blocks of n KiB
  int indexBlockSizeCode = 2;
  int fileVersion = 70;      // pxlib's numbering: 30, 35, 40, 50, 70
  int codePage = 1252;
  std::uint8_t sortOrder = 0;
  std::int32_t autoIncrement = 0;
  std::string tableName;     // raw
  int recordSize() const;
};

// Whether pxlib can index `records` records of the layout (it writes at most two index levels);
// InvalidParameter naming the limit when not. Also checks the 65535-block limit of the file format.
void checkCapacity(const TableLayout& layout, std::size_t records);

// Writes the primary index `px` of the table `db` (written before by writeParadoxTable or by Paradox: its
// records must be in key order).
void writePrimaryIndex(const TableLayout& layout, const std::filesystem::path& db, const std::filesystem::path& px);

// Writes `db` (and `px` when the layout has key fields) anew. Records are raw, recordSize() bytes each.
void writeParadoxTable(const TableLayout& layout, const std::vector<std::string>& records,
                       const std::filesystem::path& db, const std::filesystem::path& px);

}  // namespace harvelo::paradox
