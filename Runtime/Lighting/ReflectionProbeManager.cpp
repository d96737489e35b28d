// The reflection probe manager. Sections: the registry and probe data; the realtime refresh
// (queues, steps, the render-target pool, the hidden camera); the module's life.
#include "Runtime/Lighting/ReflectionProbeManager.h"

#include "Runtime/Camera/BaseRenderer.h"
#include "Runtime/Camera/Blit.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraManager.h"
#include "Runtime/Camera/CameraRenderTextures.h"
#include "Runtime/Camera/CullResults.h"
#include "Runtime/Core/FormatString.h"
#include "Runtime/Core/GlobalCallbacks.h"
#include "Runtime/Core/Logging.h"
#include "Runtime/Geometry/Hash.h"
#include "Runtime/Geometry/Intersection.h"
#include "Runtime/GfxDevice/DefaultTexture.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Lighting/ReflectionProbe.h"
#include "Runtime/Lighting/RenderSettings.h"
#include "Runtime/Math/ColorUtility.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Objects/AddComponent.h"
#include "Runtime/Objects/DestroyObject.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/PlayerLoop/ModuleInterfaces.h"
#include "Runtime/Renderers/QualitySettings.h"
#include "Runtime/RenderLoops/DeferredLighting.h"
#include "Runtime/Renderers/RenderTexture.h"
#include "Runtime/Shading/GlobalShaderContext.h"
#include "Runtime/Textures/BuiltinTextures.h"
#include "Runtime/Textures/Cubemap.h"
#include "Runtime/Textures/Texture.h"
#include "Runtime/Transform/Transform.h"

#include <algorithm>
#include <limits>

// Keeps the list of live reflection probes, derives from it the flat arrays that renderers and
// deferred reflections read, and re-renders realtime probes on request. Requests enter through
// ScheduleRefresh and wait in two queues; Update serves them by rendering into a pair of pooled
// textures, convolving these and copying the result to the probe's own cubemap. A probe's data
// index is its place in the flat arrays, and RebuildProbeData assigns it anew. While Update
// serves, m_AcceptingRequests is false: new requests are refused and removed probes are blanked in
// the queues instead of erased. One manager exists between InitializeReflectionProbeManager and
// CleanupReflectionProbeManager.
const char* const kRecursiveProbeRefresh = "Reflection Probe '%s' cannot schedule a refresh at this point. Recursive rendering has been detected.";

namespace reflectionprobemanager_detail
{
// Null before initialisation and after cleanup, so users of GetReflectionProbeManager have to
// check it.
ReflectionProbeManager* s_ProbeManager = nullptr;
// A counter and not a flag, so that a nested scope does not end the outer one's count when it
// closes.
int32_t s_ProbeRenders = 0;
GlobalIlluminationSystemsUpToDateQuery s_GIUpToDate = nullptr;

const char* const kHiddenCameraName = "Reflection Probes Camera";

// The result lies between 1 and 5 whatever the settings hold, 0 giving 1 and 9 giving 5. A full
// refresh therefore makes at least one pass.
int32_t ReflectionBounces()
{
    const RenderSettings* settings = GetRenderSettings();
    return settings != nullptr ? std::clamp(settings->m_ReflectionBounces, 1, 5) : 1;
}

// Render targets are stored by instance ID, with 0 for a texture that could not be made. Callers
// check for null before they use the result.
RenderTexture* ResolveRenderTexture(int32_t id) { return id != 0 ? dynamic_pptr_cast<RenderTexture>(Object::IDToPointer(id)) : nullptr; }

// 8-bit RGBA, each channel clamped: the clear colour a probe camera uses, alpha 1.
ColorRGBA QuantizedClearColor(const ColorRGBA& c)
{
    // Rounds to the nearest of 256 steps: 0.5 becomes 127.5 + 0.5 = 128, and 128 / 255 is about
    // 0.502. Clamping first keeps values such as 1.2 from passing 255.
    auto q = [](float v) { return static_cast<float>(static_cast<int32_t>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f)) / 255.0f; };
    return ColorRGBA(q(c.r), q(c.g), q(c.b), 1.0f);
}

// The probe's cube probes are refreshed; another probe's data entry is left alone.
void ApplyCameraSettings(Camera& camera, const ReflectionProbe& probe)
{
    // One hidden camera serves all probes, so each of these has to be set again before a render or
    // the previous probe's value would remain. Projection and aspect depend on the probe's type
    // and are set in RenderFaces.
    camera.SetBackgroundColor(QuantizedClearColor(probe.m_BackGroundColor));
    camera.SetNear(probe.m_NearClip);
    camera.SetFar(probe.m_FarClip);
    camera.SetClearFlags(probe.m_ClearFlags);
    camera.SetCullingMask(probe.m_CullingMask);
}

