#pragma once
// Everything the job asks of a person or shows to one. The main window implements it; tests implement it
// with scripted answers. Controls are named after the main window's controls.
#include <string>
#include <vector>

namespace harvelo::engine {

enum class Control {
  Form,       // the main window as a whole (disabled during a run)
  BitBtn1,    // "Close"
  BitBtn2,    // "&Start": enabled exactly when source and destination are usable
  BitBtn3,    // "Reload Source and Destination"
  Button1,    // import from Excel or CSV
  CheckBox1,  // delete no longer existing records
  CheckBox2,  // confirm every delete
  Label1,     // source caption
  Label2,     // destination caption
  Label8,     // scheduled run ("Auto: HH:MM")
  Label9,     // unattended run ("/auto")
  Label10,    // import file path
  Label11,    // import sheet name
  DBGrid1,    // source grid
  DBGrid2,    // destination grid
  Beenden1,   // menu File/Close: disabled while a run is in progress
};

enum class Timer { Timer1, Timer2, Timer3 };

enum class MessageIcon { None, Warning };

enum class YesNoAllAnswer { Yes, No, All };

// The match set of a key found more than once in the destination, as the duplicate review shows it.
// The record loops provide it; the review acts on it until the person closes the dialog.
class DuplicateReview {
 public:
  virtual ~DuplicateReview() = default;
  virtual std::vector<std::string> ColumnNames() const = 0;
  virtual int MatchCount() const = 0;
  virtual std::vector<std::string> Row(int index) const = 0;
  // Copies the current source record onto match `index`.
  virtual void Synch(int index) = 0;
  // Deletes match `index` from the destination.
  virtual void Delete(int index) = 0;
  // Caption of the Skip button: "&Skip" until the first Synch or Delete, "&Next" afterwards.
  virtual std::string SkipCaption() const { return "&Skip"; }
  // Whether Synch and Delete can still act (the match set is not empty).
  virtual bool CanSynch() const { return MatchCount() > 0; }
  virtual bool CanDelete() const { return MatchCount() > 0; }
};

class UserInterface {
 public:
  virtual ~UserInterface() = default;

  // --- Dialogs (modal where a display exists; see the main window for runs without one)
  // A message box with one OK button.
  virtual void ShowMessage(const std::string& text) = 0;
  // A box with Yes and No; true for Yes.
  virtual bool AskYesNo(const std::string& text, const std::string& caption, MessageIcon icon) = 0;
  // A box with OK and Cancel; true for OK.
  virtual bool AskOkCancel(const std::string& text, MessageIcon icon) = 0;
  // A box with Yes, No and All.
  virtual YesNoAllAnswer AskYesNoAll(const std::string& text, const std::string& caption) = 0;
  // The duplicate review; returns when the person closes it.
  virtual void ReviewDuplicates(DuplicateReview& review) = 0;

  // --- Window, captions, controls
  virtual void SetApplicationTitle(const std::string& title) = 0;
  virtual void SetWindowCaption(const std::string& caption) = 0;
  virtual void ShowMinimized() = 0;
  virtual void SetText(Control control, const std::string& text) = 0;
  virtual std::string Text(Control control) const = 0;
  virtual void SetEnabled(Control control, bool enabled) = 0;
  virtual bool IsEnabled(Control control) const = 0;
  virtual void SetVisible(Control control, bool visible) = 0;
  virtual bool IsVisible(Control control) const = 0;
  virtual void SetChecked(Control control, bool checked) = 0;
  virtual bool IsChecked(Control control) const = 0;

  // --- Log view and status bar
  virtual void AppendMemoLine(const std::string& line) = 0;
  // Panel 0: record number; panel 1: status text.
  virtual void SetStatusPanel(int panel, const std::string& text) = 0;

  // --- Cursor, timers, message loop
  virtual void SetBusyCursor(bool busy) = 0;
  virtual void SetTimerEnabled(Timer timer, bool enabled) = 0;
  virtual void ProcessPendingMessages() = 0;
  // Closes the main window (the program ends once it is closed).
  virtual void CloseMainForm() = 0;

  // --- Data grids (the source grid shows FSourceView, the destination grid FDestinationView)
  // A data set was opened, closed or read again: the grids show their data sets afresh (when they follow
  // them; otherwise once they follow again).
  virtual void DataSetsChanged() {}
  // The grids stop following their data sets while a run works on them (they neither read nor move the
  // data sets) and follow them again, reading them afresh, when released.
  virtual void SetDataControlsFrozen(bool frozen) { (void)frozen; }
};

}  // namespace harvelo::engine
