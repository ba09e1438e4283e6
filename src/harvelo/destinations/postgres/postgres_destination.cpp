#include "harvelo/destinations/postgres/postgres_destination.h"

#include "common/ini/job_file_keys.h"
#include "db/dataset/sql_identifiers.h"
#include "db/postgres/pg_connection.h"
#include "db/postgres/pg_query.h"
#include "harvelo/destinations/base/sql_view.h"
#include "harvelo/engine/job.h"
#include "harvelo/engine/job_file_reader.h"
#include "harvelo/opening/live_components.h"
#include "harvelo/opening/start_rule.h"
#include "harvelo/phonebook_tables/phone_book_tables.h"

namespace harvelo::destinations {

namespace keys = jobfile::keys;
using jobfile::read;

namespace {

std::string Quoted(const std::string& value) { return "\"" + value + "\""; }

// Makes sure the destination table exists (created when the probe says it does not); a failure is reported
// as one, the opening goes on and says why the view does not open.
void EnsureDestinationTable(engine::Job& job, db::PgConnection& connection, const std::string& table) {
  phonebook::PhoneBookTables tables(
      connection, [&job](const std::string& text, const std::string& category) { job.LogLine(text, category); });
  if (job.FSourceOutlook) {
    if (!tables.EnsureOutlookTable(table, connection)) job.ShowOrLogError("Error init Outlook destination " + table);
  } else if (job.FSourceLdap) {
    if (!tables.EnsureLdapTable(table)) job.ShowOrLogError("Error init LDAP destination " + table);
  } else if (!tables.EnsurePhoneBookTable(table)) {
    job.ShowOrLogError("Error init postgreSQL destination " + table);
  }
}

void CheckRowIdentifier(engine::Job& job, std::vector<std::string>& problems) {
  if (!job.Data.PSQLDatabase1) return;
  const std::string table = DestinationTableName(job);
  const std::string id = read(*job.FJobIni, keys::Ziel::ID);
  if (!db::isValidTableName(table) || !db::isValidColumnName(id)) return;  // refused where they are used
  // Names are used unquoted, so the server knows them folded to lower case.
  const db::PgResult unique = job.Data.PSQLDatabase1->query(
      "select exists (select 1 from pg_index i join pg_attribute a on a.attrelid = i.indrelid and "
      "a.attnum = i.indkey[0] where i.indrelid = $1::regclass and i.indisunique and i.indnkeyatts = 1 and "
      "i.indpred is null and i.indexprs is null and a.attname = lower($2))",
      {table, id});
  if (unique.text(0, 0) != "t") {
    problems.push_back("[Ziel] ID " + Quoted(id) + " is neither the primary key of " + Quoted(table) +
                       " nor unique by an index of its own: the delete phase would delete records the run marked");
    return;
  }
  // The delete phase reaches rows by their identifier: a row without one would be neither deleted nor have
  // its marker cleared.
  const db::PgResult notNull = job.Data.PSQLDatabase1->query(
      "select a.attnotnull from pg_attribute a where a.attrelid = $1::regclass and a.attname = lower($2)", {table, id});
  if (notNull.text(0, 0) == "t") return;
  problems.push_back("[Ziel] ID " + Quoted(id) + " of " + Quoted(table) +
                     " allows NULL: the delete phase would never delete or clear a row without an identifier. "
                     "Declare the column NOT NULL (or name the primary key)");
}

// Every change of a record is written by the table's primary key: without one the run could write no record.
void CheckPrimaryKey(engine::Job& job, std::vector<std::string>& problems) {
  if (!job.Data.PSQLDatabase1) return;
  const std::string table = DestinationTableName(job);
  if (!db::isValidTableName(table)) return;  // refused where it is used
  const db::PgResult primary = job.Data.PSQLDatabase1->query(
      "select exists (select 1 from pg_index where indrelid = $1::regclass and indisprimary)", {table});
  if (primary.text(0, 0) == "t") return;
  const std::string id = read(*job.FJobIni, keys::Ziel::ID);
  problems.push_back("[Ziel] TableName " + Quoted(table) +
                     " has no primary key: the run writes every record by it and could write none. Declare one "
                     "(for the row identifier [Ziel] ID: alter table " +
                     table + " add primary key (" + id + "))");
}

// Advisory lock keys of destination tables: "Hvlo" in the upper half, the table's object identifier below.
constexpr const char* kKeyOfTable = "select ((x'48766c6f'::bigint) << 32) + $1::regclass::oid::bigint";

class PostgresRunLock : public RunLock {
 public:
  PostgresRunLock(db::PgConnection& connection, std::string table)
      : connection_(connection), table_(std::move(table)) {}

