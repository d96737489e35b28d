#include "Runtime/Shading/Passes/GrabPass.h"

#include "Runtime/Shading/GlobalShaderContext.h"
#include "Runtime/Shading/Passes/RuntimeShader.h"
#include "Runtime/Shading/Testing/ShaderTestSupport.h"
#include "Runtime/Textures/Texture2D.h"

#include <gtest/gtest.h>

#include <vector>

namespace grabpasstests
{
using namespace shadertest;

// Stand-ins for the cameras and the temporary pool: textures of 64 x 32 handed out in turn, the
// releases and set-ups recorded.
struct FakeRendering
{
    Objects* objects = nullptr;
    int cameraWord = 0;
    bool hasCamera = true;
    bool withSurfaces = true;
    RectInt grabRect{ 0, 0, 64, 32 };
    RectInt cachedRect{ 0, 0, 64, 32 };
    std::vector<Texture*> handedOut, released;
    std::vector<bool> setUpCopies;
};
FakeRendering* s_Fake = nullptr;
int s_SurfaceWord = 0;

Camera* CurrentCamera() { return s_Fake->hasCamera ? reinterpret_cast<Camera*>(&s_Fake->cameraWord) : nullptr; }
RectInt GrabRect(Camera&) { return s_Fake->grabRect; }
RectInt CachedRect(Camera&) { return s_Fake->cachedRect; }
Texture* TempTexture(Camera&, int32_t, int32_t)
{
    Texture2D* texture = s_Fake->objects->Keep(CreateTexture2DObject(kInstantiateOrCreateFromCodeAwakeFromLoad, kMemBaseObject));
    texture->InitTexture(64, 32, 4, 0);
    s_Fake->handedOut.push_back(texture);
    return texture;
}
void ReleaseTemp(Texture* texture) { s_Fake->released.push_back(texture); }
void SetUp(Texture&, const RectInt&, bool copyNow) { s_Fake->setUpCopies.push_back(copyNow); }
RenderSurfaceBase* ColorSurface(Texture&) { return s_Fake->withSurfaces ? reinterpret_cast<RenderSurfaceBase*>(&s_SurfaceWord) : nullptr; }

// The fake services installed, the grab lists emptied and the global context fresh for the scope.
class GrabScope
{
public:
    GrabScope() : m_Saved(GetGrabPassServices())
    {
        s_Fake = &fake;
        fake.objects = &objects;
        GrabPassServices& s = GetGrabPassServices();
        s.getCurrentCamera = &CurrentCamera;
        s.getGrabRect = &GrabRect;
        s.getCachedGrabRect = &CachedRect;
        s.getTempTexture = &TempTexture;
        s.releaseTempTexture = &ReleaseTemp;
        s.setUpTexture = &SetUp;
        s.getColorSurface = &ColorSurface;
        GrabPass::ForgetTextures();
    }
    ~GrabScope()
    {
        GrabPass::ForgetTextures();
        GetGrabPassServices() = m_Saved;
        s_Fake = nullptr;
    }
    int Copies() { return devices.device.calls["CopyFramebufferToTexture"]; }

    ShaderDeviceScope devices;
    Objects objects;
    FakeRendering fake;
    GlobalShaderContext context;

private:
    GrabPassServices m_Saved;
};

TextureID BoundTexture(const ShaderPropertySheet& sheet, const char* name)
{
    const int index = sheet.FindPropertyIndex(FastPropertyName::IndexOf(name), kShaderPropTexture);
    return index < 0 ? -1 : sheet.GetTextureValue(index).binding.textureID;
}

ShaderLab::Pass* GrabPassNamed(const char* name)
{
    ShaderLab::Pass* pass = ORVEX_NEW(ShaderLab::Pass, kMemShader)(ShaderLab::kPassKindGrab);
    if (name != nullptr)
        pass->grabTextureName = FastPropertyName::IndexOf(name);
    return pass;
}
} // namespace grabpasstests

using namespace grabpasstests;

