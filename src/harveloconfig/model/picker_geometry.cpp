/*
 * Reads and writes a picker's window geometry as four integer keys in the settings section
 * "Window". Each key is named by the picker's prefix followed by a field name. Each value is read
 * on its own, so one bad value resets only that field.
 */
#include "harveloconfig/model/picker_geometry.h"

#include <string>

#include "common/ini/ini_value_rules.h"

namespace harvelo::editor {
namespace {

constexpr std::string_view kSection = "Window";

int ReadInteger(const EditorSettings& settings, std::string_view prefix, const char* name, int fallback) {
  const std::string value = settings.ReadString(kSection, std::string(prefix) + name, "");
  // Example: prefix "oltree_" reads "oltree_top". When that key holds no whole number, the parse
  // gives nothing and the struct's default, 20 for top, stays.
  return ini_detail::parseIniInteger(value).value_or(fallback);
}

void WriteInteger(EditorSettings& settings, std::string_view prefix, const char* name, int value) {
  settings.WriteString(kSection, std::string(prefix) + name, std::to_string(value));
}

}  // namespace

PickerGeometry ReadPickerGeometry(const EditorSettings& settings, std::string_view prefix) {
  PickerGeometry geometry;
  geometry.top = ReadInteger(settings, prefix, "top", geometry.top);
  geometry.left = ReadInteger(settings, prefix, "left", geometry.left);
  geometry.width = ReadInteger(settings, prefix, "width", geometry.width);
  geometry.height = ReadInteger(settings, prefix, "height", geometry.height);
  return geometry;
}

void WritePickerGeometry(EditorSettings& settings, std::string_view prefix, const PickerGeometry& geometry) {
  WriteInteger(settings, prefix, "top", geometry.top);
  WriteInteger(settings, prefix, "left", geometry.left);
  WriteInteger(settings, prefix, "width", geometry.width);
  WriteInteger(settings, prefix, "height", geometry.height);
}

}  // namespace harvelo::editor