// The quality level's shadow distance replaced by the probe's for the scope of one render, and
// the probe-render counter raised; both undone on every way out.
class ProbeRenderScope
{
public:
    // The quality settings may be absent; the counter is raised all the same, and the destructor
    // lowers it under the same condition.
    explicit ProbeRenderScope(float shadowDistance) : m_Quality(GetQualitySettingsIfExists())
    {
        ++s_ProbeRenders;
        if (m_Quality != nullptr)
        {
            m_Saved = m_Quality->GetShadowDistance();
            m_Quality->SetShadowDistance(shadowDistance);
        }
    }
    // Writes back to the settings object found at construction, not to whichever one is current by
    // now.
    ~ProbeRenderScope()
    {
        if (m_Quality != nullptr)
            m_Quality->SetShadowDistance(m_Saved);
        --s_ProbeRenders;
    }
    // A copy would lower the counter a second time and restore the shadow distance twice.
    ProbeRenderScope(const ProbeRenderScope&) = delete;
    ProbeRenderScope& operator=(const ProbeRenderScope&) = delete;

private:
    QualitySettings* m_Quality;
    // Holds a real value only when m_Quality is not null.
    float m_Saved = 0.0f;
};

// The convolution and the copy take two textures of one kind: a cube probe's cubes or a card
// probe's flat captures.
bool SameKind(const RenderTexture* a, const RenderTexture* b) { return a != nullptr && b != nullptr && a->GetDimension() == b->GetDimension(); }
} // namespace reflectionprobemanager_detail

using namespace reflectionprobemanager_detail;

// ---- Free functions --------------------------------------------------------------------------
ReflectionProbeManager* GetReflectionProbeManager() { return s_ProbeManager; }
// Above 0 while a ProbeRenderScope is open, that is, during a probe's own render.
int32_t GetReflectionProbeRenderCount() { return s_ProbeRenders; }
// Null removes the query, and then no refresh is held back for global illumination.
void SetGlobalIlluminationSystemsUpToDateQuery(GlobalIlluminationSystemsUpToDateQuery query) { s_GIUpToDate = query; }

// Without a texture the values are those of usage mode 0, and the intensity is not applied.
void GetTextureHDRDecodeValues(const Texture* texture, float intensity, float out[4])
{
    if (texture == nullptr)
    {
        GetTextureDecodeValues(0, false, out);
        return;
    }
    // Both the project's colour space and the texture's stored one must call for it before the
    // third step of decoding is told the texture is linear-converted: in a project with colour
    // space 0 the second argument is false for any texture.
    const bool projectLinear = GetColorSpace() == 1;
    GetTextureDecodeValuesWithIntensity(texture->GetUsageMode(), projectLinear && texture->GetStoredColorSpace() != 0, projectLinear, intensity, out);
}

// The result stands in for a missing texture with the black cube, and usedBlack tells the caller
// that this happened.
Texture* GetReflectionTextureOrBlackCube(int32_t textureInstanceID, bool& usedBlack)
{
    Texture* texture = PPtr<Texture>(textureInstanceID);
    usedBlack = texture == nullptr;
    return texture != nullptr ? texture : static_cast<Texture*>(GetBlackCubeTexture());
}

// Declared ahead because Finish and AcquireRenderTargets call it before its definition.
bool SupportsProbeMipmaps();

// ---- Registry and probe data -------------------------------------------------------------------
ReflectionProbeManager::ReflectionProbeManager() : m_Probes(kMemRenderer), m_Pool(kMemRenderer), m_Immediate(kMemRenderer), m_ProbeBounds(kMemRenderer), m_ProbeData(kMemRenderer)
{
}

ReflectionProbeManager::~ReflectionProbeManager()
{
    // Frees the records nobody holds and leaves their textures undestroyed. What remains in the
    // pool afterwards is lent out and is handled below.
    PurgeRenderTargets(false);
    // Records still lent out are freed with the pool; their borrowers forget them.
    for (ReflectionProbe* probe : m_Probes)
        probe->SetRenderTargets(nullptr);
    // Runs after the probes have let go of their records, so that no probe keeps a pointer to
    // freed memory.
    for (ProbeRenderTargets* record : m_Pool)
        ORVEX_DELETE(record, kMemRenderer);
    m_Pool.clear();
}

void ReflectionProbeManager::AddProbe(ReflectionProbe& probe)
{
    // Must come before ScheduleRefresh, which refuses a probe that is not in the list. A probe is
    // to be added once, as RemoveProbe takes out a single entry.
    m_Probes.push_back(&probe);
    probe.SetNeedsDataUpdate(true);
    // 63 has six bits set, one for each cube face. If the probe is added while Update is serving,
    // this request is refused with a warning; RequestEveryFrameRefreshes asks again on a later
    // frame.
    if (probe.m_Mode == ReflectionProbe::kModeRealtime && probe.m_RefreshMode == ReflectionProbe::kRefreshEveryFrame)
        ScheduleRefresh(kProbeRefreshFull, probe, 63);
}

