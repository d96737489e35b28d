// Culling groups: script code hands the engine an array of bounding spheres and learns, per cull
// of a target camera, which of them that camera sees and in which distance band from a reference
// point each lies. Every registered group gets one state byte per sphere, computed by job-system
// jobs during every camera's cull; the changes go to the script class's static SendEvents on
// the main thread, visible spheres first.
//
// Threads: groups are made, configured, registered and destroyed on the main thread, and the
// registry is touched there only. The one exception is the script object's finalizer, which may
// run on any thread: DestroyAndFreeWhenSafe queues such a destruction to the main thread, where it
// happens once no cull job can still read the group.
#pragma once

#include "Runtime/Core/DynamicArray.h"
#include "Runtime/Geometry/AABB.h"
#include "Runtime/Math/Vector.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Threads/JobTypes.h"

#include <atomic>
#include <cstdint>

class CullResults;
class Transform;
struct CameraCullingParameters;
struct ScriptArray;
struct ScriptObject;

constexpr uint8_t kCullingStateVisible = 0x80;
constexpr uint8_t kCullingStateBandMask = 0x7F;

// One state change as the script side reads it: an array of 8-byte records.
struct CullingStateChange
{
    int32_t index;
    uint8_t previousState;
    uint8_t currentState;
    uint8_t padding[2];
};
static_assert(sizeof(CullingStateChange) == 8, "the script side steps over records of 8 bytes");

// A band boundary in all four lanes, so four spheres compare against it at once.
struct alignas(16) CullingThreshold
{
    float lanes[4];
};

class CullingGroup
{
public:
    // Allocated under the culling label. The group keeps a weak handle on the script object: the
    // object's finalizer is what tells a forgotten group apart.
    static CullingGroup* Create(ScriptObject* scriptObject);
    // Unregisters the group and releases what it holds; the caller frees its memory (culling
    // label). Main thread, with no cull job running.
    static void Destroy(CullingGroup* group);
    // Destroy and free, at once when called on the main thread outside a cull; otherwise the
    // group stops receiving events now and is destroyed and freed later on the main thread.
    static void DestroyAndFreeWhenSafe(CullingGroup* group);

    void SetRegistered(bool registered);
    bool IsRegistered() const { return m_RegistryIndex >= 0; }
    int32_t GetRegistryIndex() const { return m_RegistryIndex; }

    void SetTargetCamera(int32_t cameraInstanceID) { m_TargetCamera = cameraInstanceID; }
    int32_t GetTargetCamera() const { return m_TargetCamera; }

    // The script's array of bounding spheres (16 bytes each: centre, radius). The group takes a
    // strong handle on it, so the jobs never read an array the collector freed; null releases
    // it. The count becomes the array's length.
    void SetBoundingSpheres(ScriptArray* spheres);
    // Clamped to the array's length; new spheres start with state 0.
    void SetBoundingSphereCount(int32_t count);
    int32_t GetBoundingSphereCount() const { return m_SphereCount; }

    // Band boundaries as distances from the reference point, ascending. Stored squared, the
    // measure the job compares (squared centre distance minus squared radius).
    void SetBoundingDistances(const float* distances, int32_t count);
    const dynamic_array<CullingThreshold>& GetThresholds() const { return m_Thresholds; }

    void SetReferencePoint(const Vector3f& point) { m_ReferencePoint = point; }
    // Its world position is the reference while it resolves; null goes back to the point.
    void SetReferenceTransform(Transform* transform) { m_ReferenceTransform = PPtr<Transform>(transform); }
    Vector3f GetDistanceReference() const;

    // false: a sphere beyond the last boundary counts as invisible.
    void SetKeepBeyondLastBand(bool keep) { m_KeepBeyondLastBand = keep; }

    const uint8_t* GetCurrentStates() const { return m_CurrentStates.data(); }
    const uint8_t* GetPreviousStates() const { return m_PreviousStates.data(); }
    bool IsPendingDestruction() const { return m_PendingDestruction.load(std::memory_order_acquire); }

private:
    friend class CullingGroupRegistry;
    explicit CullingGroup(ScriptObject* scriptObject);
    ~CullingGroup();
    CullingGroup(const CullingGroup&) = delete;
    CullingGroup& operator=(const CullingGroup&) = delete;

    uint32_t m_ScriptHandle = 0; // weak
    int32_t m_RegistryIndex = -1;
    int32_t m_TargetCamera = 0;
    const Sphere* m_Spheres = nullptr;
    int32_t m_SphereCount = 0;
    int32_t m_SphereCapacity = 0;
    dynamic_array<uint8_t> m_CurrentStates;
    dynamic_array<uint8_t> m_PreviousStates;
    Vector3f m_ReferencePoint{ 0, 0, 0 };
    PPtr<Transform> m_ReferenceTransform;
    dynamic_array<CullingThreshold> m_Thresholds;
    bool m_KeepBeyondLastBand = true;
    uint32_t m_SpheresHandle = 0; // strong, on the sphere array
    std::atomic<bool> m_PendingDestruction{ false };
};

class CullingGroupRegistry
{
public:
    // Called by a camera's cull after its terrain cull and occlusion query and before the scene
    // is locked (dependsOn may be an empty fence): every registered group's states are computed
    // in jobs, then the groups targeting this camera get their events, whose changes to renderers
    // the same cull then sees. Main thread.
    static void CullAndSendEvents(const CameraCullingParameters& cullingParameters, int32_t cameraInstanceID, const CullResults& cullResults,
                                  const JobFence& dependsOn);
    // Destroys the groups whose destruction was queued from other threads. Main thread; also
    // run at the start of every cull and from the background worker's main-thread callbacks.
    static void DestroyQueuedGroups();

    static int32_t GetGroupCount();
    static CullingGroup* GetGroup(int32_t index);

    CullingGroupRegistry();
    ~CullingGroupRegistry();

private:
    friend class CullingGroup;
    void Add(CullingGroup& group);
    void Remove(CullingGroup& group);
    void SendEvents(CullingGroup& group);

    dynamic_array<CullingGroup*> m_Groups;
    bool m_Culling = false;                  // the states job may be running
    CullingGroup* m_Dispatching = nullptr;   // the group whose handlers run now
    bool m_DispatchingDestroyed = false;     // ... and it was destroyed by one of them
};
