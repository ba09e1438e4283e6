#include "harvelo/run/table_record_loop.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <map>
#include <stdexcept>
#include <unordered_set>

#include "db/dbase/dbase_dataset.h"
#include "harvelo/destinations/destination_factory.h"
#include "harvelo/engine/job.h"
#include "harvelo/namelist/name_list_entry.h"
#include "harvelo/opening/live_components.h"
#include "harvelo/run/nul_refusal.h"
#include "harvelo/run/record_key.h"
#include "harvelo/run/record_outcome.h"
#include "harvelo/run/record_sync.h"
#include "harvelo/run/source_key_walk.h"
#include "harvelo/run/test_hook_source_pause.h"

namespace harvelo::run {

namespace {

constexpr const char* kNoKey = "a source record without a usable key could not be matched in the destination";

db::DataSet& SourceDataSet(engine::Job& job) {
  db::DataSet* source = opening::TableOrOdbcSource(job);
  if (source == nullptr || !source->isOpen()) throw std::runtime_error("The source data set is not open");
  return *source;
}

KeyRules KeyRulesOf(const engine::Job& job) { return {job.FKeyDigitsOnly, job.FSourceNameInKey, job.FSourceName}; }

// The record key of the current source record, or nothing when it cannot be built (logged and counted).
std::optional<std::string> RecordKey(engine::Job& job, RunValues& values, const std::vector<std::string>& fields,
                                     const FieldTextReader& read) {
  std::string key;
  try {
    key = SourceRecordKey(fields, read, KeyRulesOf(job));
  } catch (const std::exception& e) {
    job.LogLine(e.what(), "err");
    CountFailedRecord(job);
    values.BlockDeletePhase(kNoKey);
    return std::nullopt;
  }
  if (key.empty()) {
    job.LogLine("Record " + std::to_string(values.progressCount) +
                    " of the source has an empty key and was not processed",
                "err");
    CountFailedRecord(job);
    values.BlockDeletePhase(kNoKey);
    return std::nullopt;
  }
  return key;
}

std::string NotReadToItsEnd(int recordsRead) {
  return "The source could not be read to its end (" + std::to_string(recordsRead) + " records read): ";
}

// Runs `read`, a move of the source's cursor or a read of its current record: false when the source cannot be
// read on (a file cut short while it is read, a memo block that is not there, a failed fetch). The run then
// ends with errors and without its delete phase, which would delete the records of every source record not
// read.
// `failure` gives the err line's text in front of the error.
bool ReadOn(engine::Job& job, RunValues& values, const std::function<void()>& read,
            const std::function<std::string()>& failure) {
  try {
    read();
    return true;
  } catch (const std::exception& e) {
    job.LogLine(failure() + e.what(), "err");
    job.FHadErrors = true;
    values.BlockDeletePhase(kNotReadToItsEnd);
    return false;
  }
}

// One walk of the source's records: each record is keyed and synchronised into the destination.
class TableRecordWalk {
 public:
  TableRecordWalk(engine::Job& job, RunValues& values, db::DataSet& source,
                  destinations::RecordDestination& destination, bool deleteOption)
      : job_(job),
        values_(values),
        source_(source),
        destination_(destination),
        keyFields_(
            KeyFieldNames(job.FSourceKeyField, job.FSourceKeyField2, job.FSourceKeyField3, job.FSourceKeyField4)) {
    options_.deleteOption = deleteOption;
  }

  void Run() {
    // A dBase source is read as it stands when its read ends (source_key_walk.h); an ODBC query was read whole
    // when it opened, so no row can move away from its cursor and none is added to it.
    auto* table = dynamic_cast<db::DbaseDataSet*>(&source_);
    const bool keepKeys = options_.deleteOption && table != nullptr;
    const TestHookSourcePause pause;
    const SourceStep step = [this](const std::function<void()>& move) {
      return ReadOn(job_, values_, move, [this] { return NotReadToItsEnd(values_.progressCount); });
    };
    // The count the header has now: the table may have been opened long before (a window opened it, and
    // another program appended to it before Start was pressed).
    std::uint32_t countAtStart = 0;
    bool readable = table == nullptr || step([table, &countAtStart] { countAtStart = table->readRecordCountAgain(); });
    for (readable = readable && step([this] { source_.first(); }); readable && !source_.eof();
         readable = step([this] { source_.next(); })) {
      if (!SyncCurrent(keepKeys)) return;
      pause.AfterRecord(values_.progressCount);
    }
    if (table == nullptr || !readable) return;
    // With the delete option on, the whole table once more; otherwise (or when the delete phase is blocked
    // anyway) only the records appended since the loop started.
    if (keepKeys && values_.deletePhaseBlocked.empty()) {
      WalkAgain(*table, 1, "The source could not be read again before the delete phase: ");
    } else {
      WalkAgain(*table, countAtStart + 1, "The records appended to the source while it was read could not be read: ");
    }
  }

