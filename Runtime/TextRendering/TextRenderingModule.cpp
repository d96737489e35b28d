#include "Runtime/TextRendering/TextRenderingModule.h"

#include "Runtime/Core/EngineCallbacks.h"
#include "Runtime/Core/GlobalCallbacks.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/PlayerLoop/ModuleInterfaces.h"
#include "Runtime/PlayerLoop/PlayerLoop.h"
#include "Runtime/TextRendering/Font.h"
#include "Runtime/TextRendering/TextMesh.h"
#include "Runtime/TextRendering/TextMeshCache.h"

namespace TextRendering
{
namespace
{
// The interface object; what other modules ask of text goes through it.
class TextRenderingModuleImpl : public ::TextRenderingModule
{
public:
    TextMeshCacheEntry* GetTextMesh(const uint16_t* text, int32_t length, Font& font, const TextMeshCacheSettings& settings) override
    {
        return TextMeshCache::GetTextMesh(text, length, &font, settings);
    }
    Vector2f GetCaretPosition(const TextMeshCacheEntry& entry, const Rectf& rect, int32_t index) override { return entry.GetCaretPosition(rect, index); }
    int32_t GetCaretIndex(const TextMeshCacheEntry& entry, const Rectf& rect, const Vector2f& point) override { return entry.GetCaretIndex(rect, point); }
    void ClearTextMeshCache() override { TextMeshCache::Clear(); }
    int32_t GetCharacterIndexAtWidth(Font& font, const uint16_t* text, int32_t length, int32_t size, uint32_t style, float width) override
    {
        return font.GetCharacterIndexAtWidth(text, length, size, style, width);
    }
};

TextRenderingModuleImpl* s_Module = nullptr;
bool s_HooksAdded = false;

void RegisterTextRenderingTypes() {}
} // namespace

void RegisterTextRenderingModule()
{
    EngineCallbacks& callbacks = GetEngineCallbacks();
    callbacks.moduleTypeRegistration.Register(&RegisterTextRenderingTypes);
    callbacks.initializeModules.Register(&InitializeTextRenderingModule);
    callbacks.cleanupModules.Register(&CleanupTextRenderingModule);
}

void InitializeTextRenderingModule()
{
    if (s_Module == nullptr)
    {
        void* memory = AllocateMemory(sizeof(TextRenderingModuleImpl), alignof(TextRenderingModuleImpl), kMemFont, 0, __FILE__, __LINE__);
        s_Module = new (memory) TextRenderingModuleImpl();
    }
    SetTextRenderingModule(s_Module);
    // A rebuilt glyph texture moves every glyph, so cached meshes and text meshes are laid out again.
    SetFontTexturesRebuiltListener(&RefreshTextAfterFontTexturesRebuilt);
    GetPlayerLoopCallbacks()[kPlayerLoopTextRenderingHook] = &TextMeshCache::ExpireUnused;
    // The hooks outlive the module, so they are added once. A scene's integration ends a load
    // that unloaded the assets the old scenes used: the cached texts start again from the fonts
    // that are left. Glyph textures and meshes are device content: a lost device takes the
    // cached meshes, a new one gets the glyphs again.
    if (!s_HooksAdded)
    {
        GetGlobalCallbacks().didIntegrateScene.Register(&TextMeshCache::Clear);
        g_GfxDeviceLostCallbacks.Register(&TextMeshCache::Clear);
        g_GfxDeviceCreatedCallbacks.Register(&RebuildAllFontTextures);
        s_HooksAdded = true;
    }
}

void CleanupTextRenderingModule()
{
    if (s_Module != nullptr)
    {
        s_Module->~TextRenderingModuleImpl();
        FreeMemory(s_Module, kMemFont);
        s_Module = nullptr;
    }
    SetTextRenderingModule(nullptr);
    TextMeshCache::Clear();
}
} // namespace TextRendering
