#pragma once
// Where the key of stored passwords comes from. Every program that reads or writes stored passwords must use
// the same key; a value encrypted under another key reads as a plain password.
#include <string>
#include <string_view>

namespace harvelo {

// Environment variable that sets the key (takes precedence).
inline constexpr std::string_view kPasswordKeyVariable = "HARVELO_PASSWORD_KEY";
// Machine registry value that sets the key: HKEY_LOCAL_MACHINE\SOFTWARE\Norvel\Harvelo, value "PasswordKey".
inline constexpr std::string_view kPasswordKeyRegistryKey = "SOFTWARE\\Norvel\\Harvelo";
inline constexpr std::string_view kPasswordKeyRegistryValue = "PasswordKey";

// The key of the Windows programs, used when neither setting gives a non-empty key.
std::string_view defaultPasswordKey();

// The configured key: the environment variable, else the machine registry value, else the default. A
// machine registry that cannot be read counts as not set.
std::string storedPasswordKey();

}  // namespace harvelo
