#include "common/registry/win_registry.h"

namespace harvelo {

TWinRegistry::TWinRegistry(std::string keyPath)
    : TWinRegistry(RegistryStore(RegistryRoot::CurrentUser), std::move(keyPath)) {}

TWinRegistry::TWinRegistry(RegistryStore store, std::string keyPath)
    : store_(std::move(store)), keyPath_(std::move(keyPath)) {
  try {
    store_.createKey(keyPath_);
  } catch (const RegistryError&) {
    // Like opening the key on Windows, whose result nobody looks at: reads fall back to their defaults.
  }
}

std::string TWinRegistry::subKeyPath(std::string_view subKey) const {
  std::string path = keyPath_;
  path += '\\';
  path += subKey;
  return path;
}

std::string TWinRegistry::ReadKeyString(std::string_view subKey, std::string_view name,
                                        std::string_view defaultValue) const {
  try {
    std::string path = subKeyPath(subKey);
    if (!store_.keyExists(path)) return std::string(defaultValue);
    if (auto text = store_.readString(path, name)) return *text;
  } catch (const RegistryError&) {
  }
  return std::string(defaultValue);
}

bool TWinRegistry::WriteKeyString(std::string_view subKey, std::string_view name, std::string_view text) {
  try {
    store_.writeString(subKeyPath(subKey), name, text);
    return true;
  } catch (const RegistryError&) {
    return false;
  }
}

}  // namespace harvelo
