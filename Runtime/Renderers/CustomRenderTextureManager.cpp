/*
 * Draws the content of registered custom render textures, at most once per frame unless forced.
 * Textures sit on lists by what they need, and Update walks these in a fixed order: dependency
 * refresh, a per-texture step, initialization, then updates sorted so that a sampled texture comes
 * before the one sampling it. RebuildZones turns stored zones into three parallel arrays plus
 * batches, which DrawUpdate later consumes by a running offset, so arrays and batches have to
 * change together. With double buffering, draws go to the second buffer while the material reads
 * the texture itself.
 */
#include "Runtime/Renderers/CustomRenderTextureManager.h"

#include "Runtime/Camera/Blit.h"
#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Meshes/Renderers/ImmediateDraws.h"
#include "Runtime/Objects/DestroyObject.h"
#include "Runtime/PlayerLoop/TimeManager.h"
#include "Runtime/Renderers/CustomRenderTexture.h"
#include "Runtime/Shading/GlobalShaderContext.h"
#include "Runtime/Shading/Material.h"
#include "Runtime/Shading/ScriptMapper.h"
#include "Runtime/Shading/Shader.h"
#include "Runtime/Textures/TextureCopy.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace crtmanager_detail
{
// Null until CreateCustomRenderTextureManager runs and again after the destroy call, so the free
// functions here test it before use.
CustomRenderTextureManager* s_Manager = nullptr;

struct PropertyIDs
{
    FastPropertyName centers = FastPropertyName::IndexOf("CustomRenderTextureCenters");
    FastPropertyName sizesAndRotations = FastPropertyName::IndexOf("CustomRenderTextureSizesAndRotations");
    FastPropertyName primitiveIDs = FastPropertyName::IndexOf("CustomRenderTexturePrimitiveIDs");
    FastPropertyName parameters = FastPropertyName::IndexOf("CustomRenderTextureParameters");
    FastPropertyName info = FastPropertyName::IndexOf("_CustomRenderTextureInfo");
    FastPropertyName self2D = FastPropertyName::IndexOf("_SelfTexture2D");
    FastPropertyName self3D = FastPropertyName::IndexOf("_SelfTexture3D");
    FastPropertyName selfCube = FastPropertyName::IndexOf("_SelfTextureCube");
    FastPropertyName color = FastPropertyName::IndexOf("_Color");
    FastPropertyName mainTex = FastPropertyName::IndexOf("_MainTex");
};
// The names are looked up on the first call and kept for the life of the process. The manager's
// constructor makes that first call, so no draw pays for the lookup.
const PropertyIDs& IDs()
{
    static const PropertyIDs ids;
    return ids;
}

void AddUnique(dynamic_array<CustomRenderTexture*>& list, CustomRenderTexture* texture)
{
    if (std::find(list.begin(), list.end(), texture) == list.end())
        list.push_back(texture);
}
void Remove(dynamic_array<CustomRenderTexture*>& list, CustomRenderTexture* texture)
{
    list.erase(std::remove(list.begin(), list.end(), texture), list.end());
}

// A zone can name the default pass in two ways, as -1 or by its number. With a shader pass of 2,
// both -1 and 2 count as default.
bool IsDefaultPass(int32_t pass, uint32_t shaderPass) { return pass == -1 || static_cast<uint32_t>(pass) == shaderPass; }

// Appends one quad to the three arrays and counts it in a batch. The arrays grow in step, one
// entry each per call, and the batch counts add up to their length; DrawUpdate relies on both to
// find where a batch starts.
void AddZone(CustomRenderTexture& texture, const Vector4f& center, const Vector4f& sizeAndRotation, int32_t primitive, int32_t pass, bool needSwap)
{
    texture.m_ZoneCenters.push_back(center);
    texture.m_ZoneSizesAndRotations.push_back(sizeAndRotation);
    texture.m_ZonePrimitiveIDs.push_back(static_cast<float>(primitive));
    if (!texture.m_ZoneBatches.empty())
    {
        UpdateZoneBatch& last = texture.m_ZoneBatches.back();
        // Two spellings of the default pass may share a batch, which saves a draw call. With
        // shader pass 2, a zone of pass -1 followed by one of pass 2 gives one batch of two zones.
        const bool samePass = pass == last.passIndex || (IsDefaultPass(pass, texture.m_ShaderPass) && IsDefaultPass(last.passIndex, texture.m_ShaderPass));
        // Only the last batch can grow, so zones keep their stored order, which matters where they
        // overlap. Twenty zones of one pass without a swap become a batch of 16 and one of 4. A
        // zone that needs a swap has to open a batch, as the buffer copy can happen only between
        // draw calls.
        if (last.zoneCount < CustomRenderTextureManager::kMaxZonesPerBatch && !needSwap && samePass)
        {
            ++last.zoneCount;
            return;
        }
    }
    texture.m_ZoneBatches.push_back(UpdateZoneBatch{ pass, 1, needSwap });
}

// A (1 if pixel space, slice fraction, 1 if volume, 0) parameter vector.
void SetSliceParameters(Material& material, const CustomRenderTexture& texture, int32_t index)
{
    // The slice fraction is the index over the depth: slice 2 of a volume 8 deep gives 0.25. It
    // marks the near side of the slice, not its middle.
    const float depth = static_cast<float>(texture.GetImageDepth());
    const float parameters[4] = { texture.m_UpdateZoneSpace == CustomRenderTexture::kZoneSpacePixel ? 1.0f : 0.0f,
                                  static_cast<float>(index) / depth, texture.GetDimension() == kTexDim3D ? 1.0f : 0.0f, 0.0f };
    const float info[4] = { static_cast<float>(texture.GetDataWidth()), static_cast<float>(texture.GetDataHeight()), depth, static_cast<float>(index) };
    material.SetSheetVector(IDs().parameters, parameters);
    material.SetSheetVector(IDs().info, info);
}

// The target of element i: the second buffer when there is one in use, else the texture.
void ActivateElement(RenderTexture* target, const CustomRenderTexture& texture, int32_t index)
{
    // A face of -1 means no cube face, and the slice stays 0 except for volumes. The dimension is
    // taken from the texture even when the target is its second buffer.
    const bool cube = texture.GetDimension() == kTexDimCube;
    RenderTexture::SetActive(target, 0, cube ? index : -1, texture.GetDimension() == kTexDim3D ? index : 0);
}

bool FaceMasked(const CustomRenderTexture& texture, int32_t index)
{
    // Bit i of the mask enables face i: a mask of 5 draws faces 0 and 2 and skips the others.
    // Textures that are not cubes ignore the mask.
    return texture.GetDimension() == kTexDimCube && (texture.m_CubemapFaceMask & (1u << index)) == 0;
}

const uint32_t kClearColorOnly = 1; // the device's clear flags: bit 0 colour, bit 1 depth, bit 2 stencil

GfxDevice* DrawingDevice() { return IsGfxDeviceCreated() ? GetMainGfxDevice() : nullptr; }

// The device's creation list (also run after a lost device has made its resources again): the
// textures' contents and the blit resources belonged to the device that went.
void ReinitializeAllForNewDevice()
{
    if (s_Manager != nullptr)
        s_Manager->ReinitializeAll();
}
} // namespace crtmanager_detail

