// Helpers for the culling-group tests: a running script host whose CullingGroup.SendEvents
// records every call (object, records), groups made over managed sphere arrays, and culls
// against a hand-built set of planes.
#pragma once

#include "Runtime/Camera/CullResults.h"
#include "Runtime/Mono/ScriptingClassTables.h"
#include "Runtime/Mono/Testing/ScriptHostTestSupport.h"
#include "Runtime/Shadows/CullingGroup.h"
#include "Platform/ScriptRuntime/ScriptRuntime.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <vector>

namespace cullinggrouptest
{
// One recorded SendEvents call. The events are a copy, so a test can still read them after the
// sender has reused its buffer.
struct SentBatch
{
    ScriptObject* group;
    std::vector<CullingStateChange> events;
};

inline std::vector<SentBatch>& Sent()
{
    static std::vector<SentBatch> sent;
    return sent;
}
// Runs inside each recorded SendEvents call, after recording it: a test's event handler.
inline std::function<void(ScriptObject* group)>& Handler()
{
    // Empty means no handler. Set it after the CullingGroupScope is made, because the scope's
    // constructor clears it.
    static std::function<void(ScriptObject*)> handler;
    return handler;
}

inline ScriptClass* SphereClass()
{
    ScriptImage* image = GetEngineScriptImage();
    if (ScriptClass* k = ScriptClassFromName(image, "OrvexEngine", "BoundingSphere"))
        return k;
    // The 16 bytes must equal sizeof(Sphere), the stride with which MakeSphereArray writes the
    // elements.
    return ScriptRegisterValueType(image, "OrvexEngine", "BoundingSphere", 16);
}

inline ScriptRef<ScriptArray> MakeSphereArray(const std::vector<Sphere>& spheres)
{
    ScriptRef<ScriptArray> array = ScriptArrayNew(SphereClass(), spheres.size());
    for (size_t i = 0; i < spheres.size(); ++i)
        *static_cast<Sphere*>(ScriptArrayElementAddress(array.Get(), sizeof(Sphere), i)) = spheres[i];
    return array;
}

class CullingGroupScope
{
public:
    CullingGroupScope()
    {
        const EngineScriptClassTable& table = GetEngineScriptClassTable();
        m_Method = table.CullingGroup_SendEvents;
        // A gtest ASSERT cannot be used in a constructor, so a missing method is only recorded as
        // a failure and the code goes on; hence the null checks here and in the destructor.
        EXPECT_NE(m_Method, nullptr);
        if (m_Method != nullptr)
        {
            m_Saved = m_Method->invoker;
            m_Method->invoker = [](void*, void** args) {
                // args[0] is the object pointer itself, while args[1] and args[2] point to the
                // values of the record pointer and the count.
                auto* records = *static_cast<const CullingStateChange**>(args[1]);
                const int32_t count = *static_cast<int32_t*>(args[2]);
                auto* group = static_cast<ScriptObject*>(args[0]);
                // A handler that causes another send appends here again and may reallocate the
                // list, so it must not hold references into Sent() across that send.
                Sent().push_back(SentBatch{ group, std::vector<CullingStateChange>(records, records + count) });
                if (Handler())
                    Handler()(group);
                return ScriptRef<ScriptObject>();
            };
        }
        // The list outlives every scope, so batches left by an earlier test are dropped here.
        Sent().clear();
        Handler() = nullptr;
        cull.cullingPlaneCount = 0;
    }

    ~CullingGroupScope()
    {
        // The handler goes first, since its captures may already be gone when the groups are torn
        // down. The invoker is restored last, so a send during the teardown still reaches the
        // recorder.
        Handler() = nullptr;
        CullingGroupRegistry::DestroyQueuedGroups();
        for (CullingGroup* group : m_Groups)
            Free(group);
        if (m_Method != nullptr)
            m_Method->invoker = m_Saved;
    }

    // A registered group of camera `camera` over the spheres; destroyed with the scope unless a
    // test destroys it (and says so through Forget).
    CullingGroup* Make(const std::vector<Sphere>& spheres, int32_t camera, const std::vector<float>& distances = {})
    {
        ScriptClass* klass = ScriptClassFromName(GetEngineScriptImage(), "OrvexEngine", "CullingGroup");
        ScriptRef<ScriptObject> object = ScriptObjectNew(klass);
        // Kept for the whole scope, so that the script object outlives the native group created
        // for it.
        m_Objects.push_back(object);
        CullingGroup* group = CullingGroup::Create(object.Get());
        ScriptRef<ScriptArray> array = MakeSphereArray(spheres);
        group->SetBoundingSpheres(array.Get());
        group->SetBoundingDistances(distances.data(), static_cast<int32_t>(distances.size()));
        group->SetTargetCamera(camera);
        // Registered last, once the spheres, distances and camera are all set.
        group->SetRegistered(true);
        m_Groups.push_back(group);
        return group;
    }
    // The index is the order of the Make calls. Forget leaves m_Objects alone, so indices stay
    // valid after a group is destroyed.
    ScriptObject* ObjectOf(size_t made) const { return m_Objects[made].Get(); }
    void Forget(CullingGroup* group) { m_Groups.erase(std::remove(m_Groups.begin(), m_Groups.end(), group), m_Groups.end()); }
    static void Free(CullingGroup* group)
    {
        CullingGroup::Destroy(group);
        FreeMemory(group, kMemCulling);
    }

    // One plane per entry: normal, distance.
    void SetPlanes(const std::vector<Plane>& planes)
    {
        // The caller keeps the number of planes within the capacity of cull.cullingPlanes.
        cull.cullingPlaneCount = static_cast<int32_t>(planes.size());
        for (size_t i = 0; i < planes.size(); ++i)
            cull.cullingPlanes[i] = planes[i];
    }
    void Cull(int32_t camera) { CullingGroupRegistry::CullAndSendEvents(cull, camera, results, JobFence()); }

    // Declared first: the host is running before the constructor body reads the class table, and
    // it is destroyed only after the references in m_Objects are released.
    scripthosttest::ScriptHostScope host;
    CameraCullingParameters cull;
    CullResults results;

private:
    ScriptMethod* m_Method = nullptr;
    ScriptInvoker m_Saved;
    std::vector<CullingGroup*> m_Groups;
    std::vector<ScriptRef<ScriptObject>> m_Objects;
};
} // namespace cullinggrouptest
