#include "harvelo/run/nul_refusal.h"

#include <algorithm>
#include <exception>
#include <optional>

#include "harvelo/engine/job.h"
#include "harvelo/run/record_fill.h"
#include "harvelo/run/record_outcome.h"

namespace harvelo::run {

namespace {

bool HoldsNul(const std::string& text) { return text.find('\0') != std::string::npos; }

// The key field that holds the key's NUL: the first whose text holds one.
std::string KeyFieldHoldingNul(const std::vector<std::string>& keyFields, const FieldTextReader& read) {
  for (const std::string& field : keyFields) {
    try {
      if (HoldsNul(read(field))) return field;
    } catch (const std::exception&) {
      // A field read through its integer value holds no NUL.
    }
  }
  return keyFields.empty() ? std::string() : keyFields.front();
}

// The first field whose value, as the record would be written, holds a NUL: a key field when the key holds one,
// else a mapped field.
std::optional<std::string> FieldHoldingNul(const engine::Job& job, const std::string& key,
                                           const std::vector<std::string>& keyFields, const FieldTextReader& read,
                                           const std::map<std::string, std::string>& mapped) {
  if (HoldsNul(key)) return KeyFieldHoldingNul(keyFields, read);
  const int count = std::min(job.FFieldCount, engine::kMaxFieldMappings);
  for (int n = 1; n <= count; ++n) {
    const auto value = mapped.find(job.FSourceFields[n]);
    if (value != mapped.end() && HoldsNul(MappedValue(job, n, value->second))) return value->first;
  }
  return std::nullopt;
}

std::string ShownKey(const std::string& key) {
  std::string shown;
  for (const char c : key) shown += c == '\0' ? std::string("<NUL>") : std::string(1, c);
  return shown;
}

}  // namespace

bool RefuseRecordWithNul(engine::Job& job, RunValues& values, const std::string& key,
                         const std::vector<std::string>& keyFields, const FieldTextReader& read,
                         const std::map<std::string, std::string>& mapped) {
  const std::optional<std::string> field = FieldHoldingNul(job, key, keyFields, read, mapped);
  if (!field) return false;
  job.LogRefusedRecord(ShownKey(key), "The source field " + *field +
                                          " holds a NUL character, which a phone book cannot store");
  CountFailedRecord(job);
  values.BlockDeletePhase(kHeldNul);
  return true;
}

}  // namespace harvelo::run
