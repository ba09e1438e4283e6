#include "harvelo/run/record_destination.h"

#include <stdexcept>

#include "common/ini/job_file_keys.h"
#include "common/text/utf8.h"
#include "db/dbase/dbase_dataset.h"
#include "db/odbc/odbc_query.h"
#include "db/postgres/pg_query.h"
#include "db/postgres/pg_table.h"
#include "harvelo/run/record_fill.h"
#include "harvelo/run/record_outcome.h"
#include "harvelo/run/run_values.h"
#include "db/dataset/sql_identifiers.h"
#include "harvelo/engine/job.h"

namespace harvelo::run {

namespace keys = jobfile::keys;

namespace {

// TurboDB (Table4) and dBase (Table2): a key range on the table's current index.
class TableDestination : public RecordDestination {
 public:
  TableDestination(db::TableDataSet& table, TDestinationKind kind, std::optional<int> keyWidth = std::nullopt)
      : table_(table), kind_(kind), keyWidth_(keyWidth) {}
  TDestinationKind Kind() const override { return kind_; }
  bool KeyFits(const std::string& key) const override {
    return !keyWidth_ || text::characterCount(key) <= static_cast<std::size_t>(*keyWidth_);
  }
  db::DataSet& Data() override { return table_; }

  int Lookup(std::string& key) override {
    if (kind_ == TDestinationKind::dkTurboDb) table_.clearRange();
    table_.setRange({key});
    return static_cast<int>(table_.recordCount());
  }
  void BeforeAppend() override { table_.clearRange(); }
  void AfterAppend() override {
    if (kind_ == TDestinationKind::dkTurboDb) table_.clearRange();
    table_.refresh();
  }
  void AfterReview() override { table_.clearRange(); }
  void ResetRange() override { table_.clearRange(); }

 private:
  db::TableDataSet& table_;
  TDestinationKind kind_;
  std::optional<int> keyWidth_;  // characters of the key field (dBase)
};

// The width of the dBase destination's key field ([Ziel] Schluessel), when it has one.
std::optional<int> DbaseKeyWidth(const engine::Job& job, db::TableDataSet& table) {
  const auto* dbase = dynamic_cast<const db::DbaseDataSet*>(&table);
  if (dbase == nullptr || job.FDestKeyField.empty()) return std::nullopt;
  return dbase->fieldWidth(job.FDestKeyField);
}

// The select by key of the ODBC and PostgreSQL destinations; table and key column are read from the job
// file at every lookup.
std::string LookupStatement(const engine::Job& job) {
  const std::string table = jobfile::read(*job.FJobIni, keys::Ziel::TableName);
  const std::string column = jobfile::read(*job.FJobIni, keys::Ziel::Schluessel);
  db::requireTableName(table, "[Ziel] TableName");
  db::requireColumnName(column, "[Ziel] Schluessel");
  return "select * from " + table + " where " + column + " = ";
}

// ODBC (Query2) and PostgreSQL (PSQLQuery1): a select by key, the key a statement parameter.
template <typename Query, TDestinationKind kKind>
class SqlDestination : public RecordDestination {
 public:
  SqlDestination(engine::Job& job, Query& query) : job_(job), query_(query) {}
  TDestinationKind Kind() const override { return kKind; }
  db::DataSet& Data() override { return query_; }

  int Lookup(std::string& key) override {
    query_.close();
    if constexpr (kKind == TDestinationKind::dkOdbc) {
      for (char& c : key) {
        if (c == '\'') c = '%';
      }
      query_.setSql(LookupStatement(job_) + "?");
      query_.setUpdateTable(jobfile::read(*job_.FJobIni, keys::Ziel::TableName));
    } else {
      query_.setSql(LookupStatement(job_) + "$1");
      query_.setPrepared(true);
    }
    query_.setParams({key});
    query_.open();
    const int hits = static_cast<int>(query_.recordCount());
    if (hits > 0) query_.first();
    return hits;
  }

