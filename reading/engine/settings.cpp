/*
 * Defines the reader settings and the line count at their defaults.
 */
#include "reading/engine/settings.h"

ReaderSettingsRecord ReaderSettings;
int32_t LineCount = 100;
