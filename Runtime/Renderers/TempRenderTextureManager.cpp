/*
 * Recycles temporary render textures by moving their instance IDs between a handed-out map and a
 * free list, each with the description used for matching. A request is first normalised and
 * validated, then served from the free list or by a new texture; a release stamps the entry with
 * the current frame, and GarbageCollect advances that frame and destroys entries that have aged
 * out. One pool is shared through s_Pool, and its textures must go through ReleaseAll before
 * Destroy, which only forgets them.
 */
#include "Runtime/Renderers/TempRenderTextureManager.h"

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraManager.h"
#include "Runtime/Core/FormatString.h"
#include "Runtime/Core/Logging.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Math/ColorUtility.h"
#include "Runtime/Objects/DestroyObject.h"
#include "Runtime/Renderers/RenderTexture.h"

#include <cmath>

namespace temprendertexture_detail
{
TempRenderTextureManager* s_Pool = nullptr;

// Gives null once the ID no longer leads to a render texture, so callers have to test the result.
RenderTexture* Resolve(int32_t id) { return dynamic_pptr_cast<RenderTexture>(Object::IDToPointer(id)); }

void DestroyTexture(int32_t id)
{
    if (RenderTexture* texture = Resolve(id))
        DestroyObjectHighLevel(texture, true);
}

// A power of two shares no bit with the number below it: 8 & 7 is 0, while 6 & 5 is 4. Zero would
// pass that test, hence the check for a positive side.
bool IsPowerOfTwoSide(int32_t v) { return v > 0 && (v & (v - 1)) == 0; }

// A relative side: -n is the camera's side / n, anything else the camera's side.
int32_t RelativeSide(int32_t requested, int32_t cameraSide) { return requested < 0 ? cameraSide / -requested : cameraSide; }

// The pool's textures belong to the device: they go while it still exists.
void ReleasePoolBeforeDeviceGoes()
{
    // The callback stays registered after Destroy, so it can run with no pool.
    if (s_Pool != nullptr)
        s_Pool->ReleaseAll();
}
} // namespace temprendertexture_detail

using namespace temprendertexture_detail;

bool RenderTextureDesc::Matches(const RenderTextureDesc& o) const
{
    // The exclusive or leaves the flags that differ, and the mask drops those that do not matter
    // for reuse. kFlagCreatedLater (0x20) lies outside 0x154, so GetTempBuffer carries it over
    // separately.
    return width == o.width && height == o.height && samples == o.samples && volumeDepth == o.volumeDepth && colorFormat == o.colorFormat &&
           depthFormat == o.depthFormat && dimension == o.dimension && vrUsage == o.vrUsage && ((flags ^ o.flags) & kMatchedFlags) == 0;
}

RenderTextureDesc DescribeRenderTexture(const RenderTexture& texture)
{
    RenderTextureDesc desc;
    desc.width = texture.GetDataWidth();
    desc.height = texture.GetDataHeight();
    desc.samples = texture.GetAntiAliasing();
    desc.volumeDepth = texture.GetImageDepth();
    desc.colorFormat = texture.GetColorFormat();
    desc.depthFormat = texture.GetDepthFormat();
    desc.dimension = texture.GetDimension();
    desc.depthSamplingMode = texture.GetDepthSamplingMode();
    desc.vrUsage = texture.GetVRUsage();
    desc.flags = texture.GetFlags();
    return desc;
}

void TempRenderTextureManager::Create()
{
    if (s_Pool != nullptr)
        return;
    static bool registered = false;
    // Registered once per process, so that creating the pool again after Destroy does not add the
    // callback twice.
    if (!registered)
        g_GfxDeviceDestroyingCallbacks.Register(&ReleasePoolBeforeDeviceGoes);
    registered = true;
    s_Pool = new TempRenderTextureManager();
}

void TempRenderTextureManager::Destroy()
{
    TempRenderTextureManager* pool = s_Pool;
    s_Pool = nullptr;
    // The textures went with ReleaseAll; what may remain is only bookkeeping.
    if (pool != nullptr)
    {
        // The destructor calls ReleaseAll, which would destroy any texture still listed; emptying
        // both containers first prevents that.
        pool->m_Free.clear();
        pool->m_HandedOut.clear();
    }
    delete pool;
}

