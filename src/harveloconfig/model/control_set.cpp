/*
 * Keeps each control's state in a map keyed by designer name, and keeps the order of addition in a
 * separate list. Every accessor and setter finds its control through get, which throws
 * std::logic_error for an unknown name. Each setter returns early when the new value equals the
 * stored one. Otherwise it stores the value and then tells the observer which aspect changed.
 * SetChecked also runs the toggle handler, after the observer has been told. Grid cells live in
 * one row-major vector sized by AddGrid, and cellIndex checks the bounds of every cell access.
 */
#include "harveloconfig/model/control_set.h"

#include <stdexcept>

namespace harvelo::editor {

void ControlSet::Add(const std::string& name, ControlKind kind, bool visible, bool enabled) {
  auto state = std::make_unique<State>();
  state->name = name;
  state->kind = kind;
  state->visible = visible;
  state->enabled = enabled;
  // A name already in the map makes the emplace fail, and the first entry stays as it was. The
  // throw comes before order_ is touched, so Names() never lists a name twice.
  if (!states_.emplace(name, std::move(state)).second) throw std::logic_error("control added twice: " + name);
  order_.push_back(name);
}

// The grid takes the default visible and enabled flags of Add. Its cells are then sized to columns
// * rows; for example, 2 x 30 gives 60 empty strings.
void ControlSet::AddGrid(const std::string& name, int columns, int rows) {
  Add(name, ControlKind::Grid);
  State& state = get(name);
  state.columns = columns;
  state.rows = rows;
  state.cells.assign(static_cast<std::size_t>(columns * rows), std::string());
}

// Unlike get, this only reports whether the name exists and never throws. Callers can therefore
// test a name before using the throwing accessors.
bool ControlSet::Has(std::string_view name) const { return states_.find(std::string(name)) != states_.end(); }

// All lookups funnel through this const overload. A missing name counts as a programming error, so
// it throws instead of returning a default state.
const ControlSet::State& ControlSet::get(std::string_view name) const {
  const auto it = states_.find(std::string(name));
  if (it == states_.end()) throw std::logic_error("no control named " + std::string(name));
  return *it->second;
}

// Reuses the const lookup and then casts the const away. The States were created non-const in Add,
// so callers may write through the reference this returns.
ControlSet::State& ControlSet::get(std::string_view name) {
  return const_cast<State&>(static_cast<const ControlSet*>(this)->get(name));
}

// Runs only after the new value is stored, so an observer that reads the control back sees the
// changed state. Without an observer, changes are only stored.
void ControlSet::notify(const State& state, ControlAspect aspect) {
  if (observer_ != nullptr) observer_->ControlChanged(state.name, aspect);
}

ControlKind ControlSet::Kind(std::string_view name) const { return get(name).kind; }

const std::string& ControlSet::Text(std::string_view name) const { return get(name).text; }

void ControlSet::SetText(std::string_view name, std::string text) {
  State& state = get(name);
  // Setting a control to the text it already holds returns before notify, so the observer hears
  // nothing.
  if (state.text == text) return;
  state.text = std::move(text);
  notify(state, ControlAspect::Text);
}

bool ControlSet::Checked(std::string_view name) const { return get(name).checked; }

void ControlSet::SetChecked(std::string_view name, bool checked) {
  State& state = get(name);
  if (state.checked == checked) return;
  state.checked = checked;
  notify(state, ControlAspect::Checked);
  // The handler runs after the observer and gets state.name, the std::string kept in the map, not
  // the caller's string_view.
  if (toggleHandler_) toggleHandler_(state.name);
}

bool ControlSet::Visible(std::string_view name) const { return get(name).visible; }

void ControlSet::SetVisible(std::string_view name, bool visible) {
  State& state = get(name);
  if (state.visible == visible) return;
  state.visible = visible;
  notify(state, ControlAspect::Visible);
}

bool ControlSet::Enabled(std::string_view name) const { return get(name).enabled; }

void ControlSet::SetEnabled(std::string_view name, bool enabled) {
  State& state = get(name);
  if (state.enabled == enabled) return;
  state.enabled = enabled;
  notify(state, ControlAspect::Enabled);
}

const std::vector<std::string>& ControlSet::Items(std::string_view name) const { return get(name).items; }

void ControlSet::SetItems(std::string_view name, std::vector<std::string> items) {
  State& state = get(name);
  if (state.items == items) return;
  state.items = std::move(items);
  // A selection past the end of the new list is reset to -1. For example, index 3 with a new
  // two-entry list becomes -1, while index 1 stays. Only the Items aspect is reported, even when
  // the index changed as well.
  if (state.itemIndex >= static_cast<int>(state.items.size())) state.itemIndex = -1;
  notify(state, ControlAspect::Items);
}

int ControlSet::ItemIndex(std::string_view name) const { return get(name).itemIndex; }

void ControlSet::SetItemIndex(std::string_view name, int index) {
  State& state = get(name);
  // Any index outside -1..size-1 is turned into -1 rather than rejected; for example, 5 on a
  // three-entry list clears the selection. The equality test comes after this, so a bad index on a
  // list with no selection reports nothing.
  if (index < -1 || index >= static_cast<int>(state.items.size())) index = -1;
  if (state.itemIndex == index) return;
  state.itemIndex = index;
  notify(state, ControlAspect::ItemIndex);
}

int ControlSet::GridColumns(std::string_view name) const { return get(name).columns; }

int ControlSet::GridRows(std::string_view name) const { return get(name).rows; }

// Cells are stored row by row, so in a 2-column grid column 1 of row 3 is at 3 * 2 + 1 = 7.
// Coordinates outside the grid throw std::logic_error naming the cell and the grid.
std::size_t ControlSet::cellIndex(const State& state, int column, int row) const {
  if (column < 0 || column >= state.columns || row < 0 || row >= state.rows) {
    throw std::logic_error("no cell " + std::to_string(column) + "," + std::to_string(row) + " in " + state.name);
  }
  return static_cast<std::size_t>(row * state.columns + column);
}

const std::string& ControlSet::Cell(std::string_view name, int column, int row) const {
  const State& state = get(name);
  return state.cells[cellIndex(state, column, row)];
}

void ControlSet::SetCell(std::string_view name, int column, int row, std::string text) {
  State& state = get(name);
  std::string& cell = state.cells[cellIndex(state, column, row)];
  if (cell == text) return;
  cell = std::move(text);
  notify(state, ControlAspect::Cells);
}

void ControlSet::SetFocus(std::string_view name) {
  State& state = get(name);
  // Unlike the other setters, there is no test for an unchanged value. Asking again for the same
  // control stores it and notifies the observer every time.
  focused_ = state.name;
  notify(state, ControlAspect::Focus);
}

bool ControlSet::GridEditing(std::string_view name) const { return get(name).gridEditing; }

void ControlSet::SetGridEditing(std::string_view name, bool editing) {
  State& state = get(name);
  if (state.gridEditing == editing) return;
  state.gridEditing = editing;
  notify(state, ControlAspect::GridEditing);
}

}  // namespace harvelo::editor
