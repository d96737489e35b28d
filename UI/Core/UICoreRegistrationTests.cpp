// The native classes the UI core's scenes use (canvases, their renderers, materials, fonts and sprites),
// registered with the object model once, as the player does at start-up.
#include "Runtime/Camera/Camera.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Objects/Testing/ObjectTestSupport.h"
#include "Runtime/Renderers/Sprites/Sprite.h"
#include "Runtime/Shading/Shading.h"
#include "Runtime/TextRendering/Font.h"
#include "Runtime/Textures/Textures.h"
#include "Runtime/UI/Canvas.h"

namespace uicoreregistrationtests
{
void RegisterUICoreTestClasses()
{
    AddClassRegistrationFunction(&RegisterTextureClasses);
    AddClassRegistrationFunction(&RegisterCameraClasses);
    AddClassRegistrationFunction(&RegisterMeshClasses);
    AddClassRegistrationFunction(&RegisterShadingClasses);
    AddClassRegistrationFunction(&RegisterTextRenderingClasses);
    AddClassRegistrationFunction(&RegisterUIClasses);
    AddClassRegistrationFunction(&RegisterSpriteClasses);
}
} // namespace uicoreregistrationtests

using uicoreregistrationtests::RegisterUICoreTestClasses;
ORVEX_TEST_CLASS_REGISTRATION(RegisterUICoreTestClasses);
