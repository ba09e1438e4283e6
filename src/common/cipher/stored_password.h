#pragma once
// Passwords as the job file stores them: the cipher text of PasswordMarker followed by the password. A stored
// value that is not such cipher text (a password typed into the job file by hand) is the password itself.
#include <optional>
#include <string>
#include <string_view>

#include "common/cipher/varo_encryption.h"

namespace harvelo {

// Put in front of every stored password before encryption; a decrypted text without it is not ours.
inline constexpr std::string_view PasswordMarker = "HrvloPwd";

// A cipher with the configured key (storedPasswordKey()) and the given action.
TVaroEncryption makeStoredPasswordCipher(TActionType action);

// The stored value of a password; empty for an empty password. Uses a cipher with the configured key, or the
// given one (its Input, Output and Action are changed). Throws CipherError only when no seed could be
// drawn; a password is never stored in the clear.
std::string EncryptStoredPassword(std::string_view password);
std::string EncryptStoredPassword(TVaroEncryption& cipher, std::string_view password);

// The password of a stored value: empty for an empty value; what follows the marker when the value decrypts
// to a text that begins with it; otherwise the stored value itself. Never throws.
std::string DecryptStoredPassword(std::string_view stored);
std::string DecryptStoredPassword(TVaroEncryption& cipher, std::string_view stored);

// The directory-export password ([LDS] password) carries no marker: it is the plain cipher text of the
// password, and reading it takes the decrypted text without any test (the stored value itself when it is
// not cipher text).
std::string EncryptLdsPassword(std::string_view password);
std::string EncryptLdsPassword(TVaroEncryption& cipher, std::string_view password);
std::string DecryptLdsPassword(std::string_view stored);
std::string DecryptLdsPassword(TVaroEncryption& cipher, std::string_view stored);

}  // namespace harvelo
