#pragma once
// The mark-reading engine (OmrEngine): timing-mark search, bubble geometry,
// dark-pixel counts and choice readers over one 24-bit page at a time.
// Calling order per page: SetSensitivityLevel(0, ...), LocateTimingMarks, then
// any number of reads; reads use the grid of the last search.
#include "reading/engine/boxes.h"
#include "reading/engine/pageimage.h"
#include "reading/engine/readers.h"
#include "reading/engine/scanpaths.h"
#include "reading/engine/settings.h"
#include "reading/engine/state.h"
#include "reading/engine/timingmarks.h"