void ReflectionProbeManager::RemoveProbe(ReflectionProbe& probe)
{
    // With index -1, SetProbeTexture and UpdateProbeData leave the arrays alone if they are called
    // for this probe later.
    probe.SetDataIndex(-1);
    for (size_t i = 0; i < m_Probes.size(); ++i)
        if (m_Probes[i] == &probe)
        {
            // Fills the gap with the last probe instead of shifting the rest, so the order
            // changes: removing A from A, B, C leaves C, B. Data indices follow that order from
            // the next rebuild on.
            m_Probes[i] = m_Probes.back();
            m_Probes.pop_back();
            break;
        }
    DropQueuedRefreshes(probe);
    probe.SetRefreshPending(false);
    // A probe can leave between its refresh steps and still hold a record. Returning it lets
    // another probe use it, and clearing the pointer keeps this one from drawing into it.
    if (ProbeRenderTargets* targets = probe.GetRenderTargets())
        ReleaseRenderTargets(targets);
    probe.SetRenderTargets(nullptr);
    probe.ReleaseRealtimeCubemap();
    // The entries go at once: cameras that render before the next frame's rebuild must not
    // select a probe that left, nor sample the cubemap it just released.
    if (m_AcceptingRequests)
        RebuildProbeData();
}

void ReflectionProbeManager::SetDefaultReflection(int32_t cubemap, float intensity)
{
    m_DefaultReflection = cubemap;
    m_DefaultReflectionIntensity = intensity;
    // The default blend record is derived during a rebuild, so without this call it would keep the
    // old cubemap and intensity.
    RebuildProbeData();
}

// Changes the texture and its decode values in the flat entry and nothing else. RenderFaces passes
// null to turn probes black for a while; the next rebuild restores them.
void ReflectionProbeManager::SetProbeTexture(ReflectionProbe& probe, Texture* texture)
{
    const int32_t index = probe.GetDataIndex();
    // The type test matters even for a valid index: card probes are given index 0 in
    // RebuildProbeData, and that entry belongs to the first cube probe.
    if (probe.m_Type != ReflectionProbe::kTypeCube || index < 0 || static_cast<size_t>(index) >= m_ProbeData.size())
        return;
    ReflectionProbeData& data = m_ProbeData[static_cast<size_t>(index)];
    data.textureID = texture != nullptr ? texture->GetTextureID() : GetBlackCubeTextureID();
    GetTextureHDRDecodeValues(texture, probe.m_IntensityMultiplier, data.hdr);
}

void ReflectionProbeManager::UpdateProbeData(ReflectionProbe& probe, int32_t index)
{
    // -1 marks a probe without a place in the data, such as one that has been removed; Finish
    // passes the probe's index on without checking it.
    if (index == -1)
        return;
    Texture* texture = PPtr<Texture>(probe.GetCurrentTexture());
    probe.SetDataIndex(index);
    // A card probe has its index recorded above but must not write here, since the entry at index
    // 0 is a cube probe's. The range test covers an index left over from a longer array.
    if (probe.m_Type != ReflectionProbe::kTypeCube || index < 0 || static_cast<size_t>(index) >= m_ProbeData.size())
        return;
    m_ProbeBounds[static_cast<size_t>(index)] = AABB(probe.GetBoxCentre(), probe.GetBoxExtents());
    ReflectionProbeData& data = m_ProbeData[static_cast<size_t>(index)];
    data.textureID = texture != nullptr ? texture->GetTextureID() : GetBlackCubeTextureID();
    GetTextureHDRDecodeValues(texture, probe.m_IntensityMultiplier, data.hdr);
    data.boxProjection = probe.m_BoxProjection ? 1 : 0;
    data.importance = probe.m_Importance;
    const Transform* transform = probe.GetTransformPtr();
    if (transform != nullptr)
        data.localMatrix.SetTranslationRotationScale(transform->GetLocalPosition(), transform->GetLocalRotation(), transform->GetLocalScale());
    else
        data.localMatrix.SetIdentity();
    data.boxOffset = probe.m_BoxOffset;
    data.blendDistance = probe.m_BlendDistance;
    // 0 records that the entry shows the black cube because the probe had no texture.
    data.textureInstanceID = texture != nullptr ? texture->GetInstanceID() : 0;
    data.probeInstanceID = probe.GetInstanceID();
}

