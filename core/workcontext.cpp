#include "core/workcontext.h"

WorkContext Work;
