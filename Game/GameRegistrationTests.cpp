// The native classes this test program's scenes use, registered with the object model once (the
// player registers the same at start-up).
#include "Runtime/Mono/ScriptHost.h"
#include "Runtime/Objects/Testing/ObjectTestSupport.h"
#include "Runtime/PlayerLoop/CorePlayerLoop.h"
#include "Runtime/Settings/Settings.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Renderers/Sprites/Sprite.h"
#include "Runtime/Shading/Shading.h"
#include "Runtime/TextRendering/Font.h"
#include "Runtime/Textures/Textures.h"
#include "Runtime/UI/Canvas.h"

#include <gtest/gtest.h>

namespace gameregistrationtests
{
void RegisterGameTestClasses()
{
    AddClassRegistrationFunction(&RegisterPlayerLoopClasses);
    RegisterMonoTypes();
    RegisterSettingsClasses();
    // The UI framework's components stand on the canvas: canvases and canvas groups, images with
    // their renderers, materials, fonts and sprites.
    AddClassRegistrationFunction(&RegisterTextureClasses);
    AddClassRegistrationFunction(&RegisterCameraClasses);
    AddClassRegistrationFunction(&RegisterMeshClasses);
    AddClassRegistrationFunction(&RegisterShadingClasses);
    AddClassRegistrationFunction(&RegisterTextRenderingClasses);
    AddClassRegistrationFunction(&RegisterUIClasses);
    AddClassRegistrationFunction(&RegisterSpriteClasses);
}
} // namespace gameregistrationtests

using gameregistrationtests::RegisterGameTestClasses;
ORVEX_TEST_CLASS_REGISTRATION(RegisterGameTestClasses);