// Bounds and data are parallel arrays, so index i means the same probe in both. A rebuild may
// renumber probes; indices taken before it, for instance from GetVisibleProbes, must not be used
// after it.
void ReflectionProbeManager::RebuildProbeData()
{
    m_ProbeBounds.clear();
    m_ProbeData.clear();
    m_ProbeBounds.reserve(m_Probes.size());
    m_ProbeData.reserve(m_Probes.size());

    Texture* fallback = PPtr<Texture>(m_DefaultReflection);
    ReflectionProbeBlendSlot slot{};
    slot.boxCentre = Vector3f(0, 0, 0);
    const float inf = std::numeric_limits<float>::infinity();
    // Infinite extents give the default reflection a box without limits, so it fits a renderer
    // anywhere.
    slot.boxExtents = Vector3f(inf, inf, inf);
    slot.textureID = fallback != nullptr ? fallback->GetTextureID() : GetBlackCubeTextureID();
    GetTextureHDRDecodeValues(fallback, m_DefaultReflectionIntensity, slot.hdr);
    slot.position = Vector3f(0, 0, 0);
    slot.boxProjection = 0.0f;
    m_DefaultBlendData = ReflectionProbeBlendData{};
    // Both slots show the default, so a renderer without probes gets the same reflection whatever
    // the blend factor.
    m_DefaultBlendData.slots[0] = m_DefaultBlendData.slots[1] = slot;
    m_DefaultBlendData.blendFactor = 0.0f;

    for (ReflectionProbe* probe : m_Probes)
    {
        if (probe->m_Type == ReflectionProbe::kTypeCube)
        {
            // The index is the size before the entries are added. Both arrays must grow before
            // UpdateProbeData runs, or its range test would turn the index down and leave the
            // entry empty.
            const int32_t index = static_cast<int32_t>(m_ProbeData.size());
            m_ProbeBounds.push_back(AABB());
            m_ProbeData.push_back(ReflectionProbeData());
            UpdateProbeData(*probe, index);
        }
        else
            UpdateProbeData(*probe, 0);
    }
}

// Returns places in the bounds and data arrays, in rising order, not places in m_Probes. With a
// card followed by two cubes, the cubes are 0 and 1, and the card cannot appear.
void ReflectionProbeManager::GetVisibleProbes(const Plane* planes, int32_t planeCount, dynamic_array<int32_t>& dataIndices) const
{
    dataIndices.clear();
    for (size_t i = 0; i < m_ProbeBounds.size(); ++i)
        if (AABBInsidePlanes(m_ProbeBounds[i], planes, planeCount))
            dataIndices.push_back(static_cast<int32_t>(i));
}

// ---- Realtime refresh ----------------------------------------------------------------------------
bool ReflectionProbeManager::ScheduleRefresh(int32_t kind, ReflectionProbe& probe, int32_t faceMask)
{
    // Keeps pointers to unregistered probes out of the queues: RemoveProbe is what clears queued
    // items, and it would not be called for them.
    if (std::find(m_Probes.begin(), m_Probes.end(), &probe) == m_Probes.end())
        return false;
    // A probe's render can itself ask for a refresh. Refusing it keeps the queues from growing
    // while Update walks them, which could otherwise go on without end.
    if (!m_AcceptingRequests)
    {
        WarningStringObject(FormatString(kRecursiveProbeRefresh, probe.GetName()).c_str(), probe.GetInstanceID());
        return false;
    }
    const ProbeRefreshItem item{ &probe, faceMask, kind };
    if (kind != kProbeRefreshFull)
    {
        // Single steps are queued in the order of the calls and repeats are kept, since a refresh
        // in slices needs its render, convolution and finish one after the other.
        m_TimeSliced.push_back(item);
        return true;
    }
    // A full refresh still waiting will serve this request too, so the second one counts as
    // accepted without a new item.
    for (const ProbeRefreshItem& queued : m_Immediate)
        if (queued.probe == &probe && queued.kind == kProbeRefreshFull)
            return true;
    m_Immediate.push_back(item);
    probe.SetRefreshPending(true);
    return true;
}

void ReflectionProbeManager::RequestEveryFrameRefreshes()
{
    // Walks by index and reads the size anew each time, so no iterator is held across
    // RequestRefresh.
    for (size_t i = 0; i < m_Probes.size(); ++i)
    {
        ReflectionProbe& probe = *m_Probes[i];
        if (probe.m_Mode == ReflectionProbe::kModeRealtime && probe.m_RefreshMode == ReflectionProbe::kRefreshEveryFrame)
            probe.RequestRefresh();
    }
}

// Holds back on-awake refreshes alone. Update leaves such an item in the immediate queue and asks
// again the next time; items in the time-sliced queue are not held back.
bool ReflectionProbeManager::WaitsForGlobalIllumination(const ReflectionProbe& probe) const
{
    // Without a runtime (no query installed) there is nothing to wait for.
    return probe.m_RefreshMode == ReflectionProbe::kRefreshOnAwake && s_GIUpToDate != nullptr && !s_GIUpToDate();
}

