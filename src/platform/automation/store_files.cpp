#include "platform/automation/store_files.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdlib>
#include <exception>
#include <fstream>
#include <system_error>
#include <thread>
#include <utility>

#include "platform/automation/automation_error.h"
#include "platform/automation/json_list_split.h"
#include "platform/automation/store_snapshot.h"

namespace harvelo::automation {

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

const char* kindText(json::value_t kind) {
  switch (kind) {
    case json::value_t::array:
      return "an array";
    case json::value_t::object:
      return "an object";
    case json::value_t::boolean:
      return "true or false";
    case json::value_t::number_integer:
    case json::value_t::number_unsigned:
      return "a whole number";
    default:
      return "a text";
  }
}

bool hasKind(const json& value, json::value_t kind) {
  if (kind == json::value_t::number_integer || kind == json::value_t::number_unsigned) return value.is_number_integer();
  return value.type() == kind;
}

}  // namespace

namespace {

// Parsed from memory: the parser reads a stream character by character, several times slower. The file
// is read in large blocks (a file that grows meanwhile is read to its end).
std::string readWholeFile(const fs::path& path, std::string_view store) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw AutomationError(std::string(store) + " file " + path.string() + " cannot be opened");
  std::string text;
  std::error_code sizeUnknown;
  const std::uintmax_t size = fs::file_size(path, sizeUnknown);
  std::size_t block = sizeUnknown ? std::size_t{1} << 16 : static_cast<std::size_t>(size) + 1;
  for (;;) {
    const std::size_t had = text.size();
    text.resize(had + block);
    in.read(text.data() + had, static_cast<std::streamsize>(block));
    text.resize(had + static_cast<std::size_t>(in.gcount()));
    if (!in) break;
    block = std::max<std::size_t>(block, std::size_t{1} << 16);
  }
  if (in.bad()) throw AutomationError(std::string(store) + " file " + path.string() + " cannot be read");
  return text;
}

json parseJson(const std::string& text, const fs::path& path, std::string_view store,
               const json::parser_callback_t& callback = nullptr) {
  try {
    return json::parse(text, callback);
  } catch (const json::exception& e) {
    throw AutomationError(std::string(store) + " file " + path.string() + " is not valid JSON: " + e.what());
  }
}

}  // namespace

json readJsonFile(const fs::path& path, std::string_view store) {
  return parseJson(readWholeFile(path, store), path, store);
}

void readStoreList(const fs::path& path, std::string_view store, const char* list, FileStamps& stamps,
                   const std::function<void(const json& element, std::size_t position)>& each) {
  stamps.add(path);
  const std::string text = readWholeFile(path, store);
  // Depth 1 holds the members of the top object, depth 2 the elements of its arrays.
  std::string key;
  bool inList = false;
  bool listSeen = false;
  std::size_t position = 0;
  std::exception_ptr fault;
  const json top = parseJson(text, path, store, [&](int depth, json::parse_event_t event, json& parsed) {
    if (depth == 1 && event == json::parse_event_t::key) {
      key = parsed.get<std::string>();
      if (key == list && std::exchange(listSeen, true) && !fault)
        fault = std::make_exception_ptr(AutomationError(path.string() + ": \"" + key + "\" appears twice"));
    } else if (depth == 1 && event == json::parse_event_t::array_start) {
      inList = key == list;
    } else if (depth == 1 && event == json::parse_event_t::array_end) {
      inList = false;
    } else if (depth == 2 && inList &&
               (event == json::parse_event_t::object_end || event == json::parse_event_t::array_end ||
                event == json::parse_event_t::value)) {
      ++position;
      if (!fault) {
        try {
          each(parsed, position);
        } catch (...) {
          fault = std::current_exception();
        }
      }
      return false;  // handed over: not kept in the parsed file
    }
    return true;
  });
  if (!top.is_object()) throw AutomationError(path.string() + " must hold a JSON object");
  member(top, list, json::value_t::array, path.string());
  if (fault) std::rethrow_exception(fault);
}

