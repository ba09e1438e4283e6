#pragma once
// Helpers of the table tool's tests: a user interface that answers from a script and records what it was
// shown, and a small phone-book table.
#include <deque>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/tables/table.h"
#include "tablekeeper/model/tablekeeper_ui.h"

namespace harvelo::tablekeeper::test {

class ScriptedUi : public TablekeeperUi {
 public:
  // Answers in order; an empty queue answers OK, Yes and "cancelled" respectively.
  std::deque<bool> confirmAnswers;
  std::deque<SaveAnswer> saveAnswers;
  std::deque<std::optional<std::filesystem::path>> fileAnswers;

  std::vector<std::string> shown;            // every text shown or asked, in order
  // Runs while a text is shown or asked (a message box's event loop: repaints, timers), with the text.
  std::function<void(const std::string&)> whileShown;
  std::vector<SaveFileRequest> fileRequests;  // every save dialog
  int busyDepth = 0;
  bool progressVisible = false;
  int progressShows = 0;

  bool ConfirmInformation(const std::string& text) override;
  bool Confirm(const std::string& text) override;
  SaveAnswer AskSaveChanges() override;
  void ShowMessage(const std::string& text) override;
  std::optional<std::filesystem::path> AskSaveFile(const SaveFileRequest& request) override;
  void SetBusy(bool busy) override { busyDepth += busy ? 1 : -1; }
  void SetProgressVisible(bool visible) override;
};

// A table that passes every call to another one; tests override what they change.
class DelegatingTable : public tables::Table {
 public:
  explicit DelegatingTable(std::unique_ptr<tables::Table> inner) : t_(std::move(inner)) {}
  void close() override { t_->close(); }
  const std::filesystem::path& path() const override { return t_->path(); }
  std::string typeName() const override { return t_->typeName(); }
  int level() const override { return t_->level(); }
  tables::Access access() const override { return t_->access(); }
  bool indexesInUse() const override { return t_->indexesInUse(); }
  std::optional<tables::OpenRepair> repairedOnOpen() const override { return t_->repairedOnOpen(); }
  const std::vector<tables::FieldInfo>& fields() const override { return t_->fields(); }
  std::vector<tables::IndexInfo> indexes() const override { return t_->indexes(); }
  void setIndexName(const std::string& n) override { t_->setIndexName(n); }
  std::string indexName() const override { return t_->indexName(); }
  void first() override { t_->first(); }
  void next() override { t_->next(); }
  void prior() override { t_->prior(); }
  void last() override { t_->last(); }
  void moveBy(int d) override { t_->moveBy(d); }
  bool bof() const override { return t_->bof(); }
  bool eof() const override { return t_->eof(); }
  std::uint32_t recordCount() override { return t_->recordCount(); }
  std::uint32_t recordNumber() override { return t_->recordNumber(); }
  std::optional<tables::Bookmark> bookmark() const override { return t_->bookmark(); }
  bool gotoBookmark(tables::Bookmark m) override { return t_->gotoBookmark(m); }
  bool moveToPosition(std::uint32_t p) override { return t_->moveToPosition(p); }
  std::string text(std::size_t f) const override { return t_->text(f); }
  bool isNull(std::size_t f) const override { return t_->isNull(f); }
  std::optional<std::string> unreadableValue(std::size_t f) const override { return t_->unreadableValue(f); }
  tables::EditState state() const override { return t_->state(); }
  void edit() override { t_->edit(); }
  void append() override { t_->append(); }
  void setText(std::size_t f, const std::string& v) override { t_->setText(f, v); }
  void setNull(std::size_t f) override { t_->setNull(f); }
  void post() override { t_->post(); }
  void cancel() override { t_->cancel(); }
  void deleteRecord() override { t_->deleteRecord(); }
  void pack(const tables::Progress& p) override { t_->pack(p); }
  void regenerateIndexes(const tables::Progress& p) override { t_->regenerateIndexes(p); }
  void emptyTable(const tables::Progress& p) override { t_->emptyTable(p); }
  void flush() override { t_->flush(); }
  void refresh() override { t_->refresh(); }

 protected:
  std::unique_ptr<tables::Table> t_;
};

// NAME C20 (tag NAME), VORNAME C15, TELEFON C20, PLZ N5 (tag PLZ), INFO M; one record per entry of
// `names`, VORNAME "V<n>", TELEFON "0711 <n>", PLZ 70000 + n, INFO "Memo <name>".
void makePhoneBook(const std::filesystem::path& dbf, const std::vector<std::string>& names);

std::string readFile(const std::filesystem::path& path);

}  // namespace harvelo::tablekeeper::test
