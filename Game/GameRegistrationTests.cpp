// The native classes this test program's scenes use, registered with the object model once (the
// player registers the same at start-up).
#include "Game/Testing/CanvasSceneClasses.h"
#include "Runtime/Objects/Testing/ObjectTestSupport.h"

#include <gtest/gtest.h>

namespace gameregistrationtests
{
void RegisterGameTestClasses()
{
    gametest::RegisterCanvasSceneClasses();
}
} // namespace gameregistrationtests

using gameregistrationtests::RegisterGameTestClasses;
ORVEX_TEST_CLASS_REGISTRATION(RegisterGameTestClasses);