  // The second walk (source_key_walk.h) from physical record `from` on: a record the loop did not meet takes the
  // road of a record now. `failure` begins the err line of a source that cannot be read on.
  void WalkAgain(db::DbaseDataSet& table, std::uint32_t from, const std::string& failure) {
    const SourceStep step = [this, &failure](const std::function<void()>& move) {
      return ReadOn(job_, values_, move, [&failure] { return failure; });
    };
    WalkMissedRecords(
        table, from, seenKeys_, [this] { return KeyOfCurrent(); }, [this] { return SyncCurrent(true); }, step);
  }

 private:
  engine::Job& job_;
  RunValues& values_;
  db::DataSet& source_;
  destinations::RecordDestination& destination_;
  const std::vector<std::string> keyFields_;
  RecordSyncOptions options_;
  std::unordered_set<std::string> seenKeys_;  // the keys of the records synchronised (kept for the second walk)

  std::string Text(const std::string& field) const {
    if (field.empty()) throw std::runtime_error("A key field of the source has no name");
    return source_.text(field);
  }

  // The key of the current source record without a word about it: the second walk only compares it.
  std::optional<std::string> KeyOfCurrent() const {
    try {
      std::string key = SourceRecordKey(
          keyFields_, [this](const std::string& field) { return Text(field); }, KeyRulesOf(job_));
      if (!key.empty()) return key;
    } catch (const std::exception&) {
      // The record is taken down the record loop's road, which says why it has no key.
    }
    return std::nullopt;
  }

  // The values of the current source record's mapped fields that the source has, read before anything is
  // written: a field that cannot be read (a memo block cut off) is a source that cannot be read on, not a
  // failure of the destination record. False then. A mapped field the source does not have is left to the
  // fill, which fails as before.
  bool ReadMappedValues(std::map<std::string, std::string>& mapped) {
    return ReadOn(
        job_, values_,
        [&] {
          const int count = std::min(job_.FFieldCount, engine::kMaxFieldMappings);
          for (int n = 1; n <= count; ++n) {
            const std::string& field = job_.FSourceFields[n];
            if (field.empty() || mapped.count(field) != 0 || !source_.hasField(field)) continue;
            mapped.emplace(field, source_.text(field));
          }
        },
        [this] { return NotReadToItsEnd(values_.progressCount - 1); });
  }

  // Takes the current source record down the road of a record; false when the walk must stop (the run was
  // closed half-way, or the source cannot be read on).
  bool SyncCurrent(bool keepKey) {
    if (!BeginSourceRecord(job_, values_)) return false;
    if (job_.FNameList.FNamesMode) {
      namelist::ReadNameListValues(job_.FNameList, source_);
      namelist::AddNameListEntry(job_.FNameList, job_.FNameLines);
    }
    const FieldTextReader read = [this](const std::string& field) { return Text(field); };
    std::optional<std::string> key = RecordKey(job_, values_, keyFields_, read);
    if (!key) return true;
    std::map<std::string, std::string> mapped;
    if (!ReadMappedValues(mapped)) return false;
    if (job_.FSourceOdbc && RefuseRecordWithNul(job_, values_, *key, keyFields_, read, mapped)) return true;
    if (keepKey) seenKeys_.insert(*key);
    const FieldTextReader readMapped = [this, &mapped](const std::string& field) {
      const auto found = mapped.find(field);
      return found != mapped.end() ? found->second : Text(field);
    };
    SyncKeyedRecord(job_, values_, destination_, std::move(*key), readMapped, options_);
    return true;
  }
};

}  // namespace

void SyncTableRecords(engine::Job& job, RunValues& values) {
  db::DataSet& source = SourceDataSet(job);
  const bool deleteOption = job.Ui().IsChecked(engine::Control::CheckBox1);
  const auto destination = destinations::DestinationOf(job).LoopRecords(job, values, deleteOption);
  TableRecordWalk(job, values, source, *destination, deleteOption).Run();
  destination->Finish();
}

}  // namespace harvelo::run
