#pragma once
// The state of the job editor's controls, by designer name, without any display: text, check state, the
// control's own visible flag, enabled flag, list entries, memo lines and grid cells. The Qt form shows this
// state and feeds what a person types back into it; the editor's rules and tests work on it alone.
//
// Changing a check box's state runs the toggle handler (synchronously, also when code changes it, and nested
// when a handler changes further boxes); setting the state a box already has runs nothing.
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace harvelo::editor {

enum class ControlKind { PageControl, Page, Group, Panel, Label, Edit, CheckBox, Button, ListBox, Memo, Grid };

// What changed, for the observer.
enum class ControlAspect { Text, Checked, Visible, Enabled, Items, ItemIndex, Cells, GridEditing, Focus };

class ControlObserver {
 public:
  virtual ~ControlObserver() = default;
  virtual void ControlChanged(const std::string& name, ControlAspect aspect) = 0;
};

class ControlSet {
 public:
  // Adds a control in its design state. Throws std::logic_error for a name added twice.
  void Add(const std::string& name, ControlKind kind, bool visible = true, bool enabled = true);
  // A grid of `columns` x `rows` empty cells.
  void AddGrid(const std::string& name, int columns, int rows);

  bool Has(std::string_view name) const;
  ControlKind Kind(std::string_view name) const;
  // The names in the order they were added.
  const std::vector<std::string>& Names() const { return order_; }

  // The accessors throw std::logic_error for a name that is not in the set (a programming error).
  const std::string& Text(std::string_view name) const;
  void SetText(std::string_view name, std::string text);
  bool Checked(std::string_view name) const;
  void SetChecked(std::string_view name, bool checked);
  // The control's own visible flag, whatever its parents show.
  bool Visible(std::string_view name) const;
  void SetVisible(std::string_view name, bool visible);
  bool Enabled(std::string_view name) const;
  void SetEnabled(std::string_view name, bool enabled);

  // List entries (list boxes) and lines (memos).
  const std::vector<std::string>& Items(std::string_view name) const;
  void SetItems(std::string_view name, std::vector<std::string> items);
  // Selected entry of a list box, -1 for none.
  int ItemIndex(std::string_view name) const;
  void SetItemIndex(std::string_view name, int index);

  int GridColumns(std::string_view name) const;
  int GridRows(std::string_view name) const;
  const std::string& Cell(std::string_view name, int column, int row) const;
  void SetCell(std::string_view name, int column, int row, std::string text);
  // Whether the grid's cells can be edited at the moment (the cell-selection rule switches it).
  bool GridEditing(std::string_view name) const;
  void SetGridEditing(std::string_view name, bool editing);

  // Asks the view to bring the control into view and give it the focus (a field a save check found at fault).
  void SetFocus(std::string_view name);
  // The control asked for last ("" for none).
  const std::string& Focused() const { return focused_; }

  // Runs for every change of a check box's state, with the box's name.
  void SetToggleHandler(std::function<void(const std::string&)> handler) { toggleHandler_ = std::move(handler); }
  void SetObserver(ControlObserver* observer) { observer_ = observer; }

 private:
  struct State {
    std::string name;
    ControlKind kind = ControlKind::Edit;
    std::string text;
    bool checked = false;
    bool visible = true;
    bool enabled = true;
    std::vector<std::string> items;
    int itemIndex = -1;
    int columns = 0;
    int rows = 0;
    std::vector<std::string> cells;
    bool gridEditing = false;
  };
  const State& get(std::string_view name) const;
  State& get(std::string_view name);
  void notify(const State& state, ControlAspect aspect);
  std::size_t cellIndex(const State& state, int column, int row) const;

  std::unordered_map<std::string, std::unique_ptr<State>> states_;
  std::vector<std::string> order_;
  std::function<void(const std::string&)> toggleHandler_;
  ControlObserver* observer_ = nullptr;
  std::string focused_;
};

}  // namespace harvelo::editor
