/*
 * Holds a reflection probe's settings, loads and saves them, and runs the probe's side of a
 * realtime refresh. The rendering is the manager's work: RequestRefresh only queues steps there,
 * and the pending flag, realtime cubemap and valid flag are state shared with it.
 * GetCurrentTexture reads that state to decide what the probe shows, with the baked texture
 * standing in until a realtime result is usable. ReleaseRealtimeCubemap gives the texture and
 * render targets back, which cleanup must do because the destructor frees nothing.
 */
#include "Runtime/Lighting/ReflectionProbe.h"

#include "Runtime/Core/FormatString.h"
#include "Runtime/Core/Logging.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Lighting/ReflectionProbeManager.h"
#include "Runtime/Math/ColorUtility.h"
#include "Runtime/Objects/DestroyObject.h"
#include "Runtime/Objects/GameObjectTransfer.h"
#include "Runtime/Renderers/RenderTexture.h"
#include "Runtime/Serialize/SerializedValueTypes.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "Runtime/Textures/Texture.h"
#include "Runtime/Transform/Transform.h"

#include <algorithm>
#include <cmath>

ORVEX_DEFINE_OBJECT_CLASS(ReflectionProbe)

const char* const kUnknownProbeMode = "Unknown probe mode: %d";
const char* const kProbeHDRNotSupported = "HDR Render Texture not supported, disabling HDR on reflection probe.";
const char* const kCubemapResolutionTooSmall =
    "The minimum cubemap resolution is %d. The reflection probe '%s' will use this resolution instead when baking the cubemap.";
const char* const kCubemapResolutionTooLarge =
    "The maximum cubemap resolution is %d. The reflection probe '%s' will use this resolution instead when baking the cubemap.";

namespace reflectionprobe_detail
{
constexpr int32_t kMinCubemapResolution = 16;
constexpr int32_t kMaxCubemapResolution = 2048;

template<class TF> inline constexpr bool kProbeSafeRead = std::is_same_v<TF, transfer::SafeRead>;

bool DefaultHDRFormatSupported()
{
    GfxDevice* device = IsGfxDeviceCreated() ? GetMainGfxDevice() : nullptr;
    if (device == nullptr)
        return false;
    const int32_t format = device->GetDefaultHdrTargetFormat();
    // The format is an index into the capability table, so the range tests must stay to the left
    // of the lookup.
    return format >= 0 && format < kRenderTextureFormatCount && GetGraphicsCapabilities().renderTextureFormatSupported[format];
}
} // namespace reflectionprobe_detail

using namespace reflectionprobe_detail;

ReflectionProbe::ReflectionProbe(MemLabelIdentifier label, ObjectCreationMode mode) : Behaviour(label, mode) {}

ReflectionProbe::~ReflectionProbe() = default;

// Repeats the header's member initialisers, so a changed default has to be changed in both places.
// Run-time state is left alone.
void ReflectionProbe::ResetToDefaults()
{
    m_Type = kTypeCube;
    m_Mode = kModeBaked;
    m_RefreshMode = kRefreshOnAwake;
    m_TimeSlicingMode = kAllFacesAtOnce;
    m_Resolution = 128;
    m_UpdateFrequency = 0;
    m_BoxSize = Vector3f(10, 10, 10);
    m_BoxOffset = Vector3f(0, 0, 0);
    m_NearClip = 0.3f;
    m_FarClip = 1000.0f;
    m_ShadowDistance = 100.0f;
    m_ClearFlags = 1;
    m_BackGroundColor = ColorRGBA(0.192157f, 0.301961f, 0.47451f, 0.0f);
    m_CullingMask = 0xFFFFFFFFu;
    m_IntensityMultiplier = 1.0f;
    m_BlendDistance = 1.0f;
    m_HDR = true;
    m_BoxProjection = false;
    m_RenderDynamicObjects = false;
    m_UseOcclusionCulling = true;
    m_Importance = 1;
    m_CustomBakedTexture = PPtr<Texture>();
    m_BakedTexture = PPtr<Texture>();
}

