#pragma once
// A job editor in a folder of its own: its program folder and its registry lie in a temporary folder.
#include <filesystem>
#include <memory>
#include <string>

#include "harveloconfig/model/job_editor.h"
#include "scripted_dialogs.h"
#include "temp_dir.h"

namespace harvelo::test {

// A valid table job: dBase source into PostgreSQL.
inline constexpr const char* kValidTableJob =
    "[Defaults]\nDESTINATION_DBPW=pw\n[Quelle]\nDataBaseName=/data\nTableName=in.dbf\nIndexName=ID\n"
    "Schluessel=ID\n[Ziel]\nDataBaseName=morvane\nTableName=phone5\nindexName=id\nSchluessel=id\nMerkerfeld=m\n";

class EditorFixture {
 public:
  EditorFixture();

  editor::JobEditor& editor() { return *editor_; }
  editor::ControlSet& controls() { return editor_->Controls(); }
  ScriptedDialogs& dialogs() { return dialogs_; }
  const std::filesystem::path& folder() const { return dir_.path(); }
  std::filesystem::path path(const std::string& name) const { return dir_ / name; }
  editor::EditorSettings settings() const;

  // Writes `text` into the file `name` of the folder and loads it; the path.
  std::filesystem::path loadText(const std::string& name, const std::string& text);
  // Loads a new file (answering Yes to the create question); the path.
  std::filesystem::path loadNew(const std::string& name);
  // Saves silently; fails the test when the save did not happen.
  void save();
  // Text of a file of the folder.
  std::string fileText(const std::string& name) const;

 private:
  TempDir dir_;
  ScriptedDialogs dialogs_;
  std::unique_ptr<editor::JobEditor> editor_;
};

// Writes text into a file (binary).
void WriteFile(const std::filesystem::path& path, const std::string& text);
std::string ReadFile(const std::filesystem::path& path);

}  // namespace harvelo::test
