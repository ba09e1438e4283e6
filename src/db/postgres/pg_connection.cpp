#include "db/postgres/pg_connection.h"

#include <exception>
#include <optional>
#include <string_view>

namespace harvelo::db {
namespace {

std::string trimmed(std::string text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ' || text.back() == '\r')) text.pop_back();
  return text;
}

void discardNotice(void*, const char*) {}

// Asks the server to stop the statement running on the connection (its answer then ends with an error).
void cancel(PGconn* conn) {
  std::unique_ptr<PGcancel, void (*)(PGcancel*)> request(PQgetCancel(conn), &PQfreeCancel);
  char error[256];
  if (request) PQcancel(request.get(), error, sizeof error);
}

std::string field(const PGresult* r, int code) {
  const char* v = PQresultErrorField(r, code);
  return v ? v : "";
}

bool broken(PGconn* conn) { return conn == nullptr || PQstatus(conn) != CONNECTION_OK; }

// Whether a failure reported by the server ends its session: a connection exception (class 08), the server
// shutting down or crashing (57P01..57P03), or any message of the severity FATAL or PANIC.
bool endsSession(const std::string& sqlState, const std::string& severity) {
  return sqlState.rfind("08", 0) == 0 || sqlState == "57P01" || sqlState == "57P02" || sqlState == "57P03" ||
         severity == "FATAL" || severity == "PANIC";
}

// libpq's own message of a failure on the connection (none from the server).
PgError connectionError(PGconn* conn, const std::string& before = {}) {
  return PgError(before + trimmed(PQerrorMessage(conn)), {}, {}, broken(conn));
}

PgError errorFromResult(const PGresult* r, PGconn* conn) {
  if (!r) return connectionError(conn);
  std::string sqlState = field(r, PG_DIAG_SQLSTATE);
  std::string severity = field(r, PG_DIAG_SEVERITY_NONLOCALIZED);
  const bool lost = broken(conn) || endsSession(sqlState, severity);
  std::string primary = field(r, PG_DIAG_MESSAGE_PRIMARY);
  if (primary.empty()) return PgError(trimmed(PQresultErrorMessage(r)), std::move(sqlState), {}, lost);
  severity = field(r, PG_DIAG_SEVERITY);
  std::string message = (severity.empty() ? std::string("ERROR") : severity) + ":  " + primary;
  if (auto detail = field(r, PG_DIAG_MESSAGE_DETAIL); !detail.empty()) message += "\nDETAIL:  " + detail;
  if (auto hint = field(r, PG_DIAG_MESSAGE_HINT); !hint.empty()) message += "\nHINT:  " + hint;
  return PgError(message, std::move(sqlState), primary, lost);
}

PgError lostWhilePending(PGconn* conn) {
  return PgError("The connection was lost while statements were pending: " + trimmed(PQerrorMessage(conn)), {}, {},
                 true);
}

// Parameter arrays for libpq, kept alive for the call.
struct ParamArrays {
  std::vector<const char*> values;
  std::vector<int> lengths;
  std::vector<int> formats;
  std::vector<Oid> types;

  explicit ParamArrays(const PgParams& params) {
    PgConnection::requireStorableParams(params);
    values.reserve(params.size());
    lengths.reserve(params.size());
    formats.reserve(params.size());
    types.reserve(params.size());
    for (const auto& p : params) {
      values.push_back(p.value ? p.value->c_str() : nullptr);
      lengths.push_back(p.value ? static_cast<int>(p.value->size()) : 0);
      formats.push_back(p.binary ? 1 : 0);
      types.push_back(p.binary ? 17 : 0);  // bytes go as bytea, text takes the type from its place
    }
  }
  int count() const { return static_cast<int>(values.size()); }
};

}  // namespace

std::string PgConnection::preparedKey(const std::string& sql, const std::vector<Oid>& types) {
  if (types.empty()) return sql;
  std::string key = sql;
  key += '\0';
  for (Oid type : types) key += std::to_string(type) + ",";
  return key;
}

void PgConnection::requireStorableParams(const PgParams& params) {
  for (std::size_t i = 0; i < params.size(); ++i) {
    const auto& p = params[i];
    if (p.value && !p.binary && p.value->find('\0') != std::string::npos)
      throw PgError("Parameter $" + std::to_string(i + 1) +
                    ": the text contains a NUL character, which PostgreSQL cannot store");
  }
}

PgConnection::~PgConnection() = default;

void PgConnection::setSettings(PgConnectionSettings settings) {
  disconnect();
  settings_ = std::move(settings);
}

void PgConnection::connect() {
  if (isConnected()) return;
  if (sessionHeld_) {
    throw PgError("the session has ended, and a new one would not hold what it held", {}, {}, true);
  }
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
    PgError error = connectionError(conn_.get());
    conn_.reset();
    throw error;
  }
  PQsetNoticeProcessor(conn_.get(), &discardNotice, nullptr);
}

