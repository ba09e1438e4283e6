#pragma once
// The pictures of the groupware sources (Outlook, Tobit David, GroupWise): a picture file saved into the
// working folder, normalised into the 256 x 256 JPEG on white that the image columns hold.
#include <filesystem>
#include <string>

namespace harvelo::sources {

inline constexpr int kContactPictureSize = 256;

struct NormalisedPicture {
  std::string jpeg;     // empty when the picture was refused
  std::string refusal;  // why it was refused ("is no BMP, GIF, JPEG or PNG picture", "has ... pixels")
};

// Normalises the picture in `file`. A file that is no picture the normaliser takes (another format, more
// than 50 megapixels) gives no JPEG and the reason; a damaged picture or a file that cannot be read throws
// pictures::PictureError naming what was wrong.
NormalisedPicture NormaliseContactPicture(const std::filesystem::path& file);

// Creates the working folder of a source when it is missing and deletes the files in it (mask "*.*").
// Failures are ignored.
void PrepareWorkFolder(const std::filesystem::path& folder);

}  // namespace harvelo::sources
