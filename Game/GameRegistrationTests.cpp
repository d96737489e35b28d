// The native classes this test program's scenes use, registered with the object model once (the
// player registers the same at start-up).
#include "Runtime/Mono/ScriptHost.h"
#include "Runtime/Objects/Testing/ObjectTestSupport.h"
#include "Runtime/PlayerLoop/CorePlayerLoop.h"
#include "Runtime/Settings/Settings.h"
#include "Runtime/UI/Canvas.h"

#include <gtest/gtest.h>

namespace gameregistrationtests
{
void RegisterGameTestClasses()
{
    AddClassRegistrationFunction(&RegisterPlayerLoopClasses);
    RegisterMonoTypes();
    RegisterSettingsClasses();
    // The drag source finds its canvas and fades through canvas groups.
    AddClassRegistrationFunction(&RegisterUIClasses);
}
} // namespace gameregistrationtests

using gameregistrationtests::RegisterGameTestClasses;
ORVEX_TEST_CLASS_REGISTRATION(RegisterGameTestClasses);