using namespace crtmanager_detail;

CustomRenderTextureManager::CustomRenderTextureManager()
{
    for (dynamic_array<CustomRenderTexture*>& list : m_Lists)
        list.set_memory_label(kMemRenderer);
    (void)IDs();
}

CustomRenderTextureManager::~CustomRenderTextureManager() = default;

CustomRenderTextureManager* GetCustomRenderTextureManagerPtr() { return s_Manager; }
void CreateCustomRenderTextureManager()
{
    // A second call keeps the existing manager, so its lists survive and the device callback is
    // not registered twice.
    if (s_Manager != nullptr)
        return;
    s_Manager = ORVEX_NEW(CustomRenderTextureManager, kMemRenderer)();
    g_GfxDeviceCreatedCallbacks.Register(&ReinitializeAllForNewDevice);
}
void DestroyCustomRenderTextureManager()
{
    if (s_Manager != nullptr)
        g_GfxDeviceCreatedCallbacks.Unregister(&ReinitializeAllForNewDevice);
    ORVEX_DELETE(s_Manager, kMemRenderer);
    s_Manager = nullptr;
}

void UpdateCustomRenderTexturesForFrame()
{
    GfxDevice* device = DrawingDevice();
    // A device in an invalid state skips the frame without touching the lists, so pending work
    // waits for a frame that can draw.
    if (s_Manager != nullptr && device != nullptr && device->IsValidState())
        s_Manager->Update(false);
}

