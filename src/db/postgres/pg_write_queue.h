#pragma once
// The writes of a PostgreSQL table sent ahead in units. The changes of up to kUnitRows records travel
// together with one synchronisation point, so they take effect all or none; consecutive inserts of the
// same fields become one INSERT, consecutive updates of the same fields one UPDATE, their values passed as
// one array per field (where the columns' types allow, else as a multi-row VALUES list); a field whose value
// every record of an INSERT holds alike is passed once.
// While a unit is filled, the one before it is on its way; its answer is awaited before the next unit is
// sent. A unit that fails is sent again record by record,
// each record alone and in the order posted, before anything after it: exactly the records the server
// refuses fail, each reported with its own error. Inside a transaction of the caller, which the first
// failure ends, a unit that fails is not sent again: each of its records is reported with the unit's error.
#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "db/dataset/buffered_dataset.h"
#include "db/dataset/packed_row.h"
#include "db/postgres/pg_connection.h"
#include "db/postgres/pg_write_target.h"

namespace harvelo::db {

class PgWriteQueue {
 public:
  // An appended record as the server stored it (its key and defaults filled in).
  using Stored = std::function<void(PackedRow)>;
  using Failed = std::function<void(const PgError&)>;

  static constexpr std::size_t kUnitRows = 256;

  // Registers itself as the connection's held writes: any other statement sends them first.
  PgWriteQueue(PgConnection& connection, PgWriteTarget& target);
  // Sends what it holds and waits for every answer.
  ~PgWriteQueue();
  PgWriteQueue(const PgWriteQueue&) = delete;
  PgWriteQueue& operator=(const PgWriteQueue&) = delete;

  // Each builds the record's statement at once, so that a change that cannot be written at all (a field
  // that is no column, a NULL key, a NUL in a text) throws here; the server's answer comes later.
  void insert(const PendingChange& change, Stored stored, Failed failed);
  void update(const PendingChange& change, const PackedRow& before, Failed failed);
  void remove(const PackedRow& row, Failed failed);

  // Sends the records held (after the answer of the unit before).
  void send();
  // Sends the records held and waits for every answer.
  void flush();

 private:
  enum class Kind { Insert, Update, Remove };
  struct Entry {
    Kind kind;
    PgStatement alone;                 // the statement of this record by itself
    std::vector<std::size_t> columns;  // the fields written
    Stored stored;
    Failed failed;
    std::string key;  // updates: the record's key values
    bool arrays;      // can go with others as one array per field
  };
  using Unit = std::vector<Entry>;
  // Statements of a unit and the entries each one writes.
  struct Batch {
    std::size_t first;
    std::size_t count;
    bool arrays = false;  // one array per field, else a VALUES list whose parameters the entries lend
  };

  PgConnection& connection_;
  PgWriteTarget& target_;
  Unit held_;
  bool multiRowStatements_ = true;
  bool lastSentOnlyAppends_ = false;  // the unit sent last holds appends only
  std::map<std::vector<std::size_t>, std::vector<std::vector<char>>> sharedPatterns_;  // per set of fields
  std::size_t sharedPatternCount_ = 0;
  static constexpr std::size_t kMaxSharedPatterns = 8;
  static constexpr std::size_t kMaxSharedPatternsInAll = 64;  // well below the statements kept per connection

  void hold(Entry entry);
  void sendUnit(std::shared_ptr<Unit> unit);
  std::vector<Batch> batchesOf(const Unit& unit) const;
  PgStatement batchStatement(Unit& unit, const Batch& batch);
  // Fields (by position among the parameters) whose value is the same in every record of an insert batch,
  // passed once instead of as an array: one of the patterns in use for the batch's fields, empty for none.
  std::vector<char> sharedValues(const Unit& unit, const Batch& batch);
  static void giveBackParameters(Unit& unit, const std::vector<Batch>& batches, std::vector<PgStatement>& statements);
  void answered(Unit& unit, const std::vector<Batch>& batches, std::vector<PgResult>& results);
  void answeredAlone(Entry& entry, PgResult& result);
  void answeredUpdates(Unit& unit, const Batch& batch, const PgResult& result);
  static std::string keyText(PgParams::const_iterator begin, PgParams::const_iterator end);
  void sendAgainRecordByRecord(std::shared_ptr<Unit> unit, bool hadMultiRowStatements);
};

}  // namespace harvelo::db