// The resolution is raised only to 2 here, while CreateRealtimeCubemap needs 16: a stored 8
// survives this and is raised when a texture is made.
void ReflectionProbe::CheckConsistency()
{
    Behaviour::CheckConsistency();
    // Written as what must hold, so that a stored NaN takes the lower limit too.
    m_Resolution = std::max(m_Resolution, 2);
    m_UpdateFrequency = std::max(m_UpdateFrequency, 0);
    if (!(m_NearClip > 0.01f))
        m_NearClip = 0.01f;
    if (!(m_ShadowDistance > 0.0f))
        m_ShadowDistance = 0.0f;
    // Has to follow the near plane's clamp, since the limit is built from it. With near 0.3 and
    // far 0.1 the far plane becomes 0.30001, so the depth range is not inverted.
    if (!(m_FarClip > m_NearClip + 0.00001f))
        m_FarClip = m_NearClip + 0.00001f;
    if (m_IntensityMultiplier < 0.0f)
        m_IntensityMultiplier = 0.0f;
    if (m_BlendDistance < 0.0f)
        m_BlendDistance = 0.0f;
    if (m_Importance < 0)
        m_Importance = 0;
}

template<class TransferFunction>
void ReflectionProbe::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(2);
    gameobjecttransfer_detail::TransferComponentFields(*this, transfer);
    Behaviour::Transfer(transfer);
    transfer.Transfer(m_Type, "m_Type");
    transfer.Transfer(m_Mode, "m_Mode");
    transfer.Transfer(m_RefreshMode, "m_RefreshMode");
    transfer.Transfer(m_TimeSlicingMode, "m_TimeSlicingMode");
    transfer.Transfer(m_Resolution, "m_Resolution");
    transfer.Transfer(m_UpdateFrequency, "m_UpdateFrequency");
    transfer.Transfer(m_BoxSize, "m_BoxSize");
    transfer.Transfer(m_BoxOffset, "m_BoxOffset");
    transfer.Transfer(m_NearClip, "m_NearClip");
    transfer.Transfer(m_FarClip, "m_FarClip");
    transfer.Transfer(m_ShadowDistance, "m_ShadowDistance");
    transfer.Transfer(m_ClearFlags, "m_ClearFlags");
    transfer.Transfer(m_BackGroundColor, "m_BackGroundColor");
    // Stored as a BitField rather than a plain integer. The copy back matters when reading; when
    // writing it returns the same bits.
    BitField mask{ m_CullingMask };
    transfer.Transfer(mask, "m_CullingMask");
    m_CullingMask = mask.m_Bits;
    transfer.Transfer(m_IntensityMultiplier, "m_IntensityMultiplier");
    transfer.Transfer(m_BlendDistance, "m_BlendDistance");
    transfer.Transfer(m_HDR, "m_HDR");
    transfer.Transfer(m_BoxProjection, "m_BoxProjection");
    transfer.Transfer(m_RenderDynamicObjects, "m_RenderDynamicObjects");
    transfer.Transfer(m_UseOcclusionCulling, "m_UseOcclusionCulling");
    transfer.Transfer(m_Importance, "m_Importance");
    // Four bools and a 16-bit importance come just before this, six bytes in all, so the stream
    // needs padding before the references.
    transfer.Align();
    transfer.Transfer(m_CustomBakedTexture, "m_CustomBakedTexture");
    transfer.Transfer(m_BakedTexture, "m_BakedTexture");
    // Decided at compile time, so other transfer kinds take the stored multiplier as it is. It
    // must come after the multiplier's own transfer, which would otherwise overwrite the converted
    // value.
    if constexpr (kProbeSafeRead<TransferFunction>)
    {
        // Older data stored the multiplier in linear terms.
        if (transfer.StoredVersionAtMost(1))
            m_IntensityMultiplier = LinearToGammaSpace(m_IntensityMultiplier);
    }
}
ORVEX_DEFINE_BINARY_TRANSFERS(ReflectionProbe)

