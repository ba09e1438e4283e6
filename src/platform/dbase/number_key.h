#pragma once
// The 12-byte number keys of .mdx tags. Byte 0 is 0x34 plus the decimal exponent, byte 1 holds the sign
// (0x80) and a digit count, bytes 2-11 up to 20 BCD digits d1 d2 ... of the value 0.d1d2... * 10^exponent.
// Writers disagree on byte 1 for one and the same value: dBase IV, the Borland Database Engine and older
// versions of this engine each put their own digit count there (12 is 36 29 12, 36 09 12 or 36 08 12), so
// keys are compared by the value their digits give, never byte for byte. New keys take the form the
// Borland Database Engine writes: the digit count rounded up to an even number in bits 2-6, 01 in bits
// 0-1, and FD for every negative value.
#include <string>

namespace harvelo::dbase {

constexpr int kNumberKeyLength = 12;

std::string encodeNumberKey(double value);
// The value of a key; the digit count in byte 1 is ignored.
double decodeNumberKey(const char* key);
// -1, 0 or 1 as the value of `a` is below, equal to or above that of `b`, exactly (no rounding).
int compareNumberKeys(const char* a, const char* b);

}  // namespace harvelo::dbase
