#pragma once
// Probes the PostgreSQL tables the synchronisation program writes and creates them when they are missing:
// the standard phone book, the `ldap` table, the `outlook_shared` table and the picture tables. Each
// method returns true when the table exists or was created. Table names must follow the identifier rules
// (db/dataset/sql_identifiers.h) and are used unquoted.
#include <functional>
#include <string>

#include "db/postgres/pg_connection.h"
#include "harvelo/phonebook_tables/table_layouts.h"

namespace harvelo::phonebook {

// Receives the log lines: text and category ("inf", "err", "ext").
using LogSink = std::function<void(const std::string& text, const std::string& category)>;

// True when a failed probe means "the table does not exist": SQLSTATE 42P01, or a server message that
// contains "does not exist" or "existiert nicht" in any case.
bool isMissingTableError(const std::string& message, const std::string& sqlState);

class PhoneBookTables {
 public:
  // connection: the destination connection the probes and creations run on.
  PhoneBookTables(db::PgConnection& connection, LogSink log);

  // Source of the number r (0 to 9998) that every index name of one creation carries; by default a
  // generator seeded from the clock.
  void setRandomSource(std::function<int()> random) { random_ = std::move(random); }

  bool EnsurePhoneBookTable(const std::string& tableName);
  bool EnsureLdapTable(const std::string& tableName);
  bool EnsureOutlookTable(const std::string& tableName, db::PgConnection& database);
  bool EnsurePictureTable(const std::string& tableName);

 private:
  struct Texts;
  db::PgConnection& connection_;
  LogSink log_;
  std::function<int()> random_;

  bool ensureLayoutTable(db::PgConnection& connection, const std::string& tableName, const TableLayout& layout,
                         const Texts& texts);
  bool nameIsUsable(const std::string& tableName);
};

}  // namespace harvelo::phonebook
