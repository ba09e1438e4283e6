#pragma once
#include <cstdint>

namespace harvelo::pictures {

// Receives a decoded picture row by row. Decoders call begin() once, then row() for each row they
// deliver, in any order, each row at most once; a row never delivered shows the background.
// Rows are opaque RGB (transparency is already blended over the background).
class PictureRowSink {
 public:
  virtual ~PictureRowSink() = default;
  virtual void begin(int width, int height) = 0;
  virtual void row(int y, const std::uint8_t* rgb) = 0;
};

}  // namespace harvelo::pictures