void CustomRenderTextureManager::PresetMaterialArrays(CustomRenderTexture& texture)
{
    Material* material = texture.GetMaterial();
    if (material == nullptr)
        return;
    // One block of zeros serves all three arrays: 16 vectors of 4 floats take all 64, and the
    // primitive IDs use the first 16. The arrays are set at the full batch size, while DrawUpdate
    // later passes only as many entries as the batch has zones.
    const float zeros[kMaxZonesPerBatch * 4] = {};
    material->SetVectorArray(IDs().centers, zeros, kMaxZonesPerBatch);
    material->SetVectorArray(IDs().sizesAndRotations, zeros, kMaxZonesPerBatch);
    material->SetFloatArray(IDs().primitiveIDs, zeros, kMaxZonesPerBatch);
}

void CustomRenderTextureManager::Register(CustomRenderTexture& texture)
{
    // Registering twice changes nothing; in particular it does not schedule the texture again.
    if (std::find(m_Lists[kListAll].begin(), m_Lists[kListAll].end(), &texture) != m_Lists[kListAll].end())
        return;
    PresetMaterialArrays(texture);
    Material* material = texture.GetMaterial();
    Shader* shader = material != nullptr ? material->GetShader() : nullptr;
    // Only a shader that exists and is unsupported keeps the texture out. One with no material, or
    // with a material that has no shader, is still registered, since it can be initialised from a
    // colour or texture.
    if (shader != nullptr && !shader->IsSupported())
    {
        material->EnsurePropertiesBuilt();
        return;
    }
    // The dependency sets are filled by the refresh at the start of the next Update, before any
    // sorting reads them.
    m_Lists[kListPendingRefresh].push_back(&texture);
    m_Lists[kListAll].push_back(&texture);
    Schedule(texture);
}

void CustomRenderTextureManager::Unregister(CustomRenderTexture& texture)
{
    // The lists hold plain pointers, so a texture has to leave all of them before it is destroyed.
    for (dynamic_array<CustomRenderTexture*>& list : m_Lists)
        Remove(list, &texture);
    // Only this texture's own sets are emptied. Its ID may remain in the sets of others, where
    // SortByDependencies skips an ID that no longer resolves.
    texture.m_DependsOn.clear();
    texture.m_Dependents.clear();
}

void CustomRenderTextureManager::Schedule(CustomRenderTexture& texture)
{
    const int32_t init = texture.m_InitializationMode, update = texture.m_UpdateMode;
    // A realtime texture is drawn from its every-frame list, so a leftover pending entry would
    // draw it twice in one frame. In the other modes a request already queued is kept.
    if (update == CustomRenderTexture::kUpdateRealtime)
        Remove(m_Lists[kListPendingUpdate], &texture);
    if (init == CustomRenderTexture::kUpdateRealtime)
        Remove(m_Lists[kListPendingInitialization], &texture);
    // Leaving the every-frame lists first lets this be called again after a mode change: a texture
    // switched from realtime to on demand ends up on neither of them.
    Remove(m_Lists[kListUpdateEveryFrame], &texture);
    Remove(m_Lists[kListInitializeEveryFrame], &texture);
    if (init == CustomRenderTexture::kUpdateRealtime)
        AddUnique(m_Lists[kListInitializeEveryFrame], &texture);
    else if (init == CustomRenderTexture::kUpdateOnLoad)
        AddUnique(m_Lists[kListPendingInitialization], &texture);
    if (update == CustomRenderTexture::kUpdateRealtime)
    {
        AddUnique(m_Lists[kListUpdateEveryFrame], &texture);
        // The texture was added at the end of the list, which may be ahead of nothing that samples
        // it, so the next Update sorts the list again.
        m_ResortUpdateList = true;
    }
    else if (update == CustomRenderTexture::kUpdateOnLoad)
        AddUnique(m_Lists[kListPendingUpdate], &texture);
}

