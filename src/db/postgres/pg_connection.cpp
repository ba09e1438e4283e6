#include "pg_connection.h"

#include <string_view>

namespace harvelo::db {
namespace {

std::string trimmed(std::string text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ' || text.back() == '\r')) text.pop_back();
  return text;
}

void discardNotice(void*, const char*) {}

std::string field(const PGresult* r, int code) {
  const char* v = PQresultErrorField(r, code);
  return v ? v : "";
}

PgError errorFromResult(const PGresult* r, PGconn* conn) {
  if (!r) return PgError(trimmed(PQerrorMessage(conn)));
  std::string primary = field(r, PG_DIAG_MESSAGE_PRIMARY);
  if (primary.empty()) return PgError(trimmed(PQresultErrorMessage(r)), field(r, PG_DIAG_SQLSTATE));
  std::string severity = field(r, PG_DIAG_SEVERITY);
  std::string message = (severity.empty() ? std::string("ERROR") : severity) + ":  " + primary;
  if (auto detail = field(r, PG_DIAG_MESSAGE_DETAIL); !detail.empty()) message += "\nDETAIL:  " + detail;
  if (auto hint = field(r, PG_DIAG_MESSAGE_HINT); !hint.empty()) message += "\nHINT:  " + hint;
  return PgError(message, field(r, PG_DIAG_SQLSTATE), primary);
}

// Parameter arrays for libpq, kept alive for the call.
struct ParamArrays {
  std::vector<const char*> values;
  std::vector<int> lengths;
  std::vector<int> formats;
  std::vector<Oid> types;

