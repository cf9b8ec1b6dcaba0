#pragma once
// Small items of scanner acquisition that live with the engine.
#include <string>

// The scanner source in use; empty at start.
extern std::string CurrentSourceName;

// Path of "scan.ini": the program folder (ending in '/') followed by "scan.ini".
std::string ScanSettingsPath(const std::string& programFolder);
