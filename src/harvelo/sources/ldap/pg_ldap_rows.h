#pragma once
// The ldap table on PostgreSQL as the LDAP run's sink: one transaction from the removal of the old rows to the
// last insert. Entries go in as multi-row inserts of up to kBatchRows rows, every value a bound parameter, each
// value cut to its column width first; a batch the server refuses is written again row by row, each row in a
// savepoint of its own, so a refused row fails alone. Pictures go into the row's image column; the picture row
// of the name list follows its row.
#include <functional>
#include <string>
#include <vector>

#include "db/postgres/pg_connection.h"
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
  static constexpr std::size_t kBatchRows = 200;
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
  std::vector<LdapEntryRow> pending_;
  std::string fullBatchSql_;

  void flush();
  db::PgParams rowParams(const LdapEntryRow& row) const;
  std::string insertSql(std::size_t rows) const;
  void insertRowByRow();
  void writePictureRows(const std::vector<const LdapEntryRow*>& rows);
  void rollback();
};

}  // namespace harvelo::ldapsource
