#pragma once
// The contact picture of a Notes document: the attachment named by [QuelleNotes] photo, extracted into the
// working folder as <WorkDir>/notes/<universal id>.jpg and normalised into a 256 x 256 JPEG on white for
// the destination's image column.
#include <filesystem>
#include <optional>
#include <string>

namespace harvelo::notes {
class NotesAttachment;
}
namespace harvelo::db {
class DataSet;
}

namespace harvelo::notesloop {

inline constexpr int kContactPictureSize = 256;

// <WorkDir>/notes (run::kNotesWorkFolder), which the run creates and empties before the loop.
std::filesystem::path NotesWorkFolder(const std::filesystem::path& workDir);

// <WorkDir>/notes/<universal id>.jpg, or nothing when the id is not a universal id (32 hexadecimal digits):
// no other text ever becomes part of a path.
std::optional<std::filesystem::path> NotesPictureFile(const std::filesystem::path& workDir,
                                                      const std::string& universalId);

// Extracts the attachment to `file` and normalises what was extracted. Returns the JPEG, or "" when the
// extraction left no file or its content is no picture the normaliser reads (an unknown format, too many
// pixels). Throws when the attachment cannot be extracted or the picture is damaged; the message names the
// file.
std::string ExtractContactPicture(const notes::NotesAttachment& attachment, const std::filesystem::path& file);

// Loads the JPEG into the destination's column "image" (name compared without regard to case) when the
// destination has that column and it holds binary data. Any failure leaves the record without a new
// picture and is not reported. Returns whether the picture was loaded.
bool LoadImageColumn(db::DataSet& destination, std::string jpeg);

}  // namespace harvelo::notesloop
