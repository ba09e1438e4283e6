#include "platform/tobit/json_tobit_store.h"

#include <cstdint>
#include <functional>
#include <nlohmann/json.hpp>
#include <set>

#include "common/text/ascii_case.h"
#include "platform/automation/automation_error.h"
#include "platform/automation/json_variant.h"
#include "platform/automation/store_files.h"

namespace harvelo::tobit {

namespace fs = std::filesystem;
using automation::AutomationError;
using automation::member;
using automation::optionalMember;
using nlohmann::json;

namespace {

constexpr const char* kStoreKind = "Tobit store";

// The value of a field; its place in the file is spelt out only for a value that is refused.
Variant fieldValue(const json& value, const std::string& where, const std::string& name) {
  try {
    return automation::variantFromJson(value, {});
  } catch (const AutomationError&) {
    return automation::variantFromJson(value, where + ", field \"" + name + "\"");
  }
}

StoredEntry readEntry(const json& node, std::set<std::int32_t>& ids, const std::string& where) {
  if (!node.is_object()) throw AutomationError(where + " must be an object");
  StoredEntry entry;
  const json& id = member(node, "id", json::value_t::number_integer, where);
  // The number as written names it: a large unsigned one must not read as a negative.
  const bool inRange = id.is_number_unsigned() ? id.get<std::uint64_t>() <= 0x7FFFFFFF
                                               : id.get<std::int64_t>() >= 0 && id.get<std::int64_t>() <= 0x7FFFFFFF;
  if (!inRange) throw AutomationError(where + ": id " + id.dump() + " is out of range");
  entry.id = static_cast<std::int32_t>(id.get<std::int64_t>());
  if (!ids.insert(entry.id).second) throw AutomationError(where + ": id " + id.dump() + " is used twice");
  if (const json* fields = optionalMember(node, "fields", json::value_t::object, where)) {
    entry.fields.reserve(fields->size());
    for (const auto& [name, value] : fields->items()) {
      for (const auto& field : entry.fields) {
        if (text::equalsIgnoringAsciiCase(field.first, name)) {
          throw AutomationError(where + ": field \"" + name + "\" appears twice (field names ignore case)");
        }
      }
      entry.fields.emplace_back(name, fieldValue(value, where, name));
    }
  }
  if (const json* list = optionalMember(node, "attachments", json::value_t::array, where)) {
    for (const auto& name : *list) {
      if (!name.is_string()) throw AutomationError(where + ": \"attachments\" must list file names as texts");
      entry.attachments.push_back(name.get<std::string>());
    }
  }
  return entry;
}

class TreeReader {
 public:
  TreeReader(const fs::path& root, const fs::path& file, automation::FileStamps& stamps)
      : root_(root), file_(file), where_(file.string()), stamps_(stamps) {}

  // The entries of an archive file; their ids are unique in it.
  std::vector<StoredEntry> readEntries(const fs::path& path) {
    std::set<std::int32_t> ids;
    const std::function<StoredEntry(const json&, std::size_t)> alone = [&path](const json& entry,
                                                                               std::size_t position) {
      std::set<std::int32_t> ownId;
      return readEntry(entry, ownId, entryWhere(path, position));
    };
    const std::function<StoredEntry(const json&, std::size_t)> inOrder = [&](const json& entry,
                                                                             std::size_t position) {
      return readEntry(entry, ids, entryWhere(path, position));
    };
    return automation::readStoreListValues<StoredEntry>(
        path, kStoreKind, "entries", stamps_, alone, inOrder, [&ids](const std::vector<StoredEntry>& entries) {
          for (const StoredEntry& entry : entries) {
            if (ids.insert(entry.id).second) continue;
            ids.clear();  // read again in order, which names the id used twice
            return false;
          }
          return true;
        });
  }

  static std::string entryWhere(const fs::path& path, std::size_t position) {
    return path.string() + ", entry " + std::to_string(position);
  }

  // An archive of the tree at `depth` (the top level is 1).
  StoredArchive read(const json& node, const std::string& parentPath, int depth = 1) {
    automation::requireTreeDepth(depth, file_, "archive tree");
    const std::string where = where_ + ", archive " + std::to_string(++count_);
    if (!node.is_object()) throw AutomationError(where + " must be an object");
    StoredArchive archive;
    const json& id = node.contains("id") ? node["id"] : json();
    if (id.is_string() && !id.get<std::string>().empty()) {
      archive.id = Variant::string(id.get<std::string>());
      archive.idText = id.get<std::string>();
    } else if (id.is_number_integer()) {
      archive.id = automation::variantFromJson(id, where);
      archive.idText = id.dump();
    } else {
      throw AutomationError(where + ": \"id\" must be a text or a whole number");
    }
    if (!ids_.insert(text::asciiLower(archive.idText)).second) {
      throw AutomationError(where + ": the archive id \"" + archive.idText + "\" is used twice");
    }
    archive.name = member(node, "name", json::value_t::string, where).get<std::string>();
    archive.fullPath = automation::optionalText(node, "fullPath", where,
                                                parentPath.empty() ? archive.name : parentPath + "\\" + archive.name);
    const std::string folder = automation::optionalText(node, "folder", where);
    if (!folder.empty()) {
      archive.folder = folder;
      const fs::path path = automation::pathInside(root_, archive.folder, where + ": folder") / "archive.json";
      archive.entries = readEntries(path);
    }
    if (const json* children = optionalMember(node, "archives", json::value_t::array, where)) {
      for (const auto& child : *children) archive.archives.push_back(read(child, archive.fullPath, depth + 1));
    }
    return archive;
  }

 private:
  const fs::path& root_;
  fs::path file_;
  std::string where_;
  int count_ = 0;
  std::set<std::string> ids_;
  automation::FileStamps& stamps_;
};

const StoredArchive* findIn(const std::vector<StoredArchive>& archives, const std::string& id) {
  for (const auto& archive : archives) {
    if (text::equalsIgnoringAsciiCase(archive.idText, id)) return &archive;
    if (const StoredArchive* found = findIn(archive.archives, id)) return found;
  }
  return nullptr;
}

}  // namespace

std::shared_ptr<const StoredTobit> loadTobitStore(const fs::path& root, automation::FileStamps& stamps) {
  const json node = automation::readStoreTop(root, "tobit.json", kStoreKind, stamps);
  const std::string where = (root / "tobit.json").string();
  auto store = std::make_shared<StoredTobit>();
  store->root = root;
  store->user = automation::optionalText(node, "user", where);
  store->personalId = automation::optionalText(node, "personal", where);
  store->globalId = automation::optionalText(node, "global", where);
  TreeReader reader(root, root / "tobit.json", stamps);
  for (const auto& archive : member(node, "archives", json::value_t::array, where)) {
    store->archives.push_back(reader.read(archive, ""));
  }
  for (const auto& [key, id] :
       {std::pair<const char*, const std::string&>{"personal", store->personalId}, {"global", store->globalId}}) {
    if (!id.empty() && !findIn(store->archives, id)) {
      throw AutomationError(where + ": \"" + key + "\" names the archive \"" + id + "\", which the tree does not hold");
    }
  }
  return store;
}

const StoredArchive* findArchive(const StoredTobit& store, const std::string& id) { return findIn(store.archives, id); }

}  // namespace harvelo::tobit
