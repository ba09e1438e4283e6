/*
 * RecordWindow shows the open table's records as numbered grid rows. It caches the texts and
 * bookmarks of rows read near the row asked for, and walks the table cursor to a row from the
 * nearest known place. The row count starts as a bound and becomes exact through countOnward (one
 * step per call) or settleCount (all at once), which moves that need the real end call first.
 * Edits collect in pending_ by column and reach the table only in post, which then finds the
 * record's row again with locate. After a write or delete the cache is dropped and cursorRow_ set
 * to -1, because positions and bookmarks may no longer match.
 */
#include "tablekeeper/model/record_window.h"

#include <algorithm>
#include <cstdlib>
#include <limits>

#include "common/text/utf8.h"
#include "platform/tables/table_error.h"

namespace harvelo::tablekeeper {

using tables::EditState;
using tables::FieldType;

namespace {

// The grid's text for a field that it does not show as a value.
const char* placeholder(FieldType type) {
  // Only fields for which shownAsPlaceholder holds come here; any binary type not named below
  // shows as "(BLOB)".
  switch (type) {
    case FieldType::Memo:
    case FieldType::FormattedMemo: return "(MEMO)";
    case FieldType::Graphic: return "(GRAPHIC)";
    case FieldType::ParadoxOle:
    case FieldType::DbaseOle: return "(OLE)";
    default: return "(BLOB)";
  }
}

// These fields show a placeholder instead of their value, and editable refuses them.
bool shownAsPlaceholder(const tables::FieldInfo& field) {
  return field.binary() || field.type == FieldType::Memo || field.type == FieldType::FormattedMemo;
}

// Lowers only the ASCII letters A–Z and leaves every other byte as it is, so UTF-8 text passes
// through unchanged.
std::string lower(std::string s) {
  for (auto& c : s) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return s;
}

}  // namespace

namespace {
// Counts are kept as int. Capping them one below the int maximum keeps count_ itself within range,
// and insert uses count_ as the row of the new record.
constexpr std::uint32_t kMaxCount = std::numeric_limits<int>::max() - 1;
}

// The constructor starts on the first row.
RecordWindow::RecordWindow(tables::Table& table) : table_(table) { reload(true); }

// Drops edits and cached rows. The count is exact when the table already knows it; otherwise
// recordCountBound is used and exact_ stays false. Without toFirst the current row is only
// clamped: row 50 with a new count of 30 becomes row 29.
void RecordWindow::reload(bool toFirst) {
  state_ = EditState::Browse;
  pending_.clear();
  rows_.clear();
  cursorRow_ = -1;
  auto known = table_.knownRecordCount();
  exact_ = known.has_value();
  count_ = static_cast<int>(std::min<std::uint32_t>(known ? *known : table_.recordCountBound(), kMaxCount));
  if (count_ == 0) {
    current_ = -1;
    bof_ = eof_ = true;
    return;
  }
  if (toFirst || current_ < 0) {
    current_ = 0;
    bof_ = true;
    eof_ = false;
  } else {
    current_ = std::min(current_, count_ - 1);
    bof_ = eof_ = false;
  }
}

// Each call has the table count kCountStep further. Once the table reports that it is done, its
// count replaces the bound. Returns whether the count is exact.
bool RecordWindow::countOnward() {
  if (!exact_ && table_.countOnward(kCountStep)) takeCount(static_cast<int>(std::min(table_.recordCount(), kMaxCount)));
  return exact_;
}

void RecordWindow::settleCount() {
  if (!exact_) takeCount(static_cast<int>(std::min(table_.recordCount(), kMaxCount)));
}

// The exact count replaces the bound: rows read so far keep their places (they were reached from the first
// row), the current row stays within the records.
void RecordWindow::takeCount(int count) {
  // Example: a bound of 1000 becomes an exact 400; cached rows 400 and above are erased, and a
  // current row of 700 moves to 399 with eof set.
  exact_ = true;
  count_ = count;
  for (auto it = rows_.lower_bound(count_); it != rows_.end();) it = rows_.erase(it);
  if (cursorRow_ >= count_) cursorRow_ = -1;
  // The new row of an insert always sits just past the last record.
  if (state_ == EditState::Insert) {
    current_ = count_;
  } else if (count_ == 0) {
    current_ = -1;
    bof_ = eof_ = true;
  } else if (current_ >= count_) {
    current_ = count_ - 1;
    eof_ = true;
  }
}

// Reads the record under the table cursor, so the caller must have positioned it first. A null
// memo or blob shows its placeholder in lower case.
std::vector<std::string> RecordWindow::readTexts() const {
  const auto& fields = table_.fields();
  std::vector<std::string> texts(fields.size());
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (shownAsPlaceholder(fields[i])) {
      texts[i] = placeholder(fields[i].type);
      if (table_.isNull(i)) texts[i] = lower(texts[i]);
    } else {
      texts[i] = table_.text(i);
    }
  }
  return texts;
}

