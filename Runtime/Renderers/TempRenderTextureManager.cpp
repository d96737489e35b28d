#include "Runtime/Renderers/TempRenderTextureManager.h"

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraManager.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Objects/DestroyObject.h"
#include "Runtime/Renderers/RenderTexture.h"

#include <algorithm>
#include <cmath>

namespace temprendertexture_detail
{
RenderTexture* Resolve(int32_t id) { return dynamic_pptr_cast<RenderTexture>(Object::IDToPointer(id)); }

void Destroy(int32_t id)
{
    if (RenderTexture* texture = Resolve(id))
        DestroyObjectHighLevel(texture, true);
}
} // namespace temprendertexture_detail

using namespace temprendertexture_detail;

bool RenderTextureDesc::operator==(const RenderTextureDesc& o) const
{
    return width == o.width && height == o.height && samples == o.samples && volumeDepth == o.volumeDepth && colorFormat == o.colorFormat &&
           depthBufferBits == o.depthBufferBits && dimension == o.dimension && shadowSamplingMode == o.shadowSamplingMode && vrUsage == o.vrUsage &&
           flags == o.flags;
}

RenderTextureDesc DescribeRenderTexture(const RenderTexture& texture)
{
    RenderTextureDesc desc;
    desc.width = texture.GetDataWidth();
    desc.height = texture.GetDataHeight();
    desc.samples = texture.GetAntiAliasing();
    desc.volumeDepth = texture.GetImageDepth();
    desc.colorFormat = texture.GetColorFormat();
    desc.depthBufferBits = texture.GetDepthFormat();
    desc.dimension = texture.GetDimension();
    desc.vrUsage = texture.GetVRUsage();
    desc.flags = texture.GetSRGBReadWrite() ? RenderTextureDesc::kFlagSRGB : 0u;
    return desc;
}

TempRenderTextureManager::~TempRenderTextureManager() { Cleanup(); }

RenderTexture* TempRenderTextureManager::GetTempBuffer(const RenderTextureDesc& requested)
{
    RenderTextureDesc desc = requested;
    if (desc.width < 0 || desc.height < 0)
    {
        const Rectf rect = Camera::GetCameraOrScreenRect(GetCameraManager().GetCurrentCamera());
        if (desc.width < 0)
            desc.width = static_cast<int32_t>(std::lround(rect.width));
        if (desc.height < 0)
            desc.height = static_cast<int32_t>(std::lround(rect.height));
    }
    if (desc.width <= 0 || desc.height <= 0)
        return nullptr;
    desc.samples = std::max(desc.samples, 1);
    for (Entry& entry : m_Entries)
    {
        if (entry.taken || !(entry.desc == desc))
            continue;
        RenderTexture* texture = Resolve(entry.texture);
        if (texture == nullptr)
            continue;
        entry.taken = true;
        return texture;
    }
    RenderTexture* texture = Object::Produce<RenderTexture>();
    texture->SetHideFlags(kHideAndDontSave);
    texture->SetWidth(desc.width);
    texture->SetHeight(desc.height);
    texture->SetAntiAliasing(desc.samples);
    texture->SetVolumeDepth(desc.volumeDepth);
    texture->SetColorFormat(desc.colorFormat);
    texture->SetDepthFormat(desc.depthBufferBits);
    texture->SetDimension(desc.dimension);
    texture->SetVRUsage(desc.vrUsage);
    texture->SetSRGBReadWrite((desc.flags & RenderTextureDesc::kFlagSRGB) != 0);
    if (!texture->Create())
    {
        DestroyObjectHighLevel(texture, true);
        return nullptr;
    }
    Entry entry;
    entry.texture = texture->GetInstanceID();
    entry.desc = desc;
    entry.taken = true;
    m_Entries.push_back(entry);
    return texture;
}

RenderTexture* TempRenderTextureManager::GetTempBuffer(int32_t width, int32_t height, int32_t depthBits, int32_t colorFormat)
{
    RenderTextureDesc desc;
    desc.width = width;
    desc.height = height;
    desc.depthBufferBits = depthBits;
    desc.colorFormat = colorFormat;
    return GetTempBuffer(desc);
}

void TempRenderTextureManager::ReleaseTempBuffer(RenderTexture* texture)
{
    if (texture == nullptr)
        return;
    for (Entry& entry : m_Entries)
        if (entry.texture == texture->GetInstanceID())
        {
            entry.taken = false;
            entry.releasedFrame = m_Frame;
            return;
        }
}

void TempRenderTextureManager::GarbageCollect(int32_t frameLimit)
{
    const uint32_t limit = static_cast<uint32_t>(std::max(frameLimit, 0));
    std::vector<Entry> kept;
    for (const Entry& entry : m_Entries)
    {
        if (Resolve(entry.texture) == nullptr)
            continue;
        if (!entry.taken && m_Frame - entry.releasedFrame > limit)
            Destroy(entry.texture);
        else
            kept.push_back(entry);
    }
    m_Entries.swap(kept);
    ++m_Frame;
}

void TempRenderTextureManager::Cleanup()
{
    std::vector<Entry> entries;
    entries.swap(m_Entries);
    for (const Entry& entry : entries)
        Destroy(entry.texture);
}

int32_t TempRenderTextureManager::GetTakenCount() const
{
    return static_cast<int32_t>(std::count_if(m_Entries.begin(), m_Entries.end(), [](const Entry& e) { return e.taken; }));
}

int32_t TempRenderTextureManager::GetFreeCount() const { return static_cast<int32_t>(m_Entries.size()) - GetTakenCount(); }

TempRenderTextureManager& GetTempRenderTextureManager()
{
    static TempRenderTextureManager* manager = [] {
        // The pool's surfaces belong to the device: they go while it still exists.
        g_GfxDeviceDestroyingCallbacks.Register([] {
            GetTempRenderTextureManager().Cleanup();
            RenderTexture::ResetActive();
        });
        return new TempRenderTextureManager();
    }();
    return *manager;
}
