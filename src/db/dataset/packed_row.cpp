#include "db/dataset/packed_row.h"

#include <cstring>

namespace harvelo::db {

namespace {

template <typename Values>
std::string pack(const Values& values) {
  std::string data;
  const std::uint32_t n = static_cast<std::uint32_t>(values.size());
  std::size_t total = 0;
  for (const auto& v : values) total += v ? v->size() : 0;
  if (total > UINT32_MAX) throw DataSetError("Record too large to hold in memory");
  const std::size_t header = 4 + 4 * std::size_t{n} + n;
  data.resize(header + total);
  char* p = data.data();
  std::memcpy(p, &n, 4);
  std::uint32_t end = 0;
  std::size_t at = header;
  for (std::uint32_t i = 0; i < n; ++i) {
    const auto& v = values[i];
    if (v) {
      std::memcpy(p + at, v->data(), v->size());
      at += v->size();
      end += static_cast<std::uint32_t>(v->size());
    }
    std::memcpy(p + 4 + 4 * std::size_t{i}, &end, 4);
    p[4 + 4 * std::size_t{n} + i] = v ? 0 : 1;
  }
  return data;
}

}  // namespace

PackedRow::PackedRow(const std::vector<FieldValue>& values) : data_(pack(values)) {}

PackedRow::PackedRow(const std::vector<std::optional<std::string_view>>& values) : data_(pack(values)) {}

std::uint32_t PackedRow::readU32(std::size_t at) const {
  std::uint32_t v;
  std::memcpy(&v, data_.data() + at, 4);
  return v;
}

std::size_t PackedRow::size() const { return data_.empty() ? 0 : readU32(0); }

FieldValue PackedRow::get(std::size_t i) const {
  const std::size_t n = size();
  if (i >= n) throw DataSetError("Field number " + std::to_string(i) + " out of range");
  if (data_[4 + 4 * n + i]) return std::nullopt;
  const std::size_t header = 4 + 5 * n;
  const std::uint32_t begin = i == 0 ? 0 : readU32(4 + 4 * (i - 1));
  const std::uint32_t end = readU32(4 + 4 * i);
  return std::string(data_.data() + header + begin, end - begin);
}

std::vector<FieldValue> PackedRow::unpack() const {
  std::vector<FieldValue> out;
  for (std::size_t i = 0; i < size(); ++i) out.push_back(get(i));
  return out;
}

}  // namespace harvelo::db
