#include "common/registry/registry_root.h"

#include "common/registry/key_path.h"

namespace harvelo {

std::string_view registryRootName(RegistryRoot root) {
  switch (root) {
    case RegistryRoot::CurrentUser:
      return "HKEY_CURRENT_USER";
    case RegistryRoot::LocalMachine:
      return "HKEY_LOCAL_MACHINE";
    case RegistryRoot::ClassesRoot:
      return "HKEY_CLASSES_ROOT";
  }
  return "HKEY_CURRENT_USER";
}

bool registryRootMatches(RegistryRoot root, std::string_view text) {
  std::string_view shortName;
  switch (root) {
    case RegistryRoot::CurrentUser:
      shortName = "HKCU";
      break;
    case RegistryRoot::LocalMachine:
      shortName = "HKLM";
      break;
    case RegistryRoot::ClassesRoot:
      shortName = "HKCR";
      break;
  }
  return registry::sameName(text, registryRootName(root)) || registry::sameName(text, shortName);
}

}  // namespace harvelo
