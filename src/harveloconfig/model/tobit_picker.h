#pragma once
// The Tobit archive picker without its window: the archive tree of Tobit David, loaded as the user opens
// it; every archive can be picked, by its ID, into the editor's list of further archives (ListBox3).
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "harveloconfig/model/control_set.h"
#include "harveloconfig/model/folder_tree_picker.h"
#include "platform/tobit/tobit_objects.h"

namespace harvelo::editor {

inline constexpr std::string_view kTobitConnectFailed = "Can`t connect to Tobit Dvapi32";

// The editor's Tobit David log-on (FTobitApi, FTobitSession, FTobitUser): made by the first picker that
// needs it and kept for the editor's lifetime.
class TobitConnection {
 public:
  // `store`: the Tobit store (nothing: Tobit David is not installed).
  explicit TobitConnection(std::optional<std::filesystem::path> store);
  // HARVELO_TOBIT_STORE.
  static TobitConnection FromEnvironment();

  // Logs on unless a session is held. A failure is not reported here: the session stays empty and
  // LogOnError says why.
  void LogOn();
  const std::string& LogOnError() const { return logOnError_; }
  const std::shared_ptr<tobit::Session>& Session() const { return session_; }
  const std::shared_ptr<tobit::User>& User() const { return user_; }

 private:
  std::optional<std::filesystem::path> store_;
  std::shared_ptr<tobit::Api> api_;
  std::shared_ptr<tobit::Session> session_;
  std::shared_ptr<tobit::User> user_;
  std::string logOnError_;
};

// The archives of a Tobit session: node identifiers are the archive IDs as text, captions the display names.
class TobitArchiveBrowser : public FolderBrowser {
 public:
  explicit TobitArchiveBrowser(std::shared_ptr<tobit::Session> session);
  std::unique_ptr<FolderLevel> TopLevel() override;
  std::unique_ptr<FolderLevel> SubfoldersOf(const FolderRecord& folder) override;

 private:
  std::shared_ptr<tobit::Session> session_;
  std::shared_ptr<tobit::Archives> top_;
};

class TobitPicker : public FolderTreePicker {
 public:
  TobitPicker(TobitConnection& connection, ControlSet& controls, std::function<void()> processMessages = {});

  // The first timer tick: logs on when the editor holds no session and loads the top level. When the archive
  // root cannot be read, the message the window shows before it closes: kTobitConnectFailed, a line break and
  // why (the store variable that is not set, or why the store could not be read); nothing otherwise.
  std::optional<std::string> FirstTick();
  // Edit1 shows the node's archive ID.
  void SelectNode(int node) override;

 private:
  TobitConnection& connection_;
};

}  // namespace harvelo::editor
