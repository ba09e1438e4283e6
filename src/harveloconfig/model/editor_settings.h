#pragma once
// The job editor's own settings in the current user's registry, key "software\Norvel\HarveloConfig": the last
// job file (section "Program", value "last_ini"); the pickers keep their geometry in section "Window".
#include <filesystem>
#include <string>
#include <string_view>

#include "common/registry/win_registry.h"

namespace harvelo::editor {

inline constexpr std::string_view kEditorRegistryKey = "software\\Norvel\\HarveloConfig";

class EditorSettings {
 public:
  EditorSettings();
  explicit EditorSettings(RegistryStore store);

  // The last job file; `fallback` when none is stored.
  std::filesystem::path LastJobFile(const std::filesystem::path& fallback) const;
  void SetLastJobFile(const std::filesystem::path& file);

  std::string ReadString(std::string_view section, std::string_view name, std::string_view fallback) const;
  void WriteString(std::string_view section, std::string_view name, std::string_view value);

 private:
  TWinRegistry registry_;
};

}  // namespace harvelo::editor
