/*
 * Grabs run by two routes that share the default texture and the named list. GrabImmediate obtains
 * a texture, has it filled and binds it in one call. The cached route splits this: PrepareCached
 * obtains the texture and stores a record with its property sheet, surface and clamped rectangle,
 * and GrabCached later does the copy and binds from that record. PrepareCached must therefore come
 * before GrabCached for a name, and ReleaseTextures after the last use of the records, since they
 * hold plain pointers to the textures' surfaces.
 */
#include "Runtime/Shading/Passes/GrabPass.h"

#include "Runtime/Core/DynamicArray.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "Runtime/Shading/GlobalShaderContext.h"
#include "Runtime/Shading/Passes/RuntimeShader.h"
#include "Runtime/Textures/Texture.h"

#include <algorithm>

namespace grabpass_detail
{
struct NamedGrab
{
    int32_t name;
    Texture* texture;
};

GrabPassServices s_Services;
Texture* s_DefaultTexture = nullptr;
// Searched linearly by property index; entries last until ReleaseTextures or ForgetTextures clears
// them.
dynamic_array<NamedGrab> s_Named(kMemShader);
// Resolved while the program starts, as the shader code's other names are.
FastPropertyName s_DefaultGrabName("_GrabTexture"); // resolved in place when queued before the registry

constexpr float kUnitScale[2] = { 1.0f, 1.0f };
constexpr float kZeroOffset[2] = { 0.0f, 0.0f };

// Index -1 marks a pass without a grab name; mapping it here gives such a pass the same cache key
// and binding as one that names the default explicitly.
FastPropertyName Resolve(FastPropertyName name) { return name.index == -1 ? GrabPass::GetDefaultGrabName() : name; }

void CopyCurrentTarget(GfxDevice* device, RenderSurfaceBase* surface, const RectInt& rect)
{
    if (device != nullptr)
        device->CopyFramebufferToTexture(surface, nullptr, rect.x, rect.y, rect.width, rect.height);
}
} // namespace grabpass_detail

GrabPassServices& GetGrabPassServices() { return grabpass_detail::s_Services; }

namespace ShaderLab
{
GrabTextureCache::~GrabTextureCache()
{
    // Gives back the property sheets made by PrepareCached. The textures are held by the
    // process-wide state and are left to ReleaseTextures.
    for (auto& entry : m_Records)
        if (entry.second.sheet != nullptr)
            entry.second.sheet->Release(m_Label);
}

const GrabTextureCache::Record* GrabTextureCache::Find(int32_t name) const
{
    const auto it = m_Records.find(name);
    return it != m_Records.end() ? &it->second : nullptr;
}

GrabTextureCache::Record* GrabTextureCache::Find(int32_t name)
{
    const auto it = m_Records.find(name);
    return it != m_Records.end() ? &it->second : nullptr;
}
} // namespace ShaderLab

