#include "harvelo/run/destination_lock.h"

#include <optional>
#include <thread>

#include "common/files/file_byte_lock.h"
#include "common/ini/job_file_keys.h"
#include "db/dbase/dbase_dataset.h"
#include "db/postgres/pg_connection.h"
#include "db/turbodb/turbo_table.h"
#include "harvelo/engine/job.h"
#include "harvelo/opening/destination_view.h"

namespace harvelo::run {

using engine::TDestinationKind;

class DestinationLock::Holder {
 public:
  virtual ~Holder() = default;
  // True when the lock is now held.
  virtual bool TryTake() = 0;
  virtual void Release() noexcept = 0;
  virtual std::string Name() const = 0;
};

namespace {

constexpr std::chrono::milliseconds kAskAgainAfter{250};

// Advisory lock keys of destination tables: "Hvlo" in the upper half, the table's object identifier below.
constexpr const char* kKeyOfTable = "select ((x'48766c6f'::bigint) << 32) + $1::regclass::oid::bigint";

class PostgresHolder : public DestinationLock::Holder {
 public:
  PostgresHolder(db::PgConnection& connection, std::string table)
      : connection_(connection), table_(std::move(table)) {}

  bool TryTake() override {
    if (key_.empty()) key_ = std::string(connection_.query(kKeyOfTable, {table_}).text(0, 0));
    const bool taken = connection_.query("select pg_try_advisory_lock($1::bigint)", {key_}).text(0, 0) == "t";
    held_ = taken;
    return taken;
  }

  void Release() noexcept override {
    if (!held_) return;
    held_ = false;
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

class FileHolder : public DestinationLock::Holder {
 public:
  explicit FileHolder(std::filesystem::path file) : file_(std::move(file)) {}
  bool TryTake() override {
    lock_ = FileByteLock::tryLock(file_, FileByteLock::kRunLockByte);
    return lock_.has_value();
  }
  void Release() noexcept override { lock_.reset(); }
  std::string Name() const override { return file_.string(); }

 private:
  std::filesystem::path file_;
  std::optional<FileByteLock> lock_;
};

// The table a PostgreSQL run writes: the template's table for a Wendrix template job, else the destination.
std::string PostgresTable(const engine::Job& job) {
  if (job.FTemplateMode) return jobfile::read(*job.FJobIni, jobfile::keys::WendrixTemplate::dest_TableName);
  return opening::DestinationTableName(job);
}

// The lock of the destination the run writes, taken on its live component, so that a file table is locked
// in the very file the run changes. None for ODBC and for a destination that is not set up (the run fails
// at its first use then).
std::unique_ptr<DestinationLock::Holder> HolderFor(engine::Job& job) {
  switch (job.FDestinationKind) {
    case TDestinationKind::dkPostgres:
      if (!job.Data.PSQLDatabase1) return nullptr;
      return std::make_unique<PostgresHolder>(*job.Data.PSQLDatabase1, PostgresTable(job));
    case TDestinationKind::dkTurboDb:
      if (const auto* table = dynamic_cast<const turbodb::TurboTable*>(job.Data.Table4.get())) {
        return std::make_unique<FileHolder>(turbodb::turboTableFile(table->databaseName(), table->tableName()));
      }
      return nullptr;
    case TDestinationKind::dkDbase:
      if (const auto* table = dynamic_cast<const db::DbaseDataSet*>(job.Data.Table2.get())) {
        return std::make_unique<FileHolder>(table->tablePath());
      }
      return nullptr;
    case TDestinationKind::dkOdbc: break;
  }
  return nullptr;
}

std::string Seconds(std::chrono::milliseconds wait) {
  return std::to_string(std::chrono::duration_cast<std::chrono::seconds>(wait).count()) + " seconds";
}

}  // namespace

DestinationLock::DestinationLock() = default;
DestinationLock::~DestinationLock() { Release(); }
DestinationLock::DestinationLock(DestinationLock&&) noexcept = default;
DestinationLock& DestinationLock::operator=(DestinationLock&& other) noexcept {
  if (this != &other) {
    Release();
    holder_ = std::move(other.holder_);
  }
  return *this;
}

DestinationLock DestinationLock::Take(engine::Job& job, std::chrono::milliseconds wait) {
  DestinationLock lock;
  std::unique_ptr<Holder> holder = HolderFor(job);
  if (!holder) return lock;
  const auto deadline = std::chrono::steady_clock::now() + wait;
  bool waited = false;
  while (!holder->TryTake()) {
    if (std::chrono::steady_clock::now() >= deadline || job.AbortRequested()) {
      throw DestinationBusyError("The destination " + holder->Name() +
                                 " is busy: another run works on it. This run ends without writing");
    }
    if (!waited) {
      job.LogLine("The destination " + holder->Name() + " is in use by another run; waiting up to " +
                      Seconds(wait) + " for it",
                  "inf");
      waited = true;
    }
    job.Ui().ProcessPendingMessages();
    std::this_thread::sleep_for(kAskAgainAfter);
  }
  if (waited) job.LogLine("The destination " + holder->Name() + " is free; the run goes on", "inf");
  lock.holder_ = std::move(holder);
  return lock;
}

void DestinationLock::Release() noexcept {
  if (holder_) holder_->Release();
  holder_.reset();
}

}  // namespace harvelo::run
