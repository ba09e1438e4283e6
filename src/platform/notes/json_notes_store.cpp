#include "platform/notes/json_notes_store.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>

#include "common/text/ascii_case.h"
#include "platform/automation/store_files.h"
#include "platform/notes/notes_error.h"
#include "platform/notes/safe_names.h"

namespace harvelo::notes {

namespace fs = std::filesystem;
using automation::member;
using nlohmann::json;

namespace {

std::string foldName(std::string_view text, bool slashesAlike) {
  std::string folded;
  folded.reserve(text.size());
  for (unsigned char c : text) {
    if (slashesAlike && c == '\\') c = '/';
    folded.push_back(harvelo::text::asciiLower(static_cast<char>(c)));
  }
  return folded;
}

NotesValue itemElement(const json& value, const std::string& where) {
  if (value.is_string()) return NotesValue(value.get<std::string>());
  if (value.is_number()) return NotesValue(value.get<double>());
  throw NotesError(where + " must hold texts or numbers, not " + std::string(value.type_name()));
}

NotesValue::Array itemValues(const json& value, const std::string& where) {
  NotesValue::Array values;
  if (value.is_array()) {
    for (const auto& element : value) values.push_back(itemElement(element, where));
  } else {
    values.push_back(itemElement(value, where));
  }
  if (values.empty()) values.emplace_back(std::string());  // an empty list reads as one empty text in Notes
  return values;
}

StoredDocument readDocument(const json& node, const std::string& where) {
  if (!node.is_object()) throw NotesError(where + " must be an object");
  StoredDocument document;
  document.universalId = member(node, "universalId", json::value_t::string, where).get<std::string>();
  if (!isUniversalId(document.universalId)) {
    throw NotesError(where + ": universal id \"" + document.universalId + "\" is not 32 hexadecimal digits");
  }
  document.universalId = text::asciiUpper(document.universalId);
  if (node.contains("items")) {
    std::map<std::string, std::string> seen;
    for (const auto& [name, value] : member(node, "items", json::value_t::object, where).items()) {
      if (!seen.emplace(foldName(name, false), name).second) {
        throw NotesError(where + ": item \"" + name + "\" appears twice (item names ignore case)");
      }
      document.items.emplace_back(name, itemValues(value, where + ", item \"" + name + "\""));
    }
  }
  if (node.contains("attachments")) {
    for (const auto& name : member(node, "attachments", json::value_t::array, where)) {
      if (!name.is_string()) throw NotesError(where + ": \"attachments\" must list file names as texts");
      document.attachments.push_back(name.get<std::string>());
    }
  }
  return document;
}

}  // namespace

JsonNotesStore::JsonNotesStore(fs::path root) : root_(std::move(root)) {
  automation::requireStoreFolder(root_, "Notes store");
  const fs::path catalogPath = root_ / "store.json";
  const json catalog = automation::readJsonFile(catalogPath, "Notes store");
  const std::string where = catalogPath.string();
  if (!catalog.is_object()) throw NotesError(where + " must hold a JSON object");
  std::size_t index = 0;
  for (const auto& node : member(catalog, "databases", json::value_t::array, where)) {
    const std::string entryWhere = where + ", database " + std::to_string(++index);
    if (!node.is_object()) throw NotesError(entryWhere + " must be an object");
    CatalogEntry entry;
    entry.server = node.contains("server") ? member(node, "server", json::value_t::string, entryWhere).get<std::string>()
                                           : std::string();
    entry.file = member(node, "file", json::value_t::string, entryWhere).get<std::string>();
    entry.folder = fs::path(member(node, "folder", json::value_t::string, entryWhere).get<std::string>());
    pathInside(root_, entry.folder, entryWhere + ": folder");
    catalog_.push_back(std::move(entry));
  }
}

std::optional<CatalogEntry> JsonNotesStore::find(const std::string& server, const std::string& file) const {
  const std::string wantedServer = foldName(server, false);
  const std::string wantedFile = foldName(file, true);
  for (const auto& entry : catalog_) {
    if (foldName(entry.server, false) == wantedServer && foldName(entry.file, true) == wantedFile) return entry;
  }
  return std::nullopt;
}

std::shared_ptr<const StoredDatabase> JsonNotesStore::load(const CatalogEntry& entry) const {
  const fs::path folder = pathInside(root_, entry.folder, "Notes database folder");
  const fs::path path = folder / "database.json";
  const json node = automation::readJsonFile(path, "Notes store");
  const std::string where = path.string();
  if (!node.is_object()) throw NotesError(where + " must hold a JSON object");

  auto database = std::make_shared<StoredDatabase>();
  database->storeRoot = root_;
  database->folder = entry.folder;
  std::map<std::string, std::size_t> byId;
  for (const auto& documentNode : member(node, "documents", json::value_t::array, where)) {
    const std::string documentWhere = where + ", document " + std::to_string(database->documents.size() + 1);
    StoredDocument document = readDocument(documentNode, documentWhere);
    if (!byId.emplace(document.universalId, database->documents.size()).second) {
      throw NotesError(documentWhere + ": universal id " + document.universalId + " is used twice");
    }
    database->documents.push_back(std::move(document));
  }
  std::map<std::string, std::string> viewNames;
  for (const auto& [name, ids] : member(node, "views", json::value_t::object, where).items()) {
    const std::string viewWhere = where + ", view \"" + name + "\"";
    if (!viewNames.emplace(foldName(name, false), name).second) {
      throw NotesError(viewWhere + " appears twice (view names ignore case)");
    }
    if (!ids.is_array()) throw NotesError(viewWhere + " must list universal ids");
    StoredView view{name, {}};
    std::vector<bool> listed(database->documents.size(), false);
    for (const auto& id : ids) {
      const std::string text = harvelo::text::asciiUpper(id.is_string() ? id.get<std::string>() : std::string());
      const auto found = byId.find(text);
      if (found == byId.end()) {
        throw NotesError(viewWhere + " lists " + id.dump() + ", which is no document of the database");
      }
      if (listed[found->second]) throw NotesError(viewWhere + " lists " + text + " twice");
      listed[found->second] = true;
      view.documents.push_back(found->second);
    }
    database->views.push_back(std::move(view));
  }
  return database;
}

}  // namespace harvelo::notes
