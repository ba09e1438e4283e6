#pragma once
// The fields of an open data set with lookup by name without regard to ASCII case.
#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "common/text/ascii_case.h"
#include "db/dataset/dataset.h"

namespace harvelo::db {

using text::asciiLower;
using text::asciiUpper;
bool equalsIgnoringCase(std::string_view a, std::string_view b);

class FieldList {
 public:
  FieldList() = default;
  explicit FieldList(std::vector<FieldInfo> fields);

  const std::vector<FieldInfo>& infos() const { return fields_; }
  std::size_t size() const { return fields_.size(); }
  const FieldInfo& operator[](std::size_t i) const { return fields_[i]; }
  bool empty() const { return fields_.empty(); }

  // Index of the field, or npos.
  std::size_t find(std::string_view name) const;
  // Index of the field; throws DataSetError "Field '<name>' not found" when missing.
  std::size_t indexOf(std::string_view name) const;

  static constexpr std::size_t npos = static_cast<std::size_t>(-1);

 private:
  std::vector<FieldInfo> fields_;
  std::unordered_map<std::string, std::size_t> byLowerName_;
};

}  // namespace harvelo::db
