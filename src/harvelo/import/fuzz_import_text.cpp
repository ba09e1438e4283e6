// libFuzzer target: arbitrary bytes as a CSV line and as phone values. Splitting keeps every field inside
// the line and never yields more fields than allowed; the phone rules never fail and keep a "+" value's text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "harvelo/import/import_text.h"
#include "harvelo/import/phone_rules.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 3) return 0;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const std::string delimiter(bytes.substr(0, 1));
  const std::string marker(bytes[1] == ';' ? std::string_view() : bytes.substr(1, 1));
  const long long maxCount = static_cast<unsigned char>(bytes[2]) % 8;
  const std::string_view line = bytes.substr(3);

  const auto fields = harvelo::import::SplitFields(delimiter, marker, line, maxCount);
  if (maxCount > 0 && static_cast<long long>(fields.size()) > maxCount) std::abort();
  std::size_t total = 0;
  for (const std::string& field : fields) total += field.size();
  if (total > line.size()) std::abort();
  (void)harvelo::import::CountChar(line, delimiter);
  (void)harvelo::import::RemoveBlanks(line);

  const harvelo::import::PhoneRuleSettings settings{"0301234", "0", "30", "49"};
  const harvelo::import::PhoneValue csv = harvelo::import::CsvPhoneRule(line, settings, {"1", "41", "49"});
  const harvelo::import::PhoneValue excel = harvelo::import::ExcelPhoneRule(line, settings, bytes[2] & 1);
  if (!line.empty() && line[0] == '+' && (csv.text != line || excel.text != line)) std::abort();
  return 0;
}