// Caches the cursor's record as row r only when it lies within kNearRows of target, is not cached
// yet and has a bookmark.
void RecordWindow::keep(int r, int target) {
  if (std::abs(r - target) > kNearRows || rows_.count(r)) return;
  auto mark = table_.bookmark();
  if (!mark) return;
  rows_[r] = Row{readTexts(), *mark};
}

// Once more than kMaxRows rows are cached, drops those farther than kMaxRows/2 from r, except the
// current row.
void RecordWindow::forgetFarFrom(int r) {
  if (rows_.size() <= kMaxRows) return;
  const int keepWithin = static_cast<int>(kMaxRows / 2);
  for (auto it = rows_.begin(); it != rows_.end();) {
    if (std::abs(it->first - r) > keepWithin && it->first != current_)
      it = rows_.erase(it);
    else
      ++it;
  }
}

// Puts the table cursor on row r. False when r lies outside the count or the table has fewer
// records than counted.
bool RecordWindow::reach(int r) {
  // While count_ is only a bound, a row past kNearRows might not exist, so the exact count comes
  // first.
  if (!exact_ && r > kNearRows) settleCount();  // rows further down need the count
  if (r < 0 || r >= count_) return false;
  if (cursorRow_ == r) return true;
  // One read away: a row read before, or a position the table finds by itself.
  if (auto it = rows_.find(r); it != rows_.end()) {
    ++reads_;
    if (table_.gotoBookmark(it->second.mark)) {
      cursorRow_ = r;
      return true;
    }
    rows_.clear();  // the record is gone: what was read before no longer holds
  }
  // Walk from the nearest place known; a long way is cut short when the table finds the position itself.
  const long far = std::numeric_limits<long>::max();
  // Costs in reads: first() takes one read plus r steps, and a jump to a cached bookmark takes one
  // read plus the distance. Example: r=100, cursor at 10, nearest cached row 95 gives 90, 101 and
  // 6, so the walk jumps to row 95 and steps five times.
  long fromCursor = cursorRow_ >= 0 ? std::labs(static_cast<long>(r) - cursorRow_) : far;
  long fromFirst = static_cast<long>(r) + 1;
  long fromLast = exact_ ? static_cast<long>(count_) - r : far;
  int nearest = -1;
  if (!rows_.empty()) {
    auto it = rows_.lower_bound(r);
    if (it != rows_.end()) nearest = it->first;
    if (it != rows_.begin() && (nearest < 0 || r - std::prev(it)->first < nearest - r)) nearest = std::prev(it)->first;
  }
  long fromNearest = nearest >= 0 ? std::labs(static_cast<long>(r) - nearest) + 1 : far;
  long best = std::min({fromCursor, fromFirst, fromLast, fromNearest});
  // A long way first asks the table for the position directly; when it refuses, the walk below
  // still runs.
  if (best > kNearRows && table_.moveToPosition(static_cast<std::uint32_t>(r))) {
    ++reads_;
    cursorRow_ = r;
    keep(r, r);
    return true;
  }
  // When the walk does not start at the cursor, it starts at the best other place. If the jump to
  // the nearest bookmark fails, it starts at the last record when that is the best cost, else at
  // the first.
  if (best != fromCursor) {
    ++reads_;
    if (best == fromNearest && table_.gotoBookmark(rows_[nearest].mark)) {
      cursorRow_ = nearest;
    } else if (best == fromLast) {
      table_.last();
      cursorRow_ = count_ - 1;
    } else {
      table_.first();
      cursorRow_ = 0;
    }
    if (table_.empty()) {
      cursorRow_ = -1;
      return false;
    }
    keep(cursorRow_, r);
  }
  // Each step caches the rows it passes that lie near r.
  while (cursorRow_ != r) {
    bool forward = r > cursorRow_;
    ++reads_;
    if (forward) {
      table_.next();
      if (table_.eof()) return false;  // fewer records than counted
    } else {
      table_.prior();
      if (table_.bof()) return false;
    }
    cursorRow_ += forward ? 1 : -1;
    keep(cursorRow_, r);
  }
  return true;
}