void ReflectionProbe::AwakeAfterLoad(int32_t awakeMode)
{
    Behaviour::AwakeAfterLoad(awakeMode);
    m_NeedsDataUpdate = true;
    if (m_Mode == kModeRealtime && m_RefreshMode == kRefreshOnAwake)
    {
        // Outside play the old cubemap is dropped first, so the probe shows its baked texture
        // until the refresh delivers. That refresh is one full step over six faces (63 is binary
        // 111111), whatever the time-slicing mode.
        if (!IsWorldPlaying())
            ReleaseRealtimeCubemap();
        if (ReflectionProbeManager* manager = GetReflectionProbeManager())
            manager->ScheduleRefresh(kProbeRefreshFull, *this, 63);
    }
    if (m_Mode == kModeRealtime && m_HDR && !DefaultHDRFormatSupported())
    {
        WarningStringObject(kProbeHDRNotSupported, GetInstanceID());
        m_HDR = false;
    }
}

void ReflectionProbe::AddToManager()
{
    if (ReflectionProbeManager* manager = GetReflectionProbeManager())
        manager->AddProbe(*this);
}

void ReflectionProbe::RemoveFromManager()
{
    // Without a manager to take the probe out of its list, the index is cleared here. A leftover
    // index would still pass the test in ComputeReflectionProbeAnchor and could bind renderers to
    // another probe's entry.
    if (ReflectionProbeManager* manager = GetReflectionProbeManager())
        manager->RemoveProbe(*this);
    else
        m_DataIndex = -1;
}

void ReflectionProbe::CleanupBeforeDestroy()
{
    ReleaseRealtimeCubemap();
    Behaviour::CleanupBeforeDestroy();
}

int32_t ReflectionProbe::GetCurrentTexture() const
{
    switch (m_Mode)
    {
    case kModeCustom: return m_CustomBakedTexture.GetInstanceID();
    case kModeRealtime:
        // An ID alone is not enough: the first refresh may not have finished, or the texture may
        // have been destroyed since, leaving an ID that resolves to nothing.
        if (m_RealtimeCubemap != 0 && m_RealtimeCubemapValid && GetRealtimeCubemap() != nullptr)
            return m_RealtimeCubemap;
        return m_BakedTexture.GetInstanceID();
    case kModeBaked: return m_BakedTexture.GetInstanceID();
    default:
        ErrorStringObject(FormatString(kUnknownProbeMode, m_Mode).c_str(), GetInstanceID());
        return 0;
    }
}

Vector3f ReflectionProbe::GetBoxCentre() const
{
    const Transform* transform = GetTransformPtr();
    const Vector3f position = transform != nullptr ? transform->GetPosition() : Vector3f(0, 0, 0);
    return position + m_BoxOffset;
}

Vector3f ReflectionProbe::GetBoxExtents() const
{
    // The absolute values make a negative size act like a positive one: (-10, 4, 10) gives extents
    // (5, 2, 5).
    return Vector3f(std::fabs(m_BoxSize.x), std::fabs(m_BoxSize.y), std::fabs(m_BoxSize.z)) * 0.5f;
}

bool ReflectionProbe::IsHDRUsable() const { return m_HDR && DefaultHDRFormatSupported(); }

RenderTexture* ReflectionProbe::GetRealtimeCubemap() const
{
    return m_RealtimeCubemap != 0 ? dynamic_pptr_cast<RenderTexture>(Object::IDToPointer(m_RealtimeCubemap)) : nullptr;
}

// Neither destroys the texture held before nor touches the valid flag; the caller deals with both.
void ReflectionProbe::SetRealtimeCubemap(RenderTexture* texture) { m_RealtimeCubemap = texture != nullptr ? texture->GetInstanceID() : 0; }