void CustomRenderTextureManager::MakeResources()
{
    // The material is held by ID and may already be gone, in which case there is nothing to
    // destroy.
    if (Material* previous = m_BlitMaterial)
        DestroyObjectHighLevel(previous, true);
    Shader* shader = GetScriptMapper() != nullptr ? GetScriptMapper()->FindShader("Hidden/BlitCopy") : nullptr;
    // Without the shader the blit material stays null, and DrawInitialization then clears to the
    // initial colour instead of copying the texture.
    m_BlitMaterial = PPtr<Material>(shader != nullptr ? Material::CreateMaterial(shader, kHideAndDontSave) : nullptr);
    m_DepthState = nullptr;
    // The device is remembered even when it is null. Update compares it with the current one, so
    // the resources are made again once a device appears or is replaced, and not on each frame
    // without one.
    m_ResourcesDevice = DrawingDevice();
    if (m_ResourcesDevice != nullptr)
    {
        DepthStateDesc always;
        always.depthWrite = 0;
        always.depthFunc = 8;
        m_DepthState = m_ResourcesDevice->CreateDepthState(always);
    }
    m_ResourcesMade = true;
}

void CustomRenderTextureManager::ReinitializeAll()
{
    MakeResources();
    for (CustomRenderTexture* texture : m_Lists[kListAll])
    {
        PresetMaterialArrays(*texture);
        // Realtime textures need no entry because their every-frame lists draw them anyway.
        // On-demand ones are queued too, since their content has to be drawn again.
        if (texture->m_InitializationMode != CustomRenderTexture::kUpdateRealtime)
            AddUnique(m_Lists[kListPendingInitialization], texture);
        if (texture->m_UpdateMode != CustomRenderTexture::kUpdateRealtime)
            AddUnique(m_Lists[kListPendingUpdate], texture);
    }
}

void CustomRenderTextureManager::Update(bool force)
{
    TimeManager* time = GetTimeManagerIfExists();
    const int32_t frame = time != nullptr ? time->GetFrameCount() : 0;
    const int32_t timeID = time != nullptr ? time->GetInstanceID() : 0;
    // The frame number alone is not enough, as a new time manager may reach the same count.
    // Without a time manager both values are 0: the first call runs, because the last frame starts
    // at -1, and later calls need force.
    if (frame == m_LastFrame && timeID == m_LastTimeManagerID && !force)
        return;
    m_LastFrame = frame;
    m_LastTimeManagerID = timeID;
    // The depth state belongs to the device it was made on.
    if (!m_ResourcesMade || m_ResourcesDevice != DrawingDevice())
        MakeResources();

    // Copies: a refresh or a draw may register or drop textures on these lists.
    dynamic_array<CustomRenderTexture*> work(kMemTempAlloc);
    // The list is emptied before the refreshes run, so a texture registered by one of them stays
    // queued for the next Update instead of being lost.
    work.assign(m_Lists[kListPendingRefresh].begin(), m_Lists[kListPendingRefresh].end());
    m_Lists[kListPendingRefresh].clear();
    for (CustomRenderTexture* texture : work)
        texture->RefreshDependencies();
    const float deltaTime = time != nullptr ? time->GetDeltaTime() : 0.0f;
    work.assign(m_Lists[kListAll].begin(), m_Lists[kListAll].end());
    // Every texture is stepped before any drawing starts, so surfaces, zones and second buffers
    // are up to date before another texture samples them.
    for (CustomRenderTexture* texture : work)
        StepTexture(*texture, deltaTime);

    // Initialization comes before the updates because an update may read the content it leaves.
    // Run the other way round, it would wipe out the update of the same frame.
    work.assign(m_Lists[kListPendingInitialization].begin(), m_Lists[kListPendingInitialization].end());
    InitializeList(work);
    work.assign(m_Lists[kListInitializeEveryFrame].begin(), m_Lists[kListInitializeEveryFrame].end());
    InitializeList(work);

    // The pending list is refilled from frame to frame and so is sorted each time, whereas the
    // every-frame list keeps its order until Schedule flags a change.
    SortByDependencies(m_Lists[kListPendingUpdate]);
    work.assign(m_Lists[kListPendingUpdate].begin(), m_Lists[kListPendingUpdate].end());
    UpdateList(work);
    if (m_ResortUpdateList)
        SortByDependencies(m_Lists[kListUpdateEveryFrame]);
    work.assign(m_Lists[kListUpdateEveryFrame].begin(), m_Lists[kListUpdateEveryFrame].end());
    UpdateList(work);

    m_Lists[kListPendingUpdate].clear();
    m_Lists[kListPendingInitialization].clear();
    m_ResortUpdateList = false;
}

