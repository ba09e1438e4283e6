#pragma once
// The GroupWise address-book picker without its window: the address books of the logged-on account, the
// user's books (ListBox1) to pick into the editor's list of further address books (ListBox9), the foreign
// books (ListBox2) to look at only.
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "harveloconfig/model/control_set.h"
#include "harveloconfig/model/picker_selection.h"
#include "platform/groupwise/groupwise_objects.h"

namespace harvelo::editor {

inline constexpr std::string_view kGroupwiseConnectFailed = "Error connecting GroupWise API\r";

// The editor's GroupWise log-in (FGroupwiseApp, FGroupwiseAccount): made by the first picker that needs it
// and kept for the editor's lifetime, also when the user or password are changed afterwards.
class GroupwiseConnection {
 public:
  // `store`: the GroupWise store (nothing: GroupWise is not installed).
  explicit GroupwiseConnection(std::optional<std::filesystem::path> store);
  // HARVELO_GROUPWISE_STORE.
  static GroupwiseConnection FromEnvironment();

  // Logs in unless an account is held: with a user, `MultiLogin` when `multiLogin` is set, else `Login`;
  // without one, the user of the running client. Throws when the log-in fails.
  void LogIn(const std::string& user, const std::string& password, bool multiLogin);
  const std::shared_ptr<groupwise::Account>& Account() const { return account_; }

 private:
  std::optional<std::filesystem::path> store_;
  std::shared_ptr<groupwise::Session> session_;
  std::shared_ptr<groupwise::Account> account_;
};

class GroupwisePicker {
 public:
  GroupwisePicker(GroupwiseConnection& connection, ControlSet& controls);

  PickerSelection& Selection() { return selection_; }
  // ListBox1: the books that can be picked; ListBox2: the foreign books.
  const std::vector<std::string>& Books() const { return books_; }
  const std::vector<std::string>& ForeignBooks() const { return foreign_; }

  // The log-in of the first timer tick with the editor's "User", "Password" and multilogin box. The message
  // to show when it fails (the window then closes), nothing when it succeeded.
  std::optional<std::string> LogIn();
  // The listing of the first timer tick. Throws when a book cannot be read; what was listed stays.
  void ListBooks();
  // A click on ListBox1: Edit1 shows the book's name.
  void ClickBook(int index);

 private:
  GroupwiseConnection& connection_;
  ControlSet& controls_;
  PickerSelection selection_;
  std::vector<std::string> books_;
  std::vector<std::string> foreign_;
};

}  // namespace harvelo::editor
