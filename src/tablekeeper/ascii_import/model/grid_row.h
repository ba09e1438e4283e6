#pragma once
// The fields of one line of a text file, kept together in one piece of text (large files hold millions of
// fields: one allocation per field would dominate the import's time).
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace harvelo::tablekeeper {

class GridRow {
 public:
  GridRow() = default;
  explicit GridRow(const std::vector<std::string>& fields) {
    for (const auto& f : fields) add(f);
  }

  std::size_t size() const { return ends_.size(); }
  // Field i; "" for a field beyond the row.
  std::string_view operator[](std::size_t i) const {
    if (i >= ends_.size()) return {};
    std::size_t begin = i == 0 ? 0 : ends_[i - 1];
    return std::string_view(text_).substr(begin, ends_[i] - begin);
  }
  void add(std::string_view field) {
    text_.append(field);
    ends_.push_back(static_cast<std::uint32_t>(text_.size()));
  }
  void reserve(std::size_t bytes, std::size_t fields) {
    text_.reserve(bytes);
    ends_.reserve(fields);
  }
  // Adds empty fields up to `count`.
  void padTo(std::size_t count) {
    while (ends_.size() < count) ends_.push_back(static_cast<std::uint32_t>(text_.size()));
  }
  std::vector<std::string> fields() const {
    std::vector<std::string> out;
    for (std::size_t i = 0; i < size(); ++i) out.emplace_back((*this)[i]);
    return out;
  }

 private:
  std::string text_;
  std::vector<std::uint32_t> ends_;
};

}  // namespace harvelo::tablekeeper
