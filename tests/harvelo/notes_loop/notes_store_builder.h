#pragma once
// Writes a Notes store (docs/notes-store.md) for a test: one database with one view, its documents with
// their items and attachments.
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace harvelo::test {

struct NotesTestDocument {
  std::string universalId;
  nlohmann::json items = nlohmann::json::object();
  std::map<std::string, std::string> attachments;  // name -> content
};

class NotesStoreBuilder {
 public:
  // A local database ("" server) with the given file name, stored in the folder "names".
  explicit NotesStoreBuilder(std::string databaseFile = "names.nsf", std::string viewName = "People")
      : databaseFile_(std::move(databaseFile)), viewName_(std::move(viewName)) {}

  // Adds a document; it is shown in the view unless hidden.
  NotesTestDocument& Add(NotesTestDocument document, bool inView = true);
  std::vector<NotesTestDocument>& Documents() { return documents_; }
  // Takes a document out of the view (it stays in the database).
  void HideFromView(const std::string& universalId);

  // Writes store.json, the database file and the attachments below `store` (replacing what was there).
  void Write(const std::filesystem::path& store) const;

 private:
  std::string databaseFile_;
  std::string viewName_;
  std::vector<NotesTestDocument> documents_;
  std::vector<std::string> view_;
};

// A universal id made from a number: 32 upper-case hexadecimal digits.
std::string UniversalIdOf(unsigned number);

}  // namespace harvelo::test
