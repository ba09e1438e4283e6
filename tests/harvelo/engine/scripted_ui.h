#pragma once
// A person scripted for tests: records every message, answers from queues and keeps control states.
#include <deque>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "harvelo/engine/user_interface.h"

namespace harvelo::test {

class ScriptedUi : public engine::UserInterface {
 public:
  // --- what the job showed
  std::vector<std::string> messages;   // ShowMessage texts
  std::vector<std::string> questions;  // every question text
  std::vector<std::string> memo;       // memo lines
  std::string applicationTitle;
  std::string windowCaption;
  bool minimized = false;
  bool busyCursor = false;
  int closeRequests = 0;
  std::map<engine::Timer, bool> timers;
  std::map<int, std::string> statusPanels;
  std::map<int, std::vector<std::string>> statusPanelHistory;  // every text each panel showed, in order

  // --- scripted answers (an empty queue answers No / Cancel)
  std::deque<bool> yesNoAnswers;
  std::deque<bool> okCancelAnswers;
  std::deque<engine::YesNoAllAnswer> yesNoAllAnswers;
  // Called at every ProcessPendingMessages: what happens meanwhile (a server that dies, say).
  std::function<void()> onPendingMessages;

  ScriptedUi();

  void ShowMessage(const std::string& text) override { messages.push_back(text); }
  bool AskYesNo(const std::string& text, const std::string&, engine::MessageIcon) override;
  bool AskOkCancel(const std::string& text, engine::MessageIcon) override;
  engine::YesNoAllAnswer AskYesNoAll(const std::string& text, const std::string&) override;
  void ReviewDuplicates(engine::DuplicateReview&) override {}
  void SetApplicationTitle(const std::string& title) override { applicationTitle = title; }
  void SetWindowCaption(const std::string& caption) override { windowCaption = caption; }
  void ShowMinimized() override { minimized = true; }
  void SetText(engine::Control control, const std::string& text) override { state_[control].text = text; }
  std::string Text(engine::Control control) const override { return state(control).text; }
  void SetEnabled(engine::Control control, bool enabled) override { state_[control].enabled = enabled; }
  bool IsEnabled(engine::Control control) const override { return state(control).enabled; }
  void SetVisible(engine::Control control, bool visible) override { state_[control].visible = visible; }
  bool IsVisible(engine::Control control) const override { return state(control).visible; }
  void SetChecked(engine::Control control, bool checked) override { state_[control].checked = checked; }
  bool IsChecked(engine::Control control) const override { return state(control).checked; }
  void AppendMemoLine(const std::string& line) override { memo.push_back(line); }
  void SetStatusPanel(int panel, const std::string& text) override {
    statusPanels[panel] = text;
    statusPanelHistory[panel].push_back(text);
  }
  void SetBusyCursor(bool busy) override { busyCursor = busy; }
  void SetTimerEnabled(engine::Timer timer, bool enabled) override { timers[timer] = enabled; }
  void ProcessPendingMessages() override {
    if (onPendingMessages) onPendingMessages();
  }
  void CloseMainForm() override { ++closeRequests; }

 private:
  struct ControlState {
    std::string text;
    bool enabled = true;
    bool visible = true;
    bool checked = false;
  };
  const ControlState& state(engine::Control control) const;
  std::map<engine::Control, ControlState> state_;
};

}  // namespace harvelo::test
