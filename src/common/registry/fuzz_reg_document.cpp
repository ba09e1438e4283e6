// libFuzzer target: any bytes must parse without crashing, and writing the result back and reading it again
// must give the same keys, values and unreadable lines.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "common/registry/reg_document.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace harvelo;
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  registry::RegDocument first = registry::parseRegText(bytes, RegistryRoot::CurrentUser);
  std::string written = registry::formatRegText(first, RegistryRoot::CurrentUser);
  registry::RegDocument second = registry::parseRegText(written, RegistryRoot::CurrentUser);
  if (registry::formatRegText(second, RegistryRoot::CurrentUser) != written) std::abort();
  if (second.problems.size() != first.problems.size()) std::abort();
  return 0;
}
