#pragma once
// The table tool's settings file TABLEKEEPER.INI, section "tablekeeper": the main window's bounds. The file
// lies in the user's configuration folder (the folder of the registry stand-in: HARVELO_REGISTRY_USER_DIR,
// else $XDG_CONFIG_HOME/harvelo, else ~/.config/harvelo).
#include <filesystem>

namespace harvelo::tablekeeper {

struct WindowBounds {
  int height = 395;
  int width = 579;
  int top = 36;
  int left = 30;
};

class Settings {
 public:
  // The settings file in the user's configuration folder.
  Settings();
  explicit Settings(std::filesystem::path file) : file_(std::move(file)) {}

  const std::filesystem::path& file() const { return file_; }
  // The stored bounds; a missing file or key gives the default.
  WindowBounds readBounds() const;
  // Writes the four keys (creates the folder when needed); throws IniWriteError on failure.
  void writeBounds(const WindowBounds& bounds) const;

 private:
  std::filesystem::path file_;
};

}  // namespace harvelo::tablekeeper
