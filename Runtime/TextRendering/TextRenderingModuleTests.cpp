// The text rendering module: its hooks, the interface it publishes and takes back, the device
// hooks added once, the text mesh cache cleared by them, and the Font class's FreeType start.
#include "Runtime/TextRendering/TextRenderingModule.h"

#include "Runtime/Core/EngineCallbacks.h"
#include "Runtime/Core/GlobalCallbacks.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/PlayerLoop/ModuleInterfaces.h"
#include "Runtime/PlayerLoop/PlayerLoop.h"
#include "Runtime/TextRendering/Font.h"
#include "Runtime/TextRendering/TextMeshCache.h"
#include "Runtime/TextRendering/FreeTypeSupport.h"
#include "Runtime/TextRendering/Testing/FontTestSupport.h"
#include "Runtime/GfxDevice/Testing/GfxTestContext.h"

#include <gtest/gtest.h>

namespace textrenderingmoduletests
{
// Entries are matched by raw function pointer, so a callback registered twice is counted twice,
// which is what the tests below look for.
uint32_t CountOf(const CallbackListBase& list, CallbackListBase::GenericFunction function)
{
    uint32_t count = 0;
    for (uint32_t i = 0; i < list.GetCount(); ++i)
        count += list.GetEntry(i).function == function;
    return count;
}
} // namespace textrenderingmoduletests

using namespace textrenderingmoduletests;

// The second initialise finds the module object already made and publishes the same pointer, and
// the hook count stays at one. Clean-up then takes the interface away but leaves the device hook,
// so the count is still one afterwards.
TEST(TextRenderingModule, PublishesItsInterfaceUntilCleanupAndHooksTheDeviceOnce)
{
    TextRenderingModule* previous = GetTextRenderingModule();
    const auto rebuild = reinterpret_cast<CallbackListBase::GenericFunction>(&RebuildAllFontTextures);
    const uint32_t hooks = CountOf(g_GfxDeviceCreatedCallbacks, rebuild);
    TextRendering::InitializeTextRenderingModule();
    TextRenderingModule* module = GetTextRenderingModule();
    EXPECT_NE(nullptr, module);
    TextRendering::InitializeTextRenderingModule();
    EXPECT_EQ(module, GetTextRenderingModule());
    EXPECT_EQ(1u, CountOf(g_GfxDeviceCreatedCallbacks, rebuild));
    // The count before the first call depends on what ran earlier in the process: 0 if the module
    // was never started, 1 if it was.
    EXPECT_LE(hooks, 1u);
    TextRendering::CleanupTextRenderingModule();
    EXPECT_EQ(nullptr, GetTextRenderingModule());
    EXPECT_EQ(1u, CountOf(g_GfxDeviceCreatedCallbacks, rebuild)) << "the device hook stays";
    // Clean-up has left a null interface, so a module found at the start is started again for the
    // tests that follow.
    if (previous != nullptr)
        TextRendering::InitializeTextRenderingModule();
}

// No module start-up is called here: setting up the object model alone must leave FreeType running
// with a library handle.
TEST(TextRenderingModule, FontClassStartsFreeType)
{
    EnsureObjectModel();
    EXPECT_TRUE(TextRendering::IsFreeTypeStarted());
    EXPECT_NE(nullptr, TextRendering::GetFreeTypeLibrary());
}

