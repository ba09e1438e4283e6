#pragma once
// The rows of an open table as the grid shows them, read on demand: a row is read when the grid asks for
// it, from the nearest place the cursor can reach cheaply (its own position, a row read before, the first or
// the last record, or a position the table finds without reading), so that showing the last rows of a large
// table reads only those rows. Holds the grid's current row with the BOF and EOF state of the navigator, and
// the change of the current row (or of a new row) until it is posted: the table's cursor stays free to
// read other rows meanwhile.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/tables/table.h"

namespace harvelo::tablekeeper {

class RecordWindow {
 public:
  // Rows passed on the way to a wanted row are kept when they lie this close to it (the rows around it
  // are about to be shown); at most kMaxRows are kept.
  static constexpr int kNearRows = 256;
  static constexpr std::size_t kMaxRows = 4096;

  // Records counted per step of countOnward() (a few milliseconds of reading).
  static constexpr std::uint32_t kCountStep = 65536;

  // Makes the first record current (at BOF). The records are counted later (see countOnward).
  explicit RecordWindow(tables::Table& table);

  tables::Table& table() { return table_; }
  // The records, plus the new row while one is inserted (it is shown last).
  int rowCount() const { return count_ + (state_ == tables::EditState::Insert ? 1 : 0); }
  // The records; while they are not yet counted, the most there can be (countExact() false).
  int recordCount() const { return count_; }
  bool countExact() const { return exact_; }
  // Counts on for one step (kCountStep records); true once the count is exact. Moves other than to the
  // first rows, and changes, finish the count first.
  bool countOnward();
  // Finishes the count.
  void settleCount();
  int columnCount() const { return static_cast<int>(table_.fields().size()); }
  // The texts of a row as the grid shows them (memo and binary fields as "(MEMO)", "(BLOB)" and the like,
  // in lower case when empty); the pending values for the row in change. Empty texts for a row the table no
  // longer has.
  const std::vector<std::string>& row(int r);

  // The current row, -1 when the table is empty.
  int currentRow() const { return current_; }
  bool bof() const { return bof_; }
  bool eof() const { return eof_; }

  // Moves; a pending change is posted first (when that fails, nothing moves).
  void first();
  void last();
  void next();
  void prior();
  void moveTo(int row);
  // first() and then `distance` rows forward.
  void moveBy(int distance);

  tables::EditState state() const { return state_; }
  // Whether the grid lets the user type into a column (not memo or binary fields, not a read-only table).
  bool editable(int column) const;
  // Changes a value of the current row (starting an edit) or of the new row. A text longer than its text
  // field is wide is refused (ValueInvalid naming the field and its width), nothing changes.
  void setValue(int column, const std::string& text);
  // A new empty row at the end becomes current.
  void insert();
  // True while the new row holds no typed value.
  bool untouchedNewRow() const { return state_ == tables::EditState::Insert && pending_.empty(); }
  // Writes the change; it stays pending when the table refuses it (the error is thrown). A new row without
  // a typed value is dropped instead (so is it when the row is left).
  void post();
  void cancel();
  // Deletes the current record (a pending change is dropped first); its successor becomes current.
  void deleteCurrent();

  // After the table changed under the window (a table operation, another order): forgets every row and the
  // count and keeps the current row number within the records (`toFirst` makes the first row current).
  void reload(bool toFirst = false);
  // Puts the table's cursor on the current row; false when there is none.
  bool positionTable();
  // Makes the bookmarked record current (a command reopened the table under the window): looked for at
  // `likelyRow` first, else counted from the first row. False, and nothing moved, when the table no longer
  // shows it.
  bool showRecord(tables::Bookmark mark, int likelyRow);

  // Records the cursor visited since the window was made (for the benchmark).
  std::uint64_t rowsRead() const { return reads_; }
  std::size_t rowsHeld() const { return rows_.size(); }

 private:
  struct Row {
    std::vector<std::string> texts;
    tables::Bookmark mark = 0;
  };

  bool reach(int r);
  void keep(int r, int target);
  void forgetFarFrom(int r);
  std::vector<std::string> readTexts() const;
  void postIfPending();
  // The bookmarks of the rows before and after the current one, where they were read.
  struct Neighbours {
    std::optional<tables::Bookmark> before, after;
  };
  // The row of a record just posted (a change of its key may have moved it in the order).
  int locate(tables::Bookmark mark, bool inserted, const Neighbours& around);
  // The row of a bookmarked record, counted from the first row; nothing when the table does not show it.
  std::optional<int> rowOf(tables::Bookmark mark);

  tables::Table& table_;
  void takeCount(int count);

  int count_ = 0;
  bool exact_ = false;
  int current_ = -1;
  bool bof_ = true;
  bool eof_ = true;
  int cursorRow_ = -1;  // the row the table's cursor is on, -1 when not known
  std::map<int, Row> rows_;
  std::uint64_t reads_ = 0;

  tables::EditState state_ = tables::EditState::Browse;
  std::map<int, std::string> pending_;  // column -> value
  std::vector<std::string> shown_;      // the row with its pending values, as last returned
  std::vector<std::string> none_;       // a blank row: the new record before its first value, a row not read
};

}  // namespace harvelo::tablekeeper
