/*
 * Holds the chosen scanner source name and builds the scan.ini path.
 */
#include "reading/engine/scanpaths.h"

std::string CurrentSourceName;

std::string ScanSettingsPath(const std::string& programFolder) { return programFolder + "scan.ini"; }
