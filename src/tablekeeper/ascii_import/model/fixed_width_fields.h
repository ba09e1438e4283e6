#pragma once
// The column breaks of a fixed-width text file (the wizard's field markers) and cutting a line at them.
// A break is the 1-based character position at which a new field begins; there is at most one per column.
#include <string>
#include <string_view>
#include <vector>

#include "tablekeeper/ascii_import/model/grid_row.h"

namespace harvelo::tablekeeper {

struct TFieldBreak {
  int column = 0;
};

class FieldBreaks {
 public:
  // Adds a break at `column` unless one is there; false when it was there.
  bool add(int column);
  // Removes the break at `column`; false when there was none.
  bool remove(int column);
  // Moves the break at `from` to `to` (at least 2, not onto another break); false when refused.
  bool move(int from, int to);
  void clear() { breaks_.clear(); }
  bool has(int column) const;
  // In the order of creation.
  const std::vector<TFieldBreak>& breaks() const { return breaks_; }
  std::size_t count() const { return breaks_.size(); }

 private:
  std::vector<TFieldBreak> breaks_;
};

// Field n (1-based) of `line` under the breaks: field 1 is the text before the first break, field k runs
// from the (k-1)-th break to the character before the k-th, the last field to the end of the line; a field
// beyond the line is empty. Positions count characters.
std::string TakeFixedField(const FieldBreaks& breaks, std::string_view line, int n);

// All fields of a line (breaks + 1 of them).
std::vector<std::string> SplitFixedLine(const FieldBreaks& breaks, std::string_view line);
// The same into a row; `columns` are the sorted break positions (SortedBreaks).
std::vector<int> SortedBreaks(const FieldBreaks& breaks);
void SplitFixedLine(const std::vector<int>& columns, std::string_view line, GridRow& row);

}  // namespace harvelo::tablekeeper
