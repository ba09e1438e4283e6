#include "tablekeeper_test_support.h"

#include <fstream>
#include <iterator>

#include "platform/dbase/table_operations.h"
#include "platform/tables/table.h"

namespace harvelo::tablekeeper::test {

bool ScriptedUi::ConfirmInformation(const std::string& text) {
  shown.push_back(text);
  // The text is recorded before the callback runs, so the callback can inspect the model while the
  // message is up.
  if (whileShown) whileShown(text);
  // With no scripted answer, a confirmation proceeds.
  if (confirmAnswers.empty()) return true;
  bool answer = confirmAnswers.front();
  confirmAnswers.pop_front();
  return answer;
}

// Shares ConfirmInformation's queue and its record of shown texts.
bool ScriptedUi::Confirm(const std::string& text) { return ConfirmInformation(text); }

SaveAnswer ScriptedUi::AskSaveChanges() {
  shown.push_back("Save changes?");
  if (whileShown) whileShown(shown.back());
  if (saveAnswers.empty()) return SaveAnswer::Yes;
  SaveAnswer answer = saveAnswers.front();
  saveAnswers.pop_front();
  return answer;
}

void ScriptedUi::ShowMessage(const std::string& text) {
  shown.push_back(text);
  if (whileShown) whileShown(text);
}

std::optional<std::filesystem::path> ScriptedUi::AskSaveFile(const SaveFileRequest& request) {
  fileRequests.push_back(request);
  // The request is recorded even when no answer is queued; nullopt plays a cancelled dialog.
  if (fileAnswers.empty()) return std::nullopt;
  auto answer = fileAnswers.front();
  fileAnswers.pop_front();
  return answer;
}

void ScriptedUi::SetProgressVisible(bool visible) {
  progressVisible = visible;
  // Counts only the moments it is shown, not the times it is hidden.
  if (visible) ++progressShows;
}

void makePhoneBook(const std::filesystem::path& dbf, const std::vector<std::string>& names) {
  dbase::createTable(dbf,
                     {{"NAME", 'C', 20, 0}, {"VORNAME", 'C', 15, 0}, {"TELEFON", 'C', 20, 0}, {"PLZ", 'N', 5, 0},
                      {"INFO", 'M', 10, 0}},
                     {{"NAME", "NAME", "", false, false}, {"PLZ", "PLZ", "", false, false}});
  auto t = tables::openTable(dbf, tables::Access::Exclusive);
  for (std::size_t i = 0; i < names.size(); ++i) {
    t->append();
    t->setText(0, names[i]);
    // Numbers start at 1: the first name gets V1, "0711 1" and PLZ 70001.
    t->setText(1, "V" + std::to_string(i + 1));
    t->setText(2, "0711 " + std::to_string(i + 1));
    t->setText(3, std::to_string(70000 + i + 1));
    t->setText(4, "Memo " + names[i]);
    t->post();
  }
  t->close();
}

std::string readFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

}  // namespace harvelo::tablekeeper::test