void PgConnection::disconnect() {
  if (!deferred_.empty() || sendHeldWrites_) {
    try {
      flushDeferred();
    } catch (...) {  // the callbacks have heard of every failure
    }
  }
  conn_.reset();
  prepared_.clear();
}

bool PgConnection::isConnected() const { return conn_ && PQstatus(conn_.get()) == CONNECTION_OK; }

bool PgConnection::inFailedTransaction() const {
  return conn_ && PQtransactionStatus(conn_.get()) == PQTRANS_INERROR;
}

PGconn* PgConnection::handle() {
  sendHeldWrites();
  return idleConnection();
}

PGconn* PgConnection::idleConnection() {
  collectDeferred();
  connect();
  return conn_.get();
}

void PgConnection::setHeldWrites(const void* owner, std::function<void()> send) {
  heldWritesOwner_ = owner;
  sendHeldWrites_ = std::move(send);
}

void PgConnection::clearHeldWrites(const void* owner) {
  if (heldWritesOwner_ != owner) return;
  heldWritesOwner_ = nullptr;
  sendHeldWrites_ = nullptr;
}

void PgConnection::sendHeldWrites() {
  if (!sendHeldWrites_ || sendingHeldWrites_) return;
  sendingHeldWrites_ = true;
  try {
    sendHeldWrites_();
  } catch (...) {
    sendingHeldWrites_ = false;
    throw;
  }
  sendingHeldWrites_ = false;
}

void PgConnection::queryDeferred(const std::string& sql, const PgParams& params, DeferredDone done) {
  queryDeferredUnit({PgStatement{sql, params, true, {}}}, [done = std::move(done)](std::vector<PgResult>& results,
                                                                          const PgError* error) {
    if (error) return done(nullptr, error);
    done(&results.front(), nullptr);
  });
}

