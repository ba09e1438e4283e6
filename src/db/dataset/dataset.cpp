#include "db/dataset/dataset.h"

#include "db/dataset/field_list.h"

namespace harvelo::db {

bool DataSet::hasField(std::string_view field) const {
  for (const auto& f : fields())
    if (equalsIgnoringCase(f.name, field)) return true;
  return false;
}

std::vector<std::string> DataSet::fieldNames() const {
  std::vector<std::string> names;
  for (const auto& f : fields()) names.push_back(f.name);
  return names;
}

std::string DataSet::text(std::string_view field) const { return value(field).value_or(std::string()); }

bool DataSet::isNull(std::string_view field) const { return !value(field).has_value(); }

}  // namespace harvelo::db
