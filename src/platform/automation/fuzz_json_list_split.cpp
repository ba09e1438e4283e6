// libFuzzer target for splitting a JSON object at the elements of its list: whenever the rest and every
// element parse on their own, the whole text must parse, and its list must hold exactly those elements.
#include <cstdint>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <string_view>

#include "platform/automation/json_list_split.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto split = harvelo::automation::splitJsonList(text, "entries");
  if (!split) return 0;
  const auto rest = nlohmann::json::parse(split->rest, nullptr, false);
  if (rest.is_discarded() || !rest.is_object() || rest.value("entries", nlohmann::json()) != nlohmann::json::array())
    return 0;
  nlohmann::json elements = nlohmann::json::array();
  for (const auto element : split->elements) {
    auto parsed = nlohmann::json::parse(element, nullptr, false);
    if (parsed.is_discarded()) return 0;
    elements.push_back(std::move(parsed));
  }
  const auto whole = nlohmann::json::parse(text, nullptr, false);
  if (whole.is_discarded() || !whole.is_object() || whole.at("entries") != elements) std::abort();
  return 0;
}