void PgConnection::queryDeferredUnit(const std::vector<PgStatement>& statements, DeferredUnitDone done) {
  if (statements.empty()) throw PgError("No statement to send");
  std::vector<ParamArrays> arrays;
  arrays.reserve(statements.size());
  for (const auto& s : statements) {
    arrays.emplace_back(s.params);
    if (s.types.empty()) continue;
    if (s.types.size() != s.params.size()) throw PgError("Statement with " + std::to_string(s.params.size()) +
                                                         " parameters but " + std::to_string(s.types.size()) + " types");
    arrays.back().types = s.types;
  }
  // Statements not prepared yet are prepared on the way, ahead of the unit with a synchronisation point of
  // their own, so that the units still on their way need not be waited for.
  std::size_t toPrepare = 0;
  for (const auto& s : statements) toPrepare += s.prepared && !prepared_.count(preparedKey(s.sql, s.types));
  if (toPrepare > 0 && prepared_.size() + toPrepare > kMaxPreparedStatements) {
    checked(PQexec(idleConnection(), "DEALLOCATE ALL"));
    prepared_.clear();
  }
  PGconn* conn = conn_.get();
  if (!conn || PQstatus(conn) != CONNECTION_OK) conn = idleConnection();
  if (PQpipelineStatus(conn) == PQ_PIPELINE_OFF && !PQenterPipelineMode(conn))
    throw connectionError(conn, "Cannot start sending statements ahead: ");
  DeferredUnit unit{{}, {}, std::move(done)};
  std::vector<std::string>& names = unit.names;
  names.reserve(statements.size());
  bool sent = true;
  for (const auto& s : statements) {
    if (!s.prepared) {
      names.emplace_back();
      continue;
    }
    std::string key = preparedKey(s.sql, s.types);
    if (auto it = prepared_.find(key); it != prepared_.end()) {
      names.push_back(it->second);
      continue;
    }
    names.push_back("harvelo_" + std::to_string(++nextStatementNumber_));
    sent = sent && PQsendPrepare(conn, names.back().c_str(), s.sql.c_str(), static_cast<int>(s.types.size()),
                                 s.types.empty() ? nullptr : s.types.data());
    prepared_.emplace(key, names.back());
    unit.prepared.emplace_back(std::move(key), names.back());
  }
  if (!unit.prepared.empty()) sent = sent && PQpipelineSync(conn);
  for (std::size_t i = 0; i < statements.size() && sent; ++i) {
    const ParamArrays& a = arrays[i];
    sent = statements[i].prepared
               ? PQsendQueryPrepared(conn, names[i].c_str(), a.count(), a.values.data(), a.lengths.data(),
                                     a.formats.data(), 0)
               : PQsendQueryParams(conn, statements[i].sql.c_str(), a.count(), a.types.data(), a.values.data(),
                                   a.lengths.data(), a.formats.data(), 0);
  }
  if (!sent || !PQpipelineSync(conn)) {
    PgError error = connectionError(conn);
    failAllDeferred(error);
    throw error;
  }
  deferred_.push_back(std::move(unit));
  if (deferred_.size() > 512) collectOneDeferred();  // keep the server's answers from piling up
}

void PgConnection::collectOneDeferred() {
  PGconn* conn = conn_.get();
  DeferredUnit& unit = deferred_.front();
  // The statements prepared for the unit first: one that failed is forgotten, and its failure is the cause
  // of those that use it (they fail as well, here or in a unit sent after this one).
  std::optional<PgError> prepareError;
  for (const auto& [key, name] : unit.prepared) {
    PGresult* raw = PQgetResult(conn);
    if (!raw) return failAllDeferred(lostWhilePending(conn));
    PgResult result(raw);
    while (PGresult* more = PQgetResult(conn)) PQclear(more);
    if (PQresultStatus(raw) == PGRES_COMMAND_OK) continue;
    if (!prepareError) prepareError = errorFromResult(raw, conn);
    failedPrepares_.insert_or_assign(name, *prepareError);
    if (auto it = prepared_.find(key); it != prepared_.end() && it->second == name) prepared_.erase(it);
  }
  if (!unit.prepared.empty()) PQclear(PQgetResult(conn));  // their synchronisation point
  std::vector<PgResult> results;
  std::optional<PgError> error;
  for (std::size_t i = 0; i < unit.names.size(); ++i) {
    PGresult* raw = PQgetResult(conn);
    if (!raw) return failAllDeferred(lostWhilePending(conn));
    PgResult result(raw);
    while (PGresult* more = PQgetResult(conn)) PQclear(more);  // end of this statement
    const auto status = PQresultStatus(raw);
    if (error) continue;  // the statements after a failure are skipped by the server
    if (status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK) {
      results.push_back(std::move(result));
      continue;
    }
    const auto failedPrepare = failedPrepares_.find(unit.names[i]);
    error = failedPrepare != failedPrepares_.end() ? failedPrepare->second : errorFromResult(raw, conn);
  }
  PgResult sync(PQgetResult(conn));  // the unit's synchronisation point
  DeferredUnitDone done = std::move(unit.done);
  deferred_.pop_front();
  if (deferred_.empty()) failedPrepares_.clear();
  done(results, error ? &*error : nullptr);
}