namespace {

// Threads that parse the elements of a long list; a short one is parsed on the calling thread.
std::size_t parsingThreads(std::size_t elements) {
  constexpr std::size_t kElementsPerThread = 1024;
  const std::size_t cores = std::clamp<std::size_t>(std::thread::hardware_concurrency(), 1, 8);
  return std::clamp<std::size_t>(elements / kElementsPerThread, 1, cores);
}

}  // namespace

bool readStoreListInParallel(const fs::path& path, std::string_view store, const char* list, FileStamps& stamps,
                             const std::function<void(std::size_t count)>& sized,
                             const std::function<void(const json& element, std::size_t position)>& each) {
  stamps.add(path);
  std::string text;
  try {
    text = readWholeFile(path, store);
  } catch (const AutomationError&) {
    return false;
  }
  const std::optional<JsonListSplit> split = splitJsonList(text, list);
  if (!split) return false;
  const json rest = json::parse(split->rest, nullptr, false);
  if (rest.is_discarded() || !rest.is_object()) return false;
  const auto listInRest = rest.find(list);
  if (listInRest == rest.end() || !listInRest->is_array() || !listInRest->empty()) return false;

  const std::vector<std::string_view>& elements = split->elements;
  sized(elements.size());
  std::atomic<bool> failed = false;
  const auto parseRange = [&](std::size_t begin, std::size_t end) {
    try {
      for (std::size_t i = begin; i < end && !failed; ++i) {
        const json element = json::parse(elements[i], nullptr, false);
        if (element.is_discarded()) {
          failed = true;
          return;
        }
        each(element, i + 1);
      }
    } catch (...) {
      failed = true;
    }
  };
  const std::size_t threads = parsingThreads(elements.size());
  const std::size_t share = (elements.size() + threads - 1) / threads;
  const auto range = [&](std::size_t t) {
    return std::pair{std::min(elements.size(), t * share), std::min(elements.size(), (t + 1) * share)};
  };
  {
    std::vector<std::jthread> helpers;
    for (std::size_t t = 1; t < threads; ++t) {
      const auto [begin, end] = range(t);
      try {
        helpers.emplace_back(parseRange, begin, end);
      } catch (const std::system_error&) {
        parseRange(begin, end);  // no thread to be had: this one parses the share
      }
    }
    const auto [begin, end] = range(0);
    parseRange(begin, end);
  }
  return !failed;
}

void requireStoreFolder(const fs::path& root, std::string_view store) {
  std::error_code ec;
  if (!fs::is_directory(root, ec))
    throw AutomationError(std::string(store) + " folder " + root.string() + " does not exist");
}

json readStoreObject(const fs::path& path, std::string_view store, FileStamps& stamps) {
  stamps.add(path);
  json node = readJsonFile(path, store);
  if (!node.is_object()) throw AutomationError(path.string() + " must hold a JSON object");
  return node;
}

json readStoreTop(const fs::path& root, const char* name, std::string_view store, FileStamps& stamps) {
  requireStoreFolder(root, store);
  return readStoreObject(root / name, store, stamps);
}

void requireTreeDepth(int depth, const fs::path& file, std::string_view tree) {
  if (depth <= kMaxTreeDepth) return;
  throw AutomationError(file.string() + ": the " + std::string(tree) + " is nested more than " +
                        std::to_string(kMaxTreeDepth) + " levels deep");
}

std::optional<fs::path> storeFromEnvironment(const char* variable) {
  const char* value = std::getenv(variable);
  if (value == nullptr || *value == '\0') return std::nullopt;
  return fs::path(value);
}

const json& member(const json& object, const char* name, json::value_t kind, const std::string& where) {
  const auto it = object.find(name);
  if (it == object.end() || !hasKind(*it, kind)) {
    throw AutomationError(where + ": \"" + name + "\" must be " + kindText(kind));
  }
  return *it;
}

const json* optionalMember(const json& object, const char* name, json::value_t kind, const std::string& where) {
  const auto it = object.find(name);
  if (it == object.end() || it->is_null()) return nullptr;
  return &member(object, name, kind, where);
}

std::string optionalText(const json& object, const char* name, const std::string& where, std::string fallback) {
  const json* value = optionalMember(object, name, json::value_t::string, where);
  return value ? value->get<std::string>() : std::move(fallback);
}

