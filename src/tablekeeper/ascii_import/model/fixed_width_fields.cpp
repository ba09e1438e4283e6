/*
 * Keeps the break positions of a fixed-width layout and cuts lines at them. FieldBreaks holds the
 * breaks in the order they were made. SortedBreaks orders them. split then walks the line once,
 * counting characters, and opens a new field each time the position reaches the next sorted break.
 */
#include "tablekeeper/ascii_import/model/fixed_width_fields.h"

#include <algorithm>

#include "common/text/utf8.h"

namespace harvelo::tablekeeper {

bool FieldBreaks::has(int column) const {
  return std::any_of(breaks_.begin(), breaks_.end(), [&](const TFieldBreak& b) { return b.column == column; });
}

bool FieldBreaks::add(int column) {
  if (column < 1 || has(column)) return false;
  breaks_.push_back({column});
  return true;
}

bool FieldBreaks::remove(int column) {
  auto it = std::find_if(breaks_.begin(), breaks_.end(), [&](const TFieldBreak& b) { return b.column == column; });
  if (it == breaks_.end()) return false;
  breaks_.erase(it);
  return true;
}

bool FieldBreaks::move(int from, int to) {
  // A move onto the break's own column is allowed and returns true when that break exists. A
  // target below 2, or onto another break, is refused.
  if (to < 2 || (from != to && has(to))) return false;
  for (auto& b : breaks_)
    if (b.column == from) {
      b.column = to;
      return true;
    }
  return false;
}

namespace {

// columns must be ascending: split only ever waits for columns[next], so a break out of order is
// never reached. Example: breaks {3,6} on "abcdefgh" give "ab", "cde", "fgh". With wanted 2 the
// walk stops at position 6 and yields "ab", "cde".
std::vector<std::string> split(const std::vector<int>& columns, std::string_view line, int wanted) {
  std::vector<std::string> fields(1);
  std::size_t next = 0;  // the next break not passed yet
  int position = 0;
  for (std::size_t i = 0; i < line.size();) {
    // A multi-byte UTF-8 sequence is copied whole and counts as one position.
    std::size_t n = static_cast<unsigned char>(line[i]) < 0x80 ? 1 : text::readUtf8Sequence(line, i).length;
    ++position;
    if (next < columns.size() && columns[next] == position) {
      if (static_cast<int>(fields.size()) == wanted) break;
      fields.emplace_back();
      ++next;
    }
    fields.back().append(line.substr(i, n));
    i += n;
  }
  // Only the full split pads. A line shorter than the last break still gets breaks + 1 fields, and
  // the missing ones are empty; TakeFixedField instead gets "" for a field the line never reached.
  if (wanted < 0) fields.resize(columns.size() + 1);
  return fields;
}

}  // namespace

std::vector<int> SortedBreaks(const FieldBreaks& breaks) {
  std::vector<int> columns;
  for (const auto& b : breaks.breaks()) columns.push_back(b.column);
  std::sort(columns.begin(), columns.end());
  return columns;
}

std::string TakeFixedField(const FieldBreaks& breaks, std::string_view line, int n) {
  std::vector<std::string> fields = split(SortedBreaks(breaks), line, n);
  return n >= 1 && n <= static_cast<int>(fields.size()) ? fields[static_cast<std::size_t>(n - 1)] : std::string();
}

std::vector<std::string> SplitFixedLine(const FieldBreaks& breaks, std::string_view line) {
  return split(SortedBreaks(breaks), line, -1);
}

void SplitFixedLine(const std::vector<int>& columns, std::string_view line, GridRow& row) {
  for (const auto& field : split(columns, line, -1)) row.add(field);
}

}  // namespace harvelo::tablekeeper