namespace GrabPass
{
FastPropertyName GetDefaultGrabName() { return grabpass_detail::s_DefaultGrabName; }

RectInt GetGrabRect(Camera& camera)
{
    const GrabPassServices& s = grabpass_detail::s_Services;
    return s.getGrabRect != nullptr ? s.getGrabRect(camera) : RectInt();
}

Texture* GetGrabTexture(Camera& camera, FastPropertyName name, bool isDefault, bool copyNow, bool& reused)
{
    using namespace grabpass_detail;
    const RectInt rect = GetGrabRect(camera);
    reused = false;
    if (s_Services.getTempTexture == nullptr)
        return nullptr;
    Texture* texture = nullptr;
    if (isDefault)
    {
        // The previous default texture goes back before the next is requested, so one default grab
        // is held at a time. A pointer to the old one must not be used after this call.
        if (s_DefaultTexture != nullptr && s_Services.releaseTempTexture != nullptr)
            s_Services.releaseTempTexture(s_DefaultTexture);
        s_DefaultTexture = texture = s_Services.getTempTexture(camera, rect.width, rect.height);
    }
    else
    {
        const auto it = std::find_if(s_Named.begin(), s_Named.end(), [&](const NamedGrab& g) { return g.name == name.index; });
        if (it != s_Named.end() && it->texture != nullptr)
        {
            // Returns before the set-up below, so the rectangle and copyNow have no effect here:
            // the texture keeps its first size and contents.
            reused = true;
            return it->texture;
        }
        texture = s_Services.getTempTexture(camera, rect.width, rect.height);
        s_Named.push_back(NamedGrab{ name.index, texture });
    }
    // copyNow is true from GrabImmediate and false from PrepareCached, whose copy waits for
    // GrabCached.
    if (texture != nullptr && s_Services.setUpTexture != nullptr)
        s_Services.setUpTexture(*texture, rect, copyNow);
    return texture;
}

void GrabImmediate(FastPropertyName name, GlobalShaderContext& context)
{
    using namespace grabpass_detail;
    Camera* camera = s_Services.getCurrentCamera != nullptr ? s_Services.getCurrentCamera() : nullptr;
    if (camera == nullptr)
        return;
    const bool isDefault = name.index == -1 || name == GetDefaultGrabName();
    bool reused = false;
    const FastPropertyName resolved = Resolve(name);
    if (Texture* texture = GetGrabTexture(*camera, resolved, isDefault, true, reused))
        context.properties.SetTextureWithScaleOffset(resolved, texture, kUnitScale, kZeroOffset);
}

bool PrepareCached(ShaderLab::GrabTextureCache& cache, const ShaderLab::Pass& pass, Camera& camera)
{
    using namespace grabpass_detail;
    const FastPropertyName name = Resolve(pass.grabTextureName);
    // Passes with the same name share one record. For the default name this also keeps a second
    // preparation from releasing the texture the record points to.
    if (cache.Find(name.index) != nullptr)
        return true;
    const bool isDefault = name == GetDefaultGrabName();
    bool reused = false;
    Texture* texture = GetGrabTexture(camera, name, isDefault, false, reused);
    RenderSurfaceBase* surface = texture != nullptr && s_Services.getColorSurface != nullptr ? s_Services.getColorSurface(*texture) : nullptr;
    if (surface == nullptr)
        return false;

    ShaderLab::GrabTextureCache::Record record;
    // Created after the surface check, so a failed preparation leaves no sheet without an owner;
    // once added, the cache's destructor releases it.
    record.sheet = ShaderPropertySheet::Create(cache.GetMemLabel());
    record.sheet->SetTextureWithScaleOffset(name, texture, kUnitScale, kZeroOffset);
    record.colorSurface = surface;
    RectInt rect = s_Services.getCachedGrabRect != nullptr ? s_Services.getCachedGrabRect(camera) : RectInt();
    // Clamped to the texture: a negative corner shrinks the size by as much and becomes 0.
    if (rect.x < 0)
    {
        rect.width += rect.x;
        rect.x = 0;
    }
    if (rect.y < 0)
    {
        rect.height += rect.y;
        rect.y = 0;
    }
    // With a 64 x 32 texture, x -10 and width 100 become x 0 and width 90, then width 64; y -6 and
    // height 50 become y 0 and height 44, then height 32.
    rect.width = std::min(rect.width, texture->GetDataWidth());
    rect.height = std::min(rect.height, texture->GetDataHeight());
    record.rect = rect;
    // A default grab starts at 1, a new named one at 0 and a named one taken over at 2; reused is
    // not set for the default name.
    record.flags = static_cast<uint8_t>((isDefault ? ShaderLab::GrabTextureCache::kFlagDefaultName : 0) |
                                        (reused ? ShaderLab::GrabTextureCache::kFlagGrabbed : 0));
    cache.Add(name.index, record);
    // Binds the texture before its contents are copied; GrabCached binds it again in the context
    // it is given.
    GetGlobalShaderContext().properties.CopyTextureProperty(*record.sheet, name);
    return true;
}

void GrabCached(FastPropertyName name, GlobalShaderContext& context, ShaderLab::GrabTextureCache& cache)
{
    using namespace grabpass_detail;
    const FastPropertyName resolved = Resolve(name);
    ShaderLab::GrabTextureCache::Record* record = cache.Find(resolved.index);
    if (record == nullptr)
        return;
    // A named texture is grabbed once per render loop; the default one each time it is used.
    if (record->flags != ShaderLab::GrabTextureCache::kFlagGrabbed)
    {
        CopyCurrentTarget(cache.GetCopyDevice() != nullptr ? cache.GetCopyDevice() : GetMainGfxDevice(), record->colorSurface, record->rect);
        record->flags |= ShaderLab::GrabTextureCache::kFlagGrabbed;
    }
    // Runs even when the copy was skipped, because this context may not hold the texture yet.
    context.properties.CopyTextureProperty(*record->sheet, resolved);
}

void ReleaseTextures()
{
    using namespace grabpass_detail;
    if (s_Services.releaseTempTexture != nullptr)
    {
        if (s_DefaultTexture != nullptr)
            s_Services.releaseTempTexture(s_DefaultTexture);
        for (const NamedGrab& grab : s_Named)
            if (grab.texture != nullptr)
                s_Services.releaseTempTexture(grab.texture);
    }
    // The pointers are dropped even when no release service is installed, so the next grab
    // requests new textures.
    s_DefaultTexture = nullptr;
    s_Named.clear();
}

void ForgetTextures()
{
    grabpass_detail::s_DefaultTexture = nullptr;
    grabpass_detail::s_Named.clear();
}
} // namespace GrabPass
