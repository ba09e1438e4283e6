#include "common/files/text_stream.h"

#include <fstream>
#include <random>

#include <gtest/gtest.h>

#include "temp_dir.h"

namespace harvelo {
namespace {

namespace fs = std::filesystem;
using Lines = std::vector<std::string>;

void writeBytes(const fs::path& p, const std::string& bytes) {
  std::ofstream(p, std::ios::binary) << bytes;
}

Lines readAllLines(const fs::path& p, std::size_t bufferSize) {
  TTextStream stream(p, text_stream_mode::fmOpenRead | text_stream_mode::fmShareDenyWrite, bufferSize);
  Lines lines;
  while (!stream.Eof()) {
    lines.push_back(stream.ReadLine());
    if (lines.size() > 100000) break;
  }
  return lines;
}

class TextStreamTest : public ::testing::Test {
 protected:
  test::TempDir dir;
  fs::path file = dir / "data.csv";
};

TEST_F(TextStreamTest, LineEndsAtEveryBufferBoundary) {
  struct Case {
    std::string bytes;
    Lines lines;
  };
  const Case cases[] = {
      {"", {}},
      {"a", {"a"}},
      {"\n", {""}},
      {"a\r\nb\r\n", {"a", "b"}},
      {"a\nb\rc\r\nd", {"a", "b", "c", "d"}},
      {"a\n\rb", {"a", "", "b"}},  // LF then CR: two line ends
      {"a\r\rb\n\n", {"a", "", "b", ""}},
      {"\r\n\r\n", {"", ""}},
      {"last line without end", {"last line without end"}},
      {"x;y\r", {"x;y"}},
      {std::string("nul\0byte\xE4\xFF\n", 11), {std::string("nul\0byte\xE4\xFF", 10)}},
  };
  // Buffer sizes 1 to 5 put every boundary between every pair of bytes, a CR LF pair split included.
  for (std::size_t bufferSize : {1, 2, 3, 4, 5, 8192}) {
    for (const auto& c : cases) {
      writeBytes(file, c.bytes);
      EXPECT_EQ(readAllLines(file, bufferSize), c.lines) << "buffer " << bufferSize << " bytes \"" << c.bytes << "\"";
    }
  }
}

// Lines as the whole text splits them: CR LF, CR and LF end a line; a last line without end counts.
Lines splitWhole(const std::string& bytes) {
  Lines lines;
  std::string current;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    char c = bytes[i];
    if (c != '\r' && c != '\n') {
      current += c;
      continue;
    }
    if (c == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') ++i;
    lines.push_back(std::move(current));
    current.clear();
  }
  if (!current.empty()) lines.push_back(current);
  return lines;
}

TEST_F(TextStreamTest, RandomTextsMatchWholeTextSplitting) {
  std::mt19937 random(20261214);
  const char alphabet[] = {'a', 'b', '\r', '\n', '\0', '\xFF'};
  for (int round = 0; round < 300; ++round) {
    std::string bytes(random() % 40, ' ');
    for (char& c : bytes) c = alphabet[random() % sizeof alphabet];
    writeBytes(file, bytes);
    std::size_t bufferSize = 1 + random() % 8;
    ASSERT_EQ(readAllLines(file, bufferSize), splitWhole(bytes)) << "buffer " << bufferSize << " round " << round;
  }
}

TEST_F(TextStreamTest, NoPhantomLineWhenSizeIsAMultipleOfTheBuffer) {
  // 8192 bytes: 1024 lines of 7 characters and LF.
  std::string bytes;
  for (int i = 0; i < 1024; ++i) bytes += "1234567\n";
  ASSERT_EQ(bytes.size(), 8192u);
  writeBytes(file, bytes);
  EXPECT_EQ(readAllLines(file, TTextStream::kDefaultBufferSize).size(), 1024u);
  writeBytes(file, bytes + bytes);
  Lines lines = readAllLines(file, TTextStream::kDefaultBufferSize);
  EXPECT_EQ(lines.size(), 2048u);
  EXPECT_EQ(lines.back(), "1234567");
}

TEST_F(TextStreamTest, CrLfSplitBetweenDefaultBufferFills) {
  std::string first(8191, 'a');
  writeBytes(file, first + "\r\nsecond");
  EXPECT_EQ(readAllLines(file, TTextStream::kDefaultBufferSize), (Lines{first, "second"}));
}

TEST_F(TextStreamTest, EofIsExactAndReadingPastTheEndGivesNothing) {
  writeBytes(file, "one\ntwo");
  TTextStream stream(file, text_stream_mode::fmOpenRead, 4);
  EXPECT_FALSE(stream.Eof());
  EXPECT_EQ(stream.ReadLine(), "one");
  EXPECT_FALSE(stream.Eof());
  EXPECT_EQ(stream.ReadLine(), "two");
  EXPECT_TRUE(stream.Eof());
  EXPECT_EQ(stream.ReadLine(), "");
  EXPECT_TRUE(stream.Eof());
}

TEST_F(TextStreamTest, OpenErrorsNameTheFile) {
  try {
    TTextStream stream(dir / "missing.csv", text_stream_mode::fmOpenRead);
    FAIL() << "expected ETextStreamException";
  } catch (const ETextStreamException& e) {
    EXPECT_NE(std::string(e.what()).find("missing.csv"), std::string::npos) << e.what();
  }
  EXPECT_THROW(TTextStream(dir.path(), text_stream_mode::fmOpenRead), ETextStreamException);
}

TEST_F(TextStreamTest, SeekToEndAndTruncateModes) {
  writeBytes(file, "content\n");
  {
    TTextStream stream(file, text_stream_mode::fmOpenRead | text_stream_mode::kSeekToEnd);
    EXPECT_TRUE(stream.Eof());
  }
  {
    TTextStream stream(file, text_stream_mode::fmOpenReadWrite | text_stream_mode::kTruncate);
    EXPECT_TRUE(stream.Eof());
  }
  EXPECT_EQ(fs::file_size(file), 0u);
}

}  // namespace
}  // namespace harvelo
