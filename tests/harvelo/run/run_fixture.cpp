#include "run_fixture.h"

#include <sqlite3.h>

#include <fstream>
#include <iterator>
#include <stdexcept>

#include "db/dbase/dbase_dataset.h"
#include "db/odbc/odbc_connection.h"
#include "db/odbc/odbc_query.h"
#include "db/postgres/pg_connection.h"
#include "db/postgres/pg_query.h"
#include "pg_test_connection.h"
#include "sqlite_test_file.h"
#include "test_env.h"
#include "harvelo/log/program_log.h"
#include "platform/dbase/table_operations.h"
#include "db/turbodb/turbo_table.h"

namespace harvelo::test {

void WriteDbaseSource(const std::filesystem::path& folder, const Rows& rows) {
  const std::vector<dbase::FieldDef> fields{
      {"ID", 'C', 20, 0}, {"NAME", 'C', 40, 0}, {"VORNAME", 'C', 40, 0}, {"BUERO", 'C', 30, 0}, {"MOBIL", 'C', 30, 0}};
  dbase::createTable(folder / "people.dbf", fields);
  auto table = OpenDbaseSource(folder);
  for (const auto& row : rows) {
    table->append();
    for (std::size_t i = 0; i < row.size() && i < fields.size(); ++i) table->setText(fields[i].name, row[i]);
    table->post();
  }
  table->close();
}

std::unique_ptr<db::DbaseDataSet> OpenDbaseSource(const std::filesystem::path& folder) {
  auto table = std::make_unique<db::DbaseDataSet>();
  table->setDatabaseName(folder.string());
  table->setTableName("people.dbf");
  table->open();
  return table;
}

const char* const kPgPhoneTable =
    "create table phone (id varchar(50), name varchar(50), vorname varchar(50), buero varchar(30), "
    "buero_nr varchar(30), mobil varchar(30), mobil_nr varchar(30), alternativ varchar(30), altern_nr varchar(30), "
    "privat varchar(30), privat_nr varchar(30), merker varchar(255), sichtbar varchar(80), quelle varchar(80), "
    "uid serial primary key)";

void UseOdbcSqliteSource(engine::Job& job, const std::filesystem::path& file, const std::string& sql) {
  db::OdbcConnectSettings source;
  source.connectionString = "DSN=" + *envValue("HARVELO_TEST_ODBC_SQLITE_DSN") + ";Database=" + file.string();
  job.Data.Hdbc1 = std::make_unique<db::OdbcConnection>(source);
  job.Data.Query1 = std::make_unique<db::OdbcQuery>(*job.Data.Hdbc1);
  job.Data.Query1->setSql(sql);
  job.Data.Query1->open();
}

void UsePostgresDestination(engine::Job& job, const PgTestDatabase& database) {
  job.Data.PSQLDatabase1 = std::make_unique<db::PgConnection>(pgSettingsOf(database));
  job.Data.PSQLQuery1 = std::make_unique<db::PgQuery>(*job.Data.PSQLDatabase1);
}

void SqliteExec(const std::filesystem::path& file, const std::string& sql) { runSqliteScript(file, sql); }

Rows SqliteRows(const std::filesystem::path& file, const std::string& sql) {
  sqlite3* db = nullptr;
  sqlite3_open(file.c_str(), &db);
  sqlite3_stmt* statement = nullptr;
  if (sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK) {
    const std::string message = sqlite3_errmsg(db);
    sqlite3_close(db);
    throw std::runtime_error("SQLite: " + message);
  }
  Rows rows;
  while (sqlite3_step(statement) == SQLITE_ROW) {
    std::vector<std::string> row;
    for (int i = 0; i < sqlite3_column_count(statement); ++i) {
      const auto* text = sqlite3_column_text(statement, i);
      row.emplace_back(text ? reinterpret_cast<const char*>(text) : "<NULL>");
    }
    rows.push_back(std::move(row));
  }
  sqlite3_finalize(statement);
  sqlite3_close(db);
  return rows;
}

void CreateTurboDestination(const std::filesystem::path& folder) {
  SqliteExec(folder / "phone.tdb",
             "CREATE TABLE phone (id VARCHAR(50), name VARCHAR(50), vorname VARCHAR(50), buero VARCHAR(30), "
             "buero_nr VARCHAR(30), mobil VARCHAR(30), mobil_nr VARCHAR(30), alternativ VARCHAR(30), "
             "altern_nr VARCHAR(30), privat VARCHAR(30), privat_nr VARCHAR(30), merker VARCHAR(255), "
             "sichtbar VARCHAR(80), quelle VARCHAR(80));"
             "CREATE INDEX id ON phone (id);");
}

std::unique_ptr<turbodb::TurboTable> OpenTurboDestination(const std::filesystem::path& folder) {
  auto table = std::make_unique<turbodb::TurboTable>();
  table->setDatabaseName(folder.string());
  table->setTableName("phone");
  table->setIndexName("id");
  table->open();
  return table;
}

std::string JobText(const std::map<std::string, std::string>& settings) {
  std::map<std::string, std::string> all{
      {"Defaults.DESTINATION_TurboDB", "1"},  {"Defaults.Loesche_nicht_vorhandene", "0"},
      {"Defaults.Bestaetige_Loeschen", "0"},  {"Defaults.Frage_bei_Mehreren", "0"},
      {"Defaults.Generiere_KPX", "0"},        {"Defaults.location_index", "1"},
      {"Defaults.log", "1"},                  {"Quelle.TableName", "people.dbf"},
      {"Quelle.Schluessel", "ID"},            {"Quelle.Anzahl", "4"},
      {"Quelle.q1", "NAME"},                  {"Quelle.q2", "VORNAME"},
      {"Quelle.q3", "BUERO"},                 {"Quelle.q4", "MOBIL"},
      {"Ziel.TableName", "phone"},            {"Ziel.indexName", "id"},
      {"Ziel.Schluessel", "id"},              {"Ziel.Merkerfeld", "merker"},
      {"Ziel.sichtbares_schluesselfeld", "sichtbar"},
      {"Ziel.Quellenfeld", "quelle"},         {"Ziel.z1", "name"},
      {"Ziel.z2", "vorname"},                 {"Ziel.z3", "buero"},
      {"Ziel.z4", "mobil"},
  };
  for (const auto& [key, value] : settings) all[key] = value;
  std::map<std::string, std::string> sections;
  for (const auto& [key, value] : all) {
    const auto dot = key.find('.');
    if (value == "<none>") continue;
    sections[key.substr(0, dot)] += key.substr(dot + 1) + "=" + value + "\n";
  }
  std::string text;
  for (const auto& [section, lines] : sections) text += "[" + section + "]\n" + lines;
  return text;
}

std::string PostgresJob(const PgTestDatabase& database, std::map<std::string, std::string> settings) {
  const PgSettings& s = database.settings();
  std::map<std::string, std::string> all{{"Defaults.DESTINATION_TurboDB", "<none>"},
                                         {"Defaults.DESTINATION_postgres", "1"},
                                         {"Defaults.DESTINATION_postgres_host", s.host},
                                         {"Defaults.DESTINATION_postgres_port", s.port},
                                         {"Defaults.DESTINATION_DBUSER", s.user},
                                         {"Defaults.DESTINATION_DBPW", s.password},
                                         {"Ziel.DataBaseName", s.database}};
  for (auto& [key, value] : settings) all[key] = std::move(value);
  return JobText(all);
}

std::string OdbcDestinationJob(const PgSettings& s, const std::filesystem::path& odbcIni, const std::string& dataSource,
                               std::map<std::string, std::string> settings, const std::string& driverOptions) {
  std::ofstream(odbcIni, std::ios::app) << "[" << dataSource << "]\nDriver=PostgreSQL Unicode\nServername=" << s.host
                                        << "\nPort=" << s.port << "\nDatabase=" << s.database << "\n"
                                        << driverOptions;
  std::map<std::string, std::string> all{{"Defaults.DESTINATION_TurboDB", "<none>"},
                                         {"Defaults.DESTINATION_SQL", "1"},
                                         {"Defaults.DESTINATION_DBUSER", s.user},
                                         {"Defaults.DESTINATION_DBPW", s.password},
                                         {"Ziel.DataBaseName", dataSource}};
  for (auto& [key, value] : settings) all[key] = std::move(value);
  return JobText(all);
}

RunFixture::RunFixture(const std::string& jobText, std::vector<std::string> parameters, bool hasDisplay) {
  const std::filesystem::path jobFile = dir_ / "job.ini";
  std::ofstream(jobFile) << jobText;
  job_ = std::make_unique<engine::Job>(ui_);
  engine::StartupContext context;
  context.programPath = dir_ / "harvelo";
  context.parameters.push_back("/INI:" + jobFile.string());
  for (std::string& parameter : parameters) context.parameters.push_back(std::move(parameter));
  context.hasDisplay = hasDisplay;
  context.errorStream = &errors_;
  context.machineRegistryFolder = dir_ / "registry";
  job_->FormCreate(context);
  if (job_->EndRequested()) throw std::runtime_error("job did not start: " + job_->EndReason());
}

void RunFixture::Run(run::RunHooks hooks) {
  if (!hooks.closingWait) hooks.closingWait = [](engine::Job&) {};
  std::error_code ignored;
  const auto path = job_->Log().filePath();
  logStart_ = path.empty() ? 0 : std::filesystem::file_size(path, ignored);
  if (ignored) logStart_ = 0;
  run::BitBtn2Click(*job_, hooks);
}

std::string RunFixture::LogText() const {
  const auto path = job_->Log().filePath();
  if (path.empty()) throw std::runtime_error("the job has no log file");
  std::ifstream in(path, std::ios::binary);
  in.seekg(static_cast<std::streamoff>(logStart_));
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::vector<std::string> RunFixture::LogLines() const {
  std::vector<std::string> lines;
  std::istringstream in(LogText());
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const auto at = line.find(" (");
    lines.push_back(at == std::string::npos ? line : line.substr(at + 1));
  }
  return lines;
}

std::vector<std::string> RunFixture::Lines(const std::string& category) const {
  std::vector<std::string> lines;
  const std::string prefix = "(" + category + "): ";
  for (const std::string& line : LogLines()) {
    if (line.rfind(prefix, 0) == 0) lines.push_back(line.substr(prefix.size()));
  }
  return lines;
}

int RunFixture::CountLines(const std::string& text) const {
  int count = 0;
  for (const std::string& line : LogLines()) {
    if (line.size() >= text.size() && line.compare(line.size() - text.size(), text.size(), text) == 0) ++count;
  }
  return count;
}

}  // namespace harvelo::test
