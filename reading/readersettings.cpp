#include "reading/readersettings.h"

void LoadReaderSettings() {}
void LoadCardLayoutFrom(const std::string&) {}
