#pragma once
// Small registry helper of the window placement: opens one key below HKEY_CURRENT_USER and reads or writes
// one string value in a sub-key of it.
#include <string>
#include <string_view>

#include "common/registry/registry_store.h"

namespace harvelo {

class TWinRegistry {
 public:
  // Opens `keyPath` in the current user's registry, creating it when it is missing (a failure to create it
  // is ignored; reads then give their defaults).
  explicit TWinRegistry(std::string keyPath);
  TWinRegistry(RegistryStore store, std::string keyPath);

  const std::string& KeyPath() const { return keyPath_; }

  // The string value `name` of the sub-key `subKey`, or `defaultValue` when the sub-key or the value is
  // missing, is not a string, or the registry cannot be read.
  std::string ReadKeyString(std::string_view subKey, std::string_view name, std::string_view defaultValue) const;
  // Writes the string value, creating the sub-key when missing. When the registry cannot be written nothing
  // is written and the result is false (nothing else reports it).
  bool WriteKeyString(std::string_view subKey, std::string_view name, std::string_view text);

 private:
  std::string subKeyPath(std::string_view subKey) const;

  RegistryStore store_;
  std::string keyPath_;
};

}  // namespace harvelo
