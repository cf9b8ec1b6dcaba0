#pragma once
// A scripted stand-in for the user: message boxes, file dialogs and the desktop
// "open" answer from queues the test fills, and every message shown is kept.
#include <deque>
#include <string>
#include <vector>

#include "core/uihooks.h"

struct ShownMessage {
  std::string text;
  std::string caption;
  int flags = 0;
};

class ScriptedResponder {
 public:
  ScriptedResponder();  // installs itself
  ~ScriptedResponder();  // restores the hooks it replaced
  ScriptedResponder(const ScriptedResponder&) = delete;
  ScriptedResponder& operator=(const ScriptedResponder&) = delete;

  // Answers for the next questions (6 or 7); an empty queue answers No.
  void answer(int reply) { answers.push_back(reply); }
  // Paths for the next file dialogs; an empty queue cancels.
  void choose(const std::string& path) { paths.push_back(path); }

  std::deque<int> answers;
  std::deque<std::string> paths;
  std::vector<ShownMessage> shown;
  std::vector<std::string> opened;  // files handed to the desktop

  const ShownMessage* last() const { return shown.empty() ? nullptr : &shown.back(); }

 private:
  ui::Hooks previous_;
};
