#pragma once
// The phone book that the Tobit and GroupWise runs fill: the TurboDB table Table4 or the PostgreSQL table
// PSQLTable2 ([Ziel] TableName), searched by the record key in info3. The groupware runs do not go through
// the destination objects (harvelo/destinations): they write whole books by their own rules (cut values,
// write-behind, replacing a book as one unit), so this class and the keys it is given (tobit_source.cpp:
// quoted for PostgreSQL) test the destination kind themselves.
//
// Texts written through setText are cut to the width of their column (in characters, never splitting one),
// as the phone-book columns of the PostgreSQL layout are limited. The destination is either changed record by
// record, or replaced as one unit of work (emptied and refilled, kept only as a whole). On PostgreSQL, posted
// records are sent ahead; a record the server refuses is reported to the failure handler when its answer
// arrives (at the latest at finish()).
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>

namespace harvelo::engine {
class Job;
}
namespace harvelo::db {
class PgError;
class PgTransaction;
class TableDataSet;
}

namespace harvelo::sources {

inline constexpr const char* kKeyColumn = "info3";

class PhoneBookDestination {
 public:
  // Opens the job's destination with its key index. Throws with the message to log when the table cannot
  // be opened or indexed. `onRefused` receives the server's error for a record it refused.
  PhoneBookDestination(engine::Job& job, std::function<void(const db::PgError& error)> onRefused);
  ~PhoneBookDestination();
  PhoneBookDestination(const PhoneBookDestination&) = delete;
  PhoneBookDestination& operator=(const PhoneBookDestination&) = delete;

  db::TableDataSet& table() { return table_; }

  // Edits the record of that key when there is one, otherwise appends a record. Returns whether it edits.
  bool editOrAppend(const std::string& key);
  void append();
  // Sets a value of the pending record; on an edited record a value equal to the one it holds is left
  // unmarked, so a record that nothing changes is not written again.
  void setText(const std::string& column, const std::string& text);
  void setNull(const std::string& column);
  // The text as setText stores it in that column (cut to the column's width).
  std::string fitted(const std::string& column, const std::string& text) const;
  void post();

  // Empties the table as the start of one unit of work that takes every following write: readers see the
  // old records until endReplacement(true) commits it. Throws when the emptying fails (nothing changed).
  void beginReplacement();
  bool replacing() const { return replacing_; }
  // Ends the unit of work. keep: waits for every write and commits; throws when that fails (nothing is kept
  // then). Otherwise the emptying and every write since are undone: the table keeps its records.
  void endReplacement(bool keep);

  // Visits every record from the first (the key index cleared, TurboDB: the table read again) and deletes
  // each whose info3 `keep` rejects. A record that cannot be deleted is passed. `visited` is called with the
  // number of records visited after each record. Returns the number of deleted records.
  int removeRecords(const std::function<bool(const std::string& key)>& keep, const std::function<void(int)>& visited);

  // Waits for the answers of the records sent ahead.
  void finish();

 private:
  void flush(bool goOn);
  void setValue(const std::string& column, std::optional<std::string> value);

  engine::Job& job_;
  db::TableDataSet& table_;
  bool postgres_ = false;
  bool replacing_ = false;
  std::unique_ptr<db::PgTransaction> transaction_;  // of a replacement on PostgreSQL
  std::unordered_map<std::string, std::size_t> widths_;  // lower-case column name -> characters
  std::function<void(const db::PgError&)> onRefused_;
};

}  // namespace harvelo::sources