void PgConnection::failAllDeferred(const PgError& error) {
  std::deque<DeferredUnit> pending;
  pending.swap(deferred_);
  failedPrepares_.clear();
  conn_.reset();  // the pipeline is broken: start afresh on the next use
  prepared_.clear();
  std::vector<PgResult> none;
  for (auto& unit : pending) unit.done(none, &error);
}

namespace {

// The next result of a pipeline, read to the end of its statement's answer; empty when the connection
// has nothing more to give (lost).
PgResult nextPipelineResult(PGconn* conn) {
  PgResult result(PQgetResult(conn));
  if (result.get()) {
    while (PGresult* more = PQgetResult(conn)) PQclear(more);
  }
  return result;
}

bool commandSucceeded(const PgResult& result) {
  const auto status = result.get() ? PQresultStatus(result.get()) : PGRES_FATAL_ERROR;
  return status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK;
}

}  // namespace

void PgConnection::execInTurn(const std::string& sql, const std::function<bool(PgParams& params)>& next,
                              const std::function<void(const PgResult& result)>& done) {
  sendHeldWrites();
  std::string begin, name, commit;
  const auto stillPrepared = [this](const std::string& key, const std::string& preparedName) {
    const auto it = prepared_.find(key);
    return it != prepared_.end() && it->second == preparedName;
  };
  do {  // preparing one may have made room by dropping every prepared statement
    begin = prepare("BEGIN");
    name = prepare(sql);
    commit = prepare("COMMIT");
  } while (!stillPrepared("BEGIN", begin) || !stillPrepared(sql, name));
  PGconn* conn = handle();
  if (!PQenterPipelineMode(conn)) throw connectionError(conn, "Cannot start sending statements ahead: ");
  // Each run goes as BEGIN, the statement and COMMIT, all without a synchronisation point: after a failure
  // the server skips everything up to the one sent at the end, also the runs still on their way, while
  // those committed before stay committed.
  const auto send = [&](const PgParams& params) {
    ParamArrays a(params);
    return PQsendQueryPrepared(conn, begin.c_str(), 0, nullptr, nullptr, nullptr, 0) &&
           PQsendQueryPrepared(conn, name.c_str(), a.count(), a.values.data(), a.lengths.data(), a.formats.data(),
                               0) &&
           PQsendQueryPrepared(conn, commit.c_str(), 0, nullptr, nullptr, nullptr, 0) && PQsendFlushRequest(conn) &&
           PQflush(conn) == 0;
  };
  std::optional<PgError> failure;
  std::exception_ptr thrown;
  std::size_t onTheWay = 0;
  bool more = true;
  PgParams params;
  while (!failure && !thrown) {
    try {
      while (more && onTheWay < kRunsAhead) {
        params.clear();
        more = next(params);
        if (!more) break;
        if (!send(params)) {
          failure = lostWhilePending(conn);
          break;
        }
        ++onTheWay;
      }
    } catch (...) {
      thrown = std::current_exception();
    }
    if (failure || thrown || onTheWay == 0) break;
    --onTheWay;
    PgResult begun = nextPipelineResult(conn);
    PgResult result = nextPipelineResult(conn);
    PgResult committed = nextPipelineResult(conn);
    for (const PgResult* step : {&begun, &result, &committed}) {
      if (commandSucceeded(*step)) continue;
      failure = step->get() ? errorFromResult(step->get(), conn) : lostWhilePending(conn);
      break;
    }
    if (failure) break;
    if (std::string_view(PQcmdStatus(committed.get())) != "COMMIT") {
      failure = PgError("The server rolled the transaction back");
      break;
    }
    try {
      done(result);
    } catch (...) {
      thrown = std::current_exception();
    }
  }
  // The synchronisation point; the answers up to it are read and dropped (skipped after a failure).
  bool intact = PQpipelineSync(conn) == 1;
  while (intact) {
    PgResult rest(PQgetResult(conn));
    if (!rest.get()) {
      intact = PQstatus(conn) == CONNECTION_OK;
      continue;
    }
    if (PQresultStatus(rest.get()) == PGRES_PIPELINE_SYNC) break;
  }
  if (!intact || !PQexitPipelineMode(conn)) {
    const PgError lost = lostWhilePending(conn);
    disconnect();  // the next use connects again
    throw failure ? *failure : lost;
  }
  // A run that failed inside its transaction left it open and failed.
  if (PQtransactionStatus(conn) != PQTRANS_IDLE) PgResult(PQexec(conn, "ROLLBACK"));
  if (failure) throw *failure;
  if (thrown) std::rethrow_exception(thrown);
}

