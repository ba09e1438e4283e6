#include "harvelo/notes_loop/notes_contact_picture.h"

#include <algorithm>
#include <sstream>
#include <stdexcept>

#include "db/dataset/dataset.h"
#include "harvelo/run/job_run.h"
#include "pictures/picture_normaliser.h"
#include "platform/notes/notes_objects.h"
#include "platform/notes/safe_names.h"

namespace harvelo::notesloop {

namespace {

constexpr const char* kImageColumn = "image";

bool EqualsIgnoringCase(const std::string& a, const std::string& b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](unsigned char x, unsigned char y) {
    return (x >= 'A' && x <= 'Z' ? x + 32 : x) == (y >= 'A' && y <= 'Z' ? y + 32 : y);
  });
}

}  // namespace

std::filesystem::path NotesWorkFolder(const std::filesystem::path& workDir) { return workDir / run::kNotesWorkFolder; }

std::optional<std::filesystem::path> NotesPictureFile(const std::filesystem::path& workDir,
                                                      const std::string& universalId) {
  if (!notes::isUniversalId(universalId)) return std::nullopt;
  return NotesWorkFolder(workDir) / (universalId + ".jpg");
}

std::string ExtractContactPicture(const notes::NotesAttachment& attachment, const std::filesystem::path& file) {
  try {
    attachment.extractFile(file);
    std::error_code error;
    if (!std::filesystem::is_regular_file(file, error)) return {};
    std::ostringstream jpeg;
    if (!pictures::ResizePictureFile(file, jpeg, kContactPictureSize, kContactPictureSize,
                                     pictures::kWhiteBackColor, pictures::PictureKind::None)) {
      return {};
    }
    return std::move(jpeg).str();
  } catch (const std::exception& e) {
    throw std::runtime_error("Contact picture " + file.filename().string() + ": " + e.what());
  }
}

bool LoadImageColumn(db::DataSet& destination, std::string jpeg) {
  if (jpeg.empty()) return false;
  try {
    const auto& fields = destination.fields();
    const auto column = std::find_if(fields.begin(), fields.end(), [](const db::FieldInfo& field) {
      return EqualsIgnoringCase(field.name, kImageColumn);
    });
    if (column == fields.end() || column->kind != db::FieldKind::Binary) return false;
    destination.loadBlob(column->name, std::move(jpeg));
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

}  // namespace harvelo::notesloop
