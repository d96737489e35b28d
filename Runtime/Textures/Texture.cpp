/*
 * Holds the state that textures of different kinds share and turns changes to it into device
 * calls. A setter stores a changed value and calls the virtual ApplySettings, which gathers size,
 * mip and colour-space facts for GLTextureSettings::Apply, where the global anisotropy limits come
 * in. A process-wide map leads from a device texture ID back to its object, and a texture has to
 * leave it before its ID is given up. Pixels in a resource file load in two steps:
 * CreateAsyncUploadInstruction queues a request, and AwaitAsyncUpload later waits for it.
 * Process-wide changes walk the existing textures first and call the installed reload hooks last.
 */
#include "Runtime/Textures/Texture.h"

#include "Runtime/Core/Logging.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "Runtime/Math/ColorUtility.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Textures/AsyncUploadManager.h"

#include <algorithm>
#include <cstring>
#include <map>

ORVEX_DEFINE_OBJECT_CLASS(Texture)

// The texture-ID map: which texture a device name's pixels belong to (not owning).
struct TextureObjectIDMap : std::map<TextureID, Texture*>
{
};

namespace texture_detail
{
// Null until the start-up hook or the first registration of a non-zero ID, so lookups test it. The
// values are plain pointers: a texture must take its entries out before it dies.
TextureObjectIDMap* s_IDMap = nullptr;

// Mode 1 goes with the limits 1 and 16, which are also the starting values below, so the three
// agree before the first call of SetAnisotropicFiltering.
int32_t s_AnisoMode = 1;
// The limits of the forced mode: a texture asking for 1 to 8 is raised to 9, while one with aniso
// 0 or point filtering stays at 1, because Apply tests for those first.
const int32_t kForcedMinAniso = 9, kForcedMaxAniso = 16;
int32_t gUserMinAniso = 1;
int32_t gUserMaxAniso = 16;
// Count of top mip levels an upload leaves out. Texture2D lowers it per texture, so that a small
// one keeps a usable size.
int32_t s_MasterTextureLimit = 0;
TextureReloadHooks s_ReloadHooks;

// An exact match on the type name, so a type derived from it under another name does not count.
// The reload walks pass these textures over and leave them to the reloadProceduralMaterials hook.
bool IsProceduralTexture(const Object& object)
{
    const char* name = object.GetTypeName();
    return name != nullptr && std::strcmp(name, "ProceduralTexture") == 0;
}

// Runs after the walk over the textures, so the hooks meet them in their new state. The sprite
// hook takes no flags and is called for an unload alone as well.
void RefreshDependents(bool unload, bool load)
{
    if (s_ReloadHooks.reloadProceduralMaterials != nullptr)
        s_ReloadHooks.reloadProceduralMaterials(unload, load);
    if (s_ReloadHooks.markSpritesForTextureRefresh != nullptr)
        s_ReloadHooks.markSpritesForTextureRefresh();
}

void ForEachTexture(void (*function)(Texture& texture, void* user), void* user)
{
    // The list is complete before the first callback runs and holds raw pointers, so a callback
    // must not destroy other textures.
    dynamic_array<Object*> found(kMemTempAlloc);
    Object::FindObjectsOfType(Texture::GetTypeStatic(), found, true);
    for (Object* object : found)
        function(*static_cast<Texture*>(object), user);
}
} // namespace texture_detail

using namespace texture_detail;

TextureReloadHooks& GetTextureReloadHooks()
{
    return s_ReloadHooks;
}

void CreateTextureObjectIDMap()
{
    // Does nothing when a map is there, which lets RegisterTextureID call it each time without
    // losing entries.
    if (s_IDMap == nullptr)
        s_IDMap = ORVEX_NEW(TextureObjectIDMap, kMemTexture)();
}

void DestroyTextureObjectIDMap()
{
    if (s_IDMap != nullptr)
        ORVEX_DELETE(s_IDMap, kMemTexture);
    // With the pointer back at null, textures that outlive the map find nothing to remove and
    // lookups answer null.
    s_IDMap = nullptr;
}

TextureObjectIDMap* ExchangeTextureObjectIDMap(TextureObjectIDMap* map)
{
    // Neither map is deleted here: the caller holds the returned one and has to put it back or
    // free it.
    TextureObjectIDMap* previous = s_IDMap;
    s_IDMap = map;
    return previous;
}