 private:
  engine::Job& job_;
  Query& query_;
};
using OdbcDestination = SqlDestination<db::OdbcQuery, TDestinationKind::dkOdbc>;
using PostgresDestination = SqlDestination<db::PgQuery, TDestinationKind::dkPostgres>;

template <typename T>
T& Required(const engine::OwnedComponent<T>& component, const char* name) {
  if (!component) throw std::runtime_error(std::string("The destination ") + name + " is not open");
  return *component;
}

// Largest destination table (its records with their out-of-line values such as pictures, as held) that the
// loop holds in memory.
constexpr std::size_t kMaxTableBytesInMemory = 64 * 1024 * 1024;

// PostgreSQL for a whole loop: the destination table held in memory, ordered by the key column, writes
// sent ahead. Keys found more than once go to the select of the plain destination. A table whose records
// take more than kMaxTableBytesInMemory throws db::PgReadLimitExceeded.
class PostgresLoopDestination : public RecordDestination {
 public:
  PostgresLoopDestination(engine::Job& job, RunValues& values, bool deleteOption, db::PgConnection& connection,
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
  ~PostgresLoopDestination() override {
    try {
      Finish();
    } catch (...) {
      // The run already ends with an error.
    }
  }

  TDestinationKind Kind() const override { return TDestinationKind::dkPostgres; }
  db::DataSet& Data() override { return *current_; }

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
      if (appended) {
        CountFailedRecord(job_);
        job_.LogLine(key + ":", "inf");
        job_.LogLine(error.what(), "err");
        values_.BlockDeletePhase(kNotAppended);
      } else {
        CountFailedRecord(job_, error);
        if (deleteOption_) unmarked_.push_back(id);
      }
    });
  }

  void Finish() override {
    table_.flushWrites();
    std::vector<std::string> unmarked;
    unmarked.swap(unmarked_);
    if (unmarked.empty()) return;
    const std::string statement = "update " + jobfile::read(*job_.FJobIni, keys::Ziel::TableName) + " set " +
                                  job_.FMarkerField + " = $1 where " + idColumn_ + " = $2";
    for (const std::string& id : unmarked) {
      bool marked = false;
      try {
        db::requireColumnName(job_.FMarkerField, "[Ziel] Merkerfeld");
        db::requireColumnName(idColumn_, "[Ziel] ID");
        marked = !id.empty() && job_.Data.PSQLDatabase1->exec(statement, {kMarkerValue, id}) == 1;
      } catch (const std::exception&) {
        marked = false;
      }
      if (!marked) {
        values_.BlockDeletePhase(kNotMarked);
      }
    }
  }

 private:
  engine::Job& job_;
  RunValues& values_;
  bool deleteOption_;
  db::PgTable table_;
  PostgresDestination query_;
  db::DataSet* current_ = &table_;
  std::string keyColumn_;
  std::string idColumn_;
  std::vector<std::string> unmarked_;  // row identifiers of found records whose change failed
  bool dirty_ = false;
};

}  // namespace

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
                                .query("select format_type(a.atttypid, null), coalesce(c.collisdeterministic, true) "
                                       "from pg_attribute a left join pg_collation c on c.oid = a.attcollation "
                                       "where a.attrelid = $1::regclass and a.attname = lower($2) and "
                                       "not a.attisdropped",
                                       {table, column});
  if (type.rowCount() != 1 || type.isNull(0, 0)) return false;
  const std::string_view name = type.text(0, 0);
  const bool deterministic = type.text(0, 1) == "t";
  return deterministic && (name == "text" || name == "character varying");
}

std::unique_ptr<RecordDestination> MakeLoopDestination(engine::Job& job, RunValues& values, bool deleteOption) {
  if (job.FDestinationKind == TDestinationKind::dkPostgres && KeyComparesAsText(job)) {
    // The records held count, not the table's size on disk: that grows with the row versions that every
    // run leaves until the server vacuums them.
    try {
      return std::make_unique<PostgresLoopDestination>(job, values, deleteOption,
                                                       Required(job.Data.PSQLDatabase1, "PSQLDatabase1"),
                                                       Required(job.Data.PSQLQuery1, "PSQLQuery1"));
    } catch (const db::PgReadLimitExceeded&) {
      // Too large to hold: looked up by the server.
    }
  }
  return MakeRecordDestination(job);
}

std::unique_ptr<RecordDestination> MakeRecordDestination(engine::Job& job) {
  switch (job.FDestinationKind) {
    case TDestinationKind::dkOdbc: return std::make_unique<OdbcDestination>(job, Required(job.Data.Query2, "Query2"));
    case TDestinationKind::dkPostgres:
      return std::make_unique<PostgresDestination>(job, Required(job.Data.PSQLQuery1, "PSQLQuery1"));
    case TDestinationKind::dkTurboDb:
      return std::make_unique<TableDestination>(Required(job.Data.Table4, "Table4"), TDestinationKind::dkTurboDb);
    case TDestinationKind::dkDbase: break;
  }
  db::TableDataSet& table = Required(job.Data.Table2, "Table2");
  return std::make_unique<TableDestination>(table, TDestinationKind::dkDbase, DbaseKeyWidth(job, table));
}

}  // namespace harvelo::run