  explicit ParamArrays(const PgParams& params) {
    for (std::size_t i = 0; i < params.size(); ++i) {
      const auto& p = params[i];
      if (p.value && !p.binary && p.value->find('\0') != std::string::npos)
        throw PgError("Parameter $" + std::to_string(i + 1) +
                      ": the text contains a NUL character, which PostgreSQL cannot store");
      values.push_back(p.value ? p.value->c_str() : nullptr);
      lengths.push_back(p.value ? static_cast<int>(p.value->size()) : 0);
      formats.push_back(p.binary ? 1 : 0);
      types.push_back(p.binary ? 17 : 0);  // bytes go as bytea, text takes the type from its place
    }
  }
  int count() const { return static_cast<int>(values.size()); }
};

}  // namespace

PgConnection::~PgConnection() = default;

void PgConnection::setSettings(PgConnectionSettings settings) {
  disconnect();
  settings_ = std::move(settings);
}

void PgConnection::connect() {
  if (isConnected()) return;
  disconnect();
  const std::string timeout = std::to_string(settings_.connectTimeoutSeconds);
  std::vector<const char*> keys, values;
  auto add = [&](const char* key, const std::string& value) {
    if (value.empty()) return;
    keys.push_back(key);
    values.push_back(value.c_str());
  };
  add("host", settings_.host);
  add("port", settings_.port);
  add("user", settings_.user);
  add("password", settings_.password);
  add("dbname", settings_.database);
  add("connect_timeout", timeout);
  add("sslmode", settings_.sslMode);
  add("application_name", settings_.applicationName);
  keys.push_back("client_encoding");
  values.push_back("UTF8");
  keys.push_back(nullptr);
  values.push_back(nullptr);
  conn_.reset(PQconnectdbParams(keys.data(), values.data(), 0));
  if (!conn_) throw PgError("Could not connect to PostgreSQL: out of memory");
  if (PQstatus(conn_.get()) != CONNECTION_OK) {
    std::string message = trimmed(PQerrorMessage(conn_.get()));
    conn_.reset();
    throw PgError(message);
  }
  PQsetNoticeProcessor(conn_.get(), &discardNotice, nullptr);
}

void PgConnection::disconnect() {
  if (!deferred_.empty()) {
    try {
      flushDeferred();
    } catch (...) {  // the callbacks have heard of every failure
    }
  }
  conn_.reset();
  prepared_.clear();
}

bool PgConnection::isConnected() const { return conn_ && PQstatus(conn_.get()) == CONNECTION_OK; }

PGconn* PgConnection::handle() {
  if (!deferred_.empty()) flushDeferred();
  connect();
  return conn_.get();
}

void PgConnection::queryDeferred(const std::string& sql, const PgParams& params, DeferredDone done) {
  ParamArrays a(params);
  auto it = prepared_.find(sql);
  const std::string name = it != prepared_.end() ? it->second : prepare(sql);
  PGconn* conn = conn_.get();
  if (!conn || PQstatus(conn) != CONNECTION_OK) conn = handle();
  if (PQpipelineStatus(conn) == PQ_PIPELINE_OFF && !PQenterPipelineMode(conn))
    throw PgError("Cannot start sending statements ahead: " + trimmed(PQerrorMessage(conn)));
  if (!PQsendQueryPrepared(conn, name.c_str(), a.count(), a.values.data(), a.lengths.data(), a.formats.data(), 0) ||
      !PQpipelineSync(conn)) {
    PgError error(trimmed(PQerrorMessage(conn)));
    failAllDeferred(error);
    throw error;
  }
  deferred_.push_back(std::move(done));
  if (deferred_.size() > 512) collectOneDeferred();  // keep the server's answers from piling up
}

void PgConnection::collectOneDeferred() {
  PGconn* conn = conn_.get();
  PGresult* raw = PQgetResult(conn);
  if (!raw) {
    failAllDeferred(PgError("The connection was lost while statements were pending: " + trimmed(PQerrorMessage(conn))));
    return;
  }
  PgResult result(raw);
  while (PGresult* more = PQgetResult(conn)) PQclear(more);       // end of this statement
  PgResult sync(PQgetResult(conn));                               // its synchronisation point
  DeferredDone done = std::move(deferred_.front());
  deferred_.pop_front();
  const auto status = PQresultStatus(raw);
  if (status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK) {
    done(&result, nullptr);
  } else {
    PgError error = errorFromResult(raw, conn);
    done(nullptr, &error);
  }
}

void PgConnection::failAllDeferred(const PgError& error) {
  std::deque<DeferredDone> pending;
  pending.swap(deferred_);
  conn_.reset();  // the pipeline is broken: start afresh on the next use
  prepared_.clear();
  for (auto& done : pending) done(nullptr, &error);
}

void PgConnection::flushDeferred() {
  while (!deferred_.empty()) collectOneDeferred();
  if (conn_ && PQpipelineStatus(conn_.get()) != PQ_PIPELINE_OFF) PQexitPipelineMode(conn_.get());
}

PgResult PgConnection::checked(PGresult* raw) {
  PgResult result(raw);
  const auto status = raw ? PQresultStatus(raw) : PGRES_FATAL_ERROR;
  if (status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK || status == PGRES_EMPTY_QUERY) return result;
  PgError error = errorFromResult(raw, conn_.get());
  if (PQstatus(conn_.get()) != CONNECTION_OK) disconnect();  // the next use connects again
  throw error;
}

PgResult PgConnection::query(const std::string& sql, const PgParams& params) {
  PGconn* conn = handle();
  ParamArrays a(params);
  return checked(PQexecParams(conn, sql.c_str(), a.count(), a.types.data(), a.values.data(), a.lengths.data(),
                              a.formats.data(), 0));
}

std::string PgConnection::prepare(const std::string& sql) {
  if (auto it = prepared_.find(sql); it != prepared_.end()) return it->second;
  if (prepared_.size() >= 256) {  // statements built per call would otherwise pile up
    checked(PQexec(handle(), "DEALLOCATE ALL"));
    prepared_.clear();
  }
  std::string name = "harvelo_" + std::to_string(++nextStatementNumber_);
  checked(PQprepare(handle(), name.c_str(), sql.c_str(), 0, nullptr));
  prepared_.emplace(sql, name);
  return name;
}

PgResult PgConnection::queryPrepared(const std::string& sql, const PgParams& params) {
  ParamArrays a(params);
  for (int attempt = 0;; ++attempt) {
    const std::string name = prepare(sql);
    try {
      return checked(PQexecPrepared(handle(), name.c_str(), a.count(), a.values.data(), a.lengths.data(),
                                    a.formats.data(), 0));
    } catch (const PgError& e) {
      // A table changed under a prepared "select *": prepare once more.
      if (attempt > 0 || e.sqlState() != "0A000" || !isConnected()) throw;
      prepared_.erase(sql);
      PgResult(PQexec(conn_.get(), ("DEALLOCATE " + name).c_str()));
    }
  }
}

std::int64_t PgConnection::exec(const std::string& sql, const PgParams& params) {
  return query(sql, params).affectedRows();
}

void PgConnection::execScript(const std::string& sql) { checked(PQexec(handle(), sql.c_str())); }

PgTransaction::PgTransaction(PgConnection& connection) : connection_(connection) { connection_.exec("BEGIN"); }

PgTransaction::~PgTransaction() {
  if (done_) return;
  try {
    connection_.exec("ROLLBACK");
  } catch (...) {
  }
}

void PgTransaction::commit() {
  connection_.exec("COMMIT");
  done_ = true;
}

}  // namespace harvelo::db