void ReflectionProbeManager::Update()
{
    const QualitySettings* quality = GetQualitySettingsIfExists();
    m_RealtimeProbesSwitch = quality != nullptr && quality->GetCurrent().realtimeReflectionProbes ? 1 : 0;
    // With realtime probes switched off the queues stay as they are, and their items run once the
    // switch is on again.
    if (m_RealtimeProbesSwitch == 0)
        return;
    // From here on ScheduleRefresh refuses and DropQueuedRefreshes blanks items in place, so the
    // index i and the front of the time-sliced queue stay valid while items run.
    m_AcceptingRequests = false;
    // An item stays in its list while it runs; a probe removed meanwhile only clears its items'
    // probe, and the lists are compacted once serving is over.
    for (size_t i = 0; i < m_Immediate.size();)
    {
        const ProbeRefreshItem item = m_Immediate[i];
        if (item.probe != nullptr && WaitsForGlobalIllumination(*item.probe))
        {
            // Steps over a waiting item, whereas a served one is erased without moving i. With A
            // waiting in A, B, C: i goes to 1, B runs and is erased, C moves to 1 and runs, and A
            // remains.
            ++i;
            continue;
        }
        if (item.probe != nullptr)
            ExecuteItem(item);
        m_Immediate.erase(m_Immediate.begin() + static_cast<std::ptrdiff_t>(i));
    }
    // At most one step per Update, which spreads the cost: a refresh queued as render, convolve
    // and finish needs three Updates.
    if (!m_TimeSliced.empty())
    {
        const ProbeRefreshItem item = m_TimeSliced.front();
        if (item.probe != nullptr)
            ExecuteItem(item);
        m_TimeSliced.pop_front();
    }
    // Direct erasing is allowed again from here, so the blanked items left by removals can now be
    // swept out of both queues.
    m_AcceptingRequests = true;
    auto dropped = [](const ProbeRefreshItem& item) { return item.probe == nullptr; };
    m_Immediate.erase(std::remove_if(m_Immediate.begin(), m_Immediate.end(), dropped), m_Immediate.end());
    m_TimeSliced.erase(std::remove_if(m_TimeSliced.begin(), m_TimeSliced.end(), dropped), m_TimeSliced.end());
}

void ReflectionProbeManager::UpdateAfterOffscreenCameras()
{
    // Requests come first so that they are served in this same call, and the rebuild comes before
    // Update so that the probes render with current boxes and textures.
    RequestEveryFrameRefreshes();
    RebuildProbeData();
    // The probes' renders and their cube operations leave the device to their own targets and
    // matrices; the camera current before them gets its target and set-up back.
    const Camera* before = GetCameraManager().GetCurrentCamera();
    // The ID is kept and not the pointer, because the camera may be destroyed while the probes
    // render; the lookup afterwards then yields null and nothing is restored.
    const int32_t current = before != nullptr ? before->GetInstanceID() : 0;
    Update();
    if (Camera* camera = dynamic_pptr_cast<Camera>(Object::IDToPointer(current)); camera != nullptr && IsGfxDeviceCreated())
        camera->SetCurrentAndSetupRender(GetGlobalShaderContext());
}

// While Update serves, erasing would shift the items it is walking over, so the probe pointer is
// cleared instead and Update compacts the queues at its end.
void ReflectionProbeManager::DropQueuedRefreshes(const ReflectionProbe& probe)
{
    auto mine = [&probe](const ProbeRefreshItem& item) { return item.probe == &probe; };
    if (!m_AcceptingRequests)
    {
        for (ProbeRefreshItem& item : m_Immediate)
            if (mine(item))
                item.probe = nullptr;
        for (ProbeRefreshItem& item : m_TimeSliced)
            if (mine(item))
                item.probe = nullptr;
        return;
    }
    m_Immediate.erase(std::remove_if(m_Immediate.begin(), m_Immediate.end(), mine), m_Immediate.end());
    m_TimeSliced.erase(std::remove_if(m_TimeSliced.begin(), m_TimeSliced.end(), mine), m_TimeSliced.end());
}

void ReflectionProbeManager::ExecuteItem(const ProbeRefreshItem& item)
{
    // Callers check item.probe first, since a dropped item carries null.
    ReflectionProbe& probe = *item.probe;
    switch (item.kind)
    {
    case kProbeRefreshRenderFaces: RenderFaces(probe, item.faceMask); break;
    case kProbeRefreshFirstConvolution: Convolve(probe, false); break;
    case kProbeRefreshFinish: Finish(probe); break;
    case kProbeRefreshFull:
        // Finish writes the new cubemap into the probe's data entry, so with 3 bounces the second
        // and third passes can reflect what the pass before them captured. The item's face mask is
        // not used; all six faces are drawn.
        for (int32_t bounce = ReflectionBounces(); bounce > 0; --bounce)
        {
            RenderFaces(probe, 63);
            Convolve(probe, false);
            Finish(probe);
        }
        break;
    default: break;
    }
}

