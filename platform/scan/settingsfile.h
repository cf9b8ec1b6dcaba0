#pragma once
// The text form of a source's settings: the device's identity, then one
// "name=value" line per settable option. The settings file holds it, and the
// settings dialog uses it to put back the values of a cancelled edit.
#include <string>

#include "platform/scan/source.h"

namespace scan {

std::string SettingsText(Source& source);
// Applies the values in the source's option order. Settings of another device
// are refused whole; a value the device refuses is skipped and reported.
Status ApplySettingsText(Source& source, const std::string& text);

}  // namespace scan