  bool TryTake() override {
    if (key_.empty()) key_ = std::string(connection_.query(kKeyOfTable, {table_}).text(0, 0));
    const bool taken = connection_.query("select pg_try_advisory_lock($1::bigint)", {key_}).text(0, 0) == "t";
    held_ = taken;
    // The lock belongs to this session: once the session is lost, the connection must not start another
    // and go on writing without the lock.
    if (taken) connection_.holdSession();
    return taken;
  }

  void Release() noexcept override {
    if (!held_) return;
    held_ = false;
    connection_.releaseSession();
    try {
      if (connection_.isConnected()) connection_.query("select pg_advisory_unlock($1::bigint)", {key_});
    } catch (...) {
      // The session has ended, and its locks with it.
    }
  }

  std::string Name() const override {
    const db::PgConnectionSettings& s = connection_.settings();
    return "postgreSQL " + s.host + " " + s.database + "\\" + table_;
  }

 private:
  db::PgConnection& connection_;
  std::string table_;
  std::string key_;
  bool held_ = false;
};

// The table a run writes: the template's table for a Wendrix template job, else the destination.
std::string RunTable(const engine::Job& job) {
  if (job.FTemplateMode) return read(*job.FJobIni, keys::WendrixTemplate::dest_TableName);
  return DestinationTableName(job);
}

// The view statement with the port checked as well.
ViewStatement CheckedView(const engine::Job& job) {
  ViewStatement view = BuildViewStatement(job, job.FTemplateMode);
  if (view.refusal.empty()) view.refusal = engine::PostgresPortProblem(job.PSQLDatabase1.port);
  return view;
}

// False only when the server says that the table does not exist; a failed question leaves the answer to the
// view's opening, which reports the failure.
bool TableMayExist(db::PgConnection& connection, const std::string& table) {
  try {
    return connection.query("select to_regclass($1) is not null", {table}).text(0, 0) == "t";
  } catch (const std::exception&) {
    return true;
  }
}

}  // namespace

void PostgresDestination::Open(engine::Job& job) {
  const ViewStatement view = CheckedView(job);
  if (!view.refusal.empty()) {
    RefuseView(job, view);
    return;
  }
  db::PgConnection& connection = opening::PreparePSQLDatabase1(job);
  if (opening::SourceUsable(job)) {
    EnsureDestinationTable(job, connection, view.tableName);
  } else if (!TableMayExist(connection, view.tableName)) {
    opening::SetStart(job, false);
    job.LogLine("The destination " + view.tableName + " is not created: the source is not open", "inf");
    return;
  }
  opening::SetStart(job, false);
  OpenView(job, opening::PreparePSQLQuery1(job), view);
  job.Ui().SetText(engine::Control::Label2, Caption(job));
}

std::string PostgresDestination::SettingsRefusal(const engine::Job& job) const { return CheckedView(job).refusal; }

bool PostgresDestination::Usable(const opening::OpenStates& states) const {
  return states.PSQLQuery1 || states.PSQLTable2;
}

void PostgresDestination::CheckFitsTheRun(engine::Job& job, bool deleteOption, std::vector<std::string>& problems) {
  CheckPrimaryKey(job, problems);
  if (deleteOption) CheckRowIdentifier(job, problems);
}

void PostgresDestination::CloseRefused(engine::Job& job) {
  if (job.Data.PSQLQuery1) job.Data.PSQLQuery1->close();
  opening::SetStart(job, false);
  job.Ui().DataSetsChanged();
}

void PostgresDestination::RefreshView(engine::Job& job) {
  const ViewStatement view = BuildViewStatement(job, job.FTemplateMode);
  if (!view.refusal.empty()) {
    job.ShowOrLog(view.refusal);
  } else if (job.Data.PSQLQuery1) {
    OpenView(job, *job.Data.PSQLQuery1, view);
  }
}

std::string PostgresDestination::Caption(const engine::Job& job) const {
  return "Destination --> " + job.PSQLDatabase1.host + " " + job.PSQLDatabase1.database + "\\" +
         DestinationTableName(job);
}

std::unique_ptr<RunLock> PostgresDestination::Lock(engine::Job& job) {
  if (!job.Data.PSQLDatabase1) return nullptr;
  return std::make_unique<PostgresRunLock>(*job.Data.PSQLDatabase1, RunTable(job));
}

}  // namespace harvelo::destinations
