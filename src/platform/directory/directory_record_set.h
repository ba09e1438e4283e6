#pragma once
// The result of a directory statement, read forward like the provider's record set: the entries in the
// statement's order, one current entry, values by attribute name without regard to case.
//
// Values: an attribute without values is Null; one value is a String (UTF-8 text) or, when its bytes are no
// valid UTF-8 (a picture, a certificate), a ByteArray; several values are a zero-based Array of those.
// Only the selected attributes can be read: asking for another one, or reading past the end, throws
// DirectoryError.
#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/directory/adsi_statement.h"
#include "platform/directory/directory_entry.h"
#include "platform/variant/variant.h"

namespace harvelo::directory {

class DirectoryRecordSet {
 public:
  // Puts the entries in the order of the sort keys: by each key's first value, compared without regard to
  // case (letters of the Latin alphabets), then by the exact text; entries without a value come last; equal
  // entries keep the server's order.
  DirectoryRecordSet(std::vector<std::string> attributes, std::vector<DirectoryEntry> entries,
                     const std::vector<SortKey>& order);

  bool eof() const { return current_ >= entries_.size(); }
  void moveFirst() { current_ = 0; }
  void moveNext();
  std::size_t recordCount() const { return entries_.size(); }

  const std::vector<std::string>& attributes() const { return attributes_; }

  Variant value(std::string_view attribute) const;
  // Byte size of the attribute's (first) value; 0 without a value.
  std::size_t actualSize(std::string_view attribute) const;
  // The bytes of the attribute's first value, whatever its kind; empty without a value.
  const std::string& firstValueBytes(std::string_view attribute) const;

  const std::string& dn() const;

 private:
  std::vector<std::string> attributes_;
  std::unordered_map<std::string, std::size_t> slotOf_;  // lower-cased name -> slot
  std::vector<DirectoryEntry> entries_;
  std::size_t current_ = 0;

  const std::vector<std::string>& values(std::string_view attribute) const;
};

// The text that orders entries: its letters folded to lower case (ASCII, Latin-1, Latin Extended-A, Greek and
// Cyrillic), everything else unchanged.
std::string SortFold(std::string_view text);

}  // namespace harvelo::directory
