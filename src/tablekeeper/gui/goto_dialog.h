#pragma once
// The goto dialog "Gehe zu": the record number to go to, between 1 and the record count.
#include <QDialog>
#include <string>

class QLabel;
class QLineEdit;
class QPushButton;

namespace harvelo::tablekeeper::gui {

class TForm2 : public QDialog {
  Q_OBJECT
 public:
  // `label`: "Gehe zu Datensatz (1 bis " + the record count + ")".
  TForm2(const std::string& label, QWidget* parent = nullptr);

  QLineEdit* Edit1() const { return edit1_; }
  QLabel* Label1() const { return label1_; }
  QPushButton* BitBtn1() const { return ok_; }
  QPushButton* BitBtn2() const { return cancel_; }

 private:
  QLabel* label1_;
  QLineEdit* edit1_;
  QPushButton* ok_;
  QPushButton* cancel_;
};

}  // namespace harvelo::tablekeeper::gui
