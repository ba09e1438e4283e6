// Feeds arbitrary bytes to the picture normaliser: it must return, or throw PictureError, and never
// crash, hang or allocate without bound.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "pictures/picture_error.h"
#include "pictures/picture_normaliser.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace harvelo::pictures;
  std::istringstream source(std::string(reinterpret_cast<const char*>(data), size));
  std::ostringstream dest;
  try {
    ResizePictureStream(source, dest, 256, 256, kWhiteBackColor, PictureKind::None);
  } catch (const PictureError&) {
  }
  return 0;
}
