#pragma once
// Destination tables of the delete-phase tests (real dBase files through the dBase data set, real
// TurboDB tables in SQLite files), the job around them, and the log lines a job wrote.
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "db/dataset/dataset.h"
#include "job_fixture.h"

namespace harvelo::deletephase::test {

enum class TableKind { TurboDb, Dbase };
std::string KindName(TableKind kind);
inline void PrintTo(TableKind kind, std::ostream* os) { *os << KindName(kind); }

struct DestRow {
  std::string key;
  std::string name;
  std::optional<std::string> marker;
  std::optional<std::string> source;
  std::string buero = {}, mobil = {}, alternativ = {}, privat = {};
};

// The job file of a test: the destination kind's switch, the key, marker, source-name and first mapped
// field. `zielLines` and `defaultsLines` go first into their sections (the first of two equal keys wins).
std::string JobText(const std::string& destinationSwitch, const std::string& zielLines = {},
                    const std::string& defaultsLines = {});

// A destination table with the phone-book fields the phases use, filled with rows and opened into the job
// (Table4 or Table2), ordered by the key.
class TableDestination {
 public:
  TableDestination(TableKind kind, harvelo::test::StartedJob& started, const std::vector<DestRow>& rows);
  ~TableDestination();

  db::TableDataSet& table();
  // (key, marker as "<NULL>" or its text, source) of every record, read afresh, in key order.
  std::vector<std::string> Keys();
  std::vector<std::string> Markers();
  // The value of a field of the record with the key, read afresh.
  std::string Value(const std::string& key, const std::string& field);

  // Keeps the record with the key from being changed or deleted until the returned object goes (a
  // record lock held by another user for dBase; a trigger that refuses the change for TurboDB).
  class Lock {
   public:
    virtual ~Lock() = default;
  };
  std::unique_ptr<Lock> LockRecord(const std::string& key);

 private:
  TableKind kind_;
  harvelo::test::StartedJob& started_;
  std::filesystem::path folder_;
  std::unique_ptr<db::TableDataSet> OpenFresh();
};

// The log lines of the job as "(category): message", in order.
std::vector<std::string> LogLines(const harvelo::test::StartedJob& started);
// True when `lines` holds `expected` as consecutive lines.
bool ContainsRun(const std::vector<std::string>& lines, const std::vector<std::string>& expected);

}  // namespace harvelo::deletephase::test
