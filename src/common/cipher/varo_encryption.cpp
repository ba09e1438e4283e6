#include "common/cipher/varo_encryption.h"

#include <random>

namespace harvelo {
namespace {

// Key of the component itself, used only when Key is empty (every instance of the programs sets one).
constexpr std::string_view kComponentDefaultKey = "Quv Zep";

constexpr char kHexDigits[] = "0123456789ABCDEF";

void appendHexByte(std::string& out, unsigned value) {
  out += kHexDigits[(value >> 4) & 0x0F];
  out += kHexDigits[value & 0x0F];
}

int hexDigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// A group of at most two characters read as a hexadecimal number, in either letter case.
unsigned readHexGroup(std::string_view group) {
  if (group.empty()) throw CipherTextError("cipher text is too short");
  unsigned value = 0;
  for (char c : group) {
    int digit = hexDigitValue(c);
    if (digit < 0) throw CipherTextError("cipher text holds a character that is not a hexadecimal digit");
    value = value * 16 + static_cast<unsigned>(digit);
  }
  return value;
}

}  // namespace

TVaroEncryption::TVaroEncryption() : TVaroEncryption(&TVaroEncryption::randomSeed) {}

TVaroEncryption::TVaroEncryption(SeedSource seedSource) : seedSource_(std::move(seedSource)) {}

std::uint8_t TVaroEncryption::randomSeed() {
  std::random_device device;
  return static_cast<std::uint8_t>(device() & 0xFFu);
}

void TVaroEncryption::Run() {
  if (input_.empty()) {
    output_.clear();
    return;
  }
  output_ = Transform(input_, key_, action_ == TActionType::atEncryption);
}

std::string TVaroEncryption::Transform(std::string_view text, std::string_view key, bool encrypt) const {
  if (key.empty()) key = kComponentDefaultKey;
  auto keyByte = [&key](std::size_t index) { return static_cast<unsigned char>(key[index]); };
  std::size_t j = 0;  // key position, cycling through the key
  auto nextKeyIndex = [&] {
    std::size_t index = j;
    j = (j + 1) % key.size();
    return index;
  };

  std::string result;
  if (encrypt) {
    unsigned prev = seedSource_();
    result.reserve(2 + 2 * text.size());
    appendHexByte(result, prev);
    for (char plain : text) {
      unsigned sum = (prev + static_cast<unsigned char>(plain)) % 255;
      unsigned c = sum ^ keyByte(nextKeyIndex());
      appendHexByte(result, c);
      prev = c;
    }
    return result;
  }

  unsigned prev = readHexGroup(text.substr(0, 2));
  std::size_t pos = 2;  // 0-based start of the next group
  result.reserve(text.size() / 2);
  do {
    unsigned c = readHexGroup(text.substr(std::min(pos, text.size()), 2));
    unsigned d = c ^ keyByte(nextKeyIndex());
    unsigned plain = prev < d ? d - prev : d + 255 - prev;
    result += static_cast<char>(plain);
    prev = c;
    pos += 2;
  } while (text.size() > pos + 1);  // as long as a group starts before the last character
  return result;
}

}  // namespace harvelo
