#include "delete_phase_test_support.h"

#include <gtest/gtest.h>

#include <sstream>

#include "db/dbase/dbase_dataset.h"
#include "harvelo/engine/job.h"
#include "platform/dbase/dbase_table.h"
#include "platform/dbase/table_operations.h"
#include "db/turbodb/turbo_table.h"
#include "sqlite_test_file.h"

namespace harvelo::deletephase::test {

namespace {

using harvelo::test::runSqliteScript;

const std::vector<std::string> kTextFields = {"SCHLUESSEL", "NAME",  "MERKER",  "QUELLE",    "BUERO",     "BUERO_NR",
                                              "MOBIL",      "MOBIL_NR", "ALTERNATIV", "ALTERN_NR", "PRIVAT", "PRIVAT_NR"};

void Fill(db::TableDataSet& table, const DestRow& row) {
  table.append();
  table.setText("SCHLUESSEL", row.key);
  table.setText("NAME", row.name);
  table.setValue("MERKER", row.marker);
  table.setValue("QUELLE", row.source);
  table.setText("BUERO", row.buero);
  table.setText("MOBIL", row.mobil);
  table.setText("ALTERNATIV", row.alternativ);
  table.setText("PRIVAT", row.privat);
  table.post();
}

}  // namespace

std::string KindName(TableKind kind) { return kind == TableKind::TurboDb ? "TurboDb" : "Dbase"; }

std::string JobText(const std::string& destinationSwitch, const std::string& zielLines,
                    const std::string& defaultsLines) {
  return "[Defaults]\n" + defaultsLines + destinationSwitch +
         "=1\nLoesche_nicht_vorhandene=1\nBestaetige_Loeschen=0\n"
         "[Quelle]\nAnzahl=1\nq1=lastname\nSchluessel=id\n"
         "[Ziel]\n" +
         zielLines +
         "TableName=phone\nindexName=schluessel\nSchluessel=schluessel\nMerkerfeld=merker\n"
         "Quellenfeld=quelle\nz1=name\n";
}

TableDestination::TableDestination(TableKind kind, harvelo::test::StartedJob& started, const std::vector<DestRow>& rows)
    : kind_(kind), started_(started), folder_(started.programFolder() / "destination") {
  std::filesystem::create_directories(folder_);
  engine::Job& job = started.job();
  if (kind == TableKind::Dbase) {
    std::vector<dbase::FieldDef> fields;
    for (const auto& name : kTextFields) fields.push_back({name, 'C', 30, 0});
    dbase::createTable(folder_ / "phone.dbf", fields, {{"SCHLUESSEL", "SCHLUESSEL", "", false, false}});
  } else {
    std::string columns;
    for (const auto& name : kTextFields) columns += (columns.empty() ? "" : ", ") + name + " varchar(30)";
    runSqliteScript(folder_ / "phone.tdb",
                    "create table phone (" + columns + "); create index schluessel on phone (schluessel);");
  }
  auto table = OpenFresh();
  for (const DestRow& row : rows) Fill(*table, row);
  table->first();
  (kind == TableKind::Dbase ? job.Data.Table2 : job.Data.Table4) = std::move(table);
}

TableDestination::~TableDestination() {
  engine::Job& job = started_.job();
  (kind_ == TableKind::Dbase ? job.Data.Table2 : job.Data.Table4).reset();
}

db::TableDataSet& TableDestination::table() {
  engine::Job& job = started_.job();
  return *(kind_ == TableKind::Dbase ? job.Data.Table2 : job.Data.Table4);
}

std::unique_ptr<db::TableDataSet> TableDestination::OpenFresh() {
  std::unique_ptr<db::TableDataSet> table;
  if (kind_ == TableKind::Dbase) {
    auto t = std::make_unique<db::DbaseDataSet>();
    t->setDatabaseName(folder_.string());
    t->setTableName("phone.dbf");
    table = std::move(t);
  } else {
    auto t = std::make_unique<turbodb::TurboTable>();
    t->setDatabaseName(folder_.string());
    t->setTableName("phone");
    table = std::move(t);
  }
  table->setIndexName("schluessel");
  table->open();
  return table;
}

std::vector<std::string> TableDestination::Keys() {
  auto table = OpenFresh();
  std::vector<std::string> keys;
  for (table->first(); !table->eof(); table->next()) keys.push_back(table->text("SCHLUESSEL"));
  return keys;
}

std::vector<std::string> TableDestination::Markers() {
  auto table = OpenFresh();
  std::vector<std::string> markers;
  for (table->first(); !table->eof(); table->next())
    markers.push_back(table->text("SCHLUESSEL") + "=" + table->text("MERKER"));
  return markers;
}

std::string TableDestination::Value(const std::string& key, const std::string& field) {
  auto table = OpenFresh();
  if (!table->findKey({key})) throw std::runtime_error("no record " + key);
  return table->text(field);
}

namespace {

class DbaseRecordLock : public TableDestination::Lock {
 public:
  DbaseRecordLock(const std::filesystem::path& file, const std::string& key) {
    table_.open(file, dbase::Access::Shared);
    table_.setIndexName("SCHLUESSEL");
    if (!table_.findKey({key})) throw std::runtime_error("no record " + key);
    table_.edit();  // holds the record lock until cancelled
  }
  ~DbaseRecordLock() override { table_.cancel(); }

 private:
  dbase::DbaseTable table_;
};

class TurboTrigger : public TableDestination::Lock {
 public:
  TurboTrigger(std::filesystem::path file, const std::string& key) : file_(std::move(file)) {
    for (const char* action : {"delete", "update"})
      runSqliteScript(file_, std::string("create trigger locked_") + action + " before " + action +
                                 " on phone when old.schluessel = '" + key + "' begin select raise(abort, 'record is locked'); end;");
  }
  ~TurboTrigger() override {
    try {
      runSqliteScript(file_, "drop trigger locked_delete; drop trigger locked_update;");
    } catch (...) {
    }
  }

 private:
  std::filesystem::path file_;
};

}  // namespace

std::unique_ptr<TableDestination::Lock> TableDestination::LockRecord(const std::string& key) {
  if (kind_ == TableKind::Dbase) return std::make_unique<DbaseRecordLock>(folder_ / "phone.dbf", key);
  return std::make_unique<TurboTrigger>(folder_ / "phone.tdb", key);
}

std::vector<std::string> LogLines(const harvelo::test::StartedJob& started) {
  std::istringstream in(started.maskedLog());
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) {
    const std::string prefix = "<time> ";
    if (line.rfind(prefix, 0) == 0) lines.push_back(line.substr(prefix.size()));
  }
  return lines;
}

bool ContainsRun(const std::vector<std::string>& lines, const std::vector<std::string>& expected) {
  if (expected.empty()) return true;
  for (std::size_t start = 0; start + expected.size() <= lines.size(); ++start) {
    bool all = true;
    for (std::size_t i = 0; all && i < expected.size(); ++i) all = lines[start + i] == expected[i];
    if (all) return true;
  }
  return false;
}

}  // namespace harvelo::deletephase::test
