/*
 * Compares primary-key bytes of Paradox records. The constructor places the first keyFields fields
 * at consecutive offsets and builds a weight for each of the 256 byte values by decoding the byte
 * through the code page. compare walks the key parts in order. For alpha parts under an
 * international order it first compares weights, then always falls back to plain byte comparison.
 */
#include "platform/paradox/key_order.h"

#include <cstring>

#include "platform/dbase/code_page.h"
#include "common/text/utf8.h"

namespace harvelo::paradox {

namespace {

// The letter a character sorts with in an international order: upper case, without accents.
char32_t baseLetter(char32_t c) {
  // For example, 'q' becomes 'Q'; code points here are those decoded from the table's code page.
  if (c >= 'a' && c <= 'z') return c - 32;
  // 0xF7 is the division sign, which has no upper case. For example, 0xE9 becomes 0xC9 and then
  // 'E'.
  if (c >= 0xE0 && c <= 0xFE && c != 0xF7) c -= 32;  // Latin-1 lower case to upper case
  if (c >= 0xC0 && c <= 0xC6) return 'A';
  if (c == 0xC7) return 'C';
  if (c >= 0xC8 && c <= 0xCB) return 'E';
  if (c >= 0xCC && c <= 0xCF) return 'I';
  if (c == 0xD0) return 'D';
  if (c == 0xD1) return 'N';
  if ((c >= 0xD2 && c <= 0xD6) || c == 0xD8) return 'O';
  if (c >= 0xD9 && c <= 0xDC) return 'U';
  if (c == 0xDD || c == 0xFF - 32) return 'Y';
  if (c == 0xDF) return 'S';
  return c;
}

}  // namespace

KeyOrder::KeyOrder(const std::vector<ParadoxField>& fields, int keyFields, std::uint8_t sortOrder,
                   const dbase::CodePage& page) {
  int offset = 0;
  // keyFields is capped at the number of fields, so a larger count only uses what exists.
  for (int i = 0; i < keyFields && i < static_cast<int>(fields.size()); ++i) {
    const auto& f = fields[static_cast<std::size_t>(i)];
    parts_.push_back({offset, f.length, f.type == FieldType::Alpha});
    offset += f.length;
  }
  keyLength_ = offset;
  international_ = sortOrder != 0;
  for (int b = 0; b < 256; ++b) {
    char byte = static_cast<char>(b);
    std::string utf8 = page.toUtf8(std::string_view(&byte, 1));
    char32_t c = text::readUtf8Sequence(utf8, 0).codePoint;
    // Byte 0 weighs 0, so padding after a shorter text sorts before any letter. Weights are only
    // read for international orders.
    weight_[static_cast<std::size_t>(b)] = b == 0 ? 0 : (international_ ? baseLetter(c) : static_cast<std::uint32_t>(b));
  }
}

int KeyOrder::compare(std::string_view a, std::string_view b) const {
  for (const auto& part : parts_) {
    const auto* x = reinterpret_cast<const unsigned char*>(a.data() + part.offset);
    const auto* y = reinterpret_cast<const unsigned char*>(b.data() + part.offset);
    if (part.alpha && international_) {
      for (int i = 0; i < part.length; ++i) {
        std::uint32_t wx = weight_[x[i]], wy = weight_[y[i]];
        if (wx != wy) return wx < wy ? -1 : 1;
        // A NUL in both keys ends the text, so the padding after it is left to the byte
        // comparison.
        if (x[i] == 0) break;
      }
    }
    // This also breaks ties between equal weights: "A" and "a" weigh the same, but 0x41 < 0x61
    // puts "A" first.
    int c = std::memcmp(x, y, static_cast<std::size_t>(part.length));
    if (c != 0) return c < 0 ? -1 : 1;
  }
  return 0;
}

}  // namespace harvelo::paradox
