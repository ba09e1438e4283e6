#include "harveloconfig/model/groupwise_picker.h"

#include <exception>

#include "platform/groupwise/groupwise_factory.h"

namespace harvelo::editor {

GroupwiseConnection::GroupwiseConnection(std::optional<std::filesystem::path> store) : store_(std::move(store)) {}

GroupwiseConnection GroupwiseConnection::FromEnvironment() {
  return GroupwiseConnection(groupwise::configuredGroupwiseStore());
}

void GroupwiseConnection::LogIn(const std::string& user, const std::string& password, bool multiLogin) {
  if (account_) return;
  session_ = groupwise::createSession(groupwise::kSessionId, store_);
  std::shared_ptr<groupwise::Account> account;
  if (user.empty()) {
    account = session_->login({}, {});
  } else if (multiLogin) {
    account = session_->multiLogin(user, password);
  } else {
    account = session_->login(user, password);
  }
  account->setMultiLoginAddressBookSupport(true);
  account_ = std::move(account);
}

GroupwisePicker::GroupwisePicker(GroupwiseConnection& connection, ControlSet& controls)
    : connection_(connection), controls_(controls), selection_(SearchList::GroupwiseBooks(controls)) {}

std::optional<std::string> GroupwisePicker::LogIn() {
  try {
    connection_.LogIn(controls_.Text("Edit242"), controls_.Text("Edit243"), controls_.Checked("CheckBox78"));
    return std::nullopt;
  } catch (const std::exception& e) {
    return std::string(kGroupwiseConnectFailed) + e.what();
  }
}

void GroupwisePicker::ListBooks() {
  const auto account = connection_.Account();
  if (!account) return;
  const auto books = account->addressBooks();
  const int count = books->count();
  for (int index = 1; index <= count; ++index) {
    const auto book = books->item(index);
    const int type = book->objType();
    if (type == groupwise::kUserBook) {
      books_.push_back(book->name());
    } else if (type == groupwise::kForeignBook) {
      foreign_.push_back(book->name());
    }
  }
}

void GroupwisePicker::ClickBook(int index) {
  if (index < 0 || index >= static_cast<int>(books_.size())) return;
  selection_.Select(books_[static_cast<std::size_t>(index)]);
}

}  // namespace harvelo::editor
