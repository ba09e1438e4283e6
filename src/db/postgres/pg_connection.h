#pragma once
// A PostgreSQL connection over libpq. It connects with key/value parameters (never a pasted connection
// string), in UTF-8, and connects by itself on first use after it was closed. Every value in a statement
// is a bound parameter.
#include <libpq-fe.h>

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "db/dataset/dataset.h"
#include "db/postgres/pg_connection_settings.h"
#include "db/postgres/pg_error.h"
#include "db/postgres/pg_result.h"

namespace harvelo::db {

// One statement parameter: text (UTF-8) or bytes, or NULL.
struct PgParam {
  FieldValue value;
  bool binary = false;

  PgParam(FieldValue v = std::nullopt, bool isBinary = false) : value(std::move(v)), binary(isBinary) {}
  PgParam(std::string v) : value(std::move(v)) {}
  PgParam(const char* v) : value(std::string(v)) {}
  PgParam(std::nullopt_t) {}
};
using PgParams = std::vector<PgParam>;

// A statement with its parameters. `types`: the parameters' types (empty: taken from where they stand).
// `prepared`: kept prepared on the connection for further use (the default), else parsed for this use.
struct PgStatement {
  std::string sql;
  PgParams params;
  bool prepared = true;
  std::vector<Oid> types;
};

class PgConnection {
 public:
  PgConnection() = default;
  explicit PgConnection(PgConnectionSettings settings) : settings_(std::move(settings)) {}
  ~PgConnection();
  PgConnection(const PgConnection&) = delete;
  PgConnection& operator=(const PgConnection&) = delete;

  void setSettings(PgConnectionSettings settings);
  const PgConnectionSettings& settings() const { return settings_; }

  // Throws PgError with libpq's message (which never contains the password).
  void connect();
  void disconnect();
  bool isConnected() const;
  // Inside a transaction block in which a statement failed: the server refuses everything until it ends.
  bool inFailedTransaction() const;

  // While the session is held, a lost connection is not made again at the next use: every further
  // statement fails as connection lost (PgError::connectionLost), so that nothing runs on a new session that
  // lacks what the lost one held (its advisory locks). releaseSession() lets the next use connect again.
  void holdSession() { sessionHeld_ = true; }
  void releaseSession() { sessionHeld_ = false; }
  bool sessionHeld() const { return sessionHeld_; }

  // A statement with a result (or none); parameters are $1, $2, ...
  PgResult query(const std::string& sql, const PgParams& params = {});
  // The same through a named prepared statement kept per connection, for statements run many times.
  PgResult queryPrepared(const std::string& sql, const PgParams& params = {});
  // A statement whose rows are handed to `row` one at a time as they arrive (libpq's single-row mode), each
  // as a result of one row, so that a large result is never held whole. Returns the final result: no rows,
  // its columns those of the rows (also when there were none). A failure part-way throws after the rows
  // before it were handed over; so does an exception from `row`, after the statement was cancelled and
  // the rest of its answer read.
  PgResult queryRowByRow(const std::string& sql, const PgParams& params,
                         const std::function<void(const PgResult& row)>& row);
  // A statement without a result set; returns the affected rows (0 when the server reports none).
  std::int64_t exec(const std::string& sql, const PgParams& params = {});
  // Several statements separated by ";" in one request (no parameters); they run as one transaction
  // unless they contain their own transaction control.
  void execScript(const std::string& sql);

