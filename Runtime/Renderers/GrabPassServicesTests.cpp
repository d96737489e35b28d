#include "Runtime/Renderers/GrabPassServices.h"

#include "Runtime/Camera/CameraManager.h"
#include "Runtime/Camera/Testing/CameraTestSupport.h"
#include "Runtime/GfxDevice/Testing/CountingGfxDevice.h"
#include "Runtime/Renderers/RenderTexture.h"
#include "Runtime/Renderers/TempRenderTextureManager.h"
#include "Runtime/Shading/GlobalShaderContext.h"
#include "Runtime/Shading/Passes/GrabPass.h"
#include "Runtime/Shading/Passes/RuntimeShader.h"

#include <gtest/gtest.h>

// A grab pass applied while a camera renders takes a "GrabPass Temp" from the shared pool of the
// screen's size (of the active render texture's size while one is active), copies the screen
// into it, binds it as "_GrabTexture", and gives it back when the render loop ends.
TEST(GrabPassServices, GrabsComeFromThePoolAtTheScreenOrTargetSizeAndGoBack)
{
    cameratest::ScopedScreen screen(320, 200);
    cameratest::CameraObjects cameras;
    Camera& camera = cameras.Make(0.0f);
    camera.SetHDR(false); // the counting device has no second default format
    gfxtest::CountingGfxDevice device;
    GfxDevice* previousDevice = GetMainGfxDevice();
    SetMainGfxDevice(&device);
    const GrabPassServices saved = GetGrabPassServices();
    InstallGrabPassServices();
    GetCameraManager().SetCurrentCamera(&camera);
    GlobalShaderContext context;
    ShaderLab::Pass* pass = ORVEX_NEW(ShaderLab::Pass, kMemShader)(ShaderLab::kPassKindGrab);

    pass->ApplyPass(0, nullptr, context, nullptr, nullptr, nullptr);
    const int index = context.properties.FindPropertyIndex(GrabPass::GetDefaultGrabName(), kShaderPropTexture);
    ASSERT_GE(index, 0);
    const TextureID bound = context.properties.GetTextureValue(index).binding.textureID;
    RenderTexture* grabbed = nullptr;
    dynamic_array<Object*> textures(kMemTempAlloc);
    Object::FindObjectsOfType(RenderTexture::GetTypeStatic(), textures);
    for (Object* object : textures)
        if (static_cast<RenderTexture*>(object)->GetTextureID() == bound)
            grabbed = static_cast<RenderTexture*>(object);
    ASSERT_NE(nullptr, grabbed);
    EXPECT_STREQ("GrabPass Temp", grabbed->GetName());
    EXPECT_EQ(320, grabbed->GetDataWidth());
    EXPECT_EQ(200, grabbed->GetDataHeight());
    EXPECT_EQ(1, device.calls["CopyFramebufferToTexture"]);

    RenderTexture* target = GetTempRenderTextureManager().GetTempBuffer(64, 32, 0, RenderTexture::kFormatARGB32);
    ASSERT_NE(nullptr, target);
    RenderTexture::SetActive(target);
    ShaderLab::GrabTextureCache cache(kMemShader);
    ASSERT_TRUE(GrabPass::PrepareCached(cache, *pass, camera));
    const ShaderLab::GrabTextureCache::Record* record = cache.Find(GrabPass::GetDefaultGrabName().index);
    ASSERT_NE(nullptr, record);
    EXPECT_EQ(64, record->rect.width);
    EXPECT_EQ(32, record->rect.height);
    RenderTexture::SetActive(nullptr);

    // The immediate grab's texture went back when the cached grab took the next one.
    EXPECT_EQ(2, GetTempRenderTextureManager().GetTakenCount());
    GrabPass::ReleaseTextures();
    EXPECT_EQ(1, GetTempRenderTextureManager().GetTakenCount());
    GetTempRenderTextureManager().ReleaseTempBuffer(target);

    pass->Release();
    GetCameraManager().SetCurrentCamera(nullptr);
    GetGrabPassServices() = saved;
    GetTempRenderTextureManager().ReleaseAll();
    SetMainGfxDevice(previousDevice);
}

// A camera drawing into an intermediate texture (its own part of the screen rendered off screen)
// grabs the whole of that texture through the render loop's cache, not its screen rectangle.
TEST(GrabPassServices, ACachedGrabTakesTheCamerasRectangleInsideItsCurrentTarget)
{
    cameratest::ScopedScreen screen(320, 200);
    cameratest::CameraObjects cameras;
    Camera& camera = cameras.Make(0.0f);
    camera.SetHDR(false);
    camera.SetNormalizedViewportRect(Rectf(0.5f, 0.0f, 0.5f, 1.0f)); // pixels (160, 0, 160, 200)
    gfxtest::CountingGfxDevice device;
    GfxDevice* previousDevice = GetMainGfxDevice();
    SetMainGfxDevice(&device);
    const GrabPassServices saved = GetGrabPassServices();
    InstallGrabPassServices();
    ShaderLab::Pass* pass = ORVEX_NEW(ShaderLab::Pass, kMemShader)(ShaderLab::kPassKindGrab);

    RenderTexture* intermediate = GetTempRenderTextureManager().GetTempBuffer(160, 200, 0, RenderTexture::kFormatARGB32);
    ASSERT_NE(nullptr, intermediate);
    RenderTexture::SetActive(intermediate);
    camera.SetCurrentTargetTexture(intermediate);
    ShaderLab::GrabTextureCache cache(kMemShader);
    ASSERT_TRUE(GrabPass::PrepareCached(cache, *pass, camera));
    const ShaderLab::GrabTextureCache::Record* record = cache.Find(GrabPass::GetDefaultGrabName().index);
    ASSERT_NE(nullptr, record);
    EXPECT_EQ(0, record->rect.x);
    EXPECT_EQ(0, record->rect.y);
    EXPECT_EQ(160, record->rect.width);
    EXPECT_EQ(200, record->rect.height);

    camera.SetCurrentTargetTexture(nullptr);
    RenderTexture::SetActive(nullptr);
    GrabPass::ReleaseTextures();
    GetTempRenderTextureManager().ReleaseTempBuffer(intermediate);
    pass->Release();
    GetGrabPassServices() = saved;
    GetTempRenderTextureManager().ReleaseAll();
    SetMainGfxDevice(previousDevice);
}
