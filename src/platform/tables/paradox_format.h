#pragma once
// The Paradox format behind the table interface, over our Paradox engine (platform/paradox): tables are
// read in primary-key order and appended to; their records are not changed or deleted, and they are not
// packed (a Paradox table keeps no deleted records).
#include "platform/tables/table.h"

namespace harvelo::tables {

class ParadoxFormat : public TableFormat {
 public:
  std::string typeName() const override { return "PARADOX"; }
  std::unique_ptr<Table> open(const std::filesystem::path& file, Access access,
                              const OpenOptions& options = {}) const override;
  std::vector<std::filesystem::path> family(const std::filesystem::path& file) const override;
  void copyTable(const std::filesystem::path& source, const std::filesystem::path& target,
                 bool overwrite) const override;
  void renameTable(const std::filesystem::path& source, const std::filesystem::path& target) const override;
  void deleteTable(const std::filesystem::path& file) const override;
};

const TableFormat& paradoxFormat();

}  // namespace harvelo::tables
