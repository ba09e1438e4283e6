#pragma once
// The widgets of the job editor's main form, built from the control table: one widget per control, named by
// its designer name, laid out in its page, group or panel (repeated blocks as lines of several cells), the
// pages in scroll areas so that every page can be used at 1024 x 768.
#include <QString>
#include <QWidget>
#include <string>
#include <unordered_map>
#include <vector>

class QLabel;
class QTabWidget;

namespace harvelo::editor {
struct ControlSpec;
}

namespace harvelo::editor::form {

class ControlWidgets {
 public:
  // Builds every control of the table below `form`; the top panel, the page control and the status bar are
  // returned for the form's own layout.
  explicit ControlWidgets(QWidget* form);

  QWidget* Widget(const std::string& name) const;
  // The label shown beside an edit, list or memo (nullptr when it has none).
  QLabel* Label(const std::string& name) const;
  QTabWidget* PageControl() const { return pageControl_; }
  QWidget* TopPanel() const { return topPanel_; }
  QWidget* StatusBar() const { return statusBar_; }
  // Tab index of a page (designer name), -1 when unknown; and the reverse.
  int PageIndex(const std::string& page) const;
  std::string PageAt(int index) const;

 private:
  QWidget* create(const ControlSpec& spec, QWidget* parent);
  void layOut(const std::string& container, QWidget* widget, int cellsPerLine);

  std::unordered_map<std::string, QWidget*> widgets_;
  std::unordered_map<std::string, QLabel*> labels_;
  std::unordered_map<std::string, std::vector<const ControlSpec*>> children_;
  std::vector<std::string> pages_;
  QTabWidget* pageControl_ = nullptr;
  QWidget* topPanel_ = nullptr;
  QWidget* statusBar_ = nullptr;
};

}  // namespace harvelo::editor::form
