#include "harvelo/namelist/name_list_row.h"

#include <ctime>
#include <exception>

#include "db/postgres/pg_connection.h"

namespace harvelo::namelist {
namespace {

constexpr const char* kFindRow =
    "select ctid from wxnames where upper(ini_name) = upper($1) order by (ini_name = $1) desc limit 1 for update";
constexpr const char* kAppendRow = "insert into wxnames (ini_name, ini_values) values ($1, $2)";
constexpr const char* kUpdateRow = "update wxnames set ini_values = $1, date_time = $2 where ctid = $3";

// Local date and time with the offset from UTC ("2026-12-14 10:15:00+0100"): a timestamp column takes the
// local wall time, a timestamp with time zone column the right instant.
std::string localTimestampText(std::chrono::system_clock::time_point when) {
  const std::time_t seconds = std::chrono::system_clock::to_time_t(when);
  std::tm local{};
  localtime_r(&seconds, &local);
  char buffer[64];
  const std::size_t length = std::strftime(buffer, sizeof buffer, "%Y-%m-%d %H:%M:%S%z", &local);
  return std::string(buffer, length);
}

void writeRow(db::PgConnection& destination, const std::string& iniName, const std::string& text,
              std::chrono::system_clock::time_point now) {
  db::PgTransaction transaction(destination);
  db::PgResult found = destination.query(kFindRow, {iniName});
  if (found.rowCount() == 0) {
    destination.exec(kAppendRow, {iniName, text});
  } else {
    destination.exec(kUpdateRow, {text, localTimestampText(now), std::string(found.text(0, 0))});
  }
  transaction.commit();
}

}  // namespace

std::string NameListText(const std::vector<std::string>& nameLines) {
  std::string text;
  for (const auto& entry : nameLines) text += entry + "\r\n";
  return text;
}

bool WriteNameListRow(db::PgConnection& destination, const std::string& iniName,
                      const std::vector<std::string>& nameLines, const LogSink& log,
                      std::chrono::system_clock::time_point now) {
  if (nameLines.empty()) return false;
  const std::string count = std::to_string(nameLines.size());
  try {
    writeRow(destination, iniName, NameListText(nameLines), now);
  } catch (const std::exception& e) {
    log("wxnames " + iniName + " with " + count + " errors", "err");
    log(e.what(), "err");
    return false;
  }
  log("wxnames " + iniName + " with " + count + " entries written", "inf");
  return true;
}

}  // namespace harvelo::namelist
