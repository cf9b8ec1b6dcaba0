#pragma once
// The shared functions of the screens in one include: text, files, ini keys,
// messages and the exception guard.
#include "core/fileutil.h"
#include "core/inifile.h"
#include "core/messages.h"
#include "core/textutil.h"