TEST(TextRenderingModule, TheCacheIsClearedByTheSceneDeviceAndFontHooks)
{
    TextRenderingModule* previous = GetTextRenderingModule();
    const auto clear = reinterpret_cast<CallbackListBase::GenericFunction>(&TextMeshCache::Clear);
    TextRendering::InitializeTextRenderingModule();
    TextRendering::InitializeTextRenderingModule();
    EXPECT_EQ(1u, CountOf(g_GfxDeviceLostCallbacks, clear));
    EXPECT_EQ(1u, CountOf(GetGlobalCallbacks().didIntegrateScene, clear)) << "added once, however often the module starts";
    EXPECT_EQ(&TextMeshCache::ExpireUnused, GetPlayerLoopCallbacks()[kPlayerLoopTextRenderingHook]);

    fonttest::FontScope font;
    font->SetFontSize(10);
    // Texts drawn by the tests before this one may still be cached: count from an empty cache.
    TextMeshCache::Clear();
    const std::u16string text = u"x";
    // Puts exactly one entry into the cache. An assertion that fails in here returns from the
    // lambda only, so the loop below still fires its event.
    const auto fill = [&] {
        TextMeshCacheEntry* entry = GetTextRenderingModule()->GetTextMesh(reinterpret_cast<const uint16_t*>(text.data()), 1, *font, TextMeshCacheSettings());
        ASSERT_NE(nullptr, entry);
        ASSERT_EQ(1, TextMeshCache::GetEntryCount());
    };
    // Lambdas without captures convert to plain function pointers. Each looks up the module when
    // it runs, so none keeps a pointer to a module that a clean-up has freed.
    const struct Case
    {
        const char* name;
        void (*fire)();
    } cases[] = {
        { "device lost", [] { g_GfxDeviceLostCallbacks.Invoke(); } },
        { "a scene's integration ended", [] { GetGlobalCallbacks().didIntegrateScene.Invoke(); } },
        { "font textures rebuilt", [] { OnFontTexturesRebuilt(); } },
        { "the interface", [] { GetTextRenderingModule()->ClearTextMeshCache(); } },
        { "module clean-up", [] { TextRendering::CleanupTextRenderingModule(); } },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Started anew for every case, because fill needs a published interface whatever the case
        // before it did.
        TextRendering::InitializeTextRenderingModule();
        fill();
        c.fire();
        EXPECT_EQ(0, TextMeshCache::GetEntryCount());
    }
    // The last case cleaned the module up, so it is put back if there was one at the start.
    if (previous != nullptr)
        TextRendering::InitializeTextRenderingModule();
}

namespace textrenderingmoduletests
{
// Stands in for the shell's check and reports the context as lost on every call.
bool ReportContextLost(bool* lost)
{
    *lost = true;
    return true;
}
} // namespace textrenderingmoduletests

// A real device that loses its context: the cached meshes (device buffers) are dropped and every
// dynamic font's glyph texture starts again, so no glyph record points at texels that are gone.
TEST(TextRenderingModule, ALostContextDropsCachedMeshesAndRebuildsGlyphTextures)
{
    GFX_REQUIRE_EGL();
    TextRenderingModule* previous = GetTextRenderingModule();
    TextRendering::InitializeTextRenderingModule();
    fonttest::PlatformFontsScope platform;
    gfxtest::DeviceScope scope(3);
    ASSERT_NE(nullptr, scope.Device());
    GetGraphicsCapabilities().maxTextureSize = 4096;
    const std::vector<char> data = fonttest::ReadFile(fonttest::kDejaVuSans);
    ASSERT_FALSE(data.empty());
    {
        // The texture is declared before the font, so the font is destroyed first and its texture
        // outlives it. The block closes before the device scope ends, so both go while the device
        // still exists.
        texturetest::TextureScope texture;
        fonttest::FontScope font;
        FontCore& core = font->GetCore();
        core.m_ConvertCase = TextRendering::kDynamicFont;
        core.m_FontData.assign(data.begin(), data.end());
        font->SetFontSize(16);
        font->SetTexture(PPtr<Texture>(texture.texture));
        font->AwakeAfterLoad(1);
        const std::u16string text = u"ab";
        // The glyphs are asked for with size 0 and then looked up under 16, the size set on the
        // font: 0 stands for the font's own size.
        ASSERT_TRUE(font->PrepareGlyphs(reinterpret_cast<const uint16_t*>(text.data()), 2, 0, 0, nullptr, 1.0f));
        ASSERT_NE(nullptr, core.FindGlyph(core.MakeKey('a', 16, 0, nullptr, 1.0f)));
        ASSERT_NE(nullptr, GetTextRenderingModule()->GetTextMesh(reinterpret_cast<const uint16_t*>(text.data()), 2, *font, TextMeshCacheSettings()));
        ASSERT_EQ(1, TextMeshCache::GetEntryCount());

        GLESShellHooks& hooks = GetGLESShellHooks();
        // The hooks are process-wide, so they are copied here and put back straight after the
        // recovery.
        const GLESShellHooks saved = hooks;
        hooks.checkContextLost = &ReportContextLost;
        EXPECT_TRUE(scope.Device()->TryRecoverDevice());
        hooks = saved;
        // The mesh cache is emptied by the device-lost callback and the glyph record goes with the
        // rebuild on device creation, so these checks cover both hooks.
        EXPECT_EQ(0, TextMeshCache::GetEntryCount());
        EXPECT_EQ(nullptr, core.FindGlyph(core.MakeKey('a', 16, 0, nullptr, 1.0f)));
        EXPECT_TRUE(texture->IsUploaded());
    }
    // Unlike the tests above, this one never cleans up on its way, so it does so only if it was
    // the one to start the module.
    if (previous == nullptr)
        TextRendering::CleanupTextRenderingModule();
}
