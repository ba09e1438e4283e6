/*
 * Parses a GroupWise store folder into an immutable StoredPostOffice. groupwise.json supplies the
 * user and the list of address books. For each book that names a folder, that folder's book.json
 * supplies the entries, and every file read is recorded in the caller's FileStamps. Every check
 * throws AutomationError whose text names the file and the numbered book, entry or field where
 * parsing stopped.
 */
#include "platform/groupwise/json_groupwise_store.h"

#include <cerrno>
#include <cstdlib>
#include <functional>
#include <nlohmann/json.hpp>

#include "platform/automation/automation_error.h"
#include "platform/automation/json_variant.h"
#include "platform/automation/store_files.h"

namespace harvelo::groupwise {

namespace fs = std::filesystem;
using automation::AutomationError;
using automation::member;
using automation::optionalMember;
using nlohmann::json;

namespace {

constexpr const char* kStoreKind = "GroupWise store";

// A property tag given as "0x3A11001E" or as a number.
std::uint32_t readTag(const json& node, const std::string& where) {
  // Negative numbers are not unsigned and are refused. Numbers above 0xFFFFFFFF are refused rather
  // than truncated.
  if (node.is_number_unsigned() && node.get<std::uint64_t>() <= 0xFFFFFFFFULL) {
    return static_cast<std::uint32_t>(node.get<std::uint64_t>());
  }
  if (node.is_string()) {
    const std::string text = node.get<std::string>();
    // The length limit keeps the value within 32 bits. "0x3A11001E" has 10 characters, and its 8
    // hex digits give 0x3A11001E. "0x" alone (2 characters) and "0x123456789" (11 characters) are
    // both refused.
    if (text.size() > 2 && text.size() <= 10 && (text.rfind("0x", 0) == 0 || text.rfind("0X", 0) == 0) &&
        automation::isHexText(text.substr(2))) {
      return static_cast<std::uint32_t>(std::strtoul(text.c_str() + 2, nullptr, 16));
    }
  }
  throw AutomationError(where + ": \"id\" must be a property tag like \"0x3A11001E\", not " + node.dump());
}

StoredEntry readEntry(const json& node, const std::string& where) {
  if (!node.is_object()) throw AutomationError(where + " must be an object");
  StoredEntry entry;
  // A missing objType defaults to 1, the same default as StoredEntry.
  entry.objType = static_cast<int>(automation::optionalInteger(node, "objType", where, 1));
  entry.displayName = automation::optionalText(node, "displayName", where);
  if (const json* fields = optionalMember(node, "fields", json::value_t::array, where)) {
    std::size_t index = 0;
    for (const auto& field : *fields) {
      // Fields are numbered from 1 in messages; for example, the second field of an entry is
      // reported as ", field 2".
      const std::string fieldWhere = where + ", field " + std::to_string(++index);
      if (!field.is_object() || !field.contains("id")) {
        throw AutomationError(fieldWhere + " must be an object with \"id\" and \"value\"");
      }
      entry.fields.emplace_back(
          readTag(field["id"], fieldWhere),
          automation::variantFromJson(field.contains("value") ? field["value"] : json(), fieldWhere + ", value"));
    }
  }
  entry.thumbnail = automation::optionalText(node, "thumbnail", where);
  // The result is discarded; the call only makes an unusable thumbnail name fail while the store
  // loads rather than at save time.
  if (!entry.thumbnail.empty()) automation::safeBaseName(entry.thumbnail);  // refuses names that give no file
  return entry;
}

StoredBook readBook(const fs::path& root, const json& node, const std::string& where, automation::FileStamps& stamps) {
  if (!node.is_object()) throw AutomationError(where + " must be an object");
  StoredBook book;
  book.name = member(node, "name", json::value_t::string, where).get<std::string>();
  book.objType = static_cast<int>(automation::optionalInteger(node, "objType", where, 1));
  const std::string folder = automation::optionalText(node, "folder", where);
  // A book with no folder has no book.json, and its entry list stays empty.
  if (folder.empty()) return book;
  book.folder = folder;
  // The folder must resolve below the store root before its book.json is opened.
  const fs::path path = automation::pathInside(root, book.folder, where + ": folder") / "book.json";
  const std::function<StoredEntry(const json&, std::size_t)> entryAt = [&path](const json& entry,
                                                                             std::size_t position) {
    return readEntry(entry, path.string() + ", entry " + std::to_string(position));
  };
  book.entries = automation::readStoreListValues(path, kStoreKind, "entries", stamps, entryAt, entryAt);
  return book;
}

}  // namespace

std::shared_ptr<const StoredPostOffice> loadGroupwiseStore(const fs::path& root, automation::FileStamps& stamps) {
  const json node = automation::readStoreTop(root, "groupwise.json", kStoreKind, stamps);
  const std::string where = (root / "groupwise.json").string();
  auto office = std::make_shared<StoredPostOffice>();
  office->root = root;
  office->user = automation::optionalText(node, "user", where);
  for (const auto& book : member(node, "addressBooks", json::value_t::array, where)) {
    office->books.push_back(
        readBook(root, book, where + ", address book " + std::to_string(office->books.size() + 1), stamps));
  }
  return office;
}

}  // namespace harvelo::groupwise
