#include "common/text/windows1252.h"

#include <gtest/gtest.h>

#include "common/text/iconv_handle.h"
#include "common/text/utf8.h"

namespace harvelo::text {
namespace {

// Every byte against iconv's WINDOWS-1252; the five bytes iconv refuses become the C1 control of that number.
TEST(Windows1252, EveryByteAsIconvReadsIt) {
  IconvHandle iconv8("UTF-8", "WINDOWS-1252");
  ASSERT_TRUE(iconv8.valid());
  for (int b = 0; b < 256; ++b) {
    char in = static_cast<char>(b);
    char out[8];
    char* inPtr = &in;
    char* outPtr = out;
    std::size_t inLeft = 1;
    std::size_t outLeft = sizeof out;
    iconv8.reset();
    std::string expected;
    if (iconv(iconv8.get(), &inPtr, &inLeft, &outPtr, &outLeft) == static_cast<std::size_t>(-1)) {
      appendUtf8(expected, static_cast<char32_t>(b));
    } else {
      expected.assign(out, static_cast<std::size_t>(outPtr - out));
    }
    EXPECT_EQ(windows1252ToUtf8(std::string(1, in)), expected) << "byte " << b;
  }
}

TEST(Windows1252, Text) {
  EXPECT_EQ(windows1252ToUtf8("Stra\xDF" "e \x80 M\xFCller"), "Stra\xC3\x9F" "e \xE2\x82\xAC M\xC3\xBCller");
  EXPECT_EQ(windows1252ToUtf8(""), "");
}

}  // namespace
}  // namespace harvelo::text
