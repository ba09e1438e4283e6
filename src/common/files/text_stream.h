#pragma once
// Reads a text file line by line through a buffer of its own. LF, CR and CR LF end a line, also when a CR LF
// pair is split between two buffer fills. Works on bytes: no character-set conversion.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "common/files/file_error.h"
#include "common/files/unique_fd.h"

namespace harvelo {

class ETextStreamException : public FileError {
 public:
  using FileError::FileError;
};

// Open modes: the low 16 bits hold the access and sharing flags of a Windows file open, the two bits above
// select a start position.
namespace text_stream_mode {
inline constexpr std::uint32_t fmOpenRead = 0x0000;
inline constexpr std::uint32_t fmOpenWrite = 0x0001;
inline constexpr std::uint32_t fmOpenReadWrite = 0x0002;
// Sharing flags are accepted and not enforced: Linux has no mandatory share modes.
inline constexpr std::uint32_t fmShareDenyWrite = 0x0020;
inline constexpr std::uint32_t fmCreate = 0xFF00;  // create or empty the file, open it for reading and writing
inline constexpr std::uint32_t kTruncate = 0x10000;
inline constexpr std::uint32_t kSeekToEnd = 0x20000;
}  // namespace text_stream_mode

class TTextStream {
 public:
  static constexpr std::size_t kDefaultBufferSize = 8192;

  // Opens the file; throws ETextStreamException naming the file when it cannot be opened.
  TTextStream(const std::filesystem::path& fileName, std::uint32_t mode,
              std::size_t bufferSize = kDefaultBufferSize);

  // True when no byte is left to read. Looks ahead when the buffer is used up, so it is exact at every
  // position: an empty file is at its end at once, and a file whose last line end is its last byte gives no
  // further (empty) line, whatever its size.
  bool Eof();
  // The next line without its line end; empty at the end of the file. Throws ETextStreamException when the
  // file cannot be read.
  void ReadLine(std::string& line);
  std::string ReadLine();

  void SeekToEnd();
  void Truncate();

 private:
  void FillBuffer();
  bool bufferUsedUp() const { return bufPos_ >= bufLen_; }

  UniqueFd stream_;
  std::filesystem::path fileName_;
  std::vector<char> buffer_;
  std::size_t bufPos_ = 0;
  std::size_t bufLen_ = 0;
  bool atEnd_ = false;
};

}  // namespace harvelo
