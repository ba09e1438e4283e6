#pragma once
#include <cstdint>
#include <istream>

namespace harvelo::pictures {

// Format of a picture, as recognised from its first bytes. As an argument, None asks for detection.
enum class PictureKind : std::uint8_t { None = 0, Bmp = 1, Gif = 2, Jpeg = 3, Png = 4 };

// Reads the first bytes of the stream from its current position and tells their format (None when
// no known signature matches). The stream is left at the position it had. Throws PictureError when
// the stream cannot report or restore its position.
PictureKind DetectPictureKind(std::istream& stream);

// "BMP", "GIF", "JPEG", "PNG" or "unknown", for messages.
const char* pictureKindName(PictureKind kind);

}  // namespace harvelo::pictures