void ReflectionProbe::RequestRefresh()
{
    if (m_RefreshPending)
        return;
    ReflectionProbeManager* manager = GetReflectionProbeManager();
    if (manager == nullptr)
        return;
    if (m_RenderTargets != nullptr)
        manager->ReleaseRenderTargets(m_RenderTargets);
    m_RenderTargets = nullptr;
    m_NeedsDataUpdate = true;
    bool queued = false;
    switch (m_TimeSlicingMode)
    {
    case kIndividualFaces:
        // Six steps with the masks 1, 2, 4, 8, 16 and 32, together 63. The call stands left of ||
        // because on the right it would be skipped once one face had been accepted.
        for (int32_t face = 0; face < 6; ++face)
            queued = manager->ScheduleRefresh(kProbeRefreshRenderFaces, *this, 1 << face) || queued;
        manager->ScheduleRefresh(kProbeRefreshFirstConvolution, *this, 63);
        manager->ScheduleRefresh(kProbeRefreshFinish, *this, 63);
        break;
    case kNoTimeSlicing:
        manager->ScheduleRefresh(kProbeRefreshFull, *this, 63); // marks the probe pending itself
        return;
    default:
        queued = manager->ScheduleRefresh(kProbeRefreshRenderFaces, *this, 63);
        manager->ScheduleRefresh(kProbeRefreshFirstConvolution, *this, 63);
        manager->ScheduleRefresh(kProbeRefreshFinish, *this, 63);
        break;
    }
    // A refused request (the probe is not enabled, or the queues are being served) leaves the
    // probe free to ask again: pending with nothing queued would never finish.
    m_RefreshPending = queued;
}

// Makes the texture without storing it: the probe takes it over only through SetRealtimeCubemap,
// so until then it is the caller's.
RenderTexture* ReflectionProbe::CreateRealtimeCubemap(bool mipMaps) const
{
    GfxDevice* device = IsGfxDeviceCreated() ? GetMainGfxDevice() : nullptr;
    const bool hdr = IsHDRUsable();
    const int32_t format = device == nullptr ? RenderTexture::kFormatARGB32 : hdr ? device->GetDefaultHdrTargetFormat() : device->GetDefaultTargetFormat();
    int32_t resolution = m_Resolution;
    // Only the local copy is clamped, so the stored setting stays and the warning returns with the
    // next texture made. A stored 8 gives 16, and 4096 gives 2048.
    if (resolution <= 15)
    {
        WarningStringObject(FormatString(kCubemapResolutionTooSmall, kMinCubemapResolution, GetName()).c_str(), GetInstanceID());
        resolution = kMinCubemapResolution;
    }
    else if (resolution > kMaxCubemapResolution)
    {
        WarningStringObject(FormatString(kCubemapResolutionTooLarge, kMaxCubemapResolution, GetName()).c_str(), GetInstanceID());
        resolution = kMaxCubemapResolution;
    }
    RenderTexture* texture = Object::Produce<RenderTexture>();
    texture->SetHideFlags(kHideAndDontSave);
    texture->SetName(GetName());
    texture->SetWidth(resolution);
    texture->SetHeight(resolution);
    texture->SetColorFormat(format);
    texture->SetDepthFormat(0);
    texture->SetDimension(m_Type == kTypeCube ? kTexDimCube : kTexDim2D);
    // HDR targets hold linear values and need no sRGB conversion, so the flag is kept for the
    // non-HDR format.
    texture->SetSRGB(!hdr && GetColorSpace() == 1);
    texture->SetUseMipMap(mipMaps);
    // Mip levels are reserved when asked for but not generated automatically; whatever renders
    // into the texture has to fill them.
    texture->SetGenerateMips(false);
    texture->SetFilterMode(mipMaps ? kTexFilterTrilinear : kTexFilterBilinear);
    texture->SetAnisoLevel(0);
    texture->Create();
    return texture;
}

void ReflectionProbe::ReleaseRealtimeCubemap()
{
    if (RenderTexture* texture = GetRealtimeCubemap())
        DestroyObjectHighLevel(texture, true);
    // Cleared before GetCurrentTexture is asked below, so that a realtime probe answers with its
    // baked texture and not the one just destroyed.
    m_RealtimeCubemap = 0;
    m_RealtimeCubemapValid = false;
    ReflectionProbeManager* manager = GetReflectionProbeManager();
    // Targets held mid-refresh go back to the pool: a record left in use would never serve again.
    if (m_RenderTargets != nullptr && manager != nullptr)
        manager->ReleaseRenderTargets(m_RenderTargets);
    m_RenderTargets = nullptr;
    if (m_DataIndex != -1 && manager != nullptr)
        manager->SetProbeTexture(*this, PPtr<Texture>(GetCurrentTexture()));
}

void RegisterReflectionProbeClass()
{
    RegisterObjectClass<ReflectionProbe>("ReflectionProbe", ReflectionProbe::kClassID);
}
