#include "harvelo/import/import_context.h"

#include <thread>

#include "db/dataset/dataset.h"
#include "harvelo/import/import_outcome.h"

namespace harvelo::import {

using engine::Control;

ImportContext::ImportContext(engine::Job& job, StagingTable& staging, std::vector<dbase::IndexDef> remembered,
                             ImportOptions options)
    : job_(job), staging_(staging), remembered_(std::move(remembered)), options_(std::move(options)) {}

void ImportContext::Pump() { job_.Ui().ProcessPendingMessages(); }

void ImportContext::Status(const std::string& text) { job_.SetStatus(text); }

void ImportContext::Counter(long long value) { job_.Ui().SetStatusPanel(0, std::to_string(value)); }

void ImportContext::EnableForm(bool enabled) { job_.Ui().SetEnabled(Control::Form, enabled); }

void ImportContext::Info(const std::string& message) { job_.LogLine(message, "inf"); }

void ImportContext::Error(const std::string& message) { job_.LogLine(message, "err"); }

void ImportContext::Wait() {
  if (options_.settleDelay.count() <= 0) return;
  if (options_.sleep) {
    options_.sleep(options_.settleDelay);
  } else {
    std::this_thread::sleep_for(options_.settleDelay);
  }
}

bool ImportContext::PrepareStaging(const std::string& what) {
  if (job_.Data.Table1) job_.Data.Table1->close();
  Status("Deleting temporary input table for " + what);
  Pump();
  stagingChanged_ = true;
  try {
    staging_.EmptyAndDropIndexes(remembered_, [this] { Pump(); });
  } catch (const std::exception&) {
    staging_.Close();
    return false;
  }
  Status("Importing from " + what);
  Counter(0);
  return true;
}

void ImportContext::Finish(long long counter, const std::string& what) {
  Info(std::to_string(counter) + " records from " + what + " imported");
  job_.Ui().SetText(Control::Label1, "Source " + std::to_string(staging_.RecordCount()) + " rec --> " +
                                         job_.Table1.Path());
}

void ImportContext::WriteRecord(const ColumnMap& map, const ValueAt& valueAt, const PhoneRule& phoneRule) {
  staging_.Append();
  for (std::size_t i = 0; i < kMappedFieldCount; ++i) {
    const int column = map.columns[i];
    if (i > 0 && column < 1) continue;  // NAME is always imported
    const std::string field(jobfile::keys::kImportColumnKeys[i]);
    const std::string value = valueAt(column);
    const PhoneField* phone = map.phoneField(field);
    if (phone != nullptr && phone->canonical) {
      const PhoneValue result = phoneRule(*phone, value);
      staging_.SetText(field, result.text);
      if (result.kpx) staging_.SetText(std::string(phone->kpxField), *result.kpx);
    } else {
      staging_.SetText(field, value);
    }
  }
  staging_.Post();
}

void ImportContext::GuardRecord(long long number, const std::string& what, const std::function<void()>& write) {
  try {
    write();
  } catch (const ImportReadError&) {
    staging_.Cancel();
    throw;
  } catch (const std::exception& e) {
    Error("Rec. " + std::to_string(number) + " " + what + " Import Error");
    Error(e.what());
    ++failedRecords_;
    staging_.Cancel();
  }
}

}  // namespace harvelo::import
