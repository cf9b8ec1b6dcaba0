#pragma once
// Roster and card tables over the dBASE engine (platform/dbf).

// The engine lives from the main window's creation to its destruction.
void TableEngineStart();
void TableEngineEnd();  // closes every table, then ends the engine
