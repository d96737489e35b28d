// ReflectionProbeManager: the process-wide registry of enabled reflection probes, the frame's
// probe data (one bounds and one data entry per cube probe) that renderers choose their probes
// from, the scene's default reflection, and the realtime refresh of probes that render their
// cubemap at run time: refresh steps queued per probe and served once per frame after the
// off-screen cameras (an immediate list served whole, a time-sliced queue of which one step is
// served), a pool of render-target pairs, and the hidden camera that renders the faces. Made
// and destroyed with the render settings' class. Main thread only.
#pragma once

#include "Runtime/Core/DynamicArray.h"
#include "Runtime/Geometry/AABB.h"
#include "Runtime/Geometry/Hash128.h"
#include "Runtime/Lighting/ReflectionProbeBlending.h"

#include <cstdint>
#include <deque>

class Camera;
class ReflectionProbe;
class RenderTexture;
class Texture;
struct Plane;

// One step of a probe's refresh.
enum ProbeRefreshKind : int32_t
{
    kProbeRefreshRenderFaces = 0,
    kProbeRefreshFirstConvolution = 1,
    kProbeRefreshFinish = 2, // second convolution, copy into the probe's cubemap, data update
    kProbeRefreshFull = 3,   // all of it in one go, once per reflection bounce
};

struct ProbeRefreshItem
{
    ReflectionProbe* probe = nullptr;
    int32_t faceMask = 63; // bit i: cube face i
    int32_t kind = kProbeRefreshRenderFaces;
};

// A pair of render textures a probe renders and convolves in, borrowed for one refresh.
struct ProbeRenderTargets
{
    Hash128 key;
    bool free = true;
    int32_t textures[2] = { 0, 0 }; // render texture instance IDs
    bool owned = false;             // the pool made both and destroys them
};

class ReflectionProbeManager
{
public:
    ReflectionProbeManager();
    ~ReflectionProbeManager();
    ReflectionProbeManager(const ReflectionProbeManager&) = delete;
    ReflectionProbeManager& operator=(const ReflectionProbeManager&) = delete;

    // ---- Registry and probe data
    void AddProbe(ReflectionProbe& probe);
    // The last enabled probe takes its place; its queued steps and render targets go.
    void RemoveProbe(ReflectionProbe& probe);
    const dynamic_array<ReflectionProbe*>& GetProbes() const { return m_Probes; }

    // The render settings' default reflection (a cubemap's instance ID, 0 none); rebuilds.
    void SetDefaultReflection(int32_t cubemap, float intensity);
    int32_t GetDefaultReflection() const { return m_DefaultReflection; }
    float GetDefaultReflectionIntensity() const { return m_DefaultReflectionIntensity; }

    // A cube probe's data entry shows the texture (the black cube for none).
    void SetProbeTexture(ReflectionProbe& probe, Texture* texture);
    void UpdateProbeData(ReflectionProbe& probe, int32_t index);
    void RebuildProbeData();
    const dynamic_array<AABB>& GetProbeBounds() const { return m_ProbeBounds; }
    const dynamic_array<ReflectionProbeData>& GetProbeData() const { return m_ProbeData; }
    const ReflectionProbeBlendData& GetDefaultBlendData() const { return m_DefaultBlendData; }

    // The data indices of the probes whose box meets the planes (a camera's cull: the deferred
    // reflections draw these), in data order.
    void GetVisibleProbes(const Plane* planes, int32_t planeCount, dynamic_array<int32_t>& dataIndices) const;

    // ---- Realtime refresh
    // False when refused: the probe is not enabled, or the queues are being served.
    bool ScheduleRefresh(int32_t kind, ReflectionProbe& probe, int32_t faceMask);
    // Every enabled realtime probe that refreshes every frame asks for its next refresh.
    void RequestEveryFrameRefreshes();
    // Once a frame: the immediate list, then one step of the time-sliced queue.
    void Update();
    // The three calls the camera manager makes after the off-screen cameras, in their order.
    void UpdateAfterOffscreenCameras();
    const dynamic_array<ProbeRefreshItem>& GetImmediateRefreshes() const { return m_Immediate; }
    const std::deque<ProbeRefreshItem>& GetTimeSlicedRefreshes() const { return m_TimeSliced; }
    bool IsAcceptingRefreshRequests() const { return m_AcceptingRequests; }

    // The camera the probes render with (made again when it was destroyed).
    Camera* GetHiddenCamera();
    ProbeRenderTargets* AcquireRenderTargets(const ReflectionProbe& probe);
    void ReleaseRenderTargets(ProbeRenderTargets* targets);
    // Removes every free record; destroys their textures when asked and owned.
    void PurgeRenderTargets(bool destroyTextures);
    const dynamic_array<ProbeRenderTargets*>& GetRenderTargetPool() const { return m_Pool; }
    // The pool key of a probe's render targets.
    static Hash128 ComputeRenderTargetKey(const ReflectionProbe& probe);

private:
    void ExecuteItem(const ProbeRefreshItem& item);
    void RenderFaces(ReflectionProbe& probe, int32_t faceMask);
    void Convolve(ReflectionProbe& probe, bool final);
    void Finish(ReflectionProbe& probe);
    void DropQueuedRefreshes(const ReflectionProbe& probe);
    bool WaitsForGlobalIllumination(const ReflectionProbe& probe) const;

    int32_t m_DefaultReflection = 0;
    float m_DefaultReflectionIntensity = 1.0f;
    int32_t m_HiddenCamera = 0; // the camera component's instance ID
    dynamic_array<ReflectionProbe*> m_Probes;
    int32_t m_RealtimeProbesSwitch = -1; // the quality level's switch; -1 not read yet
    bool m_AcceptingRequests = true;
    dynamic_array<ProbeRenderTargets*> m_Pool;
    dynamic_array<ProbeRefreshItem> m_Immediate;
    std::deque<ProbeRefreshItem> m_TimeSliced;
    dynamic_array<AABB> m_ProbeBounds;
    dynamic_array<ReflectionProbeData> m_ProbeData;
    ReflectionProbeBlendData m_DefaultBlendData{};
};

// Null outside the render settings' class life.
ReflectionProbeManager* GetReflectionProbeManager();
void InitializeReflectionProbeManager();
void CleanupReflectionProbeManager();

// Probe camera renders in progress (the sun's colour is not used while one runs).
int32_t GetReflectionProbeRenderCount();

// Whether the realtime global-illumination runtime has brought its systems up to date; probes
// that refresh on awake wait for it. Installed by that runtime while it exists (null: no runtime,
// never wait).
typedef bool (*GlobalIlluminationSystemsUpToDateQuery)();
void SetGlobalIlluminationSystemsUpToDateQuery(GlobalIlluminationSystemsUpToDateQuery query);

// The probe's texture's decode values with the intensity (the no-texture values for none).
void GetTextureHDRDecodeValues(const Texture* texture, float intensity, float out[4]);
// The deferred reflections' lookup: the texture, or the black cube (and true) when it does not
// resolve.
Texture* GetReflectionTextureOrBlackCube(int32_t textureInstanceID, bool& usedBlack);

extern const char* const kRecursiveProbeRefresh;
