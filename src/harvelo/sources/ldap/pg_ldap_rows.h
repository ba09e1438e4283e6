#pragma once
// The ldap table on PostgreSQL as the LDAP run's sink: one transaction from the removal of the old rows to the
// last insert. Entries are streamed into the table with COPY in batches of up to kBatchRows rows (or
// kBatchBytes of data), each batch in a savepoint, each value cut to its column width first; a batch the
// server refuses is written again row by row, each row an INSERT with bound parameters in a savepoint of its
// own, so a refused row fails alone. A failure that means the connection to the server is lost is thrown
// as it is, without a line of its own. Pictures go into the row's image column; the picture row of the name list
// follows its row.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "db/postgres/pg_connection.h"
#include "db/postgres/pg_copy_in.h"
#include "harvelo/sources/ldap/ldap_row_sink.h"

namespace harvelo::ldapsource {

struct PgLdapRowsSettings {
  std::string table;             // [Ziel] TableName, checked
  std::string sourceNameField;   // [Ziel] Quellenfeld, checked; empty: none
  std::string sourceName;        // FSourceName
  bool withImage = false;        // the image attribute is configured
  std::string pictureTable;      // the name list's picture table when picture rows are written; else empty
};

class PgLdapRows : public LdapRowSink {
 public:
  static constexpr std::size_t kBatchRows = 1000;
  static constexpr std::size_t kBatchBytes = 4 * 1024 * 1024;
  using LogFn = std::function<void(const std::string& text, const std::string& category)>;

  PgLdapRows(db::PgConnection& connection, PgLdapRowsSettings settings, LogFn log);
  ~PgLdapRows() override;

  void Begin() override;
  void Add(LdapEntryRow row) override;
  int Written() const override { return written_; }
  void Finish(bool keep) override;

 private:
  db::PgConnection& connection_;
  PgLdapRowsSettings settings_;
  LogFn log_;
  bool inTransaction_ = false;
  int written_ = 0;
  std::vector<LdapEntryRow> pending_;  // the rows of the batch under way
  std::unique_ptr<db::PgCopyIn> copy_;  // the batch's copy, while it goes on
  bool batchSavepoint_ = false;         // the batch's savepoint is set
  bool batchFailed_ = false;            // the batch is to be written again row by row

  void startBatch();
  void flush();
  db::PgParams rowParams(const LdapEntryRow& row) const;
  std::string columnList() const;
  std::string insertSql() const;
  void insertRowByRow();
  void writePictureRows(const std::vector<const LdapEntryRow*>& rows);
  void rollback();
};

}  // namespace harvelo::ldapsource
