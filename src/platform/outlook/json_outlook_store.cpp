/*
 * Reads a profile.json and each store.json it lists into a read-only StoredProfile tree, throwing
 * AutomationError with the file and the place of the first fault. loadOutlookStore reads the
 * profile, and readMessageStore handles each listed store folder. readFolder recurses through the
 * folder tree and calls readContact for each item. One IdRegister per message store takes the
 * store id and every folder and contact entry id in that store, so no two of them may match,
 * ignoring case. Store ids are also checked for uniqueness across the whole profile. Every file is
 * read through helpers that are given `stamps`.
 */
#include "platform/outlook/json_outlook_store.h"

#include <nlohmann/json.hpp>
#include <set>

#include "common/text/ascii_case.h"
#include "platform/automation/automation_error.h"
#include "platform/automation/store_files.h"

namespace harvelo::outlook {

namespace fs = std::filesystem;
using automation::AutomationError;
using automation::member;
using automation::optionalMember;
using nlohmann::json;

namespace {

constexpr const char* kStoreKind = "Outlook store";

// Entry ids are checked to be hexadecimal and unique in their message store: a contact's id names the
// folder of its attachments.
class IdRegister {
 public:
  // Reads the string member, requires hex digits, stores and returns it upper-cased, and rejects
  // repeats: "ab12" and later "AB12" both become "AB12", so the second throws.
  std::string take(const json& node, const char* name, const std::string& where) {
    std::string id = member(node, name, json::value_t::string, where).get<std::string>();
    if (!automation::isHexText(id)) throw AutomationError(where + ": " + name + " \"" + id + "\" is not hexadecimal");
    id = text::asciiUpper(id);
    if (!seen_.insert(id).second) throw AutomationError(where + ": " + name + " " + id + " is used twice in the store");
    return id;
  }

 private:
  std::set<std::string> seen_;
};

// Names keep their written case, but duplicates are found on the lower-cased name. A null value is
// skipped, yet its name still counts, so {"A": null, "a": "x"} throws.
NamedTexts readTexts(const json* node, const std::string& where) {
  NamedTexts texts;
  if (!node) return texts;
  std::set<std::string> names;
  for (const auto& [name, value] : node->items()) {
    if (!names.insert(text::asciiLower(name)).second) {
      throw AutomationError(where + ": \"" + name + "\" appears twice (names ignore case)");
    }
    if (value.is_string()) {
      texts.emplace_back(name, value.get<std::string>());
    } else if (value.is_number()) {
      // Numbers keep their JSON text, so 42 becomes "42" and 1.5 becomes "1.5".
      texts.emplace_back(name, value.dump());
    } else if (!value.is_null()) {
      throw AutomationError(where + ": \"" + name + "\" must be a text or a number, not " + value.type_name());
    }
  }
  return texts;
}

StoredContact readContact(const json& node, IdRegister& ids, const std::string& where) {
  if (!node.is_object()) throw AutomationError(where + " must be an object");
  StoredContact contact;
  contact.entryId = ids.take(node, "entryId", where);
  contact.properties =
      readTexts(optionalMember(node, "properties", json::value_t::object, where), where + ", properties");
  contact.userProperties =
      readTexts(optionalMember(node, "userProperties", json::value_t::object, where), where + ", userProperties");
  // Left unset when the member is absent, so readers can tell "not given" from false.
  if (optionalMember(node, "hasPicture", json::value_t::boolean, where))
    contact.hasPicture = node["hasPicture"].get<bool>();
  if (const json* list = optionalMember(node, "attachments", json::value_t::array, where)) {
    for (const auto& name : *list) {
      if (!name.is_string()) throw AutomationError(where + ": \"attachments\" must list file names as texts");
      contact.attachments.push_back(name.get<std::string>());
    }
  }
  return contact;
}

// A folder of the tree at `depth` (the store's top folder is 1) in the file `file`.
StoredFolder readFolder(const json& node, IdRegister& ids, const std::string& where, const fs::path& file,
                        int depth) {
  // The top folder counts as depth 1, so readMessageStore starts its child folders at 2 and each
  // nesting level adds 1.
  automation::requireTreeDepth(depth, file, "folder tree");
  if (!node.is_object()) throw AutomationError(where + " must be an object");
  StoredFolder folder;
  folder.entryId = ids.take(node, "entryId", where);
  folder.name = member(node, "name", json::value_t::string, where).get<std::string>();
  // A missing defaultItemType gives 0, the value of kMailItem.
  folder.defaultItemType = static_cast<int>(automation::optionalInteger(node, "defaultItemType", where, 0));
  const std::string named = where + " \"" + folder.name + "\"";
  if (const json* items = optionalMember(node, "items", json::value_t::array, named)) {
    for (const auto& item : *items) {
      // Items are numbered from 1 in messages because the size is taken before the push.
      folder.items.push_back(readContact(item, ids, named + ", item " + std::to_string(folder.items.size() + 1)));
    }
  }
  if (const json* folders = optionalMember(node, "folders", json::value_t::array, named)) {
    for (const auto& child : *folders) {
      // Subfolders share the store's register, so entry ids must be unique through the whole tree,
      // not just among siblings.
      folder.folders.push_back(readFolder(child, ids, named + ", folder", file, depth + 1));
    }
  }
  return folder;
}

StoredMessageStore readMessageStore(const fs::path& root, const fs::path& relative, automation::FileStamps& stamps) {
  StoredMessageStore store;
  store.folder = relative;
  const fs::path path = automation::pathInside(root, relative, "Outlook message store folder") / "store.json";
  const json node = automation::readStoreObject(path, kStoreKind, stamps);
  const std::string where = path.string();
  // A fresh register per store lets two stores reuse the same entry ids. Because the store id goes
  // into the same register, it may not equal any entry id within its own store.
  IdRegister ids;
  store.storeId = ids.take(node, "storeId", where);
  // Only the top folder's entry id, name and subfolders are read from store.json; its items and
  // defaultItemType keep their defaults.
  store.top.entryId = ids.take(node, "entryId", where);
  store.top.name = member(node, "name", json::value_t::string, where).get<std::string>();
  if (const json* folders = optionalMember(node, "folders", json::value_t::array, where)) {
    for (const auto& child : *folders) store.top.folders.push_back(readFolder(child, ids, where + ", folder", path, 2));
  }
  return store;
}

}  // namespace

std::shared_ptr<const StoredProfile> loadOutlookStore(const fs::path& root, automation::FileStamps& stamps) {
  const json node = automation::readStoreTop(root, "profile.json", kStoreKind, stamps);
  const std::string where = (root / "profile.json").string();
  auto profile = std::make_shared<StoredProfile>();
  profile->root = root;
  profile->name = automation::optionalText(node, "profile", where);
  std::set<std::string> storeIds;
  for (const auto& folder : member(node, "stores", json::value_t::array, where)) {
    if (!folder.is_string()) throw AutomationError(where + ": \"stores\" must list folder names as texts");
    StoredMessageStore store = readMessageStore(root, fs::path(folder.get<std::string>()), stamps);
    // The store id was upper-cased by take, so two stores whose ids differ only in case still
    // collide here.
    if (!storeIds.insert(store.storeId).second) {
      throw AutomationError(where + ": two stores have the store id " + store.storeId);
    }
    profile->stores.push_back(std::move(store));
  }
  return profile;
}

}  // namespace harvelo::outlook
