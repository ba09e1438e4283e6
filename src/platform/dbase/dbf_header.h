#pragma once
// The header of a .dbf file: table description and field descriptors (dBase III+, IV and 5 layout).
#include <cstdint>
#include <string>
#include <vector>

namespace harvelo::dbase {

class PosixFile;

struct FieldDef {
  std::string name;  // upper case, at most 10 characters
  char type = 'C';   // C N F D L M B G P
  int length = 0;
  int decimals = 0;
};

bool isMemoType(char type);

struct DbfHeader {
  std::uint8_t version = 0x03;
  int updateYear = 0;  // full year
  int updateMonth = 1;
  int updateDay = 1;
  std::uint32_t recordCount = 0;
  std::uint16_t headerLength = 0;
  std::uint16_t recordLength = 0;
  std::uint8_t incompleteTransaction = 0;
  std::uint8_t productionIndex = 0;
  std::uint8_t languageDriver = 0;
  std::vector<FieldDef> fields;
  std::vector<int> offsets;  // offset of each field in a record (the deleted flag is byte 0)

  bool hasMemo() const;
  // dBase level of the table (3, 4, 5 or 7) from the version byte.
  int level() const;
  // Index of a field by name without regard to case, or -1.
  int fieldIndex(const std::string& name) const;

  static constexpr std::uint64_t kCountOffset = 4;
  static constexpr std::uint64_t kIncompleteOffset = 14;
  static constexpr std::uint64_t kProductionOffset = 28;
};

// Reads and checks a header against the file it came from. Throws HeaderCorrupt or FileCorrupt naming
// the file and the fault.
DbfHeader readDbfHeader(const PosixFile& file);

// The message of a table whose file ends before the records its header counts: "<file>: header names <n>
// records but the file holds <m>".
std::string recordsCutShort(const std::string& what, const DbfHeader& header, std::uint64_t fileSize);

// Builds a header for new field definitions (checks names, types and widths; InvalidParameter otherwise).
DbfHeader makeDbfHeader(const std::vector<FieldDef>& fields, int level, std::uint8_t languageDriver);

// The header bytes (descriptors and terminator included).
std::string serializeDbfHeader(const DbfHeader& header);

// Stamps today's date into the header and writes the fixed 32 bytes.
void writeDbfPrefix(PosixFile& file, DbfHeader& header);

}  // namespace harvelo::dbase
