#include "platform/notes/safe_names.h"

#include <algorithm>
#include <cctype>

#include "platform/notes/notes_error.h"

namespace harvelo::notes {

bool isUniversalId(std::string_view text) {
  return text.size() == 32 &&
         std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isxdigit(c) != 0; });
}

std::string safeBaseName(std::string_view name) {
  const auto slash = name.find_last_of("/\\");
  std::string_view last = slash == std::string_view::npos ? name : name.substr(slash + 1);
  std::string base;
  for (unsigned char c : last) {
    if (c >= 0x20 && c != 0x7F) base.push_back(static_cast<char>(c));
  }
  if (base.empty() || base == "." || base == "..") {
    throw NotesError("\"" + std::string(name) + "\" gives no usable file name");
  }
  return base;
}

std::filesystem::path pathInside(const std::filesystem::path& root, const std::filesystem::path& relative,
                                 std::string_view what) {
  namespace fs = std::filesystem;
  if (relative.empty() || relative.is_absolute() || relative.has_root_name()) {
    throw NotesError(std::string(what) + " \"" + relative.string() + "\" must be a relative path inside " +
                     root.string());
  }
  for (const auto& part : relative) {
    if (part == "..") {
      throw NotesError(std::string(what) + " \"" + relative.string() + "\" leaves the folder " + root.string());
    }
  }
  std::error_code ec;
  const fs::path canonicalRoot = fs::canonical(root, ec);
  if (ec) throw NotesError("Notes store folder " + root.string() + " cannot be read: " + ec.message());
  const fs::path resolved = fs::weakly_canonical(canonicalRoot / relative, ec);
  if (ec) throw NotesError(std::string(what) + " \"" + relative.string() + "\" cannot be resolved: " + ec.message());
  const auto [rootEnd, unused] = std::mismatch(canonicalRoot.begin(), canonicalRoot.end(), resolved.begin(),
                                               resolved.end());
  if (rootEnd != canonicalRoot.end() || resolved == canonicalRoot) {
    throw NotesError(std::string(what) + " \"" + relative.string() + "\" leads out of the folder " +
                     root.string());
  }
  return resolved;
}

}  // namespace harvelo::notes
