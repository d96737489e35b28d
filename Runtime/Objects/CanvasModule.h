// The canvas module's place in the engine's module lists: its registration adds one function to
// each of the three engine callback lists (type registration, module initialisation, cleanup,
// in that order), and the canvas has no work at any of the three, so each returns at once. The
// program lists RegisterCanvasModule among its engine modules (SetEngineModules). Main thread.
#pragma once

void RegisterCanvasModule();
