#pragma once
// The main window of the synchronisation program. It owns the job, shows its source and destination, its
// log and status, and answers for a person through UserInterface. Every event handler runs guarded: an
// exception goes to the job's error handler and never into Qt's event loop.
#include <QMainWindow>
#include <array>
#include <chrono>
#include <functional>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>

#include "harvelo/engine/job.h"
#include "harvelo/engine/user_interface.h"

class QAction;
class QCheckBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTableView;
class QTimer;

namespace harvelo {
class TWPlacreg;
namespace db {
class DataSet;
}
}  // namespace harvelo

namespace harvelo::gui {

class DBNavigator;
class DataSetTableModel;
class FixedColumns;

// How the window answers dialogs.
enum class DialogMode {
  Interactive,  // real modal boxes
  Headless,     // nobody can answer: the text goes to the error stream and the default answer is taken
};

class TForm1 : public QMainWindow, public engine::UserInterface {
  Q_OBJECT
 public:
  TForm1(engine::JobPhases phases, DialogMode dialogMode, std::ostream* errorStream = nullptr,
         QWidget* parent = nullptr);
  ~TForm1() override;

  // Builds the job from the command line and the job file (the window's creation step).
  void FormCreate(const engine::StartupContext& context);
  // Shows the window as start-up asked (restored placement, minimised with /MIN).
  void FormShow();

  engine::Job& Job() { return *job_; }
  const engine::Job& Job() const { return *job_; }

  // --- engine::UserInterface
  void ShowMessage(const std::string& text) override;
  bool AskYesNo(const std::string& text, const std::string& caption, engine::MessageIcon icon) override;
  bool AskOkCancel(const std::string& text, engine::MessageIcon icon) override;
  engine::YesNoAllAnswer AskYesNoAll(const std::string& text, const std::string& caption) override;
  void ReviewDuplicates(engine::DuplicateReview& review) override;
  void SetApplicationTitle(const std::string& title) override;
  void SetWindowCaption(const std::string& caption) override;
  void ShowMinimized() override;
  void SetText(engine::Control control, const std::string& text) override;
  std::string Text(engine::Control control) const override;
  void SetEnabled(engine::Control control, bool enabled) override;
  bool IsEnabled(engine::Control control) const override;
  void SetVisible(engine::Control control, bool visible) override;
  bool IsVisible(engine::Control control) const override;
  void SetChecked(engine::Control control, bool checked) override;
  bool IsChecked(engine::Control control) const override;
  void AppendMemoLine(const std::string& line) override;
  void SetStatusPanel(int panel, const std::string& text) override;
  void SetBusyCursor(bool busy) override;
  void SetTimerEnabled(engine::Timer timer, bool enabled) override;
  void ProcessPendingMessages() override;
  void CloseMainForm() override;
  void DataSetsChanged() override;
  void SetDataControlsFrozen(bool frozen) override;

  // Status bar panel text (0: record number, 1: status text).
  QString StatusPanelText(int panel) const;
  const QString& ApplicationTitle() const { return applicationTitle_; }
  bool IsTimerActive(engine::Timer timer) const;

 protected:
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void BuildMenu();
  void BuildControls();
  QWidget* ControlWidget(engine::Control control) const;
  QTimer* TimerOf(engine::Timer timer) const;
  void Guarded(const std::function<void()>& handler);
  void HeadlessAnswer(const std::string& text, const char* answer);
  DataSetTableModel* GridModel(QTableView* grid, DBNavigator* navigator, std::function<db::DataSet*()> dataSet);
  // The grids stop following their data sets while the form is disabled (a run) or a run froze them.
  void UpdateGridFollowing();

  void BitBtn1Click();
  void Beenden1Click();
  void ber1Click();
  void DBGrid1DblClick();
  void DBGrid2DblClick();

  std::unique_ptr<engine::Job> job_;
  DialogMode dialogMode_;
  std::ostream* errorStream_;
  QString applicationTitle_ = QStringLiteral("Harvelo");
  bool busyCursor_ = false;
  bool closing_ = false;
  std::chrono::steady_clock::time_point lastPendingMessages_{};  // when the window was last served
  // Status texts set since the window was last served: a label shows only the last one set before that.
  std::array<std::optional<std::string>, 2> pendingStatus_;
  bool statusShowPosted_ = false;
  void ShowPendingStatus();

  QAction* Beenden1 = nullptr;
  QAction* ber1 = nullptr;
  QLabel* Label1 = nullptr;
  QLabel* Label2 = nullptr;
  QTableView* DBGrid1 = nullptr;
  QTableView* DBGrid2 = nullptr;
  DataSetTableModel* SourceGridModel = nullptr;
  DataSetTableModel* DestinationGridModel = nullptr;
  FixedColumns* DBGrid1Fixed = nullptr;
  FixedColumns* DBGrid2Fixed = nullptr;
  bool dataControlsFrozen_ = false;
  DBNavigator* DBNavigator1 = nullptr;
  DBNavigator* DBNavigator2 = nullptr;
  QPlainTextEdit* Memo1 = nullptr;
  QPlainTextEdit* Memo3 = nullptr;
  QLabel* StatusPanel0 = nullptr;
  QLabel* StatusPanel1 = nullptr;
  QCheckBox* CheckBox1 = nullptr;
  QCheckBox* CheckBox2 = nullptr;
  QPushButton* BitBtn1 = nullptr;
  QPushButton* BitBtn2 = nullptr;
  QPushButton* BitBtn3 = nullptr;
  QPushButton* Button1 = nullptr;
  QLabel* Label8 = nullptr;
  QLabel* Label9 = nullptr;
  QLabel* Label10 = nullptr;
  QLabel* Label11 = nullptr;
  QTimer* Timer1 = nullptr;
  QTimer* Timer2 = nullptr;
  QTimer* Timer3 = nullptr;
  TWPlacreg* WPlacreg1 = nullptr;
};

}  // namespace harvelo::gui
