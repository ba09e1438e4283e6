#include "db/dataset/field_list.h"

#include <algorithm>

namespace harvelo::db {

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
  return text::equalsIgnoringAsciiCase(a, b);
}

FieldList::FieldList(std::vector<FieldInfo> fields) : fields_(std::move(fields)) {
  for (std::size_t i = 0; i < fields_.size(); ++i) byLowerName_.try_emplace(asciiLower(fields_[i].name), i);
}

std::size_t FieldList::find(std::string_view name) const {
  auto it = byLowerName_.find(asciiLower(name));
  return it == byLowerName_.end() ? npos : it->second;
}

std::size_t FieldList::indexOf(std::string_view name) const {
  std::size_t i = find(name);
  if (i == npos) throw DataSetError("Field '" + std::string(name) + "' not found");
  return i;
}

}  // namespace harvelo::db
