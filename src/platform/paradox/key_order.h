#pragma once
// The order of primary keys in a keyed Paradox table: records are kept in key order, and the primary index
// finds them by comparing keys. Numbers, dates and times compare as their stored bytes (their encoding is
// made for that). Alpha fields compare by the table's sort order: "ascii" compares the bytes; the other
// (international) orders compare letters without regard to case and accents first and the bytes after.
#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/paradox/paradox_field.h"

namespace harvelo::dbase {
class CodePage;
}

namespace harvelo::paradox {

class KeyOrder {
 public:
  // `keyFields` leading fields of `fields` make the key; `sortOrder` is the header's sort-order byte.
  KeyOrder(const std::vector<ParadoxField>& fields, int keyFields, std::uint8_t sortOrder,
           const dbase::CodePage& page);

  int keyLength() const { return keyLength_; }
  // The key bytes of a record (its first keyLength() bytes).
  std::string_view key(std::string_view record) const { return record.substr(0, static_cast<std::size_t>(keyLength_)); }
  // <0, 0 or >0 as the key of record a sorts before, with or after that of b. 0 only for equal bytes.
  int compare(std::string_view a, std::string_view b) const;
  bool less(std::string_view a, std::string_view b) const { return compare(a, b) < 0; }

 private:
  struct Part {
    int offset;
    int length;
    bool alpha;
  };
  std::vector<Part> parts_;
  int keyLength_ = 0;
  bool international_ = false;
  std::array<std::uint32_t, 256> weight_{};
};

}  // namespace harvelo::paradox
