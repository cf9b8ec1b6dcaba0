#pragma once
// The Qt side of core/uihooks.h: message boxes, file dialogs and the desktop's
// "open", installed once at start.
#include <QMessageBox>
#include <string>

#include "core/uihooks.h"

// Buttons and icon of a message-box flag value (0, 16, 36, 48).
struct MessageBoxStyle {
  QMessageBox::Icon icon;
  QMessageBox::StandardButtons buttons;
};
MessageBoxStyle StyleOfFlags(int flags);
// The program's answer (1 OK, 6 Yes, 7 No) for the button pressed.
int AnswerOfButton(QMessageBox::StandardButton button);

// "Text|*.xls|All|*.*" becomes "Text (*.xls);;All (*.*)"; a Qt filter stays.
QString QtFileFilter(const std::string& filter);

// Hands the file to the desktop's opener (xdg-open) and tells whether it took
// it: false when there is no opener or it exits with an error (no program for
// the file). An opener still running after kOpenerWaitMs has started a program.
constexpr int kOpenerWaitMs = 5000;
bool OpenWithDesktop(const std::string& path);

ui::Hooks QtUiHooks();