void ReflectionProbeManager::RenderFaces(ReflectionProbe& probe, int32_t faceMask)
{
    // Read once and kept, so that the restoring rebuild at the end matches the blackening here.
    const bool oneBounce = ReflectionBounces() == 1;
    // With one bounce the probes see no probe reflections in what they render.
    if (oneBounce)
        for (ReflectionProbe* other : m_Probes)
            SetProbeTexture(*other, nullptr);
    // The record stays with the probe from its first step until Finish returns it, so sliced steps
    // go on working on the same textures.
    if (probe.GetRenderTargets() == nullptr)
        probe.SetRenderTargets(AcquireRenderTargets(probe));
    RenderTexture* target = probe.GetRenderTargets() != nullptr ? ResolveRenderTexture(probe.GetRenderTargets()->textures[0]) : nullptr;
    Camera* camera = target != nullptr ? GetHiddenCamera() : nullptr;
    Transform* probeTransform = probe.GetTransformPtr();
    if (camera != nullptr && probeTransform != nullptr)
    {
        Transform& cameraTransform = camera->GetTransformPtr() != nullptr ? *camera->GetTransformPtr() : *probeTransform;
        ApplyCameraSettings(*camera, probe);
        if (probe.m_Type == ReflectionProbe::kTypeCube)
        {
            // Old colour may be thrown away only when all six faces are redrawn. With a partial
            // mask such as 1, the other faces may hold the results of earlier steps.
            target->DiscardContents(faceMask == 63, true);
            // The identity rotation keeps the faces aligned to the world axes; turning the probe
            // does not turn its cubemap.
            cameraTransform.SetPositionAndRotation(probeTransform->GetPosition(), Quaternionf(0, 0, 0, 1));
            camera->SetOrthographic(false);
            camera->ResetProjectionMatrix();
            camera->SetHDR(IsHDRRenderTextureFormat(target->GetColorFormat()));
            camera->SetAspect(1.0f);
            camera->SetOcclusionCulling(probe.m_UseOcclusionCulling);
            // Lives to the end of this branch, so the shadow distance is restored right after the
            // cube render.
            ProbeRenderScope scope(probe.m_ShadowDistance);
            RenderCameraToCubemap(*camera, target, faceMask);
        }
        else if (probe.m_Type == ReflectionProbe::kTypeCard)
        {
            // Looking back along the probe's forward axis from its near plane, upside down.
            const Matrix4x4f axes = probeTransform->GetLocalToWorldMatrixNoScale();
            const Vector3f forward = Normalize(axes.GetAxisZ());
            const Vector3f up = Normalize(axes.GetAxisY());
            Quaternionf look(0, 0, 0, 1);
            LookRotationToQuaternion(forward * -1.0f, up * -1.0f, look);
            // With the probe at the origin, forward along +z and a near clip of 0.3, the camera
            // stands at (0, 0, 0.3) and looks along -z.
            cameraTransform.SetPositionAndRotation(probeTransform->GetPosition() + forward * probe.m_NearClip, look);
            camera->SetNormalizedViewportRect(Rectf(0, 0, 1, 1));
            camera->SetOrthographic(true);
            const Vector3f scale = probeTransform->GetLossyScale();
            // The lower limit of 0.01 keeps a flat or mirrored scale from giving a zero or
            // negative size, by which the aspect is then divided. A scale of (2, 1) gives size 1
            // and aspect 2.
            const float size = std::max(scale.y, 0.01f);
            camera->SetOrthographicSize(size);
            camera->SetAspect(std::max(scale.x, 0.01f) / size);
            camera->SetTargetTexture(target);
            ProbeRenderScope scope(probe.m_ShadowDistance);
            camera->StandaloneRender(Camera::kRenderEvenIfDisabled, nullptr, core::string());
            // The hidden camera outlives this render and the target goes back to the pool, so the
            // two must not stay connected.
            camera->SetTargetTexture(nullptr);
        }
    }
    // Gives the blackened entries their textures back. It stands outside the render branches, so
    // it also runs when no target or camera could be had.
    if (oneBounce)
        RebuildProbeData();
}

// Works on the record's two textures. Without a record, with textures of different kinds or
// without mip levels it does nothing, and the capture stays as rendered. The pass with final false
// has to come first, the order in which ExecuteItem runs it before Finish.
void ReflectionProbeManager::Convolve(ReflectionProbe& probe, bool final)
{
    const ProbeRenderTargets* targets = probe.GetRenderTargets();
    RenderTexture* first = targets != nullptr ? ResolveRenderTexture(targets->textures[0]) : nullptr;
    RenderTexture* second = targets != nullptr ? ResolveRenderTexture(targets->textures[1]) : nullptr;
    if (!SameKind(first, second) || !first->HasMipMap())
        return;
    if (final)
        CubeBlur(first, second, 0, 0x3F, 2, std::numeric_limits<int32_t>::max(), true);
    else
        CubeBlur(first, second, 0, 0x3F, 1, 1, false);
}

void ReflectionProbeManager::Finish(ReflectionProbe& probe)
{
    // The last convolution must be complete before the copy below, which takes the levels over to
    // the probe's cubemap.
    Convolve(probe, true);
    ProbeRenderTargets* targets = probe.GetRenderTargets();
    RenderTexture* first = targets != nullptr ? ResolveRenderTexture(targets->textures[0]) : nullptr;
    RenderTexture* cubemap = probe.GetRealtimeCubemap();
    // Made at the first finish and kept on the probe, so later refreshes write into the same
    // texture.
    if (cubemap == nullptr)
    {
        cubemap = probe.CreateRealtimeCubemap(SupportsProbeMipmaps());
        probe.SetRealtimeCubemap(cubemap);
    }
    // A blend at factor 1 copies every level, the convolved ones with the first; without its
    // shader a card still gets its capture's top level.
    if (SameKind(first, cubemap) && !CubeBlend(first, first, cubemap, 1.0f) && cubemap->GetDimension() != kTexDimCube)
        Graphics::Blit(GetGlobalShaderContext(), first, cubemap, 0, false);
    // The cubemap is set and marked valid before UpdateProbeData, because that call asks the probe
    // for its current texture.
    probe.SetRealtimeCubemapValid(true);
    probe.SetRefreshPending(false);
    UpdateProbeData(probe, probe.GetDataIndex());
    probe.SetNeedsDataUpdate(false);
    // Comes after the copy, since another probe may be lent the record as soon as it is free; the
    // probe's own pointer is cleared for the same reason.
    if (targets != nullptr)
        ReleaseRenderTargets(targets);
    probe.SetRenderTargets(nullptr);
}

