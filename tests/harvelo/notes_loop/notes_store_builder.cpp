#include "notes_store_builder.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <stdexcept>

namespace harvelo::test {

namespace {

void WriteFile(const std::filesystem::path& path, const std::string& content) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << content;
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

}  // namespace

std::string UniversalIdOf(unsigned number) {
  char text[33];
  std::snprintf(text, sizeof text, "C1A5%012X%08X%08X", number * 2654435761u, number, ~number);
  return text;
}

NotesTestDocument& NotesStoreBuilder::Add(NotesTestDocument document, bool inView) {
  if (inView) view_.push_back(document.universalId);
  documents_.push_back(std::move(document));
  return documents_.back();
}

void NotesStoreBuilder::HideFromView(const std::string& universalId) {
  view_.erase(std::remove(view_.begin(), view_.end(), universalId), view_.end());
}

void NotesStoreBuilder::Write(const std::filesystem::path& store) const {
  std::filesystem::remove_all(store / "names");
  const nlohmann::json catalogue = {
      {"databases", nlohmann::json::array({{{"server", ""}, {"file", databaseFile_}, {"folder", "names"}}})}};
  WriteFile(store / "store.json", catalogue.dump());
  nlohmann::json documents = nlohmann::json::array();
  for (const NotesTestDocument& document : documents_) {
    nlohmann::json entry = {{"universalId", document.universalId}, {"items", document.items}};
    if (!document.attachments.empty()) {
      entry["attachments"] = nlohmann::json::array();
      for (const auto& [name, content] : document.attachments) {
        entry["attachments"].push_back(name);
        WriteFile(store / "names" / "attachments" / document.universalId / name, content);
      }
    }
    documents.push_back(std::move(entry));
  }
  const nlohmann::json database = {{"views", {{viewName_, view_}}}, {"documents", documents}};
  WriteFile(store / "names" / "database.json", database.dump(1));
}

}  // namespace harvelo::test
