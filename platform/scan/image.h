#pragma once
// One acquired page: 24 bits per pixel, rows top to bottom, each pixel as the
// bytes blue, green, red, rows packed without padding.
#include "platform/image/image.h"

namespace scan {

using Image = img::Image;
using Status = img::Status;

}  // namespace scan
