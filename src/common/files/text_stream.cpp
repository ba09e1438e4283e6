#include "common/files/text_stream.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace harvelo {
namespace {

int openFlags(std::uint32_t mode) {
  std::uint32_t fileMode = mode & 0xFFFFu;
  if (fileMode == text_stream_mode::fmCreate) return O_RDWR | O_CREAT | O_TRUNC;
  switch (fileMode & 0x3u) {
    case text_stream_mode::fmOpenWrite:
      return O_WRONLY;
    case text_stream_mode::fmOpenReadWrite:
      return O_RDWR;
    default:
      return O_RDONLY;
  }
}

}  // namespace

TTextStream::TTextStream(const std::filesystem::path& fileName, std::uint32_t mode, std::size_t bufferSize)
    : fileName_(fileName), buffer_(bufferSize == 0 ? 1 : bufferSize) {
  stream_ = UniqueFd(::open(fileName.c_str(), openFlags(mode) | O_CLOEXEC, 0644));
  if (!stream_.valid()) {
    throw ETextStreamException("cannot open " + fileName.string() + ": " + std::strerror(errno));
  }
  struct stat st {};
  if (::fstat(stream_.get(), &st) == 0 && S_ISDIR(st.st_mode)) {
    throw ETextStreamException("cannot open " + fileName.string() + ": it is a folder");
  }
  if (mode & text_stream_mode::kSeekToEnd) SeekToEnd();
  if (mode & text_stream_mode::kTruncate) Truncate();
}

void TTextStream::FillBuffer() {
  ssize_t n;
  do {
    n = ::read(stream_.get(), buffer_.data(), buffer_.size());
  } while (n < 0 && errno == EINTR);
  if (n < 0) throw ETextStreamException("cannot read " + fileName_.string() + ": " + std::strerror(errno));
  bufLen_ = static_cast<std::size_t>(n);
  bufPos_ = 0;
  if (n == 0) {
    struct stat st {};
    off_t position = ::lseek(stream_.get(), 0, SEEK_CUR);
    if (::fstat(stream_.get(), &st) == 0 && S_ISREG(st.st_mode) && position >= 0 && position < st.st_size) {
      throw ETextStreamException("cannot read " + fileName_.string() + ": no data before the end of the file");
    }
    atEnd_ = true;
  } else if (bufLen_ < buffer_.size()) {
    atEnd_ = true;
  }
}

bool TTextStream::Eof() {
  if (!bufferUsedUp()) return false;
  if (!atEnd_) FillBuffer();
  return bufferUsedUp();
}

void TTextStream::ReadLine(std::string& line) {
  line.clear();
  while (true) {
    if (bufferUsedUp()) {
      if (atEnd_) return;
      FillBuffer();
      if (bufferUsedUp()) return;
    }
    // Copy the run of ordinary bytes at once.
    const char* start = buffer_.data() + bufPos_;
    const char* stop = buffer_.data() + bufLen_;
    const char* lineEnd = start;
    while (lineEnd < stop && *lineEnd != '\n' && *lineEnd != '\r') ++lineEnd;
    line.append(start, lineEnd);
    bufPos_ += static_cast<std::size_t>(lineEnd - start);
    if (lineEnd == stop) continue;

    char endByte = buffer_[bufPos_++];
    if (endByte == '\r') {
      if (bufferUsedUp() && !atEnd_) FillBuffer();
      if (!bufferUsedUp() && buffer_[bufPos_] == '\n') ++bufPos_;
    }
    return;
  }
}

std::string TTextStream::ReadLine() {
  std::string line;
  ReadLine(line);
  return line;
}

void TTextStream::SeekToEnd() {
  ::lseek(stream_.get(), 0, SEEK_END);
  bufPos_ = bufLen_ = 0;
  atEnd_ = false;
}

void TTextStream::Truncate() {
  if (::ftruncate(stream_.get(), 0) != 0) {
    throw ETextStreamException("cannot empty " + fileName_.string() + ": " + std::strerror(errno));
  }
  ::lseek(stream_.get(), 0, SEEK_SET);
  bufPos_ = bufLen_ = 0;
  atEnd_ = false;
}

}  // namespace harvelo