  // Deferred statements (libpq pipeline mode): the statement is sent at once and the caller goes on
  // without waiting; its result is handed to `done` later (result, or the error), in the order sent. Each
  // statement is its own transaction, so one failure does not affect the others. Any other statement
  // on this connection first collects every deferred result.
  using DeferredDone = std::function<void(const PgResult* result, const PgError* error)>;
  void queryDeferred(const std::string& sql, const PgParams& params, DeferredDone done);
  // Several statements sent ahead as one unit with a single synchronisation point: they run as one
  // transaction, all or none. `done` gets one result per statement, or the error of the first statement
  // that failed (none of them then took effect; `results` holds those before it).
  using DeferredUnitDone = std::function<void(std::vector<PgResult>& results, const PgError* error)>;
  void queryDeferredUnit(const std::vector<PgStatement>& statements, DeferredUnitDone done);
  // A statement (kept prepared) run once per set of parameters that `next` fills (it returns false when
  // none is left), each run a transaction of its own, with the effects of running them one after the other
  // and stopping at the first failure: a run starts once those before it were committed, and after a
  // failure none of the rest takes effect. The runs are sent ahead all the same (at most kRunsAhead on their
  // way), so that the server goes from one to the next without waiting for the client. `done` gets the
  // result of each committed run, in order, as it arrives; it must not use this connection. The first
  // failure is thrown after the results before it were handed to `done`. An exception from `next` or
  // `done` ends the sending and is thrown once the runs already on their way have run.
  static constexpr std::size_t kRunsAhead = 16;
  void execInTurn(const std::string& sql, const std::function<bool(PgParams& params)>& next,
                  const std::function<void(const PgResult& result)>& done);
  // Has held-back writes sent (see setHeldWrites), then collects the results of all deferred statements.
  void flushDeferred();
  // Collects the results of the oldest deferred statements and units until at most `units` are pending.
  void collectDeferredDownTo(std::size_t units);
  std::size_t deferredCount() const { return deferred_.size(); }

  // A writer that holds statements back to send them together: every other statement on this connection,
  // and flushDeferred(), first has it send them (`send` must not wait for answers). One writer at a
  // time; clearHeldWrites() with the same owner removes it.
  void setHeldWrites(const void* owner, std::function<void()> send);
  void clearHeldWrites(const void* owner);

  // Throws the PgError a statement with these parameters would get before it is sent (a NUL in a text).
  static void requireStorableParams(const PgParams& params);

  PGconn* handle();  // connects when needed; has held writes sent and collects deferred results first

 private:
  friend class PgCopyIn;  // reports its failures as every statement does (checked)

  PgConnectionSettings settings_;
  std::unique_ptr<PGconn, void (*)(PGconn*)> conn_{nullptr, &PQfinish};
  std::unordered_map<std::string, std::string> prepared_;
  std::uint64_t nextStatementNumber_ = 0;
  static constexpr std::size_t kMaxPreparedStatements = 256;
  struct DeferredUnit {
    std::vector<std::string> names;  // per statement: the prepared statement's name, empty when sent as text
    std::vector<std::pair<std::string, std::string>> prepared;  // key and name of each statement prepared ahead
    DeferredUnitDone done;
  };
  std::deque<DeferredUnit> deferred_;
  std::unordered_map<std::string, PgError> failedPrepares_;  // by name, while units that may use them are pending
  const void* heldWritesOwner_ = nullptr;
  std::function<void()> sendHeldWrites_;
  bool sendingHeldWrites_ = false;
  bool sessionHeld_ = false;

  PgResult checked(PGresult* result);
  void sendHeldWrites();
  void collectDeferred();
  void collectOneDeferred();
  void failAllDeferred(const PgError& error);
  PGconn* idleConnection();
  std::string prepare(const std::string& sql, const std::vector<Oid>& types = {});
  static std::string preparedKey(const std::string& sql, const std::vector<Oid>& types);
};

// Runs a function inside BEGIN ... COMMIT; rolls back when it throws.
class PgTransaction {
 public:
  explicit PgTransaction(PgConnection& connection);
  ~PgTransaction();
  // Throws PgError when the server did not commit (a statement of the transaction had failed): nothing of
  // it was kept.
  void commit();
  PgTransaction(const PgTransaction&) = delete;
  PgTransaction& operator=(const PgTransaction&) = delete;

 private:
  PgConnection& connection_;
  bool done_ = false;
};

}  // namespace harvelo::db
