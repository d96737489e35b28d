/*
 * Answers the renderer's occlusion questions by passing them to OcclusionKit and owning the memory
 * blocks those calls work in. A camera query fills a visibility with an object list, a cluster
 * list and an occlusion buffer; when several visibilities exist they are merged into the first,
 * and the culling methods then read that result to shorten index lists or set flags. Queries also
 * depend on the portal states, a bit block built from the open portals of the loaded scenes. The
 * module object holds no state between calls, so what a call needs arrives in its parameters.
 * Registration hooks the module into engine start and shutdown, where one instance is created,
 * published and later withdrawn.
 */
#include "Runtime/RenderLoops/UmbraModule.h"

#include "Platform/OcclusionKit/OcclusionKit.h"
#include "Runtime/Camera/CullResults.h"
#include "Runtime/Core/EngineCallbacks.h"
#include "Runtime/Core/Logging.h"
#include "Runtime/Lighting/OcclusionCullingData.h"
#include "Runtime/Lighting/OcclusionPortal.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Objects/RuntimeTypeInfo.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace umbramodule_detail
{
// A size of zero is raised to one byte, so an empty list still has a block of its own to free. The
// label given here must be given again to FreeMemory.
void* Allocate(size_t size, MemLabelIdentifier label)
{
    return AllocateMemory(std::max<size_t>(size, 1), 16, label, 0, __FILE__, __LINE__);
}

// OcclusionKit takes boxes as plain float triples; the centre and extent are copied unscaled.
void BoxOf(const AABB& box, float center[3], float extent[3])
{
    center[0] = box.m_Center.x;
    center[1] = box.m_Center.y;
    center[2] = box.m_Center.z;
    extent[0] = box.m_Extent.x;
    extent[1] = box.m_Extent.y;
    extent[2] = box.m_Extent.z;
}

bool BoxVisible(const void* buffer, const AABB& box)
{
    float center[3], extent[3];
    BoxOf(box, center, extent);
    return OcclusionKit::IsBoxVisible(buffer, center, extent);
}

// A query over the culling parameters' data, portal states and visible-cell buffer, in its own
// block for the length of one call.
class ScopedQuery
{
public:
    // m_Block must stay declared before m_Query: members are initialized in declaration order, and
    // the query is built inside the block. Get() can return null, which the camera and cluster
    // callers test for.
    explicit ScopedQuery(const SceneCullingParameters& parameters)
        : m_Block(Allocate(OcclusionKit::kQueryBlockSize, kMemTempJobAlloc)),
          m_Query(OcclusionKit::CreateQuery(m_Block, OcclusionKit::kQueryBlockSize, parameters.umbraTome, parameters.umbraPortalStates,
                                            parameters.umbraVisibleCells))
    {
    }
    // The query lives in the block, so it has to be destroyed before the memory goes.
    ~ScopedQuery()
    {
        OcclusionKit::DestroyQuery(m_Query);
        FreeMemory(m_Block, kMemTempJobAlloc);
    }
    // A copy would destroy the same query and free the same block twice.
    ScopedQuery(const ScopedQuery&) = delete;
    ScopedQuery& operator=(const ScopedQuery&) = delete;
    OcclusionKit::Query* Get() const { return m_Query; }

private:
    void* m_Block;
    OcclusionKit::Query* m_Query;
};

// Joins the lists into the first one, without duplicates and in the order met; indices at or
// beyond the bit set's size are dropped.
void JoinLists(OcclusionKit::Visibility* const* visibilities, int32_t count, OcclusionKit::IndexList* OcclusionKit::Visibility::*list, int32_t bitCount)
{
    OcclusionKit::IndexList& first = *(visibilities[0]->*list);
    // One bit per possible index, rounded up to whole words: a bitCount of 33 gives (33 + 31) / 32
    // = 2 words, and zero or less gives none.
    const size_t words = (static_cast<size_t>(std::max(bitCount, 0)) + 31) / 32;
    uint32_t* seen = static_cast<uint32_t*>(Allocate(words * 4, kMemTempJobAlloc));
    // The minimum of one byte matches what Allocate hands out for zero words.
    std::memset(seen, 0, std::max<size_t>(words * 4, 1));
    // Returns true the first time a valid index is met and marks it. The range test comes first
    // because the shift and the array access are only valid for indices inside the bit set. Index
    // 37 lands in word 1, bit 5.
    auto take = [&](int32_t index) {
        if (index < 0 || index >= bitCount || (seen[index >> 5] & (1u << (index & 31))) != 0)
            return false;
        seen[index >> 5] |= 1u << (index & 31);
        return true;
    };
    // Compacts the first list in place. This is also where its own duplicates go; kept never
    // passes i, so no unread entry is overwritten.
    int32_t kept = 0;
    for (int32_t i = 0; i < first.count; ++i)
        if (take(first.indices[i]))
            first.indices[kept++] = first.indices[i];
    // Null visibilities and null lists are skipped. Once the first list is full, further indices
    // are dropped, since its array can't grow. With {3, 5} in the first list, {5, 8} in the second
    // and capacity for 4, the result is {3, 5, 8}.
    for (int32_t v = 1; v < count; ++v)
    {
        const OcclusionKit::IndexList* other = visibilities[v] != nullptr ? visibilities[v]->*list : nullptr;
        for (int32_t i = 0; other != nullptr && i < other->count && kept < first.capacity; ++i)
            if (take(other->indices[i]))
                first.indices[kept++] = other->indices[i];
    }
    first.count = kept;
    FreeMemory(seen, kMemTempJobAlloc);
}

// The implementation behind the UmbraModule interface. It has no fields; the tomes, visibilities
// and blocks it hands out belong to the caller, who returns them through the matching release
// method.
class UmbraModuleImpl final : public UmbraModule
{
public:
    const OcclusionKit::Tome* LoadOcclusionData(const uint8_t* bytes, size_t size) override
    {
        // Empty input counts as having no occlusion data and returns null without an error
        // message.
        if (bytes == nullptr || size == 0)
            return nullptr;
        OcclusionKit::LoadResult result = OcclusionKit::kLoadOk;
        const OcclusionKit::Tome* tome = OcclusionKit::LoadTome(bytes, size, &result);
        // The deprecated result is tested before the null pointer, so old data gets its own
        // message instead of being reported as damaged.
        if (result == OcclusionKit::kLoadDeprecated)
            ErrorString("Loading deprecated Occlusion Culling is not supported. Please rebake the occlusion culling data.");
        else if (tome == nullptr)
            ErrorString("The occlusion culling data is damaged and was not loaded. Please rebake the occlusion culling data.");
        return tome;
    }

    void UnloadOcclusionData(const OcclusionKit::Tome* data) override { OcclusionKit::ReleaseTome(data); }
    size_t GetOcclusionDataSize(const OcclusionKit::Tome* data) override { return OcclusionKit::GetTomeSize(data); }
    int32_t GetStaticObjectCount(const OcclusionKit::Tome* data) override { return OcclusionKit::GetObjectCount(data); }
    int32_t GetStaticObjectUserId(const OcclusionKit::Tome* data, int32_t index) override { return OcclusionKit::GetObjectUserId(data, index); }

    // A block made in a culling job is destroyed on the main thread with the culling results,
    // so it comes from the temporary job label (the temporary label's stacks are per thread).
    void* CreateShadowCasterVisibility() override
    {
        void* block = Allocate(OcclusionKit::kShadowCasterBlockSize, kMemTempJobAlloc);
        OcclusionKit::InitShadowCasterBlock(block, OcclusionKit::kShadowCasterBlockSize);
        return block;
    }
    // Frees with the same label CreateShadowCasterVisibility allocates from; the two must change
    // together.
    void DestroyShadowCasterVisibility(void* block) override { FreeMemory(block, kMemTempJobAlloc); }

    const void* GetOcclusionBuffer(const OcclusionKit::Visibility* visibility) override
    {
        return visibility != nullptr ? visibility->occlusionBuffer : nullptr;
    }

    // Builds an empty visibility sized for this tome: both lists start at count 0, with the tome's
    // object and cluster counts as capacity. A caller passing its own objectIndices must therefore
    // provide room for GetObjectCount entries. The blocks come from the given label, except an
    // object index array made here, which comes from kMemTempJobAlloc.
    OcclusionKit::Visibility* CreateVisibility(const OcclusionKit::Tome* data, int32_t* objectIndices, MemLabelIdentifier label) override
    {
        const int32_t objects = OcclusionKit::GetObjectCount(data), clusters = OcclusionKit::GetClusterCount(data);
        OcclusionKit::Visibility* visibility = new (Allocate(sizeof(OcclusionKit::Visibility), label)) OcclusionKit::Visibility();
        if (objectIndices == nullptr)
            objectIndices = static_cast<int32_t*>(Allocate(sizeof(int32_t) * static_cast<size_t>(objects), kMemTempJobAlloc));
        visibility->objects = new (Allocate(sizeof(OcclusionKit::IndexList), label)) OcclusionKit::IndexList{ objectIndices, objects, 0 };
        int32_t* clusterIndices = static_cast<int32_t*>(Allocate(sizeof(int32_t) * static_cast<size_t>(clusters), label));
        visibility->clusters = new (Allocate(sizeof(OcclusionKit::IndexList), label)) OcclusionKit::IndexList{ clusterIndices, clusters, 0 };
        visibility->occlusionBuffer = Allocate(OcclusionKit::kOcclusionBufferSize, label);
        std::memset(visibility->occlusionBuffer, 0, OcclusionKit::kOcclusionBufferSize);
        return visibility;
    }

    // Needs the label used at creation. Set freeObjectIndices only when the index array came from
    // kMemTempJobAlloc, as it does when CreateVisibility made it; otherwise the array stays with
    // the caller.
    void DestroyVisibility(OcclusionKit::Visibility* visibility, bool freeObjectIndices, MemLabelIdentifier label) override
    {
        if (visibility == nullptr)
            return;
        // The index arrays are reached through the list structs, so they are freed before the
        // structs, and the visibility itself goes last.
        if (freeObjectIndices && visibility->objects != nullptr)
            FreeMemory(visibility->objects->indices, kMemTempJobAlloc);
        if (visibility->clusters != nullptr)
            FreeMemory(visibility->clusters->indices, label);
        FreeMemory(visibility->occlusionBuffer, label);
        FreeMemory(visibility->objects, label);
        FreeMemory(visibility->clusters, label);
        FreeMemory(visibility, label);
    }

    // Without data there are no gates, so the call is silently ignored; an index outside the
    // tome's gates is logged and leaves the states unchanged.
    void SetPortalOpen(const OcclusionKit::Tome* data, uint32_t* portalStates, int32_t portalIndex, bool open) override
    {
        if (data == nullptr)
            return;
        if (portalIndex < 0 || portalIndex >= OcclusionKit::GetGateCount(data))
        {
            ErrorString("Invalid portal index");
            return;
        }
        OcclusionKit::SetGateState(portalStates, portalIndex, open);
    }

    // Returns a kMemCulling block with the state of each gate, or null when there is no active
    // data, no gate or no portal in the loaded scenes. As a side effect, each portal found is told
    // its gate index, which ties it to its place in the states.
    uint32_t* CreatePortalStates(const OcclusionKit::Tome* data) override
    {
        OcclusionCullingSettings* settings = GetOcclusionCullingSettings();
        OcclusionCullingData* active = settings != nullptr ? settings->GetOcclusionCullingData() : nullptr;
        const int32_t gates = OcclusionKit::GetGateCount(data);
        if (active == nullptr || gates == 0)
            return nullptr;
        // Each loaded scene places its portals through the data its own settings name: scenes
        // baked together share one portal numbering whichever of their data objects is active.
        dynamic_array<OcclusionSceneBinding> scenes(kMemTempAlloc);
        CollectOcclusionSceneBindings(*active, scenes, true);
        // A scene counts for no more portals than both its settings list and its baked entry have:
        // 3 in the settings and 2 in the entry count as 2.
        size_t collected = 0;
        for (const OcclusionSceneBinding& scene : scenes)
            collected += std::min<size_t>(scene.settings->m_Portals.size(), static_cast<size_t>(scene.entry->sizePortals));
        if (collected == 0)
            return nullptr;
        const size_t bytes = OcclusionKit::GetGateStateSize(data);
        uint32_t* states = static_cast<uint32_t*>(Allocate(bytes, kMemCulling));
        // A gate no loaded portal answers for stays closed.
        std::memset(states, 0, bytes);
        // Gate user ids are numbered after the renderers. With 1000 renderers, a gate with user id
        // 1005 stands for portal position 5 across the bound scenes.
        const int64_t base = active->GetTotalRendererCount();
        for (int32_t gate = 0; gate < gates; ++gate)
        {
            const int64_t position = static_cast<int64_t>(OcclusionKit::GetGateUserId(data, gate)) - base;
            const int32_t id = GetCombinedPortalID(scenes, position);
            // An id of 0 means no portal at that position. The object may also be gone or of
            // another type, and the gate then keeps its cleared state.
            if (OcclusionPortal* portal = id != 0 ? dynamic_pptr_cast<OcclusionPortal>(Object::IDToPointer(id)) : nullptr)
            {
                portal->SetPortalIndex(gate);
                OcclusionKit::SetGateState(states, gate, portal->IsOpen());
            }
        }
        return states;
    }

    // Shortens the range in place to the visible renderers. Those with a non-zero flag must pass
    // the cluster test as well as the box test, and they end up in front of the others; order
    // within each group is kept. Take indices 4, 7, 9, 12, all passing the box test, with 7 and 12
    // flagged and 12 failing the cluster test: the result is 7, 4, 9 and a count of 3.
    void CullRenderersWithOcclusion(const OcclusionCullingContext& context, OcclusionCullingRange& range) override
    {
        const SceneCullingParameters* parameters = context.parameters;
        // Leaving the range untouched means that nothing is culled when occlusion is off or has no
        // result.
        if (parameters == nullptr || !parameters->useOcclusionCulling || parameters->umbraVisibility == nullptr || range.count <= 0)
            return;
        const OcclusionKit::Visibility& visibility = *parameters->umbraVisibility;
        const void* buffer = GetOcclusionBuffer(&visibility);
        int32_t* indices = context.indices + range.start;
        // Unflagged survivors wait here because their final place depends on how many flagged ones
        // pass the second test.
        int32_t* aside = static_cast<int32_t*>(Allocate(sizeof(int32_t) * static_cast<size_t>(range.count), kMemTempJobAlloc));
        int32_t kept = 0, asideCount = 0;
        for (int32_t i = 0; i < range.count; ++i)
        {
            const int32_t index = indices[i];
            if (!BoxVisible(buffer, context.bounds[index]))
                continue;
            if (context.flags != nullptr && context.flags[index] != 0)
                indices[kept++] = index;
            else
                aside[asideCount++] = index;
        }
        // The query is only built when there is a flagged renderer to test. Without a query or
        // cluster list the second test is passed, so missing data never hides a renderer.
        int32_t survivors = 0;
        if (kept > 0)
        {
            ScopedQuery query(*parameters);
            for (int32_t i = 0; i < kept; ++i)
            {
                float center[3], extent[3];
                BoxOf(context.bounds[indices[i]], center, extent);
                if (query.Get() == nullptr || visibility.clusters == nullptr ||
                    OcclusionKit::IsBoxInVisibleClusters(query.Get(), *visibility.clusters, center, extent))
                    indices[survivors++] = indices[i];
            }
        }
        std::copy(aside, aside + asideCount, indices + survivors);
        range.count = survivors + asideCount;
        FreeMemory(aside, kMemTempJobAlloc);
    }

    // Writes the visible indices from range.start on and returns their number; the range itself
    // isn't changed. Without a visibility the answer is 0, unlike CullRenderersWithOcclusion,
    // which then keeps everything.
    int32_t CullObjectRange(const OcclusionCullingContext& context, const OcclusionCullingRange& range, int32_t /*jobIndex*/) override
    {
        const SceneCullingParameters* parameters = context.parameters;
        if (parameters == nullptr || parameters->umbraVisibility == nullptr || range.count <= 0)
            return 0;
        OcclusionKit::IndexList out{ context.indices + range.start, range.count, 0 };
        // List 0 takes its objects straight from the visibility's object list, bounded by
        // range.count. Other lists test their bounds one by one and store absolute indices: with
        // start 100, count 4 and boxes 101 and 103 visible, slots 100 and 101 receive 101 and 103,
        // and 2 is returned.
        if (context.listIndex == 0)
        {
            OcclusionKit::CopyVisibleObjects(*parameters->umbraVisibility, out);
            return out.count;
        }
        const void* buffer = GetOcclusionBuffer(parameters->umbraVisibility);
        for (int32_t i = 0; i < range.count; ++i)
            if (BoxVisible(buffer, context.bounds[range.start + i]))
                out.indices[out.count++] = range.start + i;
        return out.count;
    }

    // Gathers the results in visibilities[0]; the others are only read and still have to be
    // destroyed by their owner. A single visibility needs no joining, but its object count is
    // still published in the parameters.
    void MergeVisibilities(SceneCullingParameters& parameters, const OcclusionKit::Tome* data, OcclusionKit::Visibility* const* visibilities,
                           int32_t count) override
    {
        if (visibilities == nullptr || count <= 0 || visibilities[0] == nullptr)
            return;
        OcclusionKit::Visibility& first = *visibilities[0];
        if (count >= 2)
        {
            JoinLists(visibilities, count, &OcclusionKit::Visibility::objects, parameters.umbraObjectCapacity);
            JoinLists(visibilities, count, &OcclusionKit::Visibility::clusters, OcclusionKit::GetClusterCount(data));
            for (int32_t v = 1; v < count; ++v)
                if (visibilities[v] != nullptr)
                    OcclusionKit::CombineOcclusionBuffers(first.occlusionBuffer, visibilities[v]->occlusionBuffer);
        }
        parameters.umbraVisibleObjectCount = first.objects != nullptr ? first.objects->count : 0;
    }

    // Returns true when no usable result was produced: missing visibility or data, no query, or a
    // failed one. Other result codes return false.
    bool QueryCameraVisibility(OcclusionKit::Visibility* visibility, const SceneCullingParameters& parameters, uint32_t queryFlags, int32_t jobIndex,
                               int32_t jobCount) override
    {
        if (visibility == nullptr || parameters.umbraTome == nullptr)
            return true;
        const CameraCullingParameters& cullingCamera = parameters.camera;
        OcclusionKit::Camera camera{};
        std::copy(cullingCamera.cullingMatrix.m_Data, cullingCamera.cullingMatrix.m_Data + 16, camera.cullingMatrix);
        camera.position[0] = cullingCamera.position.x;
        camera.position[1] = cullingCamera.position.y;
        camera.position[2] = cullingCamera.position.z;
        // Planes beyond the frustum's six start at index 8 of the plane array (count - 6 of
        // them, as far as the array reaches).
        constexpr int32_t kPlaneArrayLength = CameraCullingParameters::kMaxCullingPlanes;
        // Six planes or fewer give no extras. A count of 8 gives 2, read from entries 8 and 9; the
        // upper bound keeps the read inside the array.
        const int32_t extraCount = cullingCamera.cullingPlaneCount >= 7 ? std::max(0, std::min(cullingCamera.cullingPlaneCount - 6, kPlaneArrayLength - 8)) : 0;
        float extra[4 * kPlaneArrayLength];
        for (int32_t i = 0; i < extraCount; ++i)
        {
            const Plane& plane = cullingCamera.cullingPlanes[8 + i];
            extra[4 * i + 0] = plane.normal.x;
            extra[4 * i + 1] = plane.normal.y;
            extra[4 * i + 2] = plane.normal.z;
            extra[4 * i + 3] = plane.distance;
        }
        // The camera only points at the local array, which therefore has to stay in scope until
        // the query below has run.
        camera.extraPlanes = extraCount > 0 ? extra : nullptr;
        camera.extraPlaneCount = extraCount;
        ScopedQuery query(parameters);
        if (query.Get() == nullptr)
            return true;
        // The buffer flag is added whatever the caller asks for, because the later box and sphere
        // tests read the occlusion buffer this query writes.
        const int32_t code = OcclusionKit::QueryCameraVisibility(query.Get(), queryFlags | OcclusionKit::kQueryWriteOcclusionBuffer, *visibility, camera,
                                                                 jobIndex, jobCount);
        return code == OcclusionKit::kQueryFailed;
    }

    void QueryShadowCasters(void* shadowCasters, const OcclusionKit::Visibility* cameraVisibility, const SceneCullingParameters& parameters,
                            const OcclusionKit::ShadowLight& light, const Vector3f* pointPairs, int32_t pairCount) override
    {
        if (shadowCasters == nullptr || parameters.umbraTome == nullptr)
            return;
        // A null array or a negative count becomes zero pairs. Each pair is two consecutive
        // points, minimum then maximum, packed into six floats.
        const int32_t pairs = pointPairs != nullptr ? std::max(pairCount, 0) : 0;
        float* corners = static_cast<float*>(Allocate(sizeof(float) * 6 * static_cast<size_t>(pairs), kMemTempJobAlloc));
        for (int32_t i = 0; i < pairs; ++i)
        {
            const Vector3f& minimum = pointPairs[2 * i];
            const Vector3f& maximum = pointPairs[2 * i + 1];
            const float pair[6] = { minimum.x, minimum.y, minimum.z, maximum.x, maximum.y, maximum.z };
            std::copy(pair, pair + 6, corners + 6 * i);
        }
        // Stands in for a missing camera visibility, so the query receives one whose lists and
        // buffer are all null.
        const OcclusionKit::Visibility none{ nullptr, nullptr, nullptr };
        ScopedQuery query(parameters);
        OcclusionKit::QueryShadowCasters(query.Get(), shadowCasters, cameraVisibility != nullptr ? *cameraVisibility : none, light, corners, pairs);
        FreeMemory(corners, kMemTempJobAlloc);
    }

    // The list holds indices into boxes; visible ones move to the front in their old order, and
    // the capacity stays as it was.
    void CullIndexList(const AABB* boxes, const void* buffer, OcclusionKit::IndexList& list) override
    {
        int32_t kept = 0;
        for (int32_t i = 0; i < list.count; ++i)
            if (BoxVisible(buffer, boxes[list.indices[i]]))
                list.indices[kept++] = list.indices[i];
        list.count = kept;
    }

    // Covers spheres first up to but not including end, and touches only the mask's bits. With
    // clear false, a hidden sphere keeps its bits, so marks from earlier calls add up. With clear
    // true, flags 0x05 and mask 0x04 become 0x01 for a hidden sphere.
    void MarkVisibleSpheres(const Vector4f* spheres, const void* buffer, int32_t first, int32_t end, uint8_t* flags, uint8_t mask, bool clear) override
    {
        for (int32_t i = first; i < end; ++i)
        {
            const float center[3] = { spheres[i].x, spheres[i].y, spheres[i].z };
            // The radius serves as the extent on all three axes, so the box encloses the sphere
            // and may count as visible when only its corners are.
            const float extent[3] = { spheres[i].w, spheres[i].w, spheres[i].w };
            if (OcclusionKit::IsBoxVisible(buffer, center, extent))
                flags[i] = static_cast<uint8_t>(flags[i] | mask);
            else if (clear)
                flags[i] = static_cast<uint8_t>(flags[i] & ~mask);
        }
    }
};

// Owns the instance from InitializeUmbraModule to CleanupUmbraModule and is null outside that
// span.
UmbraModuleImpl* s_Module = nullptr;

// Empty, since the portal class is registered through RegisterUmbraModuleClasses.
void RegisterUmbraTypes() {}
} // namespace umbramodule_detail

