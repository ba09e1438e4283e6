#pragma once
// The folder of JSON files that stands in for Notes servers (layout in docs/notes-store.md):
//   <store>/store.json                              the catalogue: which server/file is which folder
//   <store>/<folder>/database.json                  views and documents of one database
//   <store>/<folder>/attachments/<universal id>/<name>  the files attached to a document
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/notes/notes_value.h"

namespace harvelo::notes {

struct StoredDocument {
  std::string universalId;                                       // 32 hexadecimal digits
  std::vector<std::pair<std::string, NotesValue::Array>> items;  // item name, values (never an empty array)
  std::vector<std::string> attachments;                          // names as the document lists them
};

struct StoredView {
  std::string name;
  std::vector<std::size_t> documents;  // indexes into StoredDatabase::documents, in view order
};

struct StoredDatabase {
  std::filesystem::path storeRoot;
  std::filesystem::path folder;  // relative to storeRoot
  std::vector<StoredDocument> documents;
  std::vector<StoredView> views;
};

struct CatalogEntry {
  std::string server;
  std::string file;
  std::filesystem::path folder;  // relative to the store folder
};

class JsonNotesStore {
 public:
  // Reads and checks store.json. Throws NotesError when the folder or the catalogue is missing or bad.
  explicit JsonNotesStore(std::filesystem::path root);

  const std::filesystem::path& root() const { return root_; }

  // The catalogue entry for a server and database file: the server compared without regard to case, the
  // file likewise, with "\" and "/" taken as the same. Nothing when the store has no such database.
  std::optional<CatalogEntry> find(const std::string& server, const std::string& file) const;

  // Reads and checks one database.json. Throws NotesError naming the file and what is wrong with it.
  std::shared_ptr<const StoredDatabase> load(const CatalogEntry& entry) const;

 private:
  std::filesystem::path root_;
  std::vector<CatalogEntry> catalog_;
};

}  // namespace harvelo::notes
