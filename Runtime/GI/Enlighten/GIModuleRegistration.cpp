// The GI module hands its engine hooks in with the engine's other order-0 static initialisers;
// the engine's module initialise starts it. This unit is linked
// only into programs that ask for the module (ForceLinkGIModule), so a program that merely
// uses the GI library's parts (the tools, the tests) does not start a solver.
#include "Runtime/GI/Enlighten/GIModuleRegistration.h"

#include "Runtime/Core/StaticInitialize.h"
#include "Runtime/GI/Enlighten/EnlightenRuntimeManager.h"

namespace gimoduleregistration_detail
{
void StartGIModule(void*) { RegisterGIModule(); }
const StaticInitCleanupRegistration s_Registration(&StartGIModule, nullptr, 0);
} // namespace gimoduleregistration_detail

void ForceLinkGIModule() {}
