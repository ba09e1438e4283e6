#pragma once
#include <string_view>

namespace harvelo {

// The registry roots the programs use. Each root is one file of the registry store.
enum class RegistryRoot { CurrentUser, LocalMachine, ClassesRoot };

// "HKEY_CURRENT_USER", "HKEY_LOCAL_MACHINE", "HKEY_CLASSES_ROOT".
std::string_view registryRootName(RegistryRoot root);

// Matches a root name or its short form (HKCU, HKLM, HKCR), without regard to case.
bool registryRootMatches(RegistryRoot root, std::string_view text);

}  // namespace harvelo
