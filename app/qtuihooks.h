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

ui::Hooks QtUiHooks();
