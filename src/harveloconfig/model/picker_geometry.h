#pragma once
// Where a picker window opens: its top, left, width and height, kept in the editor's settings (section
// "Window") under the picker's prefix ("oltree_top", "oltree_left", "oltree_width", "oltree_height"), read
// when the picker is shown and written when it closes.
#include <string_view>

#include "harveloconfig/model/editor_settings.h"

namespace harvelo::editor {

inline constexpr std::string_view kOutlookPickerPrefix = "oltree_";
inline constexpr std::string_view kTobitPickerPrefix = "tobittree_";
inline constexpr std::string_view kGroupwisePickerPrefix = "gw_conf_";

struct PickerGeometry {
  int top = 20;
  int left = 20;
  int width = 484;
  int height = 489;
};

// The stored geometry; each value that is missing or not a whole number keeps its default.
PickerGeometry ReadPickerGeometry(const EditorSettings& settings, std::string_view prefix);
void WritePickerGeometry(EditorSettings& settings, std::string_view prefix, const PickerGeometry& geometry);

}  // namespace harvelo::editor