// Probes with equal keys can share a record one after the other. The key must cover whatever
// changes the textures made for a probe, or a probe would be lent targets of the wrong size or
// format.
Hash128 ReflectionProbeManager::ComputeRenderTargetKey(const ReflectionProbe& probe)
{
    GfxDevice* device = IsGfxDeviceCreated() ? GetMainGfxDevice() : nullptr;
    // The device's renderer tells render-target set-ups apart here.
    const uint64_t deviceValue = device != nullptr ? static_cast<uint64_t>(device->GetRenderer()) : 0u;
    const int32_t type = probe.m_Type;
    const int32_t resolution = probe.m_Resolution;
    const uint8_t hdr = probe.IsHDRUsable() ? 1 : 0;
    const int32_t colorSpace = GetColorSpace();
    // Set only without HDR in colour space 1: an HDR probe gives 0 there, a plain one gives 1.
    const uint8_t srgb = hdr == 0 && colorSpace == 1 ? 1 : 0;
    Hash128 key;
    // Each call goes on from the key left by the one before, so the fields must be hashed in one
    // fixed order.
    SpookyHash128(&deviceValue, sizeof(deviceValue), key);
    SpookyHash128(&type, sizeof(type), key);
    SpookyHash128(&resolution, sizeof(resolution), key);
    SpookyHash128(&hdr, sizeof(hdr), key);
    SpookyHash128(&colorSpace, sizeof(colorSpace), key);
    SpookyHash128(&srgb, sizeof(srgb), key);
    return key;
}

// Lends a free record with a matching key or adds a new one. The pool has no upper limit here; it
// shrinks in PurgeRenderTargets.
ProbeRenderTargets* ReflectionProbeManager::AcquireRenderTargets(const ReflectionProbe& probe)
{
    const Hash128 key = ComputeRenderTargetKey(probe);
    for (ProbeRenderTargets* record : m_Pool)
        if (record->free && record->key == key)
        {
            record->free = false;
            return record;
        }
    ProbeRenderTargets* record = ORVEX_NEW(ProbeRenderTargets, kMemRenderer)();
    record->key = key;
    record->free = false;
    const bool mips = SupportsProbeMipmaps();
    for (int32_t& texture : record->textures)
    {
        RenderTexture* made = probe.CreateRealtimeCubemap(mips);
        // A texture that could not be made is stored as 0. ResolveRenderTexture turns that into
        // null, and RenderFaces and Convolve then skip their work.
        texture = made != nullptr ? made->GetInstanceID() : 0;
    }
    // Marks the textures as made here, which PurgeRenderTargets requires before it destroys them.
    record->owned = true;
    m_Pool.push_back(record);
    return record;
}

// Marks the record free and keeps its textures, so the next probe with the same key needs no new
// ones. Null is accepted.
void ReflectionProbeManager::ReleaseRenderTargets(ProbeRenderTargets* targets)
{
    if (targets != nullptr)
        targets->free = true;
}

// Drops free records and keeps lent ones, which a probe still points to.
void ReflectionProbeManager::PurgeRenderTargets(bool destroyTextures)
{
    size_t kept = 0;
    for (ProbeRenderTargets* record : m_Pool)
    {
        if (!record->free)
        {
            // Compacts in place, as kept never passes the record being read: free, lent, free
            // becomes a single lent record at index 0.
            m_Pool[kept++] = record;
            continue;
        }
        if (destroyTextures && record->owned)
            for (int32_t texture : record->textures)
                if (RenderTexture* made = ResolveRenderTexture(texture))
                    DestroyObjectHighLevel(made, true);
        ORVEX_DELETE(record, kMemRenderer);
    }
    m_Pool.resize_uninitialized(kept);
}

Camera* ReflectionProbeManager::GetHiddenCamera()
{
    // The camera is looked up by ID each time, so one that has been destroyed is replaced by a new
    // one here.
    if (Camera* camera = dynamic_pptr_cast<Camera>(Object::IDToPointer(m_HiddenCamera)))
        return camera;
    GameObject* go = CreateGameObjectWithHideFlags(kHiddenCameraName, true, kHideAndDontSave, "Transform", "Camera", nullptr);
    Camera* camera = go != nullptr ? go->QueryComponent<Camera>() : nullptr;
    if (camera == nullptr)
        return nullptr;
    // It renders only when a probe asks: never with the cameras of the frame.
    camera->SetEnabled(false);
    m_HiddenCamera = camera->GetInstanceID();
    return camera;
}

