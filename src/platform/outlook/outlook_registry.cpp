/*
 * Reads two Outlook facts through a RegistryStore: whether a 64-bit Outlook is installed, and the
 * user's default MAPI profile. Both functions catch std::exception, so a registry failure yields
 * false or "" instead of throwing.
 */
#include "platform/outlook/outlook_registry.h"

#include "common/registry/registry_store.h"
#include "common/text/ascii_case.h"

namespace harvelo::outlook {

bool IsOutlook64(const RegistryStore& machine) {
  bool outlook64 = false;
  try {
    for (const char* version : {"16.0", "15.0", "14.0"}) {
      // Once a version reports X64, the later versions are never read. An existing key without X64
      // only writes false, which the flag already holds.
      if (outlook64) break;
      const std::string key = std::string("\\SOFTWARE\\Microsoft\\Office\\") + version + "\\Outlook";
      if (!machine.keyExists(key)) continue;
      outlook64 = text::asciiUpper(machine.readString(key, "bitness").value_or("")) == "X64";
    }
  } catch (const std::exception&) {
    // A registry that cannot be read leaves what was found.
  }
  return outlook64;
}

std::string GetDefaultOutlookProfile(const RegistryStore& user) {
  try {
    const char* key = "Software\\Microsoft\\Windows Messaging Subsystem\\Profiles";
    for (const char* candidate :
         {"Software\\Microsoft\\Office\\16.0\\Outlook", "Software\\Microsoft\\Office\\15.0\\Outlook",
          "Software\\Microsoft\\Windows NT\\CurrentVersion\\Windows Messaging Subsystem\\Profiles"}) {
      if (user.keyExists(candidate)) {
        key = candidate;
        break;
      }
    }
    // If none of the candidate keys exists, the initial "Windows Messaging Subsystem" key is read
    // anyway.
    return user.readString(key, "DefaultProfile").value_or("");
  } catch (const std::exception&) {
    return {};
  }
}

}  // namespace harvelo::outlook
