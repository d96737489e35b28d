// The GI module starts with the engine's other order-0 static initialisers, and hands its
// registration to the engine's module table there. This unit is linked
// only into programs that ask for the module (ForceLinkGIModule), so a program that merely
// uses the GI library's parts (the tools, the tests) does not start a solver.
#include "Runtime/GI/Enlighten/GIModuleRegistration.h"

#include "Runtime/Core/StaticInitialize.h"
#include "Runtime/GI/Enlighten/EnlightenRuntimeManager.h"

namespace gimoduleregistration_detail
{
void StartGIModule(void*)
{
    StartGIModuleAndJoinModuleTable();
}
const StaticInitCleanupRegistration s_Registration(&StartGIModule, nullptr, 0);
} // namespace gimoduleregistration_detail

void ForceLinkGIModule() {}
