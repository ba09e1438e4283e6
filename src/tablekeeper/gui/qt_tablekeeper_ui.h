#pragma once
// The table tool's questions and messages as Qt message boxes and file dialogs; the hourglass as the
// application's override cursor; the progress dialog shown and hidden.
#include <QString>

#include "tablekeeper/model/tablekeeper_ui.h"

class QWidget;

namespace harvelo::tablekeeper::gui {

class TdlgStatus;

// Message texts use "\r" for line breaks; Qt shows "\n".
QString dialogText(const std::string& text);

class QtTablekeeperUi : public TablekeeperUi {
 public:
  QtTablekeeperUi(QWidget* parent, TdlgStatus* status) : parent_(parent), status_(status) {}
  void SetStatusDialog(TdlgStatus* status) { status_ = status; }

  bool ConfirmInformation(const std::string& text) override;
  bool Confirm(const std::string& text) override;
  SaveAnswer AskSaveChanges() override;
  void ShowMessage(const std::string& text) override;
  void ShowInformation(const std::string& text) override;
  std::optional<std::filesystem::path> AskSaveFile(const SaveFileRequest& request) override;
  void SetBusy(bool busy) override;
  void SetProgressVisible(bool visible) override;

 private:
  QWidget* parent_;
  TdlgStatus* status_;
};

}  // namespace harvelo::tablekeeper::gui