void CustomRenderTextureManager::StepTexture(CustomRenderTexture& texture, float deltaTime)
{
    // Time is added for every registered texture, but only UpdateList reads it, for realtime
    // textures with a period.
    texture.m_TimeAccumulator += deltaTime;
    if (!texture.IsCreated())
        texture.Create();
    if (texture.m_ZonesDirty)
        RebuildZones(texture);
    // The second buffer has to match this texture's description, so it is adjusted after the
    // texture has been created.
    texture.UpdateDoubleBuffer();
    Material* material = texture.GetMaterial();
    Material* initMaterial = texture.GetInitializationMaterial();
    // The stored CRC is from the last refresh. RefreshDependencies below stores the new one, so
    // one edit of the material triggers one update rather than one per frame.
    const bool materialChanged = material != nullptr && material->ComputeCRC() != texture.m_MaterialCRC;
    const bool initChanged = texture.m_InitSource == CustomRenderTexture::kInitSourceMaterial && initMaterial != nullptr &&
                             initMaterial->ComputeCRC() != texture.m_InitMaterialCRC;
    if (materialChanged || initChanged)
    {
        texture.RefreshDependencies();
        // A realtime texture is left out, as it already updates from its own list and picks up the
        // change there.
        if (texture.m_UpdateMode != CustomRenderTexture::kUpdateRealtime)
            AddUnique(m_Lists[kListPendingUpdate], &texture);
    }
}

void CustomRenderTextureManager::RebuildZones(CustomRenderTexture& texture)
{
    texture.m_ZoneCenters.clear();
    texture.m_ZoneSizesAndRotations.clear();
    texture.m_ZonePrimitiveIDs.clear();
    texture.m_ZoneBatches.clear();
    const float w = static_cast<float>(texture.GetDataWidth()), h = static_cast<float>(texture.GetDataHeight()),
                d = static_cast<float>(texture.GetImageDepth());
    const bool pixels = texture.m_CurrentUpdateZoneSpace == CustomRenderTexture::kZoneSpacePixel;
    // No stored zones means one zone over the whole texture with the default pass. At 256 by 128
    // in pixel space its centre is (128, 64) and its size (256, 128).
    if (texture.m_UpdateZones.empty())
    {
        if (pixels)
            AddZone(texture, Vector4f(w / 2, h / 2, d / 2, 0), Vector4f(w, h, d, 0), 0, -1, false);
        else
            AddZone(texture, Vector4f(0.5f, 0.5f, 0.5f, 0), Vector4f(1, 1, 1, 0), 0, -1, false);
    }
    for (size_t i = 0; i < texture.m_UpdateZones.size(); ++i)
    {
        const UpdateZoneInfo& zone = texture.m_UpdateZones[i];
        const Vector3f& c = zone.updateZoneCenter;
        const Vector3f& s = zone.updateZoneSize;
        const Vector4f size(s.x, s.y, s.z, zone.rotation);
        const int32_t primitive = static_cast<int32_t>(i);
        AddZone(texture, Vector4f(c.x, c.y, c.z, 0), size, primitive, zone.passIndex, zone.needSwap);
        if (!texture.m_WrapUpdateZones)
            continue;
        // A zone crossing an edge is drawn again moved by one texture size, so that it wraps.
        const float u = pixels ? c.x / w : c.x, v = pixels ? c.y / h : c.y;
        // The shift is in the zone's own units, since it is added to the stored centre, while the
        // edge tests below work on normalised values.
        const float dx = pixels ? w : 1.0f, dy = pixels ? h : 1.0f;
        // The reach in the same units as (u, v): a pixel size compared with a normalised
        // centre would make every pixel-space zone wrap on all sides.
        const float hx = (pixels ? s.x / w : s.x) / 2, hy = (pixels ? s.y / h : s.y) / 2;
        // Half the diagonal bounds the quad at whatever angle it is rotated, at the price of some
        // copies that end up outside. A zone at (0.9, 0.5) sized (0.4, 0.2) has r of about 0.22,
        // so it crosses only the right edge and is repeated at x = -0.1. A zone over the whole
        // texture crosses all four sides and gets eight copies.
        const float r = std::sqrt(hx * hx + hy * hy);
        const bool right = u + r > 1.0f, left = u - r < 0.0f, top = v + r > 1.0f, bottom = v - r < 0.0f;
        // A copy keeps the primitive index of its zone, so the shader sees the same ID for the
        // original and its wrapped parts.
        const auto copy = [&](bool when, float ox, float oy) {
            if (when)
                AddZone(texture, Vector4f(c.x + ox, c.y + oy, c.z, 0), size, primitive, zone.passIndex, zone.needSwap);
        };
        copy(right, -dx, 0);
        copy(left, +dx, 0);
        copy(top, 0, -dy);
        copy(bottom, 0, +dy);
        // A zone near a corner also shows up in the opposite corner, which the two straight shifts
        // do not cover.
        copy(right && top, -dx, -dy);
        copy(right && bottom, -dx, +dy);
        copy(left && top, +dx, -dy);
        copy(left && bottom, +dx, +dy);
    }
    texture.m_ZonesDirty = false;
}

