#pragma once
// A person scripted for the job editor's tests: records what was shown and answers from queues.
#include <deque>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "harveloconfig/model/editor_dialogs.h"

namespace harvelo::test {

// Yes/No questions answered from a queue; an empty queue answers No.
struct ScriptedAnswers {
  std::vector<std::string> questions;
  std::deque<bool> answers;

  bool ask(const std::string& text) {
    questions.push_back(text);
    if (answers.empty()) return false;
    const bool answer = answers.front();
    answers.pop_front();
    return answer;
  }
};

class ScriptedDialogs : public editor::EditorDialogs, public ScriptedAnswers {
 public:
  std::vector<std::string> messages;
  std::vector<std::string> errors;
  std::deque<std::optional<std::filesystem::path>> fileChoices;  // an empty queue cancels
  std::vector<std::filesystem::path> dialogFolders;  // where each file dialog started

  bool AskYesNo(const std::string& text) override { return ask(text); }
  void ShowMessage(const std::string& text) override { messages.push_back(text); }
  void ShowError(const std::string& text) override { errors.push_back(text); }
  std::optional<std::filesystem::path> ChooseJobFileToOpen(const std::filesystem::path& folder) override {
    dialogFolders.push_back(folder);
    return next();
  }
  std::optional<std::filesystem::path> ChooseJobFileToSave(const std::filesystem::path& folder,
                                                           const std::filesystem::path&) override {
    dialogFolders.push_back(folder);
    return next();
  }

  void clear() {
    questions.clear();
    messages.clear();
    errors.clear();
  }

 private:
  std::optional<std::filesystem::path> next() {
    if (fileChoices.empty()) return std::nullopt;
    auto choice = fileChoices.front();
    fileChoices.pop_front();
    return choice;
  }
};

}  // namespace harvelo::test