// ---- Sampler settings ---------------------------------------------------------------------------------

void GLTextureSettings::Apply(TextureID texture, GfxDevice& device, TextureDimension dimension, bool hasMipMap, int32_t colorSpace,
                              int32_t compareMode, bool isNPOT) const
{
    // The change to clamp is made on a local only, so m_WrapMode and its getter go on reporting
    // the stored mode.
    int32_t wrap = m_WrapMode;
    if (isNPOT && Texture::GetNPOTSupport() < 2 && dimension == kTexDim2D)
        wrap = kTexWrapClamp;
    // Point filtering and aniso 0 keep this 1, and even a forced minimum does not raise them.
    int32_t aniso = 1;
    // With limits 9 and 16, a stored 4 becomes 9, 12 stays 12 and 20 becomes 16. With limits 1 and
    // 1 every non-zero value becomes 1.
    if (m_FilterMode != kTexFilterNearest && m_Aniso != 0)
        aniso = m_Aniso < gUserMinAniso ? gUserMinAniso : std::min(gUserMaxAniso, m_Aniso);
    // The limits are stored as given; what reaches the device stays in the range it takes.
    aniso = std::min(std::max(aniso, 1), 16);
    const TextureWrapMode w = static_cast<TextureWrapMode>(wrap);
    device.SetTextureSampling(texture, dimension, static_cast<TextureFilterMode>(m_FilterMode), w, w, w, aniso, m_MipBias, hasMipMap,
                              static_cast<TextureColorSpace>(colorSpace), compareMode);
}

// ---- Texture ----------------------------------------------------------------------------------------

Texture::Texture(MemLabelIdentifier label, ObjectCreationMode mode) : NamedObject(label, mode)
{
    // The ID is taken before there are pixels and stays the same through later uploads and
    // unloads, until CleanupBeforeDestroy.
    GfxDevice* device = Device();
    m_TexID = device != nullptr ? device->CreateTextureID() : CreateTextureIDGlobal();
}

Texture::~Texture()
{
    // After CleanupBeforeDestroy the map entry and the property references are gone and m_TexID is
    // 0, so nothing is left to do here.
    if (HasRunCleanupBeforeDestroy())
        return;
    // No global texture property may keep the ID of a texture that is gone.
    if (ShaderPropertySheet* global = FindGlobalPropertySheet())
        global->RemoveTextureReferences(m_TexID);
    UnregisterTextureID(m_TexID);
}

GfxDevice* Texture::Device()
{
    return GetMainGfxDevice();
}

int32_t Texture::GetNPOTSupport()
{
    GfxDevice* device = Device();
    if (device != nullptr && device->GetRenderer() == kRendererMetal)
        return 2;
    return GetGraphicsCapabilities().gl.npotSupport;
}

void Texture::CleanupBeforeDestroy()
{
    // The entry goes before the ID is given back, so that no lookup finds this dying texture under
    // an ID already released.
    UnregisterTextureID(m_TexID);
    if (m_TexID != 0)
        if (GfxDevice* device = Device())
            device->FreeTextureID(m_TexID);
    if (ShaderPropertySheet* global = FindGlobalPropertySheet())
        global->RemoveTextureReferences(m_TexID);
    // Zero stands for no ID: UnregisterTextureID ignores it and SetName no longer turns to the
    // device.
    m_TexID = 0;
    NamedObject::CleanupBeforeDestroy();
}

void Texture::CheckConsistency()
{
    // Brings values from outside into the range of the enums: a filter mode of 7 becomes 2 and -1
    // becomes 0. Anisotropy is left alone, as Apply limits it on each call.
    m_TextureSettings.m_FilterMode = std::min(std::max(m_TextureSettings.m_FilterMode, 0), 2);
    m_TextureSettings.m_WrapMode = std::min(std::max(m_TextureSettings.m_WrapMode, 0), 1);
}

void Texture::ResetToDefaults()
{
    m_LightmapFormat = 0;
}

void Texture::SetName(const char* name)
{
    // A null name compares as an empty one. The comparison needs the old name, so the base class
    // stores the new one only afterwards.
    if (m_TexID != 0 && std::strcmp(name != nullptr ? name : "", GetName()) != 0)
        if (GfxDevice* device = Device())
            device->SetTextureName(m_TexID, name);
    NamedObject::SetName(name);
}

