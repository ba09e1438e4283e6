/*
 * Holds the entries of one search in the order asked for and reads them forward. The constructor
 * maps lower-cased attribute names to value slots, then sorts by the folded first values using
 * SortFold. value, actualSize and firstValueBytes all go through the private values lookup, which
 * checks the name before the position.
 */
#include "platform/directory/directory_record_set.h"

#include <algorithm>

#include "common/text/ascii_case.h"
#include "common/text/utf8.h"
#include "platform/directory/directory_error.h"

namespace harvelo::directory {
namespace {

char32_t foldCodePoint(char32_t c) {
  if (c >= 'A' && c <= 'Z') return c + 32;
  // Latin-1 capitals lie 32 below their small letters, with 0xD7 excluded from the run.
  if ((c >= 0xC0 && c <= 0xDE && c != 0xD7)) return c + 32;                  // Latin-1 capitals
  if (c == 0x138 || c == 0x149 || c == 0x17F) return c;                     // small letters without a capital
  if (c >= 0x100 && c <= 0x17F) {                                            // Latin Extended-A pairs
    // In these two runs the capital is odd and its small letter is the next even code point;
    // elsewhere in the block the capital is even. 0x139 gives 0x13A, and 0x100 gives 0x101.
    if ((c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E)) return (c % 2 == 1) ? c + 1 : c;
    if (c == 0x178) return 0xFF;
    return (c % 2 == 0) ? c + 1 : c;
  }
  if (c >= 0x391 && c <= 0x3AB && c != 0x3A2) return c + 32;                 // Greek capitals
  if (c >= 0x410 && c <= 0x42F) return c + 32;                               // Cyrillic capitals
  // These capitals lie 80 below their small letters.
  if (c >= 0x400 && c <= 0x40F) return c + 80;
  return c;
}

Variant oneValue(const std::string& bytes) {
  if (text::isValidUtf8(bytes)) return Variant::string(bytes);
  return Variant::bytes(bytes);
}

// A lasting empty string, so firstValueBytes can return a reference when there is no value.
const std::string kNoBytes;

}  // namespace

std::string SortFold(std::string_view value) {
  std::string out;
  out.reserve(value.size());
  std::size_t pos = 0;
  while (pos < value.size()) {
    const text::Utf8Sequence sequence = text::readUtf8Sequence(value, pos);
    if (sequence.valid) {
      text::appendUtf8(out, foldCodePoint(sequence.codePoint));
    } else {
      // Bytes that are no valid UTF-8 are copied unchanged, so folding never fails on binary
      // values.
      out.append(value.substr(pos, sequence.length));
    }
    pos += sequence.length;
  }
  return out;
}

DirectoryRecordSet::DirectoryRecordSet(std::vector<std::string> attributes, std::vector<DirectoryEntry> entries,
                                       const std::vector<SortKey>& order)
    : attributes_(std::move(attributes)), entries_(std::move(entries)) {
  // emplace keeps the first slot for a repeated name, so after SELECT cn, CN both lookups read
  // slot 0.
  for (std::size_t i = 0; i < attributes_.size(); ++i) slotOf_.emplace(text::asciiLower(attributes_[i]), i);
  // Returning here also means ORDER BY names are not checked when there is nothing to sort.
  if (order.empty() || entries_.empty()) return;

  struct Key {
    std::size_t slot;
    bool descending;
  };
  std::vector<Key> keys;
  for (const SortKey& sortKey : order) {
    const auto slot = slotOf_.find(text::asciiLower(sortKey.attribute));
    if (slot == slotOf_.end()) {
      throw DirectoryError("ORDER BY names " + sortKey.attribute + ", which is not among the selected attributes");
    }
    keys.push_back({slot->second, sortKey.descending});
  }
  // Folded texts computed once per entry and key.
  struct Row {
    std::vector<std::string> folded;
    // Pointers into entries_ stay valid through the sort, because entries_ is only moved
    // afterwards.
    std::vector<const std::string*> exact;
    std::size_t index;
  };
  std::vector<Row> rows(entries_.size());
  for (std::size_t i = 0; i < entries_.size(); ++i) {
    rows[i].index = i;
    for (const Key& key : keys) {
      const auto& values = entries_[i].values[key.slot];
      rows[i].exact.push_back(values.empty() ? nullptr : &values.front());
      rows[i].folded.push_back(values.empty() ? std::string() : SortFold(values.front()));
    }
  }
  std::stable_sort(rows.begin(), rows.end(), [&keys](const Row& a, const Row& b) {
    for (std::size_t k = 0; k < keys.size(); ++k) {
      const bool aMissing = a.exact[k] == nullptr;
      const bool bMissing = b.exact[k] == nullptr;
      if (aMissing || bMissing) {
        if (aMissing == bMissing) continue;
        // A missing value sorts last in both directions, because this test comes before descending
        // is applied.
        return bMissing;  // entries without a value come last
      }
      int c = a.folded[k].compare(b.folded[k]);
      // Exact bytes break ties between texts that fold alike: "Apple" comes before "apple", as 'A'
      // is below 'a'.
      if (c == 0) c = a.exact[k]->compare(*b.exact[k]);
      if (c != 0) return keys[k].descending ? c > 0 : c < 0;
    }
    return false;
  });
  std::vector<DirectoryEntry> sorted;
  sorted.reserve(entries_.size());
  // rows now holds the original indexes in sorted order; the entries are moved, not copied.
  for (const Row& row : rows) sorted.push_back(std::move(entries_[row.index]));
  entries_ = std::move(sorted);
}

void DirectoryRecordSet::moveNext() {
  if (eof()) throw DirectoryError("The directory result is at its end");
  ++current_;
}

const std::vector<std::string>& DirectoryRecordSet::values(std::string_view attribute) const {
  const auto slot = slotOf_.find(text::asciiLower(attribute));
  if (slot == slotOf_.end()) {
    throw DirectoryError("The attribute " + std::string(attribute) + " is not among the selected attributes");
  }
  // The name is checked first, so a wrong name is reported even at the end.
  if (eof()) throw DirectoryError("The directory result is at its end");
  return entries_[current_].values[slot->second];
}

Variant DirectoryRecordSet::value(std::string_view attribute) const {
  const std::vector<std::string>& all = values(attribute);
  if (all.empty()) return Variant::null();
  if (all.size() == 1) return oneValue(all.front());
  std::vector<Variant> elements;
  elements.reserve(all.size());
  for (const std::string& bytes : all) elements.push_back(oneValue(bytes));
  // Several values become a zero-based array, and each element is decided on its own, so text and
  // bytes can mix.
  return Variant::array(0, std::move(elements));
}

std::size_t DirectoryRecordSet::actualSize(std::string_view attribute) const {
  return firstValueBytes(attribute).size();
}

const std::string& DirectoryRecordSet::firstValueBytes(std::string_view attribute) const {
  const std::vector<std::string>& all = values(attribute);
  return all.empty() ? kNoBytes : all.front();
}

const std::string& DirectoryRecordSet::dn() const {
  if (eof()) throw DirectoryError("The directory result is at its end");
  return entries_[current_].dn;
}

}  // namespace harvelo::directory
