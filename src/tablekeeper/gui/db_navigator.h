#pragma once
// The grid's navigator: first, prior, next, last, insert, delete, post and cancel (no edit, no refresh).
#include <QWidget>
#include <functional>

class QToolButton;

namespace harvelo::tablekeeper::gui {

class DBNavigator : public QWidget {
  Q_OBJECT
 public:
  enum Button { nbFirst, nbPrior, nbNext, nbLast, nbInsert, nbDelete, nbPost, nbCancel, kButtonCount };

  explicit DBNavigator(QWidget* parent);

  // Called with the button that was clicked.
  std::function<void(Button)> OnClick;
  QToolButton* ButtonOf(Button b) const { return buttons_[b]; }
  void SetEnabled(Button b, bool enabled);

 private:
  QToolButton* buttons_[kButtonCount] = {};
};

}  // namespace harvelo::tablekeeper::gui