long long optionalInteger(const json& object, const char* name, const std::string& where, long long fallback) {
  const json* value = optionalMember(object, name, json::value_t::number_integer, where);
  if (!value) return fallback;
  if (value->is_number_unsigned() && value->get<unsigned long long>() > 0x7FFFFFFFULL) {
    throw AutomationError(where + ": \"" + name + "\" is too large");
  }
  return value->get<long long>();
}

bool isHexText(std::string_view text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isxdigit(c) != 0; });
}

std::string safeBaseName(std::string_view name) {
  const auto slash = name.find_last_of("/\\");
  std::string_view last = slash == std::string_view::npos ? name : name.substr(slash + 1);
  std::string base;
  for (unsigned char c : last) {
    if (c >= 0x20 && c != 0x7F) base.push_back(static_cast<char>(c));
  }
  if (base.empty() || base == "." || base == "..") {
    std::string shown;
    for (unsigned char c : name) shown += c < 0x20 || c == 0x7F ? '?' : static_cast<char>(c);
    throw AutomationError("\"" + shown + "\" gives no usable file name");
  }
  return base;
}

fs::path pathInside(const fs::path& root, const fs::path& relative, std::string_view what) {
  if (relative.empty() || relative.is_absolute() || relative.has_root_name()) {
    throw AutomationError(std::string(what) + " \"" + relative.string() + "\" must be a relative path inside " +
                          root.string());
  }
  for (const auto& part : relative) {
    if (part == "..") {
      throw AutomationError(std::string(what) + " \"" + relative.string() + "\" leaves the folder " + root.string());
    }
  }
  std::error_code ec;
  const fs::path canonicalRoot = fs::canonical(root, ec);
  if (ec) throw AutomationError("Store folder " + root.string() + " cannot be read: " + ec.message());
  const fs::path resolved = fs::weakly_canonical(canonicalRoot / relative, ec);
  if (ec) {
    throw AutomationError(std::string(what) + " \"" + relative.string() + "\" cannot be resolved: " + ec.message());
  }
  const auto [rootEnd, unused] =
      std::mismatch(canonicalRoot.begin(), canonicalRoot.end(), resolved.begin(), resolved.end());
  if (rootEnd != canonicalRoot.end() || resolved == canonicalRoot) {
    throw AutomationError(std::string(what) + " \"" + relative.string() + "\" leads out of the folder " +
                          root.string());
  }
  return resolved;
}

void copyStoreFile(const fs::path& source, const fs::path& target, std::string_view what) {
  std::error_code ec;
  if (!fs::is_regular_file(source, ec)) {
    throw AutomationError(std::string(what) + " " + source.string() + " is missing from the store");
  }
  if (target.empty()) throw AutomationError(std::string("no file name given to save the ") + std::string(what) + " to");
  const fs::path partial = target.string() + ".part";
  fs::copy_file(source, partial, fs::copy_options::overwrite_existing, ec);
  if (ec) {
    std::error_code ignored;
    fs::remove(partial, ignored);
    throw AutomationError("copying the " + std::string(what) + " " + source.string() + " to " + target.string() +
                          " failed: " + ec.message());
  }
  fs::rename(partial, target, ec);
  if (ec) {
    std::error_code ignored;
    fs::remove(partial, ignored);
    throw AutomationError("cannot write the " + std::string(what) + " to " + target.string() + ": " + ec.message());
  }
}

void FileStamps::add(const fs::path& file) {
  std::error_code ec;
  Stamp stamp{file, fs::last_write_time(file, ec), 0};
  if (ec) stamp.time = {};
  stamp.size = fs::file_size(file, ec);
  if (ec) stamp.size = 0;
  stamps_.push_back(std::move(stamp));
}

bool FileStamps::changed() const {
  for (const auto& stamp : stamps_) {
    std::error_code ec;
    const auto time = fs::last_write_time(stamp.file, ec);
    if (ec || time != stamp.time) return true;
    const auto size = fs::file_size(stamp.file, ec);
    if (ec || size != stamp.size) return true;
  }
  return false;
}

}  // namespace harvelo::automation
