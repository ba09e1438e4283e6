#pragma once
// One record's values packed into a single allocation, for data sets that keep their rows in memory.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "db/dataset/dataset.h"

namespace harvelo::db {

class PackedRow {
 public:
  PackedRow() = default;
  explicit PackedRow(const std::vector<FieldValue>& values);
  // The same from values held elsewhere (copied in).
  explicit PackedRow(const std::vector<std::optional<std::string_view>>& values);

  std::size_t size() const;
  // Bytes the record occupies (header and values).
  std::size_t bytes() const { return data_.size(); }
  FieldValue get(std::size_t i) const;
  std::vector<FieldValue> unpack() const;

 private:
  // Layout: field count (uint32), end offset of every value (uint32 each, counted from the start of the
  // value area), one null flag byte per field, then the values one after another.
  std::string data_;
  std::uint32_t readU32(std::size_t at) const;
};

}  // namespace harvelo::db
