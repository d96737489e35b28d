// What the canvas benchmarks share: the native classes a canvas scene uses, registered with the
// object model as the player does (include this in one source of the program), and the dynamic
// font fixture's objects without a test around them.
#pragma once

#include "Runtime/Camera/Camera.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Mono/ScriptHost.h"
#include "Runtime/Objects/Testing/ObjectTestSupport.h"
#include "Runtime/PlayerLoop/CorePlayerLoop.h"
#include "Runtime/Renderers/Sprites/Sprite.h"
#include "Runtime/Settings/Settings.h"
#include "Runtime/Shading/Shading.h"
#include "Runtime/TextRendering/Testing/FontTestSupport.h"
#include "Runtime/Textures/Textures.h"
#include "Runtime/UI/Canvas.h"

namespace canvasbench
{
inline void RegisterCanvasBenchmarkClasses()
{
    AddClassRegistrationFunction(&RegisterPlayerLoopClasses);
    RegisterMonoTypes();
    RegisterSettingsClasses();
    AddClassRegistrationFunction(&RegisterTextureClasses);
    AddClassRegistrationFunction(&RegisterCameraClasses);
    AddClassRegistrationFunction(&RegisterMeshClasses);
    AddClassRegistrationFunction(&RegisterShadingClasses);
    AddClassRegistrationFunction(&RegisterTextRenderingClasses);
    AddClassRegistrationFunction(&RegisterUIClasses);
    AddClassRegistrationFunction(&RegisterSpriteClasses);
}
ORVEX_TEST_CLASS_REGISTRATION(RegisterCanvasBenchmarkClasses);

struct Font : fonttest::DynamicFontFixture
{
    void TestBody() override {}
    void Start()
    {
        SetUp();
        Load(16);
    }
    ::Font* Native() { return font.object; }
};
} // namespace canvasbench
