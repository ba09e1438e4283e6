/*
 * Turns a picture file into a square JPEG of kContactPictureSize pixels on white through the
 * pictures library. When the resizer gives nothing, the file is opened again to tell why it was
 * refused. PrepareWorkFolder creates and empties the folder the pictures are saved into.
 */
#include "harvelo/sources/groupware/contact_picture.h"

#include <fstream>
#include <sstream>

#include "common/files/disk.h"
#include "pictures/back_color.h"
#include "pictures/picture_decoder.h"
#include "pictures/picture_error.h"
#include "pictures/picture_kind.h"
#include "pictures/picture_limits.h"
#include "pictures/picture_normaliser.h"

namespace harvelo::sources {

namespace {

// Why the normaliser gave no picture for the file.
std::string Refusal(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  const pictures::PictureKind kind = pictures::DetectPictureKind(in);
  // A detected kind leaves the pixel limit as the reason given, so the decoder reads only the
  // header to report the size.
  if (kind == pictures::PictureKind::None) return "is no BMP, GIF, JPEG or PNG picture";
  const auto size = pictures::makePictureDecoder(kind, in, pictures::Rgb{255, 255, 255})->readHeader();
  return "has " + std::to_string(size.width) + " x " + std::to_string(size.height) + " pixels, more than the " +
         std::to_string(pictures::kMaxPicturePixels / 1'000'000) + " megapixels a picture may have";
}

}  // namespace

NormalisedPicture NormaliseContactPicture(const std::filesystem::path& file) {
  std::ostringstream jpeg;
  if (pictures::ResizePictureFile(file, jpeg, kContactPictureSize, kContactPictureSize, pictures::kWhiteBackColor,
                                  pictures::PictureKind::None)) {
    // An empty refusal marks success; on refusal the JPEG is empty instead.
    return {std::move(jpeg).str(), {}};
  }
  return {{}, Refusal(file)};
}

void PrepareWorkFolder(const std::filesystem::path& folder) {
  try {
    MakeDirectory(folder);
    // Every file matching the mask is removed, so pictures left from a previous run are gone.
    DeleteFilesByMask(folder, "*.*");
  } catch (const std::exception&) {
    // A folder that cannot be prepared shows when a picture is saved into it.
  }
}

}  // namespace harvelo::sources