bool CustomRenderTextureManager::GetUpdateIndexRange(const CustomRenderTexture& texture, int32_t& begin, int32_t& end)
{
    const int32_t depth = texture.GetImageDepth();
    begin = 0;
    end = 1;
    if (texture.GetDimension() == kTexDimCube)
        end = 6;
    else if (texture.GetDimension() == kTexDim3D)
    {
        end = depth;
        if (!texture.m_UpdateZones.empty())
        {
            // Pixel-space depths already count slices, while normalised ones are scaled by the
            // depth. In a volume of 8, a centre of 0.5 with a size of 0.5 starts at 0.25 * 8 = 2
            // and is 4 long, giving the range [2, 6).
            const float scale = texture.m_CurrentUpdateZoneSpace == CustomRenderTexture::kZoneSpacePixel ? 1.0f : static_cast<float>(depth);
            // The inverted start lets the first zone set both ends. If every zone is skipped the
            // range stays inverted and the result is false.
            begin = INT32_MAX;
            end = INT32_MIN;
            for (const UpdateZoneInfo& zone : texture.m_UpdateZones)
            {
                // Truncation toward zero, in double so that no stored value overflows the cast.
                const double startValue = std::trunc(double(zone.updateZoneCenter.z - zone.updateZoneSize.z / 2) * scale);
                const double lengthValue = std::trunc(double(zone.updateZoneSize.z) * scale);
                const double endValue = startValue + lengthValue;
                // A zone of no number covers no slice, nor one whose infinite start and length
                // cancel out.
                if (std::isnan(startValue) || std::isnan(endValue))
                    continue;
                const double zoneStart = std::clamp(startValue, -1e9, 1e9), zoneEnd = std::clamp(endValue, -1e9, 1e9);
                begin = std::min(begin, static_cast<int32_t>(zoneStart));
                // The result is one range spanning all zones, so slices in a gap between two zones
                // are included as well.
                end = std::max(end, static_cast<int32_t>(zoneEnd));
            }
            // Zones reaching past the volume draw only the slices it has.
            begin = std::max(begin, 0);
            end = std::min(end, depth);
        }
    }
    return begin < end;
}