// Only stores callbacks; the module itself is created when initializeModules runs.
void RegisterUmbraModule()
{
    EngineCallbacks& callbacks = GetEngineCallbacks();
    callbacks.moduleTypeRegistration.Register(&umbramodule_detail::RegisterUmbraTypes);
    callbacks.initializeModules.Register(&InitializeUmbraModule);
    callbacks.cleanupModules.Register(&CleanupUmbraModule);
    // Module registration runs before the classes register: the portal registers with them, once
    // however often the module registers.
    AddClassRegistrationFunction(&RegisterUmbraModuleClasses);
}

void RegisterUmbraModuleClasses() { RegisterUmbraModuleClassesInto(GetTypeRegistry()); }

// Takes the registry as a parameter so the class can also be registered in one other than the
// global registry.
void RegisterUmbraModuleClassesInto(TypeRegistry& registry)
{
    RegisterObjectClass<OcclusionPortal>("OcclusionPortal", OcclusionPortal::kClassID, ObjectClassOptions(), &registry);
}

// A repeated call keeps the existing instance and publishes it again, so nothing leaks.
void InitializeUmbraModule()
{
    using umbramodule_detail::UmbraModuleImpl;
    UmbraModuleImpl*& module = umbramodule_detail::s_Module;
    if (module == nullptr)
        module = new (AllocateMemory(sizeof(UmbraModuleImpl), 16, kMemCulling, 0, __FILE__, __LINE__)) UmbraModuleImpl();
    SetUmbraModule(module);
}

void CleanupUmbraModule()
{
    using umbramodule_detail::UmbraModuleImpl;
    UmbraModuleImpl*& module = umbramodule_detail::s_Module;
    // The published pointer is withdrawn first, so it never refers to a destroyed module.
    SetUmbraModule(nullptr);
    if (module != nullptr)
    {
        // The instance was built with placement new, so its destructor is called by hand and the
        // memory returned under the label it came from. Resetting the pointer makes a second
        // cleanup harmless and lets a later initialization create a new instance.
        module->~UmbraModuleImpl();
        FreeMemory(module, kMemCulling);
        module = nullptr;
    }
}
