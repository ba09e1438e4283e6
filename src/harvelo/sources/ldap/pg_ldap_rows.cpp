/*
 * Writes the ldap rows to PostgreSQL inside one transaction opened by Begin, which also deletes
 * the old rows. Add queues rows into batches that COPY streams under the savepoint ldap_rows.
 * flush releases a good batch; when any part of the COPY failed, it rolls the batch back and
 * inserts it row by row, so only faulty rows are refused. Pictures of written rows go to the
 * picture table after each batch. Finish commits or undoes everything, and the destructor rolls
 * back whatever is left open.
 */
#include "harvelo/sources/ldap/pg_ldap_rows.h"

#include "common/text/utf8.h"
#include "db/postgres/pg_error.h"

namespace harvelo::ldapsource {
namespace {

// Column widths of the insert (characters).
constexpr std::size_t kTextWidth = 50;
constexpr std::size_t kFaxWidth = 35;
constexpr std::size_t kRefcodeWidth = 255;
constexpr std::size_t kTelWidth = 35;
constexpr std::size_t kRawTelWidth = 50;

// Same order as LdapRow and rowParams: seven text columns, then tel and rawtel for each number, 21
// in all.
const char* const kColumns =
    "name,info1,info2,info3,mail,fax,refcode,tel1,rawtel1,tel2,rawtel2,tel3,rawtel3,tel4,rawtel4,tel5,rawtel5,tel6,"
    "rawtel6,tel7,rawtel7";

db::PgParam cut(const std::string& value, std::size_t width) {
  // Cuts by characters, not bytes, so a multi-byte character is never split.
  return db::PgParam(std::string(text::firstCharacters(value, width)));
}

// Runs `work` inside a savepoint: a failure rolls back to it and is rethrown, the transaction goes on.
template <typename Work>
void inSavepoint(db::PgConnection& connection, const char* name, Work&& work) {
  connection.exec(std::string("SAVEPOINT ") + name);
  try {
    work();
  } catch (...) {
    // Undoes only the work's statements, so the enclosing transaction stays usable for the next
    // step.
    connection.exec(std::string("ROLLBACK TO SAVEPOINT ") + name);
    connection.exec(std::string("RELEASE SAVEPOINT ") + name);
    throw;
  }
  connection.exec(std::string("RELEASE SAVEPOINT ") + name);
}

}  // namespace

PgLdapRows::PgLdapRows(db::PgConnection& connection, PgLdapRowsSettings settings, LogFn log)
    : connection_(connection), settings_(std::move(settings)), log_(std::move(log)) {}

PgLdapRows::~PgLdapRows() {
  try {
    // Without Finish(true), everything the sink did is undone here.
    rollback();
  } catch (...) {
    // the connection ends the transaction when it closes
  }
}

void PgLdapRows::rollback() {
  copy_.reset();
  // Batch state is cleared first, so nothing queued survives the end of the transaction.
  batchSavepoint_ = batchFailed_ = false;
  pending_.clear();
  if (!inTransaction_) return;
  // Cleared before the exec, so a failing ROLLBACK is not sent again by the destructor.
  inTransaction_ = false;
  connection_.exec("ROLLBACK");
}

void PgLdapRows::Begin() {
  connection_.exec("BEGIN");
  inTransaction_ = true;
  try {
    if (settings_.sourceNameField.empty()) {
      // Without a source-name column the whole table is emptied; otherwise only this source's rows
      // are deleted.
      connection_.exec("delete from " + settings_.table);
    } else {
      connection_.exec("delete from " + settings_.table + " where " + settings_.sourceNameField + " = $1",
                       {settings_.sourceName});
    }
  } catch (...) {
    rollback();
    throw;
  }
}

std::string PgLdapRows::columnList() const {
  std::string columns = kColumns;
  if (!settings_.sourceNameField.empty()) columns += "," + settings_.sourceNameField;
  if (settings_.withImage) columns += ",image";
  return columns;
}

std::string PgLdapRows::insertSql() const {
  // Example: with a source-name column and images, the values are "$1" to "$23".
  const std::size_t perRow = 21 + (settings_.sourceNameField.empty() ? 0 : 1) + (settings_.withImage ? 1 : 0);
  std::string sql = "insert into " + settings_.table + " (" + columnList() + ") values (";
  for (std::size_t c = 1; c <= perRow; ++c) sql += (c > 1 ? ",$" : "$") + std::to_string(c);
  return sql + ')';
}

db::PgParams PgLdapRows::rowParams(const LdapEntryRow& row) const {
  const LdapRow& v = row.values;
  db::PgParams params{cut(v.name, kTextWidth),  cut(v.info1, kTextWidth), cut(v.info2, kTextWidth),
                      cut(v.info3, kTextWidth), cut(v.mail, kTextWidth),  cut(v.fax, kFaxWidth),
                      cut(v.refcode, kRefcodeWidth)};
  for (const TelephonePair& pair : v.tel) {
    params.push_back(cut(pair.shown, kTelWidth));
    params.push_back(cut(pair.dialable, kRawTelWidth));
  }
  if (!settings_.sourceNameField.empty()) params.emplace_back(settings_.sourceName);
  if (settings_.withImage) {
    // NULL for an entry without a picture; otherwise the picture is passed as a binary parameter.
    params.push_back(row.picture.empty() ? db::PgParam(std::nullopt) : db::PgParam(row.picture, true));
  }
  return params;
}

void PgLdapRows::Add(LdapEntryRow row) {
  db::PgParams params = rowParams(row);
  try {
    // A row the parameters cannot carry is refused here and never queued, so it cannot spoil a
    // batch.
    db::PgConnection::requireStorableParams(params);
  } catch (const std::exception& e) {
    log_(NotWrittenLine(row.dn, e.what()), "err");
    ++refused_;
    return;
  }
  // The first row of a batch opens the savepoint and the COPY.
  if (pending_.empty()) startBatch();
  if (!batchFailed_) {
    try {
      copy_->addRow(params);
    } catch (const std::exception&) {
      copy_.reset();  // the batch is written again row by row in flush()
      batchFailed_ = true;
    }
  }
  // Queued even after a COPY failure, so the row-by-row pass still writes it.
  pending_.push_back(std::move(row));
  // After a COPY failure copy_ is null, so only the row count can end the batch.
  if (pending_.size() >= kBatchRows || (copy_ && copy_->bytes() >= kBatchBytes)) flush();
}

void PgLdapRows::startBatch() {
  batchSavepoint_ = batchFailed_ = false;
  try {
    connection_.exec("SAVEPOINT ldap_rows");
    // Set only once the savepoint exists, so flush never rolls back to a savepoint that was not
    // made.
    batchSavepoint_ = true;
    copy_ = std::make_unique<db::PgCopyIn>(connection_,
                                           "copy " + settings_.table + " (" + columnList() + ") from stdin");
  } catch (const std::exception&) {
    batchFailed_ = true;  // written again row by row in flush()
  }
}

void PgLdapRows::flush() {
  if (pending_.empty()) return;
  if (!batchFailed_) {
    try {
      copy_->finish();
      copy_.reset();
      connection_.exec("RELEASE SAVEPOINT ldap_rows");
    } catch (const std::exception&) {
      copy_.reset();
      batchFailed_ = true;
    }
  }
  if (!batchFailed_) {
    // All queued rows count at once, because the COPY took the batch whole.
    written_ += static_cast<int>(pending_.size());
    std::vector<const LdapEntryRow*> rows;
    for (const LdapEntryRow& row : pending_) rows.push_back(&row);
    writePictureRows(rows);
  } else {
    if (batchSavepoint_) {
      try {
        // Discards the partial COPY before the rows are inserted again one by one.
        connection_.exec("ROLLBACK TO SAVEPOINT ldap_rows");
        connection_.exec("RELEASE SAVEPOINT ldap_rows");
      } catch (const std::exception&) {
        // the rows below report what broke
      }
    }
    insertRowByRow();
  }
  pending_.clear();
  batchSavepoint_ = batchFailed_ = false;
}

void PgLdapRows::insertRowByRow() {
  const std::string sql = insertSql();
  std::vector<const LdapEntryRow*> rows;
  for (const LdapEntryRow& row : pending_) {
    try {
      // Each row gets its own savepoint, so a refused row leaves the rows around it written.
      inSavepoint(connection_, "ldap_row", [&] { connection_.queryPrepared(sql, rowParams(row)); });
      ++written_;
      rows.push_back(&row);
    } catch (const std::exception& e) {
      if (db::connectionLostBy(e)) throw;  // nothing that follows can be written; the run says so once
      log_(NotWrittenLine(row.dn, e.what()), "err");
      ++refused_;
      if (!connection_.isConnected()) throw;  // the rest cannot be written either
    }
  }
  // Only rows that were written get their pictures.
  writePictureRows(rows);
}

void PgLdapRows::writePictureRows(const std::vector<const LdapEntryRow*>& rows) {
  if (settings_.pictureTable.empty()) return;
  const std::string& p = settings_.pictureTable;
  // Updates the first row whose line_name matches case-insensitively, found by its ctid, and
  // inserts a new row only when no row was updated.
  const std::string sql =
      "with found as (select ctid from " + p + " where upper(line_name) = upper($1) limit 1), "
      "changed as (update " + p + " set line_name = $1, source = 'harvelo', path = 'LDAP', image = $2, "
      "modified = localtimestamp where ctid in (select ctid from found) returning 1) "
      "insert into " + p + " (line_name, source, path, image, modified) "
      "select $1, 'harvelo', 'LDAP', $2, localtimestamp where not exists (select 1 from changed)";
  for (const LdapEntryRow* row : rows) {
    // Rows without a picture or a line value are skipped.
    if (row->picture.empty() || row->lineValue.empty()) continue;
    try {
      inSavepoint(connection_, "ldap_picture",
                  [&] { connection_.queryPrepared(sql, {row->lineValue, db::PgParam(row->picture, true)}); });
    } catch (const std::exception& e) {
      if (db::connectionLostBy(e)) throw;  // nothing that follows can be written; the run says so once
      // A failed picture is only logged; its row stays written and counted.
      log_(p + " error: " + e.what(), "err");
    }
  }
}

void PgLdapRows::Finish(bool keep) {
  if (!keep) {
    rollback();
    return;
  }
  try {
    // The last partial batch is written before the commit.
    flush();
    if (inTransaction_) {
      // Cleared before COMMIT, so the rollback in the catch sends no ROLLBACK after COMMIT was
      // sent.
      inTransaction_ = false;
      const db::PgResult result = connection_.query("COMMIT");
      // A transaction the server had to abort answers COMMIT with ROLLBACK.
      if (std::string(PQcmdStatus(result.get())) != "COMMIT") throw db::PgError("The server rolled the run back");
    }
  } catch (...) {
    rollback();
    // Nothing was kept, so the count of written rows goes back to 0.
    written_ = 0;
    throw;
  }
}

}  // namespace harvelo::ldapsource