void CustomRenderTextureManager::SortByDependencies(dynamic_array<CustomRenderTexture*>& textures)
{
    // Level: the longest chain of textures sampled below this one. A cycle is cut where it
    // closes (its textures then keep some order among themselves).
    std::map<int32_t, int32_t> levels;
    const auto level = [&levels](auto&& self, const CustomRenderTexture& texture) -> int32_t {
        const int32_t id = texture.GetInstanceID();
        const auto found = levels.find(id);
        // Levels found earlier in the call are reused, so a texture sampled by many others is
        // worked out once.
        if (found != levels.end())
            return found->second;
        levels[id] = 0; // in progress: a cycle back here counts as no further dependency
        int32_t result = 0;
        // The walk follows sampled textures even when they are not in the list being sorted. If A
        // samples B and B samples C, the levels are C 0, B 1 and A 2, and A still sorts after C
        // when B is absent.
        for (int32_t source : texture.m_DependsOn)
            if (const CustomRenderTexture* sampled = PPtr<CustomRenderTexture>::Dereference(source))
                result = std::max(result, self(self, *sampled) + 1);
        levels[id] = result;
        return result;
    };
    dynamic_array<std::pair<int32_t, CustomRenderTexture*>> keyed(kMemTempAlloc);
    for (CustomRenderTexture* texture : textures)
        keyed.push_back({ level(level, *texture), texture });
    // A stable sort keeps textures of equal level in their list order, so the drawing order does
    // not shift between frames.
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (size_t i = 0; i < keyed.size(); ++i)
        textures[i] = keyed[i].second;
}

void CustomRenderTextureManager::InitializeList(const dynamic_array<CustomRenderTexture*>& textures)
{
    if (textures.empty())
        return;
    RenderTexture* saved = RenderTexture::GetActive();
    for (CustomRenderTexture* texture : textures)
    {
        // A texture whose surfaces could not be made is skipped: activating it would draw into
        // the back buffer instead.
        if (!texture->IsCreated())
            continue;
        const int32_t count = texture->GetElementCount();
        for (int32_t i = 0; i < count; ++i)
        {
            if (FaceMasked(*texture, i))
                continue;
            RenderTexture* second = texture->m_DoubleBuffered ? texture->m_SecondBuffer : nullptr;
            ActivateElement(second != nullptr ? second : texture, *texture, i);
            DrawInitialization(*texture, i);
            // Both buffers start with the initial content: the next update copies the second
            // buffer into the texture first.
            if (second != nullptr)
            {
                ActivateElement(texture, *texture, i);
                DrawInitialization(*texture, i);
            }
        }
    }
    RenderTexture::SetActive(saved);
}

// Expects InitializeList to have activated the target, which it reads back here and which the
// clear also acts on. A material source without a material falls through to the texture, and
// without a texture or blit material to a plain clear.
void CustomRenderTextureManager::DrawInitialization(CustomRenderTexture& texture, int32_t index)
{
    GlobalShaderContext& context = GetGlobalShaderContext();
    Material* initMaterial = texture.GetInitializationMaterial();
    Texture* initTexture = texture.GetInitializationTexture();
    RenderTexture* target = RenderTexture::GetActive();
    const int32_t slice = texture.GetDimension() == kTexDim3D ? index : 0;
    const int32_t face = texture.GetDimension() == kTexDimCube ? index : -1;
    if (texture.m_InitSource == CustomRenderTexture::kInitSourceMaterial && initMaterial != nullptr)
    {
        SetSliceParameters(*initMaterial, texture, index);
        Graphics::Blit(context, nullptr, target, slice, *initMaterial, 0, MakeBlitFlags(kBlitKeepViewport, face));
    }
    else if (Material* blit = initTexture != nullptr ? static_cast<Material*>(m_BlitMaterial) : nullptr)
    {
        blit->SetColor(IDs().color, texture.m_InitColor);
        blit->SetTexture(IDs().mainTex, initTexture);
        Graphics::Blit(context, initTexture, target, slice, *blit, 0, MakeBlitFlags(kBlitKeepViewport | kBlitSetMainTexture, face));
    }
    else if (GfxDevice* device = DrawingDevice())
    {
        const float color[4] = { texture.m_InitColor.r, texture.m_InitColor.g, texture.m_InitColor.b, texture.m_InitColor.a };
        device->Clear(kClearColorOnly, color, 1.0f, 0);
    }
}

