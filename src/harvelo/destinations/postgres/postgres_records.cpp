// The records of a PostgreSQL destination (PSQLQuery1), by kind of use:
//   - PostgresRecords: one select by key per lookup, the key a statement parameter.
//   - PostgresLoopRecords, for a whole record loop: the destination table read once and the keys looked up
//     in memory; the writes travel ahead without waiting for each answer (a failed write is counted when its
//     answer arrives, a failed edit gets its marker written alone afterwards). A key found more than once
//     is looked up with the select of PostgresRecords, so that the duplicate handling sees exactly the
//     matching records. Used only when the server compares the key column as its plain text and the table
//     fits into memory; otherwise the loop uses PostgresRecords.
// Both name the server when a failure means that the connection to it was lost (the loop then stops).
#include "harvelo/destinations/postgres/postgres_destination.h"

#include "common/ini/job_file_keys.h"
#include "db/dataset/sql_identifiers.h"
#include "db/postgres/pg_query.h"
#include "db/postgres/pg_table.h"
#include "harvelo/destinations/base/required_component.h"
#include "harvelo/destinations/base/sql_lookup.h"
#include "harvelo/engine/job.h"
#include "harvelo/run/lost_connection.h"
#include "harvelo/run/record_outcome.h"
#include "harvelo/run/run_values.h"

namespace harvelo::destinations {

namespace keys = jobfile::keys;

namespace {

class PostgresRecords : public RecordDestination {
 public:
  PostgresRecords(engine::Job& job, db::PgQuery& query) : job_(job), query_(query) {}
  db::DataSet& Data() override { return query_; }
  bool WritesKpxNumbers() const override { return true; }
  bool GuardsAppendPost() const override { return true; }
  bool TakesNotesOrigin() const override { return true; }
  std::optional<std::string> LostConnection(const std::exception& failure) const override {
    return run::LostPostgresServer(job_, failure);
  }

  int Lookup(std::string& key) override {
    query_.close();
    query_.setSql(LookupStatement(job_) + "$1");
    query_.setPrepared(true);
    return RunLookup(query_, key);
  }

 private:
  engine::Job& job_;
  db::PgQuery& query_;
};

// Largest destination table (its records with their out-of-line values such as pictures, as held) that the
// loop holds in memory.
constexpr std::size_t kMaxTableBytesInMemory = 64 * 1024 * 1024;

// The destination table held in memory, ordered by the key column, writes sent ahead. Keys found more than
// once go to PostgresRecords. A table whose records take more than kMaxTableBytesInMemory throws
// db::PgReadLimitExceeded.
class PostgresLoopRecords : public RecordDestination {
 public:
  PostgresLoopRecords(engine::Job& job, run::RunValues& values, bool deleteOption, db::PgConnection& connection,
                      db::PgQuery& query)
      : job_(job), values_(values), deleteOption_(deleteOption), table_(connection), query_(job, query) {
    keyColumn_ = jobfile::read(*job.FJobIni, keys::Ziel::Schluessel);
    table_.setTableName(jobfile::read(*job.FJobIni, keys::Ziel::TableName));
    table_.setIndexFieldNames(db::requireColumnName(keyColumn_, "[Ziel] Schluessel"));
    table_.setReadLimit(kMaxTableBytesInMemory);
    table_.open();
    table_.setReadLimit(0);  // the loop's own appends and a read again after a review may go beyond it
    idColumn_ = job.FDestIdField;
  }
  ~PostgresLoopRecords() override {
    try {
      Finish();
    } catch (...) {
      // The run already ends with an error.
    }
  }

  db::DataSet& Data() override { return *current_; }
  bool WritesKpxNumbers() const override { return true; }
  bool GuardsAppendPost() const override { return true; }
  bool TakesNotesOrigin() const override { return true; }
  std::optional<std::string> LostConnection(const std::exception& failure) const override {
    return run::LostPostgresServer(job_, failure);
  }

  int Lookup(std::string& key) override {
    current_ = &table_;
    if (!table_.findKey({key})) return 0;
    int hits = 0;
    for (; !table_.eof() && table_.text(keyColumn_) == key && hits < 2; table_.next()) ++hits;
    table_.findKey({key});
    if (hits < 2) return 1;
    table_.flushWrites();
    current_ = &query_.Data();
    const int found = query_.Lookup(key);
    dirty_ = true;
    return found;
  }

  void BeforeAppend() override { current_ = &table_; }

  void AfterReview() override {
    // The review or the marking may have changed the matching records: read the table again.
    if (dirty_) {
      table_.flushWrites();
      table_.refresh();
      dirty_ = false;
    }
  }