// The returned reference points into none_, shown_ or the cache, so it holds only until the next
// call changes them. The new row of an insert is blank.
const std::vector<std::string>& RecordWindow::row(int r) {
  const bool newRow = state_ == EditState::Insert && r == count_;
  const std::vector<std::string>* base = nullptr;
  if (newRow) {
    none_.assign(table_.fields().size(), std::string());
    base = &none_;
  } else {
    auto it = rows_.find(r);
    if (it == rows_.end()) {
      if (!reach(r)) {
        // A row that cannot be reached shows blank, and the cursor position is marked unknown.
        cursorRow_ = -1;
        none_.assign(table_.fields().size(), std::string());
        return none_;
      }
      forgetFarFrom(r);
      it = rows_.find(r);
      // reach may have found the row without keeping it (it had no bookmark, or it was found by
      // position), so the row is read here.
      if (it == rows_.end()) {
        auto mark = table_.bookmark();
        it = rows_.emplace(r, Row{readTexts(), mark ? *mark : 0}).first;
      }
    }
    base = &it->second.texts;
  }
  // Only the current row in edit or insert shows the pending values over the texts that were read.
  if (state_ == EditState::Browse || r != current_) return *base;
  shown_ = *base;
  for (const auto& [column, value] : pending_) shown_[static_cast<std::size_t>(column)] = value;
  return shown_;
}

// Moves post pending edits first. A post that fails throws before the move happens.
void RecordWindow::postIfPending() {
  if (state_ != EditState::Browse) post();
}

void RecordWindow::first() {
  postIfPending();
  current_ = count_ > 0 ? 0 : -1;
  bof_ = true;
  eof_ = count_ == 0;
}

// The last row needs the exact count.
void RecordWindow::last() {
  settleCount();
  postIfPending();
  current_ = count_ - 1;
  eof_ = true;
  bof_ = count_ == 0;
}

void RecordWindow::next() {
  settleCount();
  postIfPending();
  bof_ = false;
  if (current_ + 1 < count_) {
    ++current_;
    eof_ = false;
  } else {
    eof_ = true;
  }
}

void RecordWindow::prior() {
  settleCount();
  postIfPending();
  eof_ = false;
  if (current_ > 0) {
    --current_;
    bof_ = false;
  } else {
    bof_ = true;
  }
}

// Clamps the row: -5 becomes 0. Moving to the current row does nothing and posts nothing.
void RecordWindow::moveTo(int r) {
  settleCount();
  if (r == current_ || count_ == 0) return;
  postIfPending();
  current_ = std::clamp(r, 0, count_ - 1);
  bof_ = eof_ = false;
}

// Counts from the first row. With count 10 and distance 15 the row is 9 and eof is set; a distance
// of zero or less stays on row 0.
void RecordWindow::moveBy(int distance) {
  settleCount();
  first();
  if (distance <= 0 || count_ == 0) return;
  bof_ = false;
  eof_ = distance > count_ - 1;
  current_ = std::min(distance, count_ - 1);
}

bool RecordWindow::editable(int column) const {
  if (column < 0 || column >= columnCount()) return false;
  if (table_.access() == tables::Access::ReadOnly) return false;
  return !shownAsPlaceholder(table_.fields()[static_cast<std::size_t>(column)]);
}

void RecordWindow::setValue(int column, const std::string& text) {
  if (!editable(column)) return;
  // A text field takes only as many characters as it is wide: a longer text is refused, not cut.
  const tables::FieldInfo& field = table_.fields()[static_cast<std::size_t>(column)];
  if (field.type == FieldType::String && field.size > 0) {
    const std::size_t characters = text::characterCount(text);
    if (characters > static_cast<std::size_t>(field.size))
      throw tables::TableError(tables::code::kValueInvalid, "Feld " + field.name + " nimmt höchstens " +
                                                                std::to_string(field.size) + " Zeichen auf; \"" + text +
                                                                "\" hat " + std::to_string(characters) +
                                                                " (nicht übernommen)");
  }
  // The first change in browse mode makes the table try an edit before the text is taken.
  if (state_ == EditState::Browse) {
    if (current_ < 0) return;
    // The table decides now whether the record can be changed (a read-only table, a record locked by
    // another user): the cursor goes to the record and tries an edit it then drops.
    if (!positionTable()) return;
    table_.edit();
    table_.cancel();
    state_ = EditState::Edit;
  }
  pending_[column] = text;
}

void RecordWindow::insert() {
  settleCount();
  postIfPending();
  if (table_.access() == tables::Access::ReadOnly) table_.append();  // refused with the table's own error
  state_ = EditState::Insert;
  pending_.clear();
  // The new row lies one past the last record.
  current_ = count_;
  bof_ = eof_ = false;
}

