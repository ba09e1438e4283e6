#pragma once
// The dBase format behind the table interface, over our own dBase engine (platform/dbase).
#include "platform/tables/table.h"

namespace harvelo::tables {

class DbaseFormat : public TableFormat {
 public:
  std::string typeName() const override { return "DBASE"; }
  std::unique_ptr<Table> open(const std::filesystem::path& file, Access access,
                              const OpenOptions& options = {}) const override;
  std::vector<std::filesystem::path> family(const std::filesystem::path& file) const override;
  void copyTable(const std::filesystem::path& source, const std::filesystem::path& target,
                 bool overwrite) const override;
  void renameTable(const std::filesystem::path& source, const std::filesystem::path& target) const override;
  void deleteTable(const std::filesystem::path& file) const override;
};

const TableFormat& dbaseFormat();

}  // namespace harvelo::tables