void PgConnection::collectDeferred() {
  while (!deferred_.empty()) collectOneDeferred();
  if (conn_ && PQpipelineStatus(conn_.get()) != PQ_PIPELINE_OFF) PQexitPipelineMode(conn_.get());
}

void PgConnection::collectDeferredDownTo(std::size_t units) {
  while (deferred_.size() > units) collectOneDeferred();
}

void PgConnection::flushDeferred() {
  sendHeldWrites();
  collectDeferred();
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

PgResult PgConnection::queryRowByRow(const std::string& sql, const PgParams& params,
                                      const std::function<void(const PgResult& row)>& row) {
  PGconn* conn = handle();
  ParamArrays a(params);
  if (!PQsendQueryParams(conn, sql.c_str(), a.count(), a.types.data(), a.values.data(), a.lengths.data(),
                         a.formats.data(), 0) ||
      !PQsetSingleRowMode(conn)) {
    PgError error = errorFromResult(nullptr, conn);
    while (PGresult* rest = PQgetResult(conn)) PQclear(rest);
    if (PQstatus(conn) != CONNECTION_OK) disconnect();
    throw error;
  }
  // The whole answer is read before anything is thrown, so that the connection is ready for the next use.
  PgResult last;
  std::optional<PgError> failure;
  std::exception_ptr rowFailure;
  while (PGresult* raw = PQgetResult(conn)) {
    PgResult result(raw);
    if (failure || rowFailure) continue;
    switch (PQresultStatus(raw)) {
      case PGRES_SINGLE_TUPLE:
        try {
          row(result);
        } catch (...) {
          rowFailure = std::current_exception();
          cancel(conn);
        }
        break;
      case PGRES_TUPLES_OK:
      case PGRES_COMMAND_OK:
        last = std::move(result);
        break;
      default:
        failure = errorFromResult(raw, conn);
    }
  }
  // libpq keeps the single-row mode switched on for the first statement sent ahead after it (pipeline
  // mode); an empty statement outside the pipeline switches it off.
  if (PQstatus(conn) == CONNECTION_OK) PgResult(PQexec(conn, ""));
  if (failure) {
    if (PQstatus(conn) != CONNECTION_OK) disconnect();  // the next use connects again
    throw *failure;
  }
  if (rowFailure) std::rethrow_exception(rowFailure);
  if (!last) throw connectionError(conn);
  return last;
}

std::string PgConnection::prepare(const std::string& sql, const std::vector<Oid>& types) {
  const std::string key = preparedKey(sql, types);
  if (auto it = prepared_.find(key); it != prepared_.end()) return it->second;
  if (prepared_.size() >= kMaxPreparedStatements) {  // statements built per call would otherwise pile up
    checked(PQexec(idleConnection(), "DEALLOCATE ALL"));
    prepared_.clear();
  }
  std::string name = "harvelo_" + std::to_string(++nextStatementNumber_);
  checked(PQprepare(idleConnection(), name.c_str(), sql.c_str(), static_cast<int>(types.size()),
                    types.empty() ? nullptr : types.data()));
  prepared_.emplace(key, name);
  return name;
}

PgResult PgConnection::queryPrepared(const std::string& sql, const PgParams& params) {
  ParamArrays a(params);
  sendHeldWrites();  // before preparing: sending them may prepare statements of their own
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
  done_ = true;
  // A transaction in which a statement failed (one sent ahead, say) is rolled back: COMMIT answers ROLLBACK.
  const PgResult result = connection_.query("COMMIT");
  if (std::string_view(PQcmdStatus(result.get())) != "COMMIT") throw PgError("The server rolled the transaction back");
}

}  // namespace harvelo::db
