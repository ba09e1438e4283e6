#pragma once
// What the synchronisation program and the job editor read from the registry about Outlook: whether the
// installed Outlook is a 64-bit one, and the current user's default MAPI profile.
#include <string>

namespace harvelo {
class RegistryStore;
}

namespace harvelo::outlook {

// Looks at the keys "\SOFTWARE\Microsoft\Office\<v>\Outlook" for v = 16.0, 15.0, 14.0, in this order,
// while no 64-bit Outlook was found: true when an existing key's value "bitness" reads "X64" (any case).
// A registry that cannot be read ends the search with what was found so far.
bool IsOutlook64(const RegistryStore& machine);

// The value "DefaultProfile" of the first of these keys that exists: "Software\Microsoft\Office\16.0\Outlook",
// "Software\Microsoft\Office\15.0\Outlook", else "Software\Microsoft\Windows NT\CurrentVersion\Windows
// Messaging Subsystem\Profiles" when that key exists, else "Software\Microsoft\Windows Messaging
// Subsystem\Profiles". "" when the value is missing or cannot be read.
std::string GetDefaultOutlookProfile(const RegistryStore& user);

}  // namespace harvelo::outlook
