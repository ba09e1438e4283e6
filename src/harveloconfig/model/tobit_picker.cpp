/*
 * Lets the folder-tree picker browse Tobit David archives. TobitConnection logs on once and keeps
 * the session. TobitArchiveBrowser turns that session's archive root, or any archive ID, into
 * TobitLevel collections, and TobitArchive reports each archive as a folder record. TobitPicker
 * loads the tree on its first tick and puts the selected archive's ID into Edit1.
 */
#include "harveloconfig/model/tobit_picker.h"

#include <exception>

#include "platform/automation/automation_error.h"
#include "platform/tobit/tobit_factory.h"
#include "platform/variant/variant_text.h"

namespace harvelo::editor {
namespace {

class TobitArchive : public BrowsedFolder {
 public:
  explicit TobitArchive(std::shared_ptr<tobit::Archive> archive) : archive_(std::move(archive)) {}

  FolderRecord Record(const FolderRecord* /*parent*/) override {
    FolderRecord record;
    // The ID is kept as text so that SubfoldersOf can find the archive again through
    // archiveFromId. The name serves as both caption and path, since the parent is ignored.
    record.id = VariantToText(archive_->id());
    record.caption = archive_->displayName();
    record.path = record.caption;
    return record;
  }
  std::unique_ptr<FolderLevel> Subfolders() override;

 private:
  std::shared_ptr<tobit::Archive> archive_;
};

// An archive collection; Tobit David counts its items from 0.
class TobitLevel : public FolderLevel {
 public:
  explicit TobitLevel(std::shared_ptr<tobit::Archives> archives) : archives_(std::move(archives)) {}
  int Count() override { return archives_->count(); }
  std::unique_ptr<BrowsedFolder> Item(int position) override {
    return std::make_unique<TobitArchive>(archives_->item(position));
  }

 private:
  std::shared_ptr<tobit::Archives> archives_;
};

std::unique_ptr<FolderLevel> TobitArchive::Subfolders() { return std::make_unique<TobitLevel>(archive_->archives()); }

}  // namespace

TobitConnection::TobitConnection(std::optional<std::filesystem::path> store) : store_(std::move(store)) {}

TobitConnection TobitConnection::FromEnvironment() { return TobitConnection(tobit::configuredTobitStore()); }

void TobitConnection::LogOn() {
  // Once a session exists, further calls do nothing. The API object is created only once and is
  // reused after a failed logon.
  if (session_) return;
  logOnError_.clear();
  try {
    if (!api_) api_ = tobit::createApi(tobit::kApiId, store_);
    session_ = api_->logon();
    user_ = session_->user();
  } catch (const std::exception& e) {
    // Reported by the picker when it cannot read the archive root.
    session_.reset();
    // The exception is stored, not rethrown, so callers see an empty Session and read the text
    // from LogOnError.
    logOnError_ = e.what();
  }
}

TobitArchiveBrowser::TobitArchiveBrowser(std::shared_ptr<tobit::Session> session) : session_(std::move(session)) {
  if (!session_) throw automation::AutomationError("Tobit David is not logged on");
  // The top level is fetched only here; TopLevel just wraps it in a new TobitLevel.
  top_ = session_->archiveRoot()->archives();
}

std::unique_ptr<FolderLevel> TobitArchiveBrowser::TopLevel() { return std::make_unique<TobitLevel>(top_); }

std::unique_ptr<FolderLevel> TobitArchiveBrowser::SubfoldersOf(const FolderRecord& folder) {
  return std::make_unique<TobitLevel>(session_->archiveFromId(folder.id)->archives());
}

TobitPicker::TobitPicker(TobitConnection& connection, ControlSet& controls, std::function<void()> processMessages)
    : FolderTreePicker(SearchList::TobitArchives(controls), std::move(processMessages)), connection_(connection) {}

std::optional<std::string> TobitPicker::FirstTick() {
  try {
    connection_.LogOn();
    LoadTree(std::make_unique<TobitArchiveBrowser>(connection_.Session()));
    return std::nullopt;
  } catch (const std::exception& e) {
    // LogOn does not throw, so without a session the exception is the browser's "not logged on";
    // the stored logon error is reported in its place.
    const std::string reason = connection_.Session() ? std::string(e.what()) : connection_.LogOnError();
    return std::string(kTobitConnectFailed) + "\r" + reason;
  }
}

void TobitPicker::SelectNode(int node) {
  // Only the ID is selected, so Edit2 and Edit3 become empty. A node with no folder selects
  // nothing.
  if (const FolderRecord* folder = Folder(node)) Selection().Select(folder->id);
}

}  // namespace harvelo::editor
