#pragma once
// The row of the table wxnames that holds a run's name list: ini_name (the job's ininame, matched without
// regard to case), ini_values (the entries, each followed by CR LF) and date_time (time of the last update).
// The table is the telephony product's own: it is read and written, never created.
#include <chrono>
#include <string>
#include <vector>

#include "harvelo/namelist/name_list_state.h"

namespace harvelo::db {
class PgConnection;
}

namespace harvelo::namelist {

// The text stored in ini_values: every entry followed by CR LF.
std::string NameListText(const std::vector<std::string>& nameLines);

// Writes the name list into wxnames on the destination connection (which connects again by itself when a
// scheduled run has closed it). The row is found by comparing upper(ini_name) with upper(iniName) on the
// server, so both sides follow the same case rules, also for letters beyond ASCII. Without a row a new one is
// appended (ini_name as written in the job file, ini_values; date_time keeps the table's default); with one,
// the row found first (one whose ini_name equals iniName exactly, when there is one) gets ini_values and
// date_time := now.
// Logs "wxnames <iniName> with <n> entries written" ("inf") or, when the row cannot be written (no table, no
// connection, a column missing), "wxnames <iniName> with <n> errors" ("err"), n being the number of entries,
// followed by the reason (the server's message, "err").
// Never throws; returns whether the row was written. An empty list writes nothing and returns false.
bool WriteNameListRow(db::PgConnection& destination, const std::string& iniName,
                      const std::vector<std::string>& nameLines, const LogSink& log,
                      std::chrono::system_clock::time_point now = std::chrono::system_clock::now());

}  // namespace harvelo::namelist
