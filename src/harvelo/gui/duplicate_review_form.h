#pragma once
// The duplicate review dialog: lists the destination records that share one record key and lets the
// person skip the key, copy the current source record onto the selected record (Synch) or delete selected
// records. A thin form over engine::DuplicateReview, which does the work and counts. Its window placement
// is kept under "Software\Varnholt\Quillmark", section "Forms", identifier "Form2".
#include <QDialog>

#include "harvelo/engine/user_interface.h"

class QLabel;
class QPushButton;
class QStandardItemModel;
class QTableView;

namespace harvelo {
class TWPlacreg;
}

namespace harvelo::gui {

class TForm2 : public QDialog {
  Q_OBJECT
 public:
  explicit TForm2(engine::DuplicateReview& review, QWidget* parent = nullptr);

  QPushButton* SkipButton() const { return BitBtn1; }
  QPushButton* SynchButton() const { return Button1; }
  QPushButton* DeleteButton() const { return Button2; }
  QTableView* Grid() const { return DBGrid1; }

 protected:
  void showEvent(QShowEvent* event) override;
  void done(int result) override;

 private:
  void BitBtn1Click();
  void Button1Click();
  void Button2Click();
  void FillGrid();
  int SelectedRow() const;
  void UpdateButtons();

  engine::DuplicateReview& review_;
  QLabel* Label1 = nullptr;
  QPushButton* BitBtn1 = nullptr;
  QPushButton* Button1 = nullptr;
  QPushButton* Button2 = nullptr;
  QTableView* DBGrid1 = nullptr;
  QStandardItemModel* model_ = nullptr;
  TWPlacreg* WPlacreg1 = nullptr;
};

}  // namespace harvelo::gui
