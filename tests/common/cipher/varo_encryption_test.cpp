#include "common/cipher/varo_encryption.h"

#include <bitset>
#include <deque>

#include <gtest/gtest.h>

namespace harvelo {
namespace {

constexpr std::string_view kKey = "#7?9kQ";

// A seed source that hands out the given seeds in order and counts what it was asked for.
struct ScriptedSeeds {
  std::deque<std::uint8_t> seeds;
  int draws = 0;
  TVaroEncryption::SeedSource source() {
    return [this] {
      ++draws;
      std::uint8_t s = seeds.empty() ? 0 : seeds.front();
      if (!seeds.empty()) seeds.pop_front();
      return s;
    };
  }
};

std::string run(TVaroEncryption& cipher, TActionType action, std::string_view input) {
  cipher.SetAction(action);
  cipher.SetInput(input);
  cipher.Run();
  return cipher.Output();
}

TEST(TVaroEncryption, KnownCipherTexts) {
  struct Case {
    std::uint8_t seed;
    std::string plain;
    std::string cipher;
  };
  const Case cases[] = {
      {0x00, "A", "0062"},
      {0xFF, "A", "FF62"},
      {0x5A, "secret", "5AEE63F955D117"},
      {0x00, "Passwort1", "0073E368E231F1478C82"},
      {0x80, "\xC3\xA4\xE2\x82\xAC", "80673B219A2C"},
  };
  for (const auto& c : cases) {
    ScriptedSeeds seeds{{c.seed}};
    TVaroEncryption cipher(seeds.source());
    cipher.SetKey(kKey);
    EXPECT_EQ(run(cipher, TActionType::atEncryption, c.plain), c.cipher) << c.plain;
    EXPECT_EQ(run(cipher, TActionType::atDecryption, c.cipher), c.plain) << c.cipher;
  }
}

TEST(TVaroEncryption, DefaultsAndEmptyInput) {
  ScriptedSeeds seeds;
  TVaroEncryption cipher(seeds.source());
  EXPECT_EQ(cipher.Action(), TActionType::atEncryption);
  EXPECT_TRUE(cipher.Key().empty());
  for (TActionType action : {TActionType::atEncryption, TActionType::atDecryption}) {
    cipher.SetKey(kKey);
    run(cipher, TActionType::atEncryption, "x");
    EXPECT_FALSE(cipher.Output().empty());
    int drawsBefore = seeds.draws;
    EXPECT_EQ(run(cipher, action, ""), "");
    EXPECT_EQ(seeds.draws, drawsBefore);
  }
  // An empty key uses the component's own default key, so the text still round-trips.
  cipher.SetKey("");
  std::string encrypted = run(cipher, TActionType::atEncryption, "text under the default key");
  EXPECT_EQ(run(cipher, TActionType::atDecryption, encrypted), "text under the default key");
  cipher.SetKey(kKey);
  EXPECT_NE(run(cipher, TActionType::atDecryption, encrypted), "text under the default key");
}

TEST(TVaroEncryption, DecryptionReadsGroupsAsSpecifiedByLength) {
  TVaroEncryption cipher;
  cipher.SetKey(kKey);
  EXPECT_EQ(run(cipher, TActionType::atDecryption, "0062"), "A");
  EXPECT_EQ(run(cipher, TActionType::atDecryption, "5aee63f955d117"), "secret");  // lower case
  EXPECT_EQ(run(cipher, TActionType::atDecryption, "006"), "%");    // the third character alone
  EXPECT_EQ(run(cipher, TActionType::atDecryption, "00625"), "A");  // odd length: last character ignored
  EXPECT_EQ(run(cipher, TActionType::atDecryption, "5AEE63F955D1170"), "secret");
}

TEST(TVaroEncryption, InvalidCipherTextThrowsAndKeepsOutput) {
  TVaroEncryption cipher;
  cipher.SetKey(kKey);
  run(cipher, TActionType::atDecryption, "0062");
  for (std::string_view bad : {"0", "00", "G062", "00G1", "0062ZZ", "0 62", "+062"}) {
    cipher.SetInput(bad);
    EXPECT_THROW(cipher.Run(), CipherTextError) << bad;
    EXPECT_EQ(cipher.Output(), "A") << bad;
  }
}

// Bytes 1..254 come back unchanged; 0 and 255 come back as 255, or as 0 where the cipher byte before them
// (or the seed) is 255. The format cannot do better, and text in the programs (UTF-8) holds neither byte.
TEST(TVaroEncryption, EveryByteValueWithEverySeed) {
  std::uint8_t seed = 0;
  TVaroEncryption cipher([&seed] { return seed; });
  cipher.SetKey(kKey);
  int checked = 0;
  for (int s = 0; s < 256; ++s) {
    seed = static_cast<std::uint8_t>(s);
    for (int lead : {-1, 0x41, 0xFF}) {
      for (int b = 0; b < 256; ++b) {
        std::string plain;
        if (lead >= 0) plain += static_cast<char>(lead);
        plain += static_cast<char>(b);
        std::string encrypted = run(cipher, TActionType::atEncryption, plain);
        ASSERT_EQ(encrypted.size(), 2 + 2 * plain.size());
        ASSERT_EQ(encrypted.find_first_not_of("0123456789ABCDEF"), std::string::npos);
        std::string back = run(cipher, TActionType::atDecryption, encrypted);
        ASSERT_EQ(back.size(), plain.size());
        if (lead >= 0 && lead != 0 && lead != 0xFF) {
          ASSERT_EQ(back[0], plain[0]);
        }
        std::string before = encrypted.substr(encrypted.size() - 4, 2);
        unsigned char expected = static_cast<unsigned char>(b);
        if (b == 0 || b == 255) expected = before == "FF" ? 0 : 255;
        ASSERT_EQ(static_cast<unsigned char>(back.back()), expected) << "seed " << s << " byte " << b;
        ++checked;
      }
    }
  }
  EXPECT_EQ(checked, 256 * 3 * 256);
}

TEST(TVaroEncryption, DefaultSeedSourceReachesEverySeed) {
  TVaroEncryption cipher;
  cipher.SetKey(kKey);
  std::bitset<256> seen;
  for (int i = 0; i < 200000 && !seen.all(); ++i) {
    std::string encrypted = run(cipher, TActionType::atEncryption, "x");
    seen.set(std::stoul(encrypted.substr(0, 2), nullptr, 16));
  }
  EXPECT_TRUE(seen.all()) << seen.count() << " of 256 seeds seen";
}

}  // namespace
}  // namespace harvelo
