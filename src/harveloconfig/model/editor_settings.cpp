#include "harveloconfig/model/editor_settings.h"

namespace harvelo::editor {

EditorSettings::EditorSettings() : registry_(std::string(kEditorRegistryKey)) {}

EditorSettings::EditorSettings(RegistryStore store) : registry_(std::move(store), std::string(kEditorRegistryKey)) {}

std::filesystem::path EditorSettings::LastJobFile(const std::filesystem::path& fallback) const {
  return registry_.ReadKeyString("Program", "last_ini", fallback.string());
}

void EditorSettings::SetLastJobFile(const std::filesystem::path& file) {
  // Written only when it changes: reopening the same file leaves the settings file alone.
  if (registry_.ReadKeyString("Program", "last_ini", "") == file.string()) return;
  registry_.WriteKeyString("Program", "last_ini", file.string());
}

std::string EditorSettings::ReadString(std::string_view section, std::string_view name,
                                       std::string_view fallback) const {
  return registry_.ReadKeyString(section, name, fallback);
}

void EditorSettings::WriteString(std::string_view section, std::string_view name, std::string_view value) {
  registry_.WriteKeyString(section, name, value);
}

}  // namespace harvelo::editor
