#include "core/tables.h"

void TableEngineStart() {}
void TableEngineEnd() {}
