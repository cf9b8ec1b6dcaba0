#pragma once
// SANE devices as sources.
#include <memory>
#include <string>
#include <vector>

#include "platform/scan/source.h"

namespace scan {

struct SaneDevice {
  std::string name;   // SANE device name, e.g. "test:0"
  std::string model;  // vendor and model
};

// SANE runs while it has users: the first start initialises it, the last
// stop ends it (and with it every device's state). Listing and opening need a
// started SANE.
Status StartSane();
void StopSane();
std::vector<SaneDevice> ListSaneDevices();
std::unique_ptr<Source> OpenSaneSource(const SaneDevice& device, Status& status);
// The program's text for a SANE status.
std::string SaneStatusText(int status);

}  // namespace scan
