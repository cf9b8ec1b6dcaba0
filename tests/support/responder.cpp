/*
 * Installs hooks that record each message box, answer yes/no boxes from the answers queue (No when
 * it is empty) and other boxes with Ok, give file dialogs the queued paths (empty when none), and
 * record files opened. The hooks replaced are kept for the destructor to restore.
 */
#include "tests/support/responder.h"

ScriptedResponder::ScriptedResponder() {
  ui::Hooks h;
  h.messageBox = [this](const std::string& text, const std::string& caption, int flags) {
    shown.push_back({text, caption, flags});
    if (!ui::AsksYesNo(flags)) return ui::kAnswerOk;
    if (answers.empty()) return ui::kAnswerNo;
    int a = answers.front();
    answers.pop_front();
    return a;
  };
  h.fileDialog = [this](const std::string&, const std::string&, const std::string&, bool) {
    if (paths.empty()) return std::string();
    std::string p = paths.front();
    paths.pop_front();
    return p;
  };
  h.openFile = [this](const std::string& path) {
    opened.push_back(path);
    return true;
  };
  previous_ = ui::Install(std::move(h));
}

ScriptedResponder::~ScriptedResponder() { ui::Install(std::move(previous_)); }
