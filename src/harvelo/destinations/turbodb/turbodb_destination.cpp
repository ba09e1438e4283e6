#include "harvelo/destinations/turbodb/turbodb_destination.h"

#include "db/turbodb/turbo_table.h"
#include "harvelo/destinations/base/required_component.h"
#include "harvelo/engine/job.h"
#include "harvelo/opening/dataset_events.h"
#include "harvelo/opening/live_components.h"
#include "harvelo/opening/start_rule.h"

namespace harvelo::destinations {

namespace {

class TurboDbRecords : public FileTableRecords {
 public:
  using FileTableRecords::FileTableRecords;
  bool TakesNotesOrigin() const override { return true; }
  int Lookup(std::string& key) override {
    table_.clearRange();
    return FileTableRecords::Lookup(key);
  }
  void AfterAppend() override {
    table_.clearRange();
    FileTableRecords::AfterAppend();
  }
};

}  // namespace

void TurboDbDestination::Open(engine::Job& job) {
  turbodb::TurboTable& table = opening::PrepareTable4(job);
  if (table.isOpen()) return;
  try {
    table.open();
  } catch (const std::exception& e) {
    job.ShowOrLogError(std::string(e.what()) + "\r" + "Can not open destination " + job.Table4.DatabaseName + " " +
                       job.Table4.TableName);
    return;
  }
  opening::Table2AfterOpen(job);
}

bool TurboDbDestination::Usable(const opening::OpenStates& states) const { return states.Table4; }

bool TurboDbDestination::UsableAfterSourceOpened(const opening::OpenStates& states) const {
  // As a source opens, a dBase table opened by a double-click on the destination caption counts too.
  return states.Table2 || states.Table4;
}

void TurboDbDestination::RefreshView(engine::Job& job) {
  if (db::TableDataSet* table = job.Data.Table4.get()) {
    table->clearRange();
    table->refresh();
    table->first();
  }
}

std::unique_ptr<RecordDestination> TurboDbDestination::Records(engine::Job& job) {
  return std::make_unique<TurboDbRecords>(Required(job.Data.Table4, "Table4"));
}

db::TableDataSet* TurboDbDestination::Table(const engine::Job& job) const { return job.Data.Table4.get(); }

const engine::TableComponent& TurboDbDestination::Settings(const engine::Job& job) const { return job.Table4; }

std::optional<std::filesystem::path> TurboDbDestination::LockFile(const db::TableDataSet& table) const {
  const auto* turbo = dynamic_cast<const turbodb::TurboTable*>(&table);
  if (turbo == nullptr) return std::nullopt;
  return turbodb::turboTableFile(turbo->databaseName(), turbo->tableName());
}

void TurboDbDestination::AfterDeleteWalk(db::TableDataSet& table) {
  table.clearRange();
  table.refresh();
}

}  // namespace harvelo::destinations