void CustomRenderTextureManager::UpdateList(const dynamic_array<CustomRenderTexture*>& textures)
{
    if (textures.empty())
        return;
    RenderTexture* saved = RenderTexture::GetActive();
    for (CustomRenderTexture* texture : textures)
    {
        // With a period of 0.5 and frames of 0.2 the accumulator reads 0.2, 0.4, 0.6, so the third
        // frame draws. It then restarts from 0 and the extra 0.1 is dropped. A period of 0 draws
        // every frame.
        if (texture->m_UpdateMode == CustomRenderTexture::kUpdateRealtime && texture->m_UpdatePeriod > texture->m_TimeAccumulator)
            continue;
        if (!texture->IsCreated())
            continue;
        texture->m_TimeAccumulator = 0.0f;
        RenderTexture* second = texture->m_DoubleBuffered ? texture->m_SecondBuffer : nullptr;
        // The second buffer holds the latest result. Copying it into the texture first gives the
        // material that result to read while the new one is drawn into the second buffer.
        if (second != nullptr)
            CopyTexture(second, texture);
        int32_t begin = 0, end = 0;
        // Zones that cover no slice of the volume end the update here, after the timer reset, so
        // the texture waits a full period before it tries again.
        if (!GetUpdateIndexRange(*texture, begin, end))
            continue;
        for (int32_t i = begin; i < end; ++i)
        {
            ActivateElement(second != nullptr ? second : texture, *texture, i);
            if (!FaceMasked(*texture, i))
                DrawUpdate(*texture, i);
        }
    }
    RenderTexture::SetActive(saved);
}

void CustomRenderTextureManager::DrawUpdate(CustomRenderTexture& texture, int32_t index)
{
    Material* material = texture.GetMaterial();
    GfxDevice* device = DrawingDevice();
    if (material == nullptr || device == nullptr)
        return;
    device->SetViewport(RectInt{ 0, 0, texture.GetDataWidth(), texture.GetDataHeight() });
    SetSliceParameters(*material, texture, index);
    const bool doubleBuffered = texture.m_DoubleBuffered;
    const TextureDimension dimension = texture.GetDimension();
    // At most one of the three is set, the one matching the dimension. Without double buffering
    // all are null, since the texture is then the render target and cannot be read at the same
    // time.
    material->SetTexture(IDs().self2D, doubleBuffered && dimension == kTexDim2D ? &texture : nullptr);
    material->SetTexture(IDs().self3D, doubleBuffered && dimension == kTexDim3D ? &texture : nullptr);
    material->SetTexture(IDs().selfCube, doubleBuffered && dimension == kTexDimCube ? &texture : nullptr);
    if (m_DepthState != nullptr)
        device->SetDepthState(m_DepthState);

    Shader* shader = material->GetShader();
    const int32_t subShader = shader != nullptr ? shader->GetActiveSubShaderIndex() : 0;
    GlobalShaderContext& context = GetGlobalShaderContext();
    int32_t first = 0;
    for (size_t b = 0; b < texture.m_ZoneBatches.size(); ++b)
    {
        const UpdateZoneBatch& batch = texture.m_ZoneBatches[b];
        // The first batch needs no copy here because UpdateList made one before drawing. Later
        // swap batches copy what has been drawn so far into the texture, so that their zones can
        // read it, and then make the second buffer the target again.
        if (b != 0 && batch.swapFirst && doubleBuffered && texture.m_SecondBuffer != nullptr)
        {
            CopyTexture(texture.m_SecondBuffer, &texture);
            ActivateElement(texture.m_SecondBuffer, texture, index);
        }
        material->SetVectorArray(IDs().centers, &texture.m_ZoneCenters[first].x, batch.zoneCount);
        material->SetVectorArray(IDs().sizesAndRotations, &texture.m_ZoneSizesAndRotations[first].x, batch.zoneCount);
        material->SetFloatArray(IDs().primitiveIDs, &texture.m_ZonePrimitiveIDs[first], batch.zoneCount);
        const int32_t pass = batch.passIndex == -1 ? static_cast<int32_t>(texture.m_ShaderPass) : batch.passIndex;
        // The offset moves on before the pass is set, so a batch whose pass fails is skipped
        // without the next one reading the wrong zones.
        first += batch.zoneCount;
        if (material->SetPass(pass, context, subShader) < 0)
            continue;
        // Each zone is a quad of two triangles, six vertices, so a batch of 3 zones draws 18. The
        // material arrays set above hold the zone data for them.
        DrawProcedural(*device, kPrimitiveTriangles, 6 * batch.zoneCount, 1);
    }
}