TempRenderTextureManager::~TempRenderTextureManager() { ReleaseAll(); }

RenderTexture* TempRenderTextureManager::GetTempBuffer(RenderTextureDesc& d)
{
    // The sRGB flag survives only in a linear project and not for the second default format
    // (which is never sRGB); 7 and 9 resolve for this decision only.
    int32_t resolved = d.colorFormat;
    // The description keeps the unresolved format, so a request for a default format matches only
    // free textures that were asked for in the same way.
    if (GfxDevice* device = Texture::Device(); device != nullptr && (resolved == RenderTexture::kFormatDefault || resolved == RenderTexture::kFormatDefaultHDR))
        resolved = resolved == RenderTexture::kFormatDefault ? device->GetDefaultTargetFormat() : device->GetDefaultHdrTargetFormat();
    const int32_t secondDefault = Texture::Device() != nullptr ? Texture::Device()->GetDefaultHdrTargetFormat() : RenderTexture::kFormatARGBHalf;
    // This has to happen before the search below, because sRGB is one of the flags that Matches
    // compares.
    if (!(GetColorSpace() == 1 && (d.flags & RenderTextureDesc::kFlagSRGB) != 0 && resolved != secondDefault))
        d.flags &= ~uint32_t(RenderTextureDesc::kFlagSRGB);

    if (d.width < 1 || d.height < 1)
    {
        if (d.dimension == kTexDimCube)
            return nullptr;
        const Camera* camera = GetCameraManager().GetCurrentCamera();
        if (camera == nullptr)
            return nullptr;
        const Rectf rect = camera->GetPixelRect();
        const int32_t w = static_cast<int32_t>(std::lround(rect.width)), h = static_cast<int32_t>(std::lround(rect.height));
        // Both sides are replaced even if only one was below 1. With a 1920 by 1080 camera, a
        // request of 256 by -2 becomes 1920 by 540.
        d.width = RelativeSide(d.width, w);
        d.height = RelativeSide(d.height, h);
    }
    if (d.dimension == kTexDimCube && (d.width != d.height || !IsPowerOfTwoSide(d.width)))
        return nullptr;
    if (d.samples != 1 && d.samples != 2 && d.samples != 4 && d.samples != 8)
        return nullptr;

    for (auto it = m_Free.begin(); it != m_Free.end(); ++it)
    {
        RenderTexture* texture = Resolve(it->texture);
        // Entries whose texture was destroyed elsewhere are passed over here; GarbageCollect or
        // ReleaseAll removes them.
        if (texture == nullptr || !it->desc.Matches(d))
            continue;
        // The entry is copied before the erase, which invalidates the iterator. What is recorded
        // is the texture's stored description, not the new request.
        m_HandedOut[it->texture] = it->desc;
        m_Free.erase(it);
        // A reused texture samples as a new one would.
        GLTextureSettings& settings = texture->GetSettingsForWrite();
        settings.m_FilterMode = kTexFilterBilinear;
        settings.m_Aniso = 0;
        settings.m_MipBias = 0.0f;
        settings.m_WrapMode = kTexWrapClamp;
        texture->ApplySettings();
        const uint32_t later = d.flags & RenderTextureDesc::kFlagCreatedLater;
        texture->SetFlags((texture->GetFlags() & ~uint32_t(RenderTextureDesc::kFlagCreatedLater)) | later);
        // A texture asked for as created later may still hold its last user's surfaces, so their
        // contents are discarded.
        if (later != 0 && texture->IsCreated())
            texture->DiscardContents(true, true);
        texture->SetFlipped(true);
        return texture;
    }

    // Counts only newly made textures, not reused ones, and numbers their names: the first could
    // be "TempBuffer 1 256x256".
    ++m_Created;
    RenderTexture* texture = Object::Produce<RenderTexture>();
    texture->ResetToDefaults();
    texture->SetHideFlags(kHideAndDontSave);
    texture->SetName(FormatString("TempBuffer %d %ix%i", m_Created, d.width, d.height).c_str());
    texture->SetDescription(d);
    texture->AwakeAfterLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
    if ((d.flags & RenderTextureDesc::kFlagCreatedLater) == 0)
        texture->Create();
    // ReleaseTempBuffer accepts a texture only if its ID is found here.
    m_HandedOut[texture->GetInstanceID()] = d;
    return texture;
}

