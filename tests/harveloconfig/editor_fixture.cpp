#include "editor_fixture.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

namespace harvelo::test {

void WriteFile(const std::filesystem::path& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

EditorFixture::EditorFixture() {
  std::filesystem::create_directories(dir_ / "bin");
  editor_ = std::make_unique<editor::JobEditor>(dialogs_, settings(), dir_ / "bin");
}

editor::EditorSettings EditorFixture::settings() const {
  return editor::EditorSettings(RegistryStore(RegistryRoot::CurrentUser, dir_ / "registry"));
}

std::filesystem::path EditorFixture::loadText(const std::string& name, const std::string& text) {
  const auto file = dir_ / name;
  WriteFile(file, text);
  EXPECT_TRUE(editor_->LoadJobFile(file));
  return file;
}

std::filesystem::path EditorFixture::loadNew(const std::string& name) {
  const auto file = dir_ / name;
  dialogs_.answers.push_back(true);
  EXPECT_TRUE(editor_->LoadJobFile(file));
  return file;
}

void EditorFixture::save() {
  const auto messages = dialogs_.messages.size();
  EXPECT_TRUE(editor_->SaveJobFile(true)) << (dialogs_.messages.size() > messages ? dialogs_.messages.back() : "")
                                          << (dialogs_.errors.empty() ? "" : dialogs_.errors.back());
}

std::string EditorFixture::fileText(const std::string& name) const { return ReadFile(dir_ / name); }

}  // namespace harvelo::test
