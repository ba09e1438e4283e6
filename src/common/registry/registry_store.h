#pragma once
// File-backed stand-in for the Windows registry. Each root is one text file in the form of a Windows ".reg"
// export (UTF-8), so administrators can read and edit it; docs/registry.md describes the format and where the
// files lie. Key paths are separated by "\" and, like value names, compared without regard to letter case.
//
// Reads see changes other processes made (the file is read again when it changed); every change locks the
// file against other writers, reads it again, applies the change and replaces the file atomically, so
// concurrent writers lose nothing. Lines of a damaged file are reported by problems() and kept unchanged.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/registry/registry_error.h"
#include "common/registry/registry_root.h"

namespace harvelo {

namespace registry {
struct RegValue;
}

// A line of a registry file that could not be read (it is left out when reading and kept when writing).
struct RegistryProblem {
  std::size_t line = 0;  // 1-based
  std::string message;
};

class RegistryStore {
 public:
  // Uses the folder of `root`: HARVELO_REGISTRY_USER_DIR or $XDG_CONFIG_HOME/harvelo (default
  // ~/.config/harvelo) for the current user, HARVELO_REGISTRY_MACHINE_DIR or /etc/xdg/harvelo otherwise.
  explicit RegistryStore(RegistryRoot root);
  // Uses the registry file of `root` in `folder`.
  RegistryStore(RegistryRoot root, std::filesystem::path folder);
  ~RegistryStore();
  RegistryStore(RegistryStore&&) noexcept;
  RegistryStore& operator=(RegistryStore&&) noexcept;

  // Folder of `root` from the environment or the default (throws RegistryError when no home folder is known).
  static std::filesystem::path defaultFolder(RegistryRoot root);
  // "HKEY_CURRENT_USER.reg" and so on.
  static std::string fileName(RegistryRoot root);

  RegistryRoot root() const;
  const std::filesystem::path& filePath() const;

  // Read operations throw RegistryError only when the file exists but cannot be read; a missing file is an
  // empty registry.
  bool keyExists(std::string_view keyPath) const;
  std::vector<std::string> subKeyNames(std::string_view keyPath) const;  // sorted without regard to case
  std::vector<std::string> valueNames(std::string_view keyPath) const;   // in file order; "" is the default value
  bool valueExists(std::string_view keyPath, std::string_view name) const;
  // The text of a string value (also of an expandable-string value, unexpanded); nothing when the key or
  // value is missing or the value is of another type.
  std::optional<std::string> readString(std::string_view keyPath, std::string_view name) const;
  // A dword value; nothing when missing or of another type.
  std::optional<std::uint32_t> readDword(std::string_view keyPath, std::string_view name) const;
  // Lines of the file that could not be read when it was last read.
  std::vector<RegistryProblem> problems() const;

  // Write operations create the folder, the file and missing keys as needed and throw RegistryError when the
  // file cannot be written (the file is then unchanged). An empty name is the key's default value.
  void createKey(std::string_view keyPath);
  void writeString(std::string_view keyPath, std::string_view name, std::string_view value);
  void writeDword(std::string_view keyPath, std::string_view name, std::uint32_t value);
  void deleteValue(std::string_view keyPath, std::string_view name);  // a missing value is no error
  void deleteKey(std::string_view keyPath);  // with every key below it; a missing key is no error

 private:
  void writeValue(std::string_view keyPath, std::string_view name, const registry::RegValue& value);

  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace harvelo