// Without a cache each default grab copies the screen into a fresh temporary (the previous one
// goes back to the pool); a named grab reuses its first texture and copies nothing more.
TEST(GrabPass, ImmediateGrabsCopyEachDefaultGrabAndReuseNamedTextures)
{
    GrabScope scope;
    ShaderLab::Pass* unnamed = GrabPassNamed(nullptr);
    ShaderLab::Pass* named = GrabPassNamed("_Backdrop");
    EXPECT_EQ(-1, unnamed->ApplyPass(0, nullptr, scope.context, nullptr, nullptr, nullptr));
    unnamed->ApplyPass(0, nullptr, scope.context, nullptr, nullptr, nullptr);
    ASSERT_EQ(2u, scope.fake.handedOut.size());
    EXPECT_EQ(std::vector<Texture*>{ scope.fake.handedOut[0] }, scope.fake.released);
    EXPECT_EQ(scope.fake.handedOut[1]->GetTextureID(), BoundTexture(scope.context.properties, "_GrabTexture"));

    named->ApplyPass(0, nullptr, scope.context, nullptr, nullptr, nullptr);
    named->ApplyPass(0, nullptr, scope.context, nullptr, nullptr, nullptr);
    ASSERT_EQ(3u, scope.fake.handedOut.size());
    EXPECT_EQ((std::vector<bool>{ true, true, true }), scope.fake.setUpCopies);
    EXPECT_EQ(scope.fake.handedOut[2]->GetTextureID(), BoundTexture(scope.context.properties, "_Backdrop"));

    // The render loop's end returns every grab texture; the next named grab starts afresh.
    GrabPass::ReleaseTextures();
    EXPECT_EQ(3u, scope.fake.released.size());
    named->ApplyPass(0, nullptr, scope.context, nullptr, nullptr, nullptr);
    EXPECT_EQ(4u, scope.fake.handedOut.size());

    // Render jobs on workers grab nothing without a cache: the cameras are the main thread's.
    scope.context.jobifiedRendering = true;
    unnamed->ApplyPass(0, nullptr, scope.context, nullptr, nullptr, nullptr);
    EXPECT_EQ(4u, scope.fake.handedOut.size());
    scope.context.jobifiedRendering = false;

    // No camera: nothing is grabbed.
    scope.fake.hasCamera = false;
    unnamed->ApplyPass(0, nullptr, scope.context, nullptr, nullptr, nullptr);
    EXPECT_EQ(4u, scope.fake.handedOut.size());
    unnamed->Release();
    named->Release();
}

// Through a render loop's cache "_GrabTexture" is copied each time a pass uses it, a named
// texture once, and one taken over from an earlier grab not at all.
TEST(GrabPass, CachedGrabsCopyTheDefaultTextureEachTimeAndNamedOnesOnce)
{
    GrabScope scope;
    Camera& camera = *CurrentCamera();
    ShaderLab::GrabTextureCache cache(kMemShader);
    ShaderLab::Pass* unnamed = GrabPassNamed(nullptr);
    ShaderLab::Pass* named = GrabPassNamed("_Backdrop");
    ShaderLab::Pass* earlier = GrabPassNamed("_Earlier");
    GrabPass::GrabImmediate(earlier->grabTextureName, scope.context); // grabbed before this loop
    const size_t before = scope.fake.handedOut.size();

    for (ShaderLab::Pass* pass : { unnamed, unnamed, named, earlier })
        EXPECT_TRUE(GrabPass::PrepareCached(cache, *pass, camera));
    EXPECT_EQ(3u, cache.GetCount());
    EXPECT_EQ(before + 2, scope.fake.handedOut.size());
    EXPECT_EQ((std::vector<bool>{ true, false, false }), scope.fake.setUpCopies); // prepared, not copied
    EXPECT_EQ(scope.fake.handedOut[before]->GetTextureID(), BoundTexture(GetGlobalShaderContext().properties, "_GrabTexture"));

    const int copied = scope.Copies();
    for (ShaderLab::Pass* pass : { unnamed, unnamed, named, named, earlier })
        pass->ApplyPass(0, nullptr, scope.context, nullptr, &cache, nullptr);
    EXPECT_EQ(copied + 3, scope.Copies());
    EXPECT_EQ(scope.fake.handedOut[before + 1]->GetTextureID(), BoundTexture(scope.context.properties, "_Backdrop"));

    // A name the cache was not prepared for grabs nothing.
    GrabPass::GrabCached(FastPropertyName::IndexOf("_Unprepared"), scope.context, cache);
    EXPECT_EQ(copied + 3, scope.Copies());
    EXPECT_EQ(-1, BoundTexture(scope.context.properties, "_Unprepared"));
    for (ShaderLab::Pass* pass : { unnamed, named, earlier })
        pass->Release();
}

TEST(GrabPass, CachedRectanglesAreClampedToTheTextureAndTexturesWithoutSurfacesAreRefused)
{
    struct Case
    {
        RectInt target;
        RectInt expected;
    };
    const Case cases[] = {
        { { 0, 0, 64, 32 }, { 0, 0, 64, 32 } },
        { { -10, 4, 100, 20 }, { 0, 4, 64, 20 } },
        { { 8, -6, 30, 50 }, { 8, 0, 30, 32 } },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.target.x << "," << c.target.y << " " << c.target.width << "x" << c.target.height);
        GrabScope scope;
        scope.fake.cachedRect = c.target;
        ShaderLab::GrabTextureCache cache(kMemShader);
        ShaderLab::Pass* pass = GrabPassNamed(nullptr);
        ASSERT_TRUE(GrabPass::PrepareCached(cache, *pass, *CurrentCamera()));
        const ShaderLab::GrabTextureCache::Record* record = cache.Find(GrabPass::GetDefaultGrabName().index);
        ASSERT_NE(nullptr, record);
        EXPECT_EQ(c.expected, record->rect);
        EXPECT_EQ(ShaderLab::GrabTextureCache::kFlagDefaultName, record->flags);
        pass->Release();
    }
    GrabScope scope;
    scope.fake.withSurfaces = false;
    ShaderLab::GrabTextureCache cache(kMemShader);
    ShaderLab::Pass* pass = GrabPassNamed("_Backdrop");
    EXPECT_FALSE(GrabPass::PrepareCached(cache, *pass, *CurrentCamera()));
    EXPECT_EQ(0u, cache.GetCount());
    pass->Release();
}
