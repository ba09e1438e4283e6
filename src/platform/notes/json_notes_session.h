#pragma once
#include <filesystem>
#include <memory>

#include "platform/notes/json_notes_store.h"
#include "platform/notes/notes_objects.h"

namespace harvelo::notes {

// A Notes session over a folder of JSON files (JsonNotesStore). Initialize reads the store's catalogue;
// the password is accepted as given, since the store has no user ids: who may read it is settled by the
// folder's file permissions.
class JsonNotesSession : public NotesSession {
 public:
  explicit JsonNotesSession(std::filesystem::path storeRoot);

  void initialize(const std::string& password) override;
  // A database that is not in the store gives a database object that is not open; a database whose
  // files are missing or broken throws NotesError.
  std::shared_ptr<NotesDatabase> getDatabase(const std::string& server, const std::string& file) override;

 private:
  std::filesystem::path storeRoot_;
  std::unique_ptr<JsonNotesStore> store_;
};

}  // namespace harvelo::notes
