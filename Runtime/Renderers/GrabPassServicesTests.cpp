#include "Runtime/Renderers/GrabPassServices.h"

#include "Runtime/Camera/CameraManager.h"
#include "Runtime/Camera/Testing/CameraTestSupport.h"
#include "Runtime/GfxDevice/Testing/CountingGfxDevice.h"
#include "Runtime/GfxDevice/Testing/MainDeviceHandover.h"
#include "Runtime/Renderers/RenderTexture.h"
#include "Runtime/Renderers/TempRenderTextureManager.h"
#include "Runtime/Shading/GlobalShaderContext.h"
#include "Runtime/Shading/Passes/GrabPass.h"
#include "Runtime/Shading/Passes/RuntimeShader.h"

#include <gtest/gtest.h>

namespace grabpassservices_tests
{
// A 320 x 200 screen, one camera, a counting main device and the installed services, all put
// back afterwards; the grab pass under test.
class GrabPassServicesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_Camera = &m_Cameras.Make(0.0f);
        m_Camera->SetHDR(false); // the counting device has no second default format
        m_PreviousDevice = GetMainGfxDevice();
        SetMainGfxDevice(&m_Device);
        m_SavedServices = GetGrabPassServices();
        InstallGrabPassServices();
        m_Pass = ORVEX_NEW(ShaderLab::Pass, kMemShader)(ShaderLab::kPassKindGrab);
    }
    void TearDown() override
    {
        RenderTexture::SetActive(nullptr);
        GrabPass::ReleaseTextures();
        m_Pass->Release();
        GetCameraManager().SetCurrentCamera(nullptr);
        GetGrabPassServices() = m_SavedServices;
        GetTempRenderTextureManager().ReleaseAll();
        gfxtest::GiveBackMainDevice(&m_Device, m_PreviousDevice);
    }

    cameratest::ScopedScreen m_Screen{ 320, 200 };
    cameratest::CameraObjects m_Cameras;
    gfxtest::CountingGfxDevice m_Device;
    GfxDevice* m_PreviousDevice = nullptr;
    GrabPassServices m_SavedServices;
    Camera* m_Camera = nullptr;
    ShaderLab::Pass* m_Pass = nullptr;
};
} // namespace grabpassservices_tests

using namespace grabpassservices_tests;

// A grab pass applied while a camera renders takes a "GrabPass Temp" from the shared pool of the
// screen's size (of the active render texture's size while one is active), copies the screen
// into it, binds it as "_GrabTexture", and gives it back when the render loop ends.
TEST_F(GrabPassServicesTest, GrabsComeFromThePoolAtTheScreenOrTargetSizeAndGoBack)
{
    GetCameraManager().SetCurrentCamera(m_Camera);
    GlobalShaderContext context;
    m_Pass->ApplyPass(0, nullptr, context, nullptr, nullptr, nullptr);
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
    EXPECT_EQ(1, m_Device.calls["CopyFramebufferToTexture"]);

    RenderTexture* target = GetTempRenderTextureManager().GetTempBuffer(64, 32, 0, RenderTexture::kFormatARGB32);
    ASSERT_NE(nullptr, target);
    RenderTexture::SetActive(target);
    ShaderLab::GrabTextureCache cache(kMemShader);
    ASSERT_TRUE(GrabPass::PrepareCached(cache, *m_Pass, *m_Camera));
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
}

// A camera drawing into an intermediate texture (its own part of the screen rendered off screen)
// grabs the whole of that texture through the render loop's cache, not its screen rectangle.
TEST_F(GrabPassServicesTest, ACachedGrabTakesTheCamerasRectangleInsideItsCurrentTarget)
{
    m_Camera->SetNormalizedViewportRect(Rectf(0.5f, 0.0f, 0.5f, 1.0f)); // pixels (160, 0, 160, 200)
    RenderTexture* intermediate = GetTempRenderTextureManager().GetTempBuffer(160, 200, 0, RenderTexture::kFormatARGB32);
    ASSERT_NE(nullptr, intermediate);
    RenderTexture::SetActive(intermediate);
    m_Camera->SetCurrentTargetTexture(intermediate);
    ShaderLab::GrabTextureCache cache(kMemShader);
    ASSERT_TRUE(GrabPass::PrepareCached(cache, *m_Pass, *m_Camera));
    const ShaderLab::GrabTextureCache::Record* record = cache.Find(GrabPass::GetDefaultGrabName().index);
    ASSERT_NE(nullptr, record);
    EXPECT_EQ(0, record->rect.x);
    EXPECT_EQ(0, record->rect.y);
    EXPECT_EQ(160, record->rect.width);
    EXPECT_EQ(200, record->rect.height);
    m_Camera->SetCurrentTargetTexture(nullptr);
}