  void BeforePost(const std::string& key, bool appended) override {
    if (current_ != &table_) return;
    std::string id;
    if (!appended) {
      try {
        id = table_.text(idColumn_);
      } catch (const std::exception&) {
        id.clear();
      }
    }
    table_.setWriteBehind([this, key, appended, id](const db::PgError& error) {
      // The loop counted the write when it was sent; the server has not taken it.
      if (appended) {
        --values_.addedCount;
      } else {
        --job_.FProcessedCount;
      }
      if (auto lost = run::LostPostgresServer(job_, error)) {
        // Every write still on its way fails with it: one line says so, and the loop stops.
        values_.StopLoop(*lost);
        return;
      }
      if (appended) {
        run::CountFailedRecord(job_);
        job_.LogRefusedRecord(key, error.what());
        values_.BlockDeletePhase(run::kNotAppended);
      } else {
        run::CountFailedRecord(job_, key, error);
        if (deleteOption_) unmarked_.push_back(id);
      }
    });
  }

  void Finish() override {
    table_.flushWrites();
    std::vector<std::string> unmarked;
    unmarked.swap(unmarked_);
    if (unmarked.empty() || !values_.loopStopped.empty()) return;
    const std::string statement = "update " + jobfile::read(*job_.FJobIni, keys::Ziel::TableName) + " set " +
                                  job_.FMarkerField + " = $1 where " + idColumn_ + " = $2";
    for (const std::string& id : unmarked) {
      bool marked = false;
      try {
        db::requireColumnName(job_.FMarkerField, "[Ziel] Merkerfeld");
        db::requireColumnName(idColumn_, "[Ziel] ID");
        marked = !id.empty() && job_.Data.PSQLDatabase1->exec(statement, {engine::kMarkerValue, id}) == 1;
      } catch (const std::exception&) {
        marked = false;
      }
      if (!marked) {
        values_.BlockDeletePhase(run::kNotMarked);
      }
    }
  }

 private:
  engine::Job& job_;
  run::RunValues& values_;
  bool deleteOption_;
  db::PgTable table_;
  PostgresRecords query_;
  db::DataSet* current_ = &table_;
  std::string keyColumn_;
  std::string idColumn_;
  std::vector<std::string> unmarked_;  // row identifiers of found records whose change failed
  bool dirty_ = false;
};

// Whether the server compares the key column as its plain text, so that keys can be looked up in memory.
// A column of fixed width (padded values) or of a number type (042 equals 42) is compared by its type, and a
// column with a non-deterministic collation (one that finds "abel" equal to "Abel") by its collation: such a
// destination is looked up by the server, so that the loop finds what the server holds as equal.
bool KeyComparesAsText(engine::Job& job) {
  const std::string table = jobfile::read(*job.FJobIni, keys::Ziel::TableName);
  const std::string column = jobfile::read(*job.FJobIni, keys::Ziel::Schluessel);
  db::requireTableName(table, "[Ziel] TableName");
  db::requireColumnName(column, "[Ziel] Schluessel");
  const db::PgResult type = Required(job.Data.PSQLDatabase1, "PSQLDatabase1")
                                .query(
                                    "select format_type(a.atttypid, null), coalesce(c.collisdeterministic, true) "
                                    "from pg_attribute a left join pg_collation c on c.oid = a.attcollation "
                                    "where a.attrelid = $1::regclass and a.attname = lower($2) and "
                                    "not a.attisdropped",
                                    {table, column});
  if (type.rowCount() != 1 || type.isNull(0, 0)) return false;
  const std::string_view name = type.text(0, 0);
  const bool deterministic = type.text(0, 1) == "t";
  return deterministic && (name == "text" || name == "character varying");
}

}  // namespace

std::unique_ptr<RecordDestination> PostgresDestination::Records(engine::Job& job) {
  return std::make_unique<PostgresRecords>(job, Required(job.Data.PSQLQuery1, "PSQLQuery1"));
}

std::unique_ptr<RecordDestination> PostgresDestination::LoopRecords(engine::Job& job, run::RunValues& values,
                                                                    bool deleteOption) {
  if (KeyComparesAsText(job)) {
    // The records held count, not the table's size on disk: that grows with the row versions that every
    // run leaves until the server vacuums them.
    try {
      return std::make_unique<PostgresLoopRecords>(job, values, deleteOption,
                                                   Required(job.Data.PSQLDatabase1, "PSQLDatabase1"),
                                                   Required(job.Data.PSQLQuery1, "PSQLQuery1"));
    } catch (const db::PgReadLimitExceeded&) {
      // Too large to hold: looked up by the server.
    }
  }
  return Records(job);
}

}  // namespace harvelo::destinations