int32_t Texture::GetActiveColorSpace() const
{
    return GetColorSpace() == 1 ? m_ColorSpace : 0;
}

float Texture::GetTexelSizeX() const
{
    float x, y;
    // The virtual call matters: a Texture2D with an unscaled copy answers with its source size
    // instead of the stored m_TexelSizeX.
    GetTexelSize(x, y);
    return x;
}

float Texture::GetTexelSizeY() const
{
    float x, y;
    GetTexelSize(x, y);
    return y;
}

void Texture::ApplySettings()
{
    GfxDevice* device = Device();
    // Without a device the setters have still stored their value, and a later call hands it over.
    if (device == nullptr)
        return;
    // v & (v - 1) clears the lowest set bit, so only a power of two gives 0: 64 & 63 is 0, while
    // 96 & 95 is 64. Zero and negative sizes do not count as non-power-of-two.
    const auto npot = [](int32_t v) { return v > 0 && (v & (v - 1)) != 0; };
    const bool isNPOT = npot(GetGLWidth()) || npot(GetGLHeight());
    m_TextureSettings.Apply(m_TexID, *device, GetDimension(), HasMipMap(), GetActiveColorSpace(), GetSamplerCompareMode(), isNPOT);
}

void Texture::SetFilterMode(int32_t mode)
{
    if (m_TextureSettings.m_FilterMode == mode)
        return;
    m_TextureSettings.m_FilterMode = mode;
    ApplySettings();
}

void Texture::SetAnisoLevel(int32_t aniso)
{
    if (m_TextureSettings.m_Aniso == aniso)
        return;
    // Stored without limits, so GetAnisoLevel returns what was set even where Apply sends another
    // value to the device.
    m_TextureSettings.m_Aniso = aniso;
    ApplySettings();
}

void Texture::SetMipMapBias(float bias)
{
    // An exact comparison: the smallest change of the bias is sent on.
    if (m_TextureSettings.m_MipBias == bias)
        return;
    m_TextureSettings.m_MipBias = bias;
    ApplySettings();
}

void Texture::SetWrapMode(int32_t mode)
{
    if (m_TextureSettings.m_WrapMode == mode)
        return;
    m_TextureSettings.m_WrapMode = mode;
    ApplySettings();
}

void Texture::SetUsageMode(int32_t mode)
{
    if (m_LightmapFormat == mode)
        return;
    // Texture2D hands the usage mode to the device together with its pixels, so a new mode takes
    // part from the next upload on.
    m_LightmapFormat = mode;
    ApplySettings();
}

void Texture::SetStoredColorSpace(int32_t colorSpace)
{
    if (m_ColorSpace == colorSpace)
        return;
    m_ColorSpace = colorSpace;
    ApplySettings();
}

void* Texture::GetNativeTexturePtr() const
{
    GfxDevice* device = Device();
    return device != nullptr ? device->GetNativeTextureHandle(m_TexID) : nullptr;
}

bool Texture::HasPersistentData() const
{
    PersistentManager* persistent = GetPersistentManagerPtr();
    return IsPersistent() && persistent != nullptr && persistent->IsObjectAvailable(GetInstanceID());
}

void Texture::SetTexelSize(int32_t width, int32_t height)
{
    // A side of 256 gives 0.00390625. Zero or a negative side gives 1 and so avoids a division by
    // zero.
    m_TexelSizeX = width > 0 ? 1.0f / float(width) : 1.0f;
    m_TexelSizeY = height > 0 ? 1.0f / float(height) : 1.0f;
}

void Texture::RegisterTextureID(TextureID id)
{
    if (id == 0)
        return;
    // Makes the map if no start-up hook has run yet. An ID that already has an entry passes to
    // this texture.
    CreateTextureObjectIDMap();
    (*s_IDMap)[id] = this;
}

void Texture::UnregisterTextureID(TextureID id)
{
    if (s_IDMap == nullptr || id == 0)
        return;
    auto it = s_IDMap->find(id);
    // The entry may have passed to another texture registered under the same ID since; that one
    // must stay.
    if (it != s_IDMap->end() && it->second == this)
        s_IDMap->erase(it);
}

