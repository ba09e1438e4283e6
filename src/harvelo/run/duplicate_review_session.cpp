#include "harvelo/run/duplicate_review_session.h"

#include <stdexcept>

#include "harvelo/numbers/digits_only.h"
#include "harvelo/engine/job.h"
#include "harvelo/run/record_fill.h"
#include "harvelo/run/record_outcome.h"

namespace harvelo::run {

namespace {

// Synch writes a converted value only as an integer: a value without digits, or with more than an integer
// holds, fails the Synch (counted as a failed record) rather than writing an empty or unconverted value.
std::string SynchIntegerText(const std::string& value, const std::string& field) {
  if (auto integer = IntegerText(numbers::DigitsOnly(value))) return *integer;
  throw std::runtime_error("Source field " + field + " has no integer value: \"" + value + "\"");
}

}  // namespace

DuplicateReviewSession::DuplicateReviewSession(engine::Job& job, destinations::RecordDestination& destination,
                                               std::string key, FieldTextReader readSource, bool deleteOption)
    : job_(job),
      destination_(destination),
      key_(std::move(key)),
      readSource_(std::move(readSource)),
      deleteOption_(deleteOption) {
  columns_ = destination_.Data().fieldNames();
  ReadMatches();
}

void DuplicateReviewSession::ReadMatches() {
  db::DataSet& data = destination_.Data();
  rows_.clear();
  const auto& fields = data.fields();
  for (data.first(); !data.eof(); data.next()) {
    std::vector<std::string> row;
    row.reserve(fields.size());
    for (const db::FieldInfo& field : fields) {
      if (field.kind == db::FieldKind::Binary) {
        row.push_back(data.isNull(field.name) ? std::string() : std::string("(BLOB)"));
      } else {
        row.push_back(data.text(field.name));
      }
    }
    rows_.push_back(std::move(row));
  }
  data.first();
}

std::vector<std::string> DuplicateReviewSession::Row(int index) const {
  if (index < 0 || index >= MatchCount()) throw std::out_of_range("No match " + std::to_string(index));
  return rows_[static_cast<std::size_t>(index)];
}

void DuplicateReviewSession::MoveTo(int index) {
  if (index < 0 || index >= MatchCount()) {
    throw std::out_of_range("No matching record " + std::to_string(index + 1) + " to act on");
  }
  db::DataSet& data = destination_.Data();
  data.first();
  for (int i = 0; i < index && !data.eof(); ++i) data.next();
}

void DuplicateReviewSession::Synch(int index) {
  MoveTo(index);
  db::DataSet& data = destination_.Data();
  try {
    data.edit();
    touched_ = true;
    if (deleteOption_) data.setText(job_.FMarkerField, kMarkerValue + data.text(job_.FMarkerField));
    if (!job_.FVisibleKeyField.empty()) data.setText(job_.FVisibleKeyField, key_);
    const int count = std::min(job_.FFieldCount, engine::kMaxFieldMappings);
    for (int n = 1; n <= count; ++n) {
      // A gap in the field map is skipped as in the record loop, instead of failing every Synch of the job.
      if (job_.FSourceFields[n].empty()) continue;
      std::string value = readSource_(job_.FSourceFields[n]);
      if (value.empty()) continue;
      if (job_.FConvertDigits[n]) value = SynchIntegerText(value, job_.FSourceFields[n]);
      data.setText(job_.FDestFields[n], value);
    }
    data.post();
    ++job_.FProcessedCount;
  } catch (const std::exception& e) {
    CancelQuietly(data);
    CountFailedRecord(job_, key_, e);
  }
  ReadMatches();
}

void DuplicateReviewSession::Delete(int index) {
  MoveTo(index);
  db::DataSet& data = destination_.Data();
  try {
    data.deleteCurrent();
    ++job_.FDeletedCount;
    --job_.FDuplicateCount;
    touched_ = true;
  } catch (const std::exception& e) {
    CancelQuietly(data);
    CountFailedRecord(job_, key_, e);
  }
  ReadMatches();
  deleteEnabled_ = MatchCount() > 0;
}

}  // namespace harvelo::run
