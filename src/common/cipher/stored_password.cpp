#include "common/cipher/stored_password.h"

#include "common/cipher/password_key_setting.h"

namespace harvelo {
namespace {

std::string encrypt(TVaroEncryption& cipher, std::string_view plain) {
  if (plain.empty()) return {};
  cipher.SetAction(TActionType::atEncryption);
  cipher.SetInput(plain);
  try {
    cipher.Run();
  } catch (const std::exception& e) {
    throw CipherError(std::string("cannot encrypt the password: ") + e.what());
  }
  return cipher.Output();
}

// The decrypted text, or nothing when `stored` is not cipher text.
std::optional<std::string> decrypt(TVaroEncryption& cipher, std::string_view stored) {
  cipher.SetAction(TActionType::atDecryption);
  cipher.SetInput(stored);
  try {
    cipher.Run();
  } catch (const CipherTextError&) {
    return std::nullopt;
  }
  return cipher.Output();
}

}  // namespace

TVaroEncryption makeStoredPasswordCipher(TActionType action) {
  TVaroEncryption cipher;
  cipher.SetKey(storedPasswordKey());
  cipher.SetAction(action);
  return cipher;
}

std::string EncryptStoredPassword(TVaroEncryption& cipher, std::string_view password) {
  if (password.empty()) return {};
  std::string marked(PasswordMarker);
  marked += password;
  return encrypt(cipher, marked);
}

std::string EncryptStoredPassword(std::string_view password) {
  TVaroEncryption cipher = makeStoredPasswordCipher(TActionType::atEncryption);
  return EncryptStoredPassword(cipher, password);
}

std::string DecryptStoredPassword(TVaroEncryption& cipher, std::string_view stored) {
  if (stored.empty()) return {};
  std::optional<std::string> plain = decrypt(cipher, stored);
  if (plain && plain->starts_with(PasswordMarker)) return plain->substr(PasswordMarker.size());
  return std::string(stored);
}

std::string DecryptStoredPassword(std::string_view stored) {
  if (stored.empty()) return {};
  TVaroEncryption cipher = makeStoredPasswordCipher(TActionType::atDecryption);
  return DecryptStoredPassword(cipher, stored);
}

std::string EncryptLdsPassword(TVaroEncryption& cipher, std::string_view password) {
  return encrypt(cipher, password);
}

std::string EncryptLdsPassword(std::string_view password) {
  TVaroEncryption cipher = makeStoredPasswordCipher(TActionType::atEncryption);
  return EncryptLdsPassword(cipher, password);
}

std::string DecryptLdsPassword(TVaroEncryption& cipher, std::string_view stored) {
  if (stored.empty()) return {};
  return decrypt(cipher, stored).value_or(std::string(stored));
}

std::string DecryptLdsPassword(std::string_view stored) {
  if (stored.empty()) return {};
  TVaroEncryption cipher = makeStoredPasswordCipher(TActionType::atDecryption);
  return DecryptLdsPassword(cipher, stored);
}

}  // namespace harvelo