RenderTexture* TempRenderTextureManager::GetTempBuffer(int32_t width, int32_t height, int32_t depthFormat, int32_t colorFormat, uint32_t options,
                                                       int32_t readWrite, int32_t vrUsage, int32_t antiAliasing, int32_t volumeDepth)
{
    RenderTextureDesc d;
    d.width = width;
    d.height = height;
    d.depthFormat = depthFormat;
    d.colorFormat = colorFormat;
    d.volumeDepth = volumeDepth;
    d.samples = antiAliasing;
    d.vrUsage = vrUsage;
    // Cube wins if both shape bits are set, so options 0x21 give a cube and 0x20 alone a 2D array.
    d.dimension = (options & 0x1u) != 0 ? kTexDimCube : (options & 0x20u) != 0 ? kTexDim2DArray : kTexDim2D;
    d.depthSamplingMode = 2;
    // sRGB is requested here unless readWrite is 1; the overload called below still clears it
    // where it does not apply.
    d.flags = RenderTexture::kFlagRenderUpsideDown | RenderTexture::kFlagGenerateMips | (readWrite == 1 ? 0u : uint32_t(RenderTexture::kFlagSRGB)) |
              ((options & 0x10u) != 0 ? uint32_t(RenderTexture::kFlagRandomWrite) : 0u) |
              ((options & 0x2u) != 0 ? uint32_t(RenderTexture::kFlagCreatedLater) : 0u) |
              ((options & 0x4u) != 0 ? uint32_t(RenderTexture::kFlagDepthCreationFlag) : 0u);
    // The resolved size and flags end up in the local description, so callers of this overload do
    // not see them.
    return GetTempBuffer(d);
}

void TempRenderTextureManager::ReleaseTempBuffer(RenderTexture* texture)
{
    if (texture == nullptr)
        return;
    auto it = m_HandedOut.find(texture->GetInstanceID());
    // A second release of the same texture also ends here, since the first removed its entry; this
    // keeps a texture from being listed as free twice.
    if (it == m_HandedOut.end())
    {
        ErrorStringObject("Attempting to release RenderTexture that were not gotten as a temp buffer", texture->GetInstanceID());
        return;
    }
    // Adding at the back keeps the list in release order, so a search from the front finds the
    // oldest match.
    m_Free.push_back(FreeEntry{ m_Frame, it->first, it->second });
    m_HandedOut.erase(it);
}

void TempRenderTextureManager::GarbageCollect(int32_t maxAge)
{
    // Advancing first makes a texture released since the last collection one frame old. With
    // maxAge 2, one released in frame 10 survives frames 11 and 12 and is destroyed in frame 13.
    ++m_Frame;
    for (auto it = m_Free.begin(); it != m_Free.end();)
    {
        // A negative age means the counter wrapped: that texture is old too.
        const int32_t age = static_cast<int32_t>(static_cast<uint32_t>(m_Frame) - static_cast<uint32_t>(it->releaseFrame));
        if (age > maxAge || age < 0)
        {
            DestroyTexture(it->texture);
            it = m_Free.erase(it);
        }
        else
            ++it;
    }
}

void TempRenderTextureManager::ReleaseAll()
{
    std::map<int32_t, RenderTextureDesc> handedOut;
    // Both containers are emptied before anything is destroyed, so a call back into the pool
    // during destruction cannot disturb the loops below.
    handedOut.swap(m_HandedOut);
    std::list<FreeEntry> free;
    free.swap(m_Free);
    for (const auto& entry : handedOut)
        DestroyTexture(entry.first);
    for (const FreeEntry& entry : free)
        DestroyTexture(entry.texture);
}

TempRenderTextureManager* GetTempRenderTextureManagerPtr() { return s_Pool; }

TempRenderTextureManager& GetTempRenderTextureManager()
{
    // A call after Destroy would make a new pool, so code that may run at shut-down should use
    // GetTempRenderTextureManagerPtr and test for null.
    if (s_Pool == nullptr)
        TempRenderTextureManager::Create();
    return *s_Pool;
}
