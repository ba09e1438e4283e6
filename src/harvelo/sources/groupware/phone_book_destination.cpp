#include "harvelo/sources/groupware/phone_book_destination.h"

#include <limits>
#include <stdexcept>

#include "common/ini/job_file_keys.h"
#include "common/text/ascii_case.h"
#include "common/text/utf8.h"
#include "db/dataset/dataset.h"
#include "db/dataset/sql_identifiers.h"
#include "db/postgres/pg_connection.h"
#include "db/postgres/pg_table.h"
#include "harvelo/engine/job.h"
#include "db/turbodb/turbo_table.h"

namespace harvelo::sources {

namespace {

// By the destination kind, as the groupware runs write their own way (phone_book_destination.h).
db::TableDataSet& OpenTable(engine::Job& job) {
  if (job.FDestTurboDb()) {
    if (!job.Data.Table4) throw std::runtime_error("The TurboDB destination of the job is not open");
    db::TableDataSet& table = *job.Data.Table4;
    try {
      if (!table.isOpen()) table.open();
    } catch (const std::exception&) {
      // Setting the index below reports a table that is not open.
    }
    table.setIndexName(kKeyColumn);
    return table;
  }
  if (!job.Data.PSQLDatabase1) throw std::runtime_error("The PostgreSQL destination of the job is not open");
  auto table = std::make_unique<db::PgTable>(*job.Data.PSQLDatabase1);
  table->setTableName(jobfile::read(*job.FJobIni, jobfile::keys::Ziel::TableName));
  // The index first, so that the table is read once, in key order.
  table->setIndexFieldNames(kKeyColumn);
  table->open();
  job.Data.PSQLTable2 = std::move(table);
  return *job.Data.PSQLTable2;
}

// Widths of the character columns of a PostgreSQL table, by lower-case column name.
std::unordered_map<std::string, std::size_t> ColumnWidths(db::PgConnection& connection, const std::string& table) {
  const db::PgResult result = connection.query(
      "select lower(attname), atttypmod - 4 from pg_attribute where attrelid = $1::regclass and attnum > 0 and "
      "not attisdropped and atttypid in ('varchar'::regtype, 'bpchar'::regtype) and atttypmod > 4",
      {table});
  std::unordered_map<std::string, std::size_t> widths;
  for (int row = 0; row < result.rowCount(); ++row) {
    widths.emplace(std::string(result.text(row, 0)), std::stoul(std::string(result.text(row, 1))));
  }
  return widths;
}

}  // namespace

PhoneBookDestination::PhoneBookDestination(engine::Job& job, std::function<void(const db::PgError&)> onRefused)
    : job_(job), table_(OpenTable(job)), postgres_(!job.FDestTurboDb()), onRefused_(std::move(onRefused)) {
  if (postgres_) {
    auto& table = static_cast<db::PgTable&>(table_);
    widths_ = ColumnWidths(*job.Data.PSQLDatabase1, table.tableName());
    table.setWriteBehind([this](const db::PgError& error) {
      if (onRefused_) onRefused_(error);
    });
  } else if (auto* turbo = dynamic_cast<turbodb::TurboTable*>(&table_)) {
    turbo->beginWriteBatch();
  }
}

PhoneBookDestination::~PhoneBookDestination() {
  try {
    if (replacing_) endReplacement(false);
    flush(false);
  } catch (...) {
    // Reported by the run's own finish() where it matters.
  }
  if (postgres_) static_cast<db::PgTable&>(table_).setWriteBehind(nullptr);
}

bool PhoneBookDestination::editOrAppend(const std::string& key) {
  if (table_.findKey({key})) {
    table_.edit();
    return true;
  }
  table_.append();
  return false;
}

void PhoneBookDestination::append() { table_.append(); }

void PhoneBookDestination::setText(const std::string& column, const std::string& text) {
  setValue(column, fitted(column, text));
}

void PhoneBookDestination::setNull(const std::string& column) { setValue(column, std::nullopt); }

void PhoneBookDestination::setValue(const std::string& column, std::optional<std::string> value) {
  // An edited record keeps a value it already holds unmarked, so a record that stays as it was is not
  // written again. A new record gets every value set (its columns' defaults do not count).
  if (table_.state() == db::DataSetState::Edit && table_.value(column) == value) return;
  table_.setValue(column, std::move(value));
}

std::string PhoneBookDestination::fitted(const std::string& column, const std::string& text) const {
  const auto width = widths_.find(harvelo::text::asciiLower(column));
  if (width == widths_.end()) return text;
  return std::string(harvelo::text::firstCharacters(text, width->second));
}

void PhoneBookDestination::post() { table_.post(); }

void PhoneBookDestination::beginReplacement() {
  finish();
  auto* turbo = dynamic_cast<turbodb::TurboTable*>(&table_);
  if (postgres_) {
    transaction_ = std::make_unique<db::PgTransaction>(*job_.Data.PSQLDatabase1);
  } else if (turbo) {
    // One transaction of the table file from the emptying to the last record.
    turbo->endWriteBatch();
    turbo->beginWriteBatch(std::numeric_limits<std::size_t>::max());
  }
  replacing_ = true;
  try {
    table_.emptyTable();
  } catch (...) {
    endReplacement(false);
    throw;
  }
}

void PhoneBookDestination::endReplacement(bool keep) {
  if (!replacing_) return;
  replacing_ = false;
  auto* turbo = dynamic_cast<turbodb::TurboTable*>(&table_);
  if (postgres_) {
    // Rolled back when it goes out of scope uncommitted.
    const std::unique_ptr<db::PgTransaction> transaction = std::move(transaction_);
    if (keep) {
      finish();
      transaction->commit();
    }
  } else if (turbo) {
    try {
      if (keep) {
        turbo->endWriteBatch();
      } else {
        turbo->cancelWriteBatch();
      }
    } catch (...) {
      turbo->cancelWriteBatch();
      turbo->beginWriteBatch();
      throw;
    }
    turbo->beginWriteBatch();
  }
}

int PhoneBookDestination::removeRecords(const std::function<bool(const std::string&)>& keep,
                                        const std::function<void(int)>& visited) {
  finish();
  if (!postgres_) table_.refresh();
  int deleted = 0;
  int count = 0;
  table_.first();
  while (!table_.eof()) {
    ++count;
    if (keep(table_.text(kKeyColumn))) {
      table_.next();
    } else {
      try {
        table_.deleteCurrent();
        ++deleted;
      } catch (const std::exception&) {
        // A record that cannot be deleted is passed.
        table_.cancel();
        table_.next();
      }
    }
    if (visited) visited(count);
  }
  finish();
  return deleted;
}

void PhoneBookDestination::finish() { flush(true); }

void PhoneBookDestination::flush(bool goOn) {
  if (postgres_) {
    static_cast<db::PgTable&>(table_).flushWrites();
  } else if (replacing_) {
    // The table file's one transaction of the replacement stays open.
  } else if (auto* turbo = dynamic_cast<turbodb::TurboTable*>(&table_)) {
    turbo->endWriteBatch();
    if (goOn) turbo->beginWriteBatch();
  }
}

}  // namespace harvelo::sources
