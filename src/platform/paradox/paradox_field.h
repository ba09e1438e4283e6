#pragma once
// Fields of a Paradox table and the conversion between their stored bytes and UTF-8 text.
//   Numbers (S, I, +, N, $), dates (D), times (T), timestamps (@) and logicals (L) are stored big-endian
//   with the sign bit flipped, so that all-zero bytes mean "blank" (NULL). Text forms: integers in decimal,
//   N and $ as the shortest decimal that reads back the same, D as YYYY-MM-DD, T as HH:MM:SS, @ as
//   "YYYY-MM-DD HH:MM:SS", L as "T" or "F", # (BCD) as a decimal with its fixed number of decimals; a BCD
//   whose first byte has neither sign flag (0x80, 0x40) is blank.
//   Alpha (A) is text in the table's code page, padded with zero bytes; an empty alpha field is NULL.
//   Stored bytes that hold no value this engine can represent (a date before the year 1 or after 9999, a
//   time past midnight, a BCD digit above 9) are that value's fault, not the table's: the value reads as
//   blank and the reader is told why.
//   Memo and blob fields (M, B, F, O, G) and bytes fields (Y) are read and written as bytes elsewhere.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace harvelo::dbase {
class CodePage;
}

namespace harvelo::paradox {

enum class FieldType : std::uint8_t {
  Alpha = 0x01,
  Date = 0x02,
  Short = 0x03,
  Long = 0x04,
  Currency = 0x05,
  Number = 0x06,
  Logical = 0x09,
  Memo = 0x0C,
  Blob = 0x0D,
  FormattedMemo = 0x0E,
  Ole = 0x0F,
  Graphic = 0x10,
  Time = 0x14,
  Timestamp = 0x15,
  AutoIncrement = 0x16,
  Bcd = 0x17,
  Bytes = 0x18,
};

struct ParadoxField {
  std::string name;      // UTF-8
  std::string rawName;   // as stored, in the table's code page
  FieldType type = FieldType::Alpha;
  int length = 0;        // bytes in the record (a blob field: leader + 10)
  int decimals = 0;      // BCD: digits after the decimal point
};

// The type letter Paradox shows ("A", "N", "$", "M", ...); '?' for codes it does not know.
char typeLetter(FieldType type);
// True for the codes this engine knows.
bool isKnownType(std::uint8_t code);
// Memo and blob fields: their data may live in the .mb file.
bool isBlobType(FieldType type);
// Memo (M) fields hold text in the table's code page; formatted memos and the other blobs hold bytes.
bool isMemoType(FieldType type);
// The stored length of a field of fixed size (0 for A, M, B, F, O, G, Y whose length is chosen).
int fixedLength(FieldType type);

// Whether the stored bytes of a field mean "blank". Blob fields are blank when their length is 0.
bool isBlank(const ParadoxField& field, std::string_view raw);

// The text of a field's stored bytes; std::nullopt for a blank field. Blob and bytes fields give nullopt
// (read them with the table's blob access). Bytes that hold no value this engine can represent give nullopt
// as well, and `unrepresentable` (when given) receives the reason, naming the field; it is left alone
// otherwise.
std::optional<std::string> decodeValue(const ParadoxField& field, std::string_view raw, const dbase::CodePage& page,
                                       std::string* unrepresentable = nullptr);

// The stored bytes (exactly field.length) for a text; std::nullopt or "" store a blank field (also for
// blob fields, whose data is written elsewhere). Alpha text longer than the field is cut. ValueInvalid
// naming the field for text that does not fit its type.
std::string encodeValue(const ParadoxField& field, const std::optional<std::string>& text,
                        const dbase::CodePage& page);

// Day numbers of dates: day 1 is 1 January of the year 1 (proleptic Gregorian calendar).
std::int32_t dayNumber(int year, int month, int day);
void civilDate(std::int32_t dayNumber, int& year, int& month, int& day);

}  // namespace harvelo::paradox
