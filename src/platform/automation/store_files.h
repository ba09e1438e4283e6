#pragma once
// Reading the folders of JSON files that stand in for the groupware servers: JSON files with the place of
// every fault in the message, members of a required kind, and names from the data that must not steer a
// file path out of the store.
#include <cstddef>
#include <filesystem>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace harvelo::automation {

class FileStamps;

// Reads and parses a JSON file. `store` names the kind of store in messages ("Notes store"). Throws
// AutomationError for a file that cannot be opened or is not valid JSON (with the parser's position).
nlohmann::json readJsonFile(const std::filesystem::path& path, std::string_view store);

// Throws "<store> folder <root> does not exist" unless root is a folder.
void requireStoreFolder(const std::filesystem::path& root, std::string_view store);

// Reads a JSON file of a store that must hold an object, after recording it in `stamps`.
nlohmann::json readStoreObject(const std::filesystem::path& path, std::string_view store, FileStamps& stamps);
// The same for the store's top file `name` in the store folder `root`, which must exist.
nlohmann::json readStoreTop(const std::filesystem::path& root, const char* name, std::string_view store,
                            FileStamps& stamps);

// Reads a store file that must hold an object whose member `list` is an array, handing each element of that
// array to `each` (with its position, from 1) as soon as it is parsed, so that a long list is never held as
// a whole. The first fault `each` throws is thrown after the whole file was parsed: a file that is not valid
// JSON, that holds no object or whose `list` is no array is reported as such first. `list` given twice is a
// fault.
void readStoreList(const std::filesystem::path& path, std::string_view store, const char* list, FileStamps& stamps,
                   const std::function<void(const nlohmann::json& element, std::size_t position)>& each);

// Reads the same file with the elements of `list` parsed on several threads at once, handing each to
// `each` on the thread that parsed it (`each` must touch nothing it shares with other elements); `sized`
// gets the number of elements first. False when the file or an element has any fault or `each` throws:
// the caller then reads the file with readStoreList, which reports the first fault as it should.
bool readStoreListInParallel(const std::filesystem::path& path, std::string_view store, const char* list,
                             FileStamps& stamps, const std::function<void(std::size_t count)>& sized,
                             const std::function<void(const nlohmann::json& element, std::size_t position)>& each);

// The values made of the elements of `list`, in list order. `alone` makes each on its own, on several
// threads at once (readStoreListInParallel); when the file has a fault or `accepted` refuses what it made,
// the file is read again by readStoreList with `inOrder` (which may keep what it needs across elements),
// so that the first fault is reported as it should.
template <typename T>
std::vector<T> readStoreListValues(const std::filesystem::path& path, std::string_view store, const char* list,
                                   FileStamps& stamps,
                                   const std::function<T(const nlohmann::json& element, std::size_t position)>& alone,
                                   const std::function<T(const nlohmann::json& element, std::size_t position)>& inOrder,
                                   const std::function<bool(const std::vector<T>& values)>& accepted = nullptr) {
  std::vector<std::optional<T>> made;
  const bool read = readStoreListInParallel(
      path, store, list, stamps, [&made](std::size_t count) { made.resize(count); },
      [&](const nlohmann::json& element, std::size_t position) { made[position - 1] = alone(element, position); });
  std::vector<T> values;
  if (read) {
    values.reserve(made.size());
    for (auto& value : made) values.push_back(std::move(*value));
    if (!accepted || accepted(values)) return values;
    values.clear();
  }
  readStoreList(path, store, list, stamps, [&](const nlohmann::json& element, std::size_t position) {
    values.push_back(inOrder(element, position));
  });
  return values;
}

// Levels a folder or archive tree of a store may be nested (the top level is 1): a deeper tree is refused,
// so that reading it never runs out of stack.
inline constexpr int kMaxTreeDepth = 100;
// Throws AutomationError ("<file>: the <tree> is nested more than 100 levels deep") when `depth` exceeds
// kMaxTreeDepth.
void requireTreeDepth(int depth, const std::filesystem::path& file, std::string_view tree);

// Environment variable naming a store folder: its value, or nothing when it is unset or empty.
std::optional<std::filesystem::path> storeFromEnvironment(const char* variable);

// The member `name` of a JSON object, which must be of the given kind; `where` names the file and the
// place in it. Throws AutomationError ("<where>: "<name>" must be an array") when it is missing or of
// another kind.
const nlohmann::json& member(const nlohmann::json& object, const char* name, nlohmann::json::value_t kind,
                             const std::string& where);
// The same for a member that may be left out: nullptr when absent (null counts as absent).
const nlohmann::json* optionalMember(const nlohmann::json& object, const char* name, nlohmann::json::value_t kind,
                                     const std::string& where);
// A text member; `fallback` when it is left out.
std::string optionalText(const nlohmann::json& object, const char* name, const std::string& where,
                         std::string fallback = {});
// An integer member; `fallback` when it is left out. Throws for a number with a fraction.
long long optionalInteger(const nlohmann::json& object, const char* name, const std::string& where, long long fallback);

// True for a non-empty text of hexadecimal digits only (the identifiers that may become part of a path).
bool isHexText(std::string_view text);

// The last component of a file name, after any "/" or "\", with control characters removed. Throws
// AutomationError when nothing usable is left ("", ".", "..").
std::string safeBaseName(std::string_view name);

// root / relative, after making sure that the result (symbolic links resolved) lies inside root. Throws
// AutomationError naming what tried to leave the folder.
std::filesystem::path pathInside(const std::filesystem::path& root, const std::filesystem::path& relative,
                                 std::string_view what);

// Copies a file of the store to `target`, written under a temporary name beside it and then renamed, so a
// reader never sees half a file. The target's folder must exist. `what` names the file in messages.
void copyStoreFile(const std::filesystem::path& source, const std::filesystem::path& target, std::string_view what);

}  // namespace harvelo::automation
