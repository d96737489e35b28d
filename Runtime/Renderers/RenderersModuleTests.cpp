// The renderers' module hooks, run from the engine lists they enter: the texture-ID map from the
// module start to its clean-up, and the renderer's animation bindings out of the animation module
// at the clean-up.
#include "Runtime/Renderers/RenderersModule.h"

#include "Runtime/Core/EngineCallbacks.h"
#include "Runtime/Objects/AnimationModuleInterface.h"
#include "Runtime/Objects/Testing/ObjectTestSupport.h"
#include "Runtime/Objects/Testing/RecordingAnimation.h"
#include "Runtime/PlayerLoop/ModuleInterfaces.h"
#include "Runtime/Renderers/RendererAnimationBindings.h"
#include "Runtime/Testing/LogCapture.h"
#include "Runtime/Testing/SavedCallbackList.h"
#include "Runtime/Testing/ScopeExit.h"
#include "Runtime/Textures/Testing/TextureTestSupport.h"
#include "Runtime/Textures/Texture.h"
#include "Runtime/Textures/Texture2D.h"

#include <gtest/gtest.h>

#include <cstdint>

TEST(RenderersModule, ItsEngineHooksKeepTheTextureIDMapAndTakeTheRendererBindingsOut)
{
    {
        LogCapture quiet;
        EnsureObjectModel();
    }
    EngineCallbacks& callbacks = GetEngineCallbacks();
    // The lists stay as they were for the tests after: the module's entries go with the scope.
    const testsupport::SavedEngineModuleLists savedLists(callbacks);
    CallbackList<>* const* const lists = savedLists.lists;
    VudaravAnimation* previousAnimation = GetVudaravAnimation();
    // The process's map, and the textures it names, stay aside while the hooks make and free one.
    TextureObjectIDMap* processMap = ExchangeTextureObjectIDMap(nullptr);
    RecordingAnimation animation;
    testsupport::ScopeExit restore([&] {
        CleanupRendererAnimationBindings();
        DestroyTextureObjectIDMap();
        ExchangeTextureObjectIDMap(processMap);
        SetVudaravAnimation(previousAnimation);
        RunAnimationBindingRegistrations();
    });
    SetVudaravAnimation(&animation);
    RunAnimationBindingRegistrations();
    InitializeRendererAnimationBindings();
    ASSERT_EQ(animation.bindings.count(21), 1u);

    RegisterRenderersModule();
    for (int i = 0; i < 3; ++i)
        ASSERT_EQ(1u, lists[i]->GetCount()) << "one hook in list " << i;
    lists[1]->GetEntry(0u).function();

    texturetest::TextureDeviceScope scope;
    texturetest::TextureScope texture;
    ASSERT_TRUE(texture->InitTexture(4, 4, kTexFormatRGBA32, 0));
    texture->Apply(false, false);
    const TextureID id = texture->GetTextureID();
    EXPECT_EQ(texture.texture, Texture::FindTextureByID(id)) << "the module start made the map the upload enters";

    lists[2]->GetEntry(0u).function();
    EXPECT_EQ(nullptr, Texture::FindTextureByID(id)) << "the module clean-up freed the map";
    for (int32_t kind : { 21, 22, 26 })
        EXPECT_EQ(animation.bindings.count(kind), 0u) << "binding " << kind << " left with the module clean-up";
}
