#include "pictures/stream_input.h"

#include <algorithm>
#include <cstring>

namespace harvelo::pictures {

std::size_t readFromStream(std::istream& stream, void* out, std::size_t count) {
  try {
    if (!stream) return 0;
    stream.read(static_cast<char*>(out), static_cast<std::streamsize>(count));
    return static_cast<std::size_t>(stream.gcount());
  } catch (...) {
    return 0;
  }
}

StreamInput::StreamInput(std::istream& stream, std::size_t bufferSize) : stream_(stream), buffer_(bufferSize) {}

bool StreamInput::refill() {
  begin_ = 0;
  end_ = readFromStream(stream_, buffer_.data(), buffer_.size());
  return end_ > 0;
}

std::size_t StreamInput::read(void* out, std::size_t count) {
  auto* target = static_cast<std::uint8_t*>(out);
  std::size_t done = 0;
  while (done < count) {
    if (begin_ == end_ && !refill()) break;
    const std::size_t n = std::min(count - done, end_ - begin_);
    std::memcpy(target + done, buffer_.data() + begin_, n);
    begin_ += n;
    done += n;
  }
  consumed_ += done;
  return done;
}

int StreamInput::readByte() {
  if (begin_ == end_ && !refill()) return -1;
  ++consumed_;
  return buffer_[begin_++];
}

bool StreamInput::skip(std::uint64_t count) {
  while (count > 0) {
    if (begin_ == end_ && !refill()) return false;
    const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(count, end_ - begin_));
    begin_ += n;
    consumed_ += n;
    count -= n;
  }
  return true;
}

}  // namespace harvelo::pictures
