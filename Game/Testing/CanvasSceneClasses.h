// The native classes the game's scenes are made of, registered with the object model as the
// player registers them at start-up: behaviours, the player loop's managers, settings, and the
// canvas with what its images and texts stand on (textures, cameras, meshes, shading, fonts,
// sprites). The test program registers them once; a fuzz target, which has no test program's
// registrations, calls this itself.
#pragma once

#include "Runtime/Camera/Camera.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Mono/ScriptHost.h"
#include "Runtime/Objects/ObjectModel.h"
#include "Runtime/PlayerLoop/CorePlayerLoop.h"
#include "Runtime/Renderers/Sprites/Sprite.h"
#include "Runtime/Settings/Settings.h"
#include "Runtime/Shading/Shading.h"
#include "Runtime/TextRendering/Font.h"
#include "Runtime/Textures/Textures.h"
#include "Runtime/UI/Canvas.h"

namespace gametest
{
inline void RegisterCanvasSceneClasses()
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
} // namespace gametest
