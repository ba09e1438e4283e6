#include "pictures/picture_kind.h"

#include <array>
#include <cstring>

#include "pictures/picture_error.h"

namespace harvelo::pictures {
namespace {

// Reads up to `count` bytes; bytes the stream does not have stay zero.
void readPadded(std::istream& stream, unsigned char* out, std::size_t count) {
  std::memset(out, 0, count);
  stream.read(reinterpret_cast<char*>(out), static_cast<std::streamsize>(count));
}

PictureKind kindOf(std::istream& stream) {
  std::array<unsigned char, 3> head{};
  readPadded(stream, head.data(), head.size());
  if (head[0] == 'G' && head[1] == 'I' && head[2] == 'F') return PictureKind::Gif;
  if (head[0] == 0xFF && head[1] == 0xD8 && head[2] == 0xFF) return PictureKind::Jpeg;
  if (head[0] == 0x89 && head[1] == 'P' && head[2] == 'N') {
    std::array<unsigned char, 5> tail{};
    readPadded(stream, tail.data(), tail.size());
    static constexpr std::array<unsigned char, 5> pngTail{'G', 0x0D, 0x0A, 0x1A, 0x0A};
    return tail == pngTail ? PictureKind::Png : PictureKind::None;
  }
  if (head[0] == 'B' && head[1] == 'M') return PictureKind::Bmp;
  return PictureKind::None;
}

}  // namespace

PictureKind DetectPictureKind(std::istream& stream) {
  stream.clear();
  const std::streampos start = stream.tellg();
  if (start == std::streampos(-1)) throw PictureError("picture stream cannot report its position");
  const PictureKind kind = kindOf(stream);
  stream.clear();
  stream.seekg(start);
  if (!stream) throw PictureError("picture stream cannot be set back to its position");
  return kind;
}

const char* pictureKindName(PictureKind kind) {
  switch (kind) {
    case PictureKind::Bmp: return "BMP";
    case PictureKind::Gif: return "GIF";
    case PictureKind::Jpeg: return "JPEG";
    case PictureKind::Png: return "PNG";
    case PictureKind::None: break;
  }
  return "unknown";
}

}  // namespace harvelo::pictures
