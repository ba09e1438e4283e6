#include "harvelo/run/table_record_loop.h"

#include <functional>
#include <stdexcept>

#include "harvelo/destinations/destination_factory.h"
#include "harvelo/engine/job.h"
#include "harvelo/namelist/name_list_entry.h"
#include "harvelo/opening/live_components.h"
#include "harvelo/run/record_key.h"
#include "harvelo/run/record_outcome.h"
#include "harvelo/run/record_sync.h"

namespace harvelo::run {

namespace {

constexpr const char* kNoKey = "a source record without a usable key could not be matched in the destination";

db::DataSet& SourceDataSet(engine::Job& job) {
  db::DataSet* source = opening::TableOrOdbcSource(job);
  if (source == nullptr || !source->isOpen()) throw std::runtime_error("The source data set is not open");
  return *source;
}

// The record key of the current source record, or nothing when it cannot be built (logged and counted).
std::optional<std::string> RecordKey(engine::Job& job, RunValues& values, const std::vector<std::string>& fields,
                                     const FieldTextReader& read) {
  std::string key;
  try {
    key = JoinKeyFields(fields, read);
  } catch (const std::exception& e) {
    job.LogLine(e.what(), "err");
    CountFailedRecord(job);
    values.BlockDeletePhase(kNoKey);
    return std::nullopt;
  }
  if (job.FKeyDigitsOnly) key = ConvertedDigits(key);
  if (key.empty()) {
    job.LogLine("Record " + std::to_string(values.progressCount) +
                    " of the source has an empty key and was not processed",
                "err");
    CountFailedRecord(job);
    values.BlockDeletePhase(kNoKey);
    return std::nullopt;
  }
  if (job.FSourceNameInKey) key = job.FSourceName + "_" + key;
  return key;
}

// Moves the source cursor (`move`): false when the source cannot be read on (a file cut short while it is read,
// a record that cannot be read, a failed fetch). The run then ends with errors and without its delete phase,
// which would delete the records of every source record not read.
bool ReadOn(engine::Job& job, RunValues& values, const std::function<void()>& move) {
  try {
    move();
    return true;
  } catch (const std::exception& e) {
    job.LogLine("The source could not be read to its end (" + std::to_string(values.progressCount) +
                    " records read): " + e.what(),
                "err");
    job.FHadErrors = true;
    values.BlockDeletePhase(kNotReadToItsEnd);
    return false;
  }
}

}  // namespace

void SyncTableRecords(engine::Job& job, RunValues& values) {
  db::DataSet& source = SourceDataSet(job);
  RecordSyncOptions options;
  options.deleteOption = job.Ui().IsChecked(engine::Control::CheckBox1);
  const auto destination = destinations::DestinationOf(job).LoopRecords(job, values, options.deleteOption);
  const std::vector<std::string> keyFields =
      KeyFieldNames(job.FSourceKeyField, job.FSourceKeyField2, job.FSourceKeyField3, job.FSourceKeyField4);
  const FieldTextReader read = [&source](const std::string& field) {
    if (field.empty()) throw std::runtime_error("A key field of the source has no name");
    return source.text(field);
  };

  for (bool readable = ReadOn(job, values, [&] { source.first(); }); readable && !source.eof();
       readable = ReadOn(job, values, [&] { source.next(); })) {
    if (!BeginSourceRecord(job, values)) break;
    if (job.FNameList.FNamesMode) {
      namelist::ReadNameListValues(job.FNameList, source);
      namelist::AddNameListEntry(job.FNameList, job.FNameLines);
    }
    std::optional<std::string> key = RecordKey(job, values, keyFields, read);
    if (!key) continue;
    SyncKeyedRecord(job, values, *destination, std::move(*key), read, options);
  }
  destination->Finish();
}

}  // namespace harvelo::run
