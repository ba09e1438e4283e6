#include "common/cipher/password_key_setting.h"

#include <cstdlib>

#include "common/registry/registry_store.h"

namespace harvelo {

std::string_view defaultPasswordKey() {
  static constexpr std::string_view kKey = "#7?9kQ";
  return kKey;
}

std::string storedPasswordKey() {
  if (const char* fromEnvironment = std::getenv(std::string(kPasswordKeyVariable).c_str());
      fromEnvironment != nullptr && *fromEnvironment != '\0') {
    return fromEnvironment;
  }
  try {
    RegistryStore machine(RegistryRoot::LocalMachine);
    if (auto fromRegistry = machine.readString(kPasswordKeyRegistryKey, kPasswordKeyRegistryValue);
        fromRegistry && !fromRegistry->empty()) {
      return *fromRegistry;
    }
  } catch (const RegistryError&) {
  }
  return std::string(defaultPasswordKey());
}

}  // namespace harvelo