Texture* Texture::FindTextureByID(TextureID id)
{
    if (s_IDMap == nullptr)
        return nullptr;
    auto it = s_IDMap->find(id);
    return it != s_IDMap->end() ? it->second : nullptr;
}

// ---- Asynchronous uploads ---------------------------------------------------------------------------------

void Texture::CreateAsyncUploadInstruction(int32_t argumentA, int32_t argumentB)
{
    AsyncUploadManager* manager = GetAsyncUploadManager();
    // The same test as in AwaitAsyncUpload, so a texture without a resource file neither queues a
    // request nor waits for one.
    if (m_StreamData.path.empty())
        return;
    AsyncUploadRequest* request = manager->AllocateRequest(argumentA, argumentB);
    if (request == nullptr)
        return;
    request->textureID = m_TexID;
    request->name = GetName();
    request->dataWidth = GetDataWidth();
    request->dataHeight = GetDataHeight();
    request->argumentA = argumentA;
    request->argumentB = argumentB;
    request->mipBias = m_TextureSettings.m_MipBias;
    const uint32_t colorSpace = GetColorSpace() == 1 ? uint32_t(m_ColorSpace) : 0u;
    // Packs the mip count into bits 0-7, aniso 8-13, dimension 14-17, usage mode 18-21, filter
    // 22-24, wrap 25-26 and colour space 27-28. Ten mips, aniso 1 and filter 1 with the rest zero
    // give 0x40010A. The masks keep a large value out of its neighbour's bits.
    request->flags = (uint32_t(CountMipmaps()) & 0xFF) | ((uint32_t(m_TextureSettings.m_Aniso) & 0x3F) << 8) | ((uint32_t(GetDimension()) & 0xF) << 14) |
                     ((uint32_t(m_LightmapFormat) & 0xF) << 18) | ((uint32_t(m_TextureSettings.m_FilterMode) & 0x7) << 22) |
                     ((uint32_t(m_TextureSettings.m_WrapMode) & 0x3) << 25) | ((colorSpace & 0x3) << 27);
    request->owner = this;
    // Comes after the common fields, because an override reads argumentA and rewrites parts of
    // flags, and before QueueRequest, after which the request belongs to the upload manager's
    // work.
    FillAsyncUploadInstruction(*request);
    m_AsyncUpload = request;
    m_AsyncUploadFence = manager->QueueRequest(request);
}

bool Texture::AwaitAsyncUpload()
{
    // False tells the caller that the pixels are not streamed and that it has to upload them
    // itself.
    if (m_StreamData.path.empty())
        return false;
    // Registered here and not when the request is made: that happens on the loading thread, and
    // the map has no lock.
    RegisterTextureID(m_TexID);
    AsyncUploadManager* manager = GetAsyncUploadManager();
    if (m_AsyncUpload != nullptr)
    {
        // The device's order: the texture, the request, the sequence kept, the buffer budget
        // (the current quality level's, read now: a level applied since the last frame counts).
        if (!manager->IsRequestDone(m_AsyncUpload, m_AsyncUploadFence))
            if (GfxDevice* device = Device())
                device->FinishAsyncUploads(m_TexID, m_AsyncUpload, static_cast<int>(m_AsyncUploadFence), GetCurrentAsyncUploadBufferSizeMB());
        m_AsyncUpload = nullptr;
        m_AsyncUploadFence = 0;
        return true;
    }
    ErrorStringObject("No texture data available. Please mark the texture readable or don't instantiate it.", GetInstanceID());
    // True even after the error: the texture counts as streamed, and the caller must not try an
    // upload from memory.
    return true;
}

bool Texture::ReloadFromDisk(bool hasPixelData, bool isReadable)
{
    // False sends the caller on to an upload from the CPU pixels.
    if (hasPixelData || isReadable)
        return false;
    // Reading the object again overwrites m_TextureSettings with the file's values, so the current
    // ones are kept aside and put back.
    const GLTextureSettings settings = m_TextureSettings;
    if (IsPersistent())
        if (PersistentManager* persistent = GetPersistentManagerPtr())
            persistent->ReloadFromDisk(*this);
    m_TextureSettings = settings;
    ApplySettings();
    return true;
}

// ---- Process-wide state --------------------------------------------------------------------------------------

