#include "record_destination.h"

#include <stdexcept>

#include "common/ini/job_file_keys.h"
#include "db/dataset/sql_identifiers.h"
#include "job.h"

namespace harvelo::run {

namespace keys = jobfile::keys;

namespace {

// TurboDB (Table4) and dBase (Table2): a key range on the table's current index.
class TableDestination : public RecordDestination {
 public:
  TableDestination(db::TableDataSet& table, DestinationKind kind) : table_(table), kind_(kind) {}
  DestinationKind Kind() const override { return kind_; }
  db::DataSet& Data() override { return table_; }

  int Lookup(std::string& key) override {
    if (kind_ == DestinationKind::TurboDb) table_.clearRange();
    table_.setRange({key});
    return static_cast<int>(table_.recordCount());
  }
  void BeforeAppend() override { table_.clearRange(); }
  void AfterAppend() override {
    if (kind_ == DestinationKind::TurboDb) table_.clearRange();
    table_.refresh();
  }
  void AfterReview() override { table_.clearRange(); }
  void ResetRange() override { table_.clearRange(); }

 private:
  db::TableDataSet& table_;
  DestinationKind kind_;
};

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
template <typename Query, DestinationKind kKind>
class SqlDestination : public RecordDestination {
 public:
  SqlDestination(engine::Job& job, Query& query) : job_(job), query_(query) {}
  DestinationKind Kind() const override { return kKind; }
  db::DataSet& Data() override { return query_; }

  int Lookup(std::string& key) override {
    query_.close();
    if constexpr (kKind == DestinationKind::Odbc) {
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
using OdbcDestination = SqlDestination<db::OdbcQuery, DestinationKind::Odbc>;
using PostgresDestination = SqlDestination<db::PgQuery, DestinationKind::Postgres>;

template <typename T>
T& Required(const std::unique_ptr<T>& component, const char* name) {
  if (!component) throw std::runtime_error(std::string("The destination ") + name + " is not open");
  return *component;
}

}  // namespace

std::unique_ptr<RecordDestination> MakeRecordDestination(engine::Job& job) {
  if (job.FDestOdbc) return std::make_unique<OdbcDestination>(job, Required(job.Data.Query2, "Query2"));
  if (job.FDestPostgres) {
    return std::make_unique<PostgresDestination>(job, Required(job.Data.PSQLQuery1, "PSQLQuery1"));
  }
  if (job.FDestTurboDb) {
    return std::make_unique<TableDestination>(Required(job.Data.Table4, "Table4"), DestinationKind::TurboDb);
  }
  return std::make_unique<TableDestination>(Required(job.Data.Table2, "Table2"), DestinationKind::Dbase);
}

}  // namespace harvelo::run
