#include "harvelo/phonebook_tables/phone_book_tables.h"

#include <chrono>
#include <random>

#include "common/files/test_hook_pause.h"
#include "db/dataset/field_list.h"
#include "db/dataset/sql_identifiers.h"
#include "harvelo/phonebook_tables/table_layouts.h"

namespace harvelo::phonebook {

// Log texts and categories of one layout.
struct PhoneBookTables::Texts {
  bool logChecking;
  std::string createCategory;
  bool quotedName;  // success and failure lines show the name in double quotes
};

namespace {

int clockSeededRandom() {
  static std::mt19937 generator(
      static_cast<unsigned>(std::chrono::system_clock::now().time_since_epoch().count()));
  return std::uniform_int_distribution<int>(0, 9998)(generator);
}

// HARVELO_TEST_HOOK_PAUSE_TABLE_CREATION (setBeforeCreate).
void PauseForTestBeforeCreation(const std::string& tableName) {
  const std::string path = files::TestHookValue("HARVELO_TEST_HOOK_PAUSE_TABLE_CREATION");
  if (!path.empty()) files::PauseAtTestHook(path, tableName);
}

// The server refused a creation because the table, or its row type, was made meanwhile: "already exists"
// (42P07), or a unique violation in the catalog when both creations ran at the same time (23505).
bool MadeMeanwhileError(const db::PgError& e) { return e.sqlState() == "42P07" || e.sqlState() == "23505"; }

}  // namespace

bool isMissingTableError(const std::string& message, const std::string& sqlState) {
  if (sqlState == "42P01") return true;
  const std::string upper = db::asciiUpper(message);
  return upper.find("DOES NOT EXIST") != std::string::npos || upper.find("EXISTIERT NICHT") != std::string::npos;
}

PhoneBookTables::PhoneBookTables(db::PgConnection& connection, LogSink log)
    : connection_(connection),
      log_(std::move(log)),
      random_(&clockSeededRandom),
      beforeCreate_(&PauseForTestBeforeCreation) {}

bool PhoneBookTables::nameIsUsable(const std::string& tableName) {
  try {
    db::requireTableName(tableName);
    return true;
  } catch (const db::InvalidIdentifierError& e) {
    log_(e.what(), "err");
    return false;
  }
}

bool PhoneBookTables::ensureLayoutTable(db::PgConnection& connection, const std::string& tableName,
                                        const TableLayout& layout, const Texts& texts) {
  const int r = random_();
  if (texts.logChecking) log_("Checking table " + tableName, "ext");
  if (tableName.empty()) return false;  // the server refuses an empty name without "does not exist"
  if (!nameIsUsable(tableName)) return false;
  try {
    // A server that cannot be reached, or a database that does not exist, is no missing table: its reason
    // is reported when the destination is opened, and nothing is created.
    if (!connection.isConnected()) connection.connect();
  } catch (const db::PgError&) {
    return false;
  }
  const auto probe = [&] { connection.query("select * from " + tableName + " where uid = 0"); };
  try {
    probe();
    return true;
  } catch (const db::PgError& e) {
    if (!isMissingTableError(e.what(), e.sqlState())) return false;
  }
  const std::string shown = texts.quotedName ? "\"" + tableName + "\"" : tableName;
  log_("create table " + tableName, texts.createCategory);
  if (beforeCreate_) beforeCreate_(tableName);
  try {
    connection.execScript(createTableScript(layout, tableName, r));
  } catch (const db::PgError& e) {
    if (MadeMeanwhileError(e)) {
      try {
        probe();
        log_(shown + " was created by another program meanwhile", texts.createCategory);
        return true;
      } catch (const db::PgError&) {
        // Still not usable (a table without a uid column, say): the creation's error is the answer.
      }
    }
    log_(std::string(db::PgError::kClassName) + ": " + e.what(), "err");
    log_(shown + " creating error", "err");
    return false;
  }
  log_(shown + " created", texts.createCategory);
  return true;
}

bool PhoneBookTables::EnsurePhoneBookTable(const std::string& tableName) {
  return ensureLayoutTable(connection_, tableName, phoneBookLayout(), {true, "ext", true});
}

bool PhoneBookTables::EnsureLdapTable(const std::string& tableName) {
  return ensureLayoutTable(connection_, tableName, ldapLayout(), {false, "ext", false});
}

bool PhoneBookTables::EnsureOutlookTable(const std::string& tableName, db::PgConnection& database) {
  return ensureLayoutTable(database, tableName, outlookLayout(), {false, "inf", false});
}

bool PhoneBookTables::EnsurePictureTable(const std::string& tableName) {
  if (tableName.empty()) return false;
  if (!nameIsUsable(tableName)) return false;
  try {
    connection_.query("select * from " + tableName + " limit 0");
    return true;
  } catch (const db::PgError&) {
    // created whatever the reason of the failure; a creation that cannot work reports why
  }
  try {
    connection_.execScript(createPictureTableScript(tableName));
    return true;
  } catch (const db::PgError& e) {
    log_(e.what(), "err");
    return false;
  }
}

}  // namespace harvelo::phonebook