void Texture::SetGlobalAnisoLimits(int32_t minimum, int32_t maximum)
{
    // Only stores the limits. They reach a texture at its next Apply, which
    // SetAnisotropicFiltering brings about by its own walk.
    gUserMinAniso = minimum;
    gUserMaxAniso = maximum;
    if (minimum <= 0)
        ErrorString("gUserMinAniso < 1");
    if (maximum > 16)
        ErrorString("gUserMaxAniso > 16");
}

void Texture::GetGlobalAnisoLimits(int32_t& minimum, int32_t& maximum)
{
    minimum = gUserMinAniso;
    maximum = gUserMaxAniso;
}

int32_t Texture::GetAnisotropicFiltering()
{
    return s_AnisoMode;
}

void Texture::SetAnisotropicFiltering(int32_t mode, bool force)
{
    // force reapplies an unchanged mode, which also replaces limits set directly through
    // SetGlobalAnisoLimits.
    if (mode == s_AnisoMode && !force)
        return;
    s_AnisoMode = mode;
    if (mode == 0)
        SetGlobalAnisoLimits(1, 1);
    else if (mode == 1)
        SetGlobalAnisoLimits(1, kForcedMaxAniso);
    else
        SetGlobalAnisoLimits(kForcedMinAniso, kForcedMaxAniso);
    // Runs after the limits are set, because each Apply reads them.
    ForEachTexture([](Texture& t, void*) { t.ApplySettings(); }, nullptr);
}

int32_t Texture::GetMasterTextureLimit()
{
    return s_MasterTextureLimit;
}

void Texture::SetMasterTextureLimit(int32_t limit, bool reloadTextures)
{
    if (limit == s_MasterTextureLimit)
        return;
    // Without reloadTextures the textures keep their present levels, and the new limit counts from
    // their next upload.
    s_MasterTextureLimit = limit;
    if (reloadTextures)
        ForEachTexture(
            [](Texture& t, void*) {
                // Asked before the unload: a texture whose pixels cannot be had again would
                // otherwise lose its only copy.
                if (IsProceduralTexture(t) || !t.HasReloadableData())
                    return;
                t.UnloadFromGfxDevice(false);
                t.UploadToGfxDevice();
            },
            nullptr);
    RefreshDependents(true, true);
}

void Texture::ReloadAll(bool unload, bool load, bool forceUnloadAll)
{
    // The callbacks are plain function pointers and cannot capture, so the force flag travels
    // through the user pointer.
    struct Args
    {
        bool unload, load, force;
    } args{ unload, load, forceUnloadAll };
    // Every unload first: a stale device name is never freed after a new texture may have it.
    if (unload)
        ForEachTexture(
            [](Texture& t, void* user) {
                if (!IsProceduralTexture(t))
                    t.UnloadFromGfxDevice(static_cast<Args*>(user)->force);
            },
            &args);
    if (load)
        ForEachTexture(
            [](Texture& t, void*) {
                if (!IsProceduralTexture(t))
                    t.UploadToGfxDevice();
            },
            nullptr);
    RefreshDependents(unload, load);
}

void Texture::ClampFilterForRenderFormat(GLTextureSettings& settings, int32_t format)
{
    const GraphicsCaps& caps = GetGraphicsCapabilities();
    // Formats not listed below keep their filter. The mode is only ever lowered to point
    // filtering, never raised again.
    bool filterable = true;
    switch (format)
    {
    // This format needs shadow samplers as well as half-float filtering.
    case 1: filterable = caps.gl.hasHalfLinearFiltering && caps.gl.hasShadowSamplers; break;
    case 2: case 3: case 13: case 15: filterable = caps.gl.hasHalfLinearFiltering; break;
    case 11: case 12: case 14: filterable = caps.gl.hasFloatLinearFiltering; break;
    default: break;
    }
    if (!filterable)
        settings.m_FilterMode = kTexFilterNearest;
}

bool IsHDRRenderTextureFormat(int32_t format)
{
    switch (format)
    {
    case 1: case 2: case 3: case 11: case 12: case 13: case 14: case 15: case 22: return true;
    default: return false;
    }
}

bool IsCompareRenderTextureFormat(int32_t format)
{
    return format == 1 || format == 3;
}
