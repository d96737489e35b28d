// A program that runs realtime GI calls this once (it does nothing): it pulls the module's
// static start-up into the program.
#pragma once

void ForceLinkGIModule();
