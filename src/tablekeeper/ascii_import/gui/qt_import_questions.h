#pragma once
// The import's questions as message boxes, and its progress in the wizard's progress panel.
#include <functional>

#include <QWidget>

#include "tablekeeper/ascii_import/model/result_table.h"

namespace harvelo::tablekeeper::wizard {

class QtImportQuestions : public ImportQuestions {
 public:
  // `progress` shows the panel's gauge (0..100) or hides the panel (-1).
  QtImportQuestions(QWidget* parent, std::function<void(int)> progress);
  MismatchAnswer askTypeMismatch() override;
  bool confirmReplace(const std::filesystem::path& table) override;
  void showProgress(int percent) override;

 private:
  QWidget* parent_;
  std::function<void(int)> progress_;
};

}  // namespace harvelo::tablekeeper::wizard
