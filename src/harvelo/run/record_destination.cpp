/*
 * Chooses the record destination for the record loops. A destination that the factory knows for
 * the job supplies its own; otherwise the table Table2 is used, where each lookup narrows the
 * table to a key range on its current index. The range is cleared before an append and after a
 * record is reviewed, so that the next lookup and the append see the whole table.
 */
#include "harvelo/run/record_destination.h"

#include <stdexcept>

#include "common/ini/job_file_keys.h"
#include "common/text/utf8.h"
#include "db/dbase/dbase_dataset.h"
#include "db/odbc/odbc_query.h"
#include "harvelo/destinations/base/required_component.h"
#include "harvelo/destinations/base/sql_lookup.h"
#include "harvelo/destinations/destination_factory.h"
#include "harvelo/engine/job.h"

namespace harvelo::run {

namespace keys = jobfile::keys;
using destinations::Required;
using engine::TDestinationKind;

namespace {

// dBase (Table2): a key range on the table's current index.
class TableDestination : public RecordDestination {
 public:
  TableDestination(db::TableDataSet& table, std::optional<int> keyWidth) : table_(table), keyWidth_(keyWidth) {}
  bool WritesKpxNumbers() const override { return false; }
  bool KeyFits(const std::string& key) const override {
    // Without a known width every key fits; the width counts characters, not bytes, so a key of
    // ten umlauts fits a field ten wide.
    return !keyWidth_ || text::characterCount(key) <= static_cast<std::size_t>(*keyWidth_);
  }
  db::DataSet& Data() override { return table_; }

  int Lookup(std::string& key) override {
    table_.setRange({key});
    return static_cast<int>(table_.recordCount());
  }
  void BeforeAppend() override { table_.clearRange(); }
  void AfterAppend() override { table_.refresh(); }
  void AfterReview() override { table_.clearRange(); }

 private:
  db::TableDataSet& table_;
  std::optional<int> keyWidth_;  // characters of the key field (dBase)
};

// The width of the dBase destination's key field ([Ziel] Schluessel), when it has one.
std::optional<int> DbaseKeyWidth(const engine::Job& job, db::TableDataSet& table) {
  const auto* dbase = dynamic_cast<const db::DbaseDataSet*>(&table);
  // Only a dBase table with a named key field gets a width; other tables, and jobs without a
  // destination key field, accept keys of any length.
  if (dbase == nullptr || job.FDestKeyField.empty()) return std::nullopt;
  return dbase->fieldWidth(job.FDestKeyField);
}

}  // namespace

std::unique_ptr<RecordDestination> MakeLoopDestination(engine::Job& job, RunValues& values, bool deleteOption) {
  if (destinations::Destination* destination = destinations::DestinationOf(job)) {
    return destination->LoopRecords(job, values, deleteOption);
  }
  return MakeRecordDestination(job);
}

std::unique_ptr<RecordDestination> MakeRecordDestination(engine::Job& job) {
  if (destinations::Destination* destination = destinations::DestinationOf(job)) return destination->Records(job);
  switch (job.FDestinationKind) {
    case TDestinationKind::dkOdbc: break;
    case TDestinationKind::dkPostgres: break;
    case TDestinationKind::dkTurboDb: break;
    case TDestinationKind::dkDbase: break;
  }
  // Kinds without a factory destination fall through to Table2, and Required throws when it is not
  // available.
  db::TableDataSet& table = Required(job.Data.Table2, "Table2");
  return std::make_unique<TableDestination>(table, DbaseKeyWidth(job, table));
}

}  // namespace harvelo::run
