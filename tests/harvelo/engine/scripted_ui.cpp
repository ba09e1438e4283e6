#include "scripted_ui.h"

namespace harvelo::test {

using engine::Control;

ScriptedUi::ScriptedUi() {
  // The main window as designed: Start disabled; import button, its labels and the mode labels hidden.
  state_[Control::BitBtn2].enabled = false;
  for (Control hidden : {Control::Button1, Control::Label8, Control::Label9, Control::Label10, Control::Label11}) {
    state_[hidden].visible = false;
  }
  state_[Control::Button1].text = "Get data from Excel";
  state_[Control::Label8].text = "Automode";
}

bool ScriptedUi::AskYesNo(const std::string& text, const std::string&, engine::MessageIcon) {
  questions.push_back(text);
  if (yesNoAnswers.empty()) return false;
  const bool answer = yesNoAnswers.front();
  yesNoAnswers.pop_front();
  return answer;
}

bool ScriptedUi::AskOkCancel(const std::string& text, engine::MessageIcon) {
  questions.push_back(text);
  if (okCancelAnswers.empty()) return false;
  const bool answer = okCancelAnswers.front();
  okCancelAnswers.pop_front();
  return answer;
}

engine::YesNoAllAnswer ScriptedUi::AskYesNoAll(const std::string& text, const std::string&) {
  questions.push_back(text);
  if (yesNoAllAnswers.empty()) return engine::YesNoAllAnswer::No;
  const engine::YesNoAllAnswer answer = yesNoAllAnswers.front();
  yesNoAllAnswers.pop_front();
  return answer;
}

const ScriptedUi::ControlState& ScriptedUi::state(Control control) const {
  static const ControlState kDefault;
  const auto found = state_.find(control);
  return found == state_.end() ? kDefault : found->second;
}

}  // namespace harvelo::test
