/*
 * Keeps the main window's bounds as four integer keys in one INI section; each read or write opens
 * the file anew, so nothing is held between calls.
 */
#include "tablekeeper/model/settings.h"

#include "common/ini/ini_file.h"
#include "common/registry/registry_store.h"

namespace harvelo::tablekeeper {

namespace {
constexpr const char* kSection = "tablekeeper";
}

Settings::Settings() : file_(RegistryStore::defaultFolder(RegistryRoot::CurrentUser) / "TABLEKEEPER.INI") {}

WindowBounds Settings::readBounds() const {
  IniFile ini(file_);
  // A default-made WindowBounds supplies each key's fallback, so the defaults live only in the
  // struct.
  WindowBounds defaults;
  WindowBounds b;
  b.height = ini.readInteger(kSection, "height", defaults.height);
  b.width = ini.readInteger(kSection, "width", defaults.width);
  b.top = ini.readInteger(kSection, "top", defaults.top);
  b.left = ini.readInteger(kSection, "left", defaults.left);
  return b;
}

void Settings::writeBounds(const WindowBounds& bounds) const {
  std::error_code ec;
  // A folder that cannot be made does not throw here, because the error code is only collected;
  // the write that follows then meets the missing folder itself.
  std::filesystem::create_directories(file_.parent_path(), ec);
  IniFile ini(file_);
  ini.beginBatch();
  ini.writeInteger(kSection, "top", bounds.top);
  ini.writeInteger(kSection, "left", bounds.left);
  ini.writeInteger(kSection, "height", bounds.height);
  ini.writeInteger(kSection, "width", bounds.width);
  ini.commitBatch();
}

}  // namespace harvelo::tablekeeper
