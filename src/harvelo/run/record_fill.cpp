#include "harvelo/run/record_fill.h"

#include <array>
#include <stdexcept>
#include <utility>

#include "harvelo/numbers/kpx_number.h"
#include "harvelo/numbers/tapi_line.h"
#include "harvelo/engine/job.h"

namespace harvelo::run {

namespace {

// Main number columns and the column of their KPX form.
constexpr std::array<std::pair<const char*, const char*>, 4> kKpxPairs{{
    {"BUERO", "BUERO_NR"},
    {"MOBIL", "MOBIL_NR"},
    {"ALTERNATIV", "ALTERN_NR"},
    {"PRIVAT", "PRIVAT_NR"},
}};

void FillKpxNumbers(engine::Job& job, db::DataSet& destination) {
  if (!job.FTapi) throw std::runtime_error("Telephony is not initialised: KPX numbers cannot be computed");
  const numbers::KpxJobState state{job.FAkz, job.FAreaCode, job.FAkzMapped, job.FCountryCodes};
  for (const auto& [number, kpx] : kKpxPairs) {
    const std::string value = destination.text(number);
    destination.setText(kpx, value.empty() ? std::string() : numbers::KpxNumber(value, state, *job.FTapi));
  }
}

}  // namespace

std::string MappedValue(const engine::Job& job, int n, std::string value) {
  if (job.FConvertDigits[n]) value = ConvertedDigits(value);
  if (!value.empty() && job.FAddAkz[n] && value.front() == '0') value = job.FAkz + value;
  return value;
}

void FillRecord(engine::Job& job, db::DataSet& destination, const std::string& key,
                const FieldTextReader& readSource, const FillOptions& options) {
  if (options.deleteOption) {
    destination.setText(job.FMarkerField, kMarkerValue);
  } else if (!job.FMarkerField.empty() && destination.hasField(job.FMarkerField) &&
             !destination.value(job.FMarkerField)) {
    // Never NULL: the delete phase keeps rows with a NULL marker for ever (they belong to other programs),
    // so a record of this job must be deletable once the delete option is switched on.
    destination.setText(job.FMarkerField, "");
  }
  if (options.appended) destination.setText(job.FDestKeyField, key);
  if (!job.FVisibleKeyField.empty()) destination.setText(job.FVisibleKeyField, key);
  if (!job.FSourceNameField.empty()) destination.setText(job.FSourceNameField, job.FSourceName);
  const int count = std::min(job.FFieldCount, engine::kMaxFieldMappings);
  for (int n = 1; n <= count; ++n) {
    if (job.FSourceFields[n].empty()) continue;
    destination.setText(job.FDestFields[n], MappedValue(job, n, readSource(job.FSourceFields[n])));
  }
  if (options.extraFill) options.extraFill(destination, options.appended);
  if (options.kpxNumbers) FillKpxNumbers(job, destination);
}

}  // namespace harvelo::run
