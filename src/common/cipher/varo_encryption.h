#pragma once
// The cipher of stored passwords: a chained byte cipher that writes upper-case hexadecimal text, two digits
// for a random seed byte and two per plaintext byte. Set Input, Key and Action, call Run, read Output.
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace harvelo {

enum class TActionType { atEncryption, atDecryption };

class CipherError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Raised by Run when the text to decrypt is not cipher text (too short, or a group that is not hexadecimal).
class CipherTextError : public CipherError {
 public:
  using CipherError::CipherError;
};

class TVaroEncryption {
 public:
  // Draws one seed byte; every value 0..255 must be possible.
  using SeedSource = std::function<std::uint8_t()>;

  // Action atEncryption, empty Key, seeds from the system's random source.
  TVaroEncryption();
  explicit TVaroEncryption(SeedSource seedSource);

  const std::string& Input() const { return input_; }
  void SetInput(std::string_view value) { input_ = value; }
  // Result of the last successful Run; empty after Run on an empty Input.
  const std::string& Output() const { return output_; }
  // Used byte by byte and cyclically; an empty key stands for the component's own default key.
  const std::string& Key() const { return key_; }
  void SetKey(std::string_view value) { key_ = value; }
  TActionType Action() const { return action_; }
  void SetAction(TActionType value) { action_ = value; }

  // Transforms Input into Output. An empty Input gives an empty Output and draws no seed. Decrypting text
  // that is not cipher text throws CipherTextError and leaves Output as it was.
  void Run();

  // The default seed source: uniform bytes from std::random_device.
  static std::uint8_t randomSeed();

 private:
  std::string Transform(std::string_view text, std::string_view key, bool encrypt) const;

  SeedSource seedSource_;
  std::string input_;
  std::string output_;
  std::string key_;
  TActionType action_ = TActionType::atEncryption;
};

}  // namespace harvelo