// False without a device. Probe textures are then made without mip levels, and Convolve leaves
// them as they are.
bool SupportsProbeMipmaps()
{
    GfxDevice* device = IsGfxDeviceCreated() ? GetMainGfxDevice() : nullptr;
    if (device == nullptr)
        return false;
    const GraphicsCaps& caps = GetGraphicsCapabilities();
    if (device->GetRenderer() == kRendererOpenGLES20)
        return caps.gl.hasShaderTextureLod && caps.gl.hasTextureMaxLevel;
    // Level 20 itself does not qualify; 25 does.
    return caps.shaderLevel > 20;
}

// ---- The module's life ---------------------------------------------------------------------------
namespace reflectionprobemanager_detail
{
// The scenes are not looked at: a change of active scene is the moment to destroy targets that no
// probe holds. Records lent to a refresh in progress survive.
void PurgeOnActiveSceneChange(int32_t /*previous*/, int32_t /*next*/)
{
    if (s_ProbeManager != nullptr)
        s_ProbeManager->PurgeRenderTargets(true);
}

// Spreads the result record over the separate outputs that the registered function type asks for.
void AnchorQuery(const Transform* anchor, const AABB& rendererBounds, AABB& bounds, int32_t& forcedIndex, int32_t& forcedImportance)
{
    const ReflectionProbeAnchorResult result = ComputeReflectionProbeAnchor(anchor, rendererBounds);
    bounds = result.bounds;
    forcedIndex = result.forcedIndex;
    forcedImportance = result.forcedImportance;
}
// The deferred reflections draw the probes whose box meets the camera's cull planes, with the
// scene's default reflection under them.
void DeferredProbeQuery(const CullResults& results, DeferredReflectionProbes& out)
{
    const ReflectionProbeManager* manager = s_ProbeManager;
    // Leaves out untouched when there is no manager.
    if (manager == nullptr)
        return;
    const Texture* fallback = PPtr<Texture>(manager->GetDefaultReflection());
    const ReflectionProbeBlendSlot& defaultSlot = manager->GetDefaultBlendData().slots[0];
    // Reports a missing default as 0, unlike the default blend slot, which names the black cube.
    out.defaultReflection = fallback != nullptr ? fallback->GetTextureID() : 0;
    out.defaultDecodeValues = Vector4f(defaultSlot.hdr[0], defaultSlot.hdr[1], defaultSlot.hdr[2], defaultSlot.hdr[3]);
    const CameraCullingParameters& camera = results.sceneCullParameters.camera;
    dynamic_array<int32_t> visible(kMemTempAlloc);
    manager->GetVisibleProbes(camera.cullingPlanes, camera.cullingPlaneCount, visible);
    for (int32_t index : visible)
    {
        const AABB& bounds = manager->GetProbeBounds()[static_cast<size_t>(index)];
        const ReflectionProbeData& data = manager->GetProbeData()[static_cast<size_t>(index)];
        // The data entry holds an ID and not a pointer. If the probe or its transform cannot be
        // found, the position falls back to the origin.
        const ReflectionProbe* probe = dynamic_pptr_cast<ReflectionProbe>(Object::IDToPointer(data.probeInstanceID));
        const Transform* transform = probe != nullptr ? probe->GetTransformPtr() : nullptr;
        DeferredReflectionProbe p;
        p.center = bounds.m_Center;
        p.extents = bounds.m_Extent;
        p.blendDistance = data.blendDistance;
        p.importance = data.importance;
        p.texture = data.textureID;
        p.decodeValues = Vector4f(data.hdr[0], data.hdr[1], data.hdr[2], data.hdr[3]);
        p.position = transform != nullptr ? transform->GetPosition() : Vector3f(0, 0, 0);
        p.boxProjection = data.boxProjection != 0;
        out.probes.push_back(p);
    }
}
} // namespace reflectionprobemanager_detail

void InitializeReflectionProbeManager()
{
    // A second call must not replace the manager, whose probes would be lost, nor register the
    // callback again.
    if (s_ProbeManager != nullptr)
        return;
    s_ProbeManager = ORVEX_NEW(ReflectionProbeManager, kMemRenderer)();
    GetGlobalCallbacks().activeSceneChanged.Register(&PurgeOnActiveSceneChange);
    SetReflectionProbeAnchorQuery(&AnchorQuery);
    SetDeferredReflectionProbeQuery(&DeferredProbeQuery);
}

void CleanupReflectionProbeManager()
{
    if (s_ProbeManager == nullptr)
        return;
    // The hooks are taken down before the manager is deleted, so none of them can reach it while
    // it is being destroyed. A call without a manager returns above.
    GetGlobalCallbacks().activeSceneChanged.Unregister(&PurgeOnActiveSceneChange);
    SetReflectionProbeAnchorQuery(nullptr);
    SetDeferredReflectionProbeQuery(nullptr);
    ORVEX_DELETE(s_ProbeManager, kMemRenderer);
    s_ProbeManager = nullptr;
}