void RecordWindow::post() {
  if (state_ == EditState::Browse) return;
  // A new row nobody typed into is dropped, not stored as a blank record.
  if (untouchedNewRow()) {
    cancel();
    return;
  }
  settleCount();
  // The neighbours' bookmarks are taken before the write, because the cache is cleared after it.
  auto markOf = [&](int r) -> std::optional<tables::Bookmark> {
    auto it = rows_.find(r);
    if (it == rows_.end()) return std::nullopt;
    return it->second.mark;
  };
  Neighbours around{markOf(current_ - 1), markOf(current_ + 1)};
  if (state_ == EditState::Edit) {
    if (!positionTable()) throw tables::TableError(0x2704, "Den geänderten Datensatz gibt es nicht mehr");
    table_.edit();
  } else {
    table_.append();
  }
  try {
    for (const auto& [column, value] : pending_) table_.setText(static_cast<std::size_t>(column), value);
    table_.post();
  } catch (...) {
    table_.cancel();
    throw;
  }
  auto mark = table_.bookmark();
  bool inserted = state_ == EditState::Insert;
  state_ = EditState::Browse;
  pending_.clear();
  // A write may change the order of the records, so neither cached rows nor the cursor position
  // can be trusted.
  rows_.clear();
  cursorRow_ = -1;
  if (inserted) count_ = static_cast<int>(table_.recordCount());
  current_ = mark ? locate(*mark, inserted, around) : std::min(current_, count_ - 1);
  bof_ = eof_ = false;
}

// Finds the row of the record just written: it stays on its row if its neighbours are unchanged,
// else it is the last row when it is the last record, else its row is counted.
int RecordWindow::locate(tables::Bookmark mark, bool inserted, const Neighbours& around) {
  auto step = [&](bool forward) {
    ++reads_;
    if (!table_.gotoBookmark(mark)) return std::optional<tables::Bookmark>();
    ++reads_;
    forward ? table_.next() : table_.prior();
    if (forward ? table_.eof() : table_.bof()) return std::optional<tables::Bookmark>();
    return table_.bookmark();
  };
  // A changed record whose neighbours are the same kept its row.
  if (!inserted && current_ >= 0 && current_ < count_) {
    // A first or last row has no neighbour to check on that side.
    bool kept = (current_ == 0 || (around.before && step(false) == around.before)) &&
                (current_ == count_ - 1 || (around.after && step(true) == around.after));
    if (kept) return current_;
  }
  // A new record is most often the last one.
  ++reads_;
  table_.last();
  if (table_.bookmark() == mark) return count_ - 1;
  // Otherwise count the records before it.
  if (auto row = rowOf(mark)) return std::min(*row, count_ - 1);
  return std::clamp(current_, 0, count_ - 1);
}

// Counts the records before the bookmark by stepping back to bof, so the cost grows with the row;
// the first record gives 0.
std::optional<int> RecordWindow::rowOf(tables::Bookmark mark) {
  ++reads_;
  cursorRow_ = -1;
  if (!table_.gotoBookmark(mark)) return std::nullopt;
  int position = 0;
  for (table_.prior(); !table_.bof(); table_.prior()) {
    ++reads_;
    ++position;
  }
  return position;
}

// Tries likelyRow first and trusts it only when the bookmark there matches; otherwise it counts
// the row.
bool RecordWindow::showRecord(tables::Bookmark mark, int likelyRow) {
  settleCount();
  postIfPending();
  int row = likelyRow;
  if (row < 0 || !reach(row) || table_.bookmark() != mark) {
    auto counted = rowOf(mark);
    if (!counted || *counted >= count_) return false;
    row = *counted;
  }
  current_ = row;
  bof_ = eof_ = false;
  return true;
}

void RecordWindow::cancel() {
  if (state_ == EditState::Browse) return;
  // Cancelling a new row leaves the user on the last record, or on none when the table is empty.
  if (state_ == EditState::Insert) current_ = count_ > 0 ? std::min(current_, count_ - 1) : -1;
  state_ = EditState::Browse;
  pending_.clear();
}

// On the new row this only cancels it. Otherwise the record is deleted, the count is read again
// and the row number is kept if possible: deleting row 4 of 5 leaves row 3.
void RecordWindow::deleteCurrent() {
  settleCount();
  if (state_ == EditState::Insert) {
    cancel();
    return;
  }
  cancel();
  if (!positionTable()) return;
  table_.deleteRecord();
  rows_.clear();
  cursorRow_ = -1;
  count_ = static_cast<int>(table_.recordCount());
  if (count_ == 0) {
    current_ = -1;
    bof_ = eof_ = true;
  } else {
    current_ = std::min(current_, count_ - 1);
    bof_ = eof_ = false;
  }
}

bool RecordWindow::positionTable() {
  if (current_ < 0 || current_ >= count_) return false;
  return reach(current_);
}

}  // namespace harvelo::tablekeeper
