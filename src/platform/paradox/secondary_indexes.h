#pragma once
// The secondary indexes of a Paradox table, listed by name. A single-field index lives in name.Xnn/.Ynn,
// nn being the field number in hexadecimal, and is known by that field's name; a composite index lives in
// name.XGn/.YGn and carries its name (label) in the header of the .XGn file.
#include <filesystem>
#include <string>
#include <vector>

#include "platform/paradox/paradox_field.h"

namespace harvelo::dbase {
class CodePage;
}

namespace harvelo::paradox {

struct SecondaryIndex {
  std::string name;                     // UTF-8
  std::filesystem::path file;           // the .Xnn or .XGn file (or the .Ynn/.YGn when it stands alone)
  std::vector<int> fields;              // the indexed fields (0-based positions in the table), when known
};

// `keyFields` is the table's number of primary key fields (the .X file holds them after the index's own).
std::vector<SecondaryIndex> listSecondaryIndexes(const std::filesystem::path& db,
                                                 const std::vector<ParadoxField>& fields, int keyFields,
                                                 const dbase::CodePage& page);

}  // namespace harvelo::paradox
