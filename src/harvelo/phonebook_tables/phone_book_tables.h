#pragma once
// Probes the PostgreSQL tables the synchronisation program writes and creates them when they are missing:
// the standard phone book, the `ldap` table, the `outlook_shared` table and the picture tables. Each
// method returns true when the table exists or was created. Table names must follow the identifier rules
// (db/dataset/sql_identifiers.h) and are used unquoted.
// Two programs that find the same table missing at the same time both create it; the server lets one of them
// (the creation is one transaction) and refuses the other ("already exists", or a unique violation in its
// catalog). The phone-book, ldap and outlook_shared tables are then probed again: a table the other made
// meanwhile is used, with an information line instead of the creation's error lines.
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
  // Called with the table's name after a probe found a phone-book, ldap or outlook_shared table missing, just
  // before it is created. By default the program tests' pause, never set in production:
  // HARVELO_TEST_HOOK_PAUSE_TABLE_CREATION=<path> (common/files/test_hook_pause.h), so that a test can bring
  // two processes to this point before either creates the table.
  void setBeforeCreate(std::function<void(const std::string& tableName)> beforeCreate) {
    beforeCreate_ = std::move(beforeCreate);
  }

  bool EnsurePhoneBookTable(const std::string& tableName);
  bool EnsureLdapTable(const std::string& tableName);
  bool EnsureOutlookTable(const std::string& tableName, db::PgConnection& database);
  bool EnsurePictureTable(const std::string& tableName);

 private:
  struct Texts;
  db::PgConnection& connection_;
  LogSink log_;
  std::function<int()> random_;
  std::function<void(const std::string&)> beforeCreate_;

  bool ensureLayoutTable(db::PgConnection& connection, const std::string& tableName, const TableLayout& layout,
                         const Texts& texts);
  bool nameIsUsable(const std::string& tableName);
};

}  // namespace harvelo::phonebook
