#include "common/cipher/stored_password.h"

#include <stdlib.h>

#include <gtest/gtest.h>

#include "common/cipher/password_key_setting.h"
#include "common/registry/registry_store.h"
#include "temp_dir.h"

namespace harvelo {
namespace {

class StoredPassword : public ::testing::Test {
 protected:
  StoredPassword() {
    ::setenv("HARVELO_REGISTRY_MACHINE_DIR", machineDir.path().c_str(), 1);
    ::unsetenv("HARVELO_PASSWORD_KEY");
  }
  ~StoredPassword() override { ::unsetenv("HARVELO_REGISTRY_MACHINE_DIR"); }

  TVaroEncryption cipherWithSeed(std::uint8_t seed) {
    TVaroEncryption cipher([seed] { return seed; });
    cipher.SetKey(defaultPasswordKey());
    return cipher;
  }

  test::TempDir machineDir;
};

TEST_F(StoredPassword, KnownValuesAndRoundTrip) {
  EXPECT_EQ(std::string(PasswordMarker).size(), 8u);
  TVaroEncryption cipher = cipherWithSeed(0x10);
  EXPECT_EQ(EncryptStoredPassword(cipher, "geheim"), "107BDA6EE338D972E176E220D41DBD");
  EXPECT_EQ(DecryptStoredPassword("107BDA6EE338D972E176E220D41DBD"), "geheim");
  EXPECT_EQ(DecryptStoredPassword("107bda6ee338d972e176e220d41dbd"), "geheim");

  for (std::string_view password : {"x", "P@ss w\xC3\xB6rd;\"=\\", "0123456789ABCDEF"}) {
    std::string stored = EncryptStoredPassword(password);
    EXPECT_EQ(stored.size(), 18 + 2 * password.size());
    EXPECT_EQ(DecryptStoredPassword(stored), password);
  }
}

TEST_F(StoredPassword, EachEncryptionDrawsANewSeed) {
  std::uint8_t next = 1;
  TVaroEncryption cipher([&next] { return next++; });
  cipher.SetKey(defaultPasswordKey());
  std::string first = EncryptStoredPassword(cipher, "same");
  std::string second = EncryptStoredPassword(cipher, "same");
  EXPECT_NE(first, second);
  EXPECT_EQ(DecryptStoredPassword(first), "same");
  EXPECT_EQ(DecryptStoredPassword(second), "same");
}

TEST_F(StoredPassword, ValuesThatAreNotOurCipherTextAreUsedAsStored) {
  EXPECT_EQ(EncryptStoredPassword(""), "");
  EXPECT_EQ(DecryptStoredPassword(""), "");
  EXPECT_EQ(DecryptStoredPassword("107BDA6EE338D972E1"), "");  // exactly the marker: empty password
  for (std::string_view stored : {"A", "AB", "secret", "DEADBEEF", "00G1", "0062",
                                  // cipher text without our marker, as the Windows programs wrote it
                                  "0073E368E231F1478C82"}) {
    EXPECT_EQ(DecryptStoredPassword(stored), stored);
  }
}

TEST_F(StoredPassword, DirectoryExportPasswordHasNoMarker) {
  TVaroEncryption cipher = cipherWithSeed(0x5A);
  EXPECT_EQ(EncryptLdsPassword(cipher, "secret"), "5AEE63F955D117");
  EXPECT_EQ(EncryptLdsPassword(cipher, ""), "");
  EXPECT_EQ(DecryptLdsPassword("5AEE63F955D117"), "secret");
  EXPECT_EQ(DecryptLdsPassword("0062"), "A");        // no marker test: any hex text decrypts
  EXPECT_EQ(DecryptLdsPassword("plain!"), "plain!");  // not cipher text: used as stored
  EXPECT_EQ(DecryptLdsPassword(""), "");
}

TEST_F(StoredPassword, KeyComesFromEnvironmentThenMachineRegistryThenDefault) {
  EXPECT_EQ(storedPasswordKey(), "#7?9kQ");

  RegistryStore machine(RegistryRoot::LocalMachine);
  machine.writeString("SOFTWARE\\Norvel\\Harvelo", "PasswordKey", "site key");
  EXPECT_EQ(storedPasswordKey(), "site key");
  std::string underSiteKey = EncryptStoredPassword("pw");
  EXPECT_EQ(DecryptStoredPassword(underSiteKey), "pw");

  ::setenv("HARVELO_PASSWORD_KEY", "env key", 1);
  EXPECT_EQ(storedPasswordKey(), "env key");
  EXPECT_EQ(DecryptStoredPassword(underSiteKey), underSiteKey);  // another key: read as a plain password
  ::unsetenv("HARVELO_PASSWORD_KEY");

  machine.writeString("SOFTWARE\\Norvel\\Harvelo", "PasswordKey", "");
  EXPECT_EQ(storedPasswordKey(), "#7?9kQ");
}

TEST_F(StoredPassword, FailingSeedSourceNeverStoresThePasswordInClear) {
  TVaroEncryption cipher([]() -> std::uint8_t { throw std::runtime_error("no entropy"); });
  cipher.SetKey(defaultPasswordKey());
  EXPECT_THROW(EncryptStoredPassword(cipher, "secret"), CipherError);
  EXPECT_THROW(EncryptLdsPassword(cipher, "secret"), CipherError);
}

}  // namespace
}  // namespace harvelo
