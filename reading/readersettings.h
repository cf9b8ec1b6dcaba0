#pragma once
// Scanner and mark-reading settings (omr.ini) and the card layout (omr_setup.ini).
#include <string>

void LoadReaderSettings();
// Reads every card-layout key from the ini file at path (the main window's
// LoadCardLayout passes OmrSetupIniPath).
void LoadCardLayoutFrom(const std::string& path);
