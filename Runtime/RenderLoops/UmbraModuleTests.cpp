#include "Runtime/RenderLoops/UmbraModule.h"

#include "Platform/OcclusionKit/Testing/TomeFixtures.h"
#include "Runtime/Camera/CullResults.h"
#include "Runtime/Camera/IntermediateRenderer.h"
#include "Runtime/Camera/Testing/CameraTestSupport.h"
#include "Runtime/Lighting/OcclusionCullingData.h"
#include "Runtime/Lighting/OcclusionPortal.h"
#include "Runtime/Lighting/Testing/OcclusionTestSupport.h"
#include "Runtime/Objects/RuntimeTypeInfo.h"
#include "Runtime/Objects/Testing/ObjectTestSupport.h"
#include "Runtime/Shadows/SceneNodeFilters.h"
#include "Runtime/Shadows/Testing/CullingGroupTestSupport.h"
#include "Runtime/Testing/LogCapture.h"
#include "Runtime/Memory/BaseAllocator.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Memory/StackAllocator.h"
#include "Runtime/Threads/JobSystem.h"
#include "Runtime/Threads/Semaphore.h"
#include "Runtime/Threads/Thread.h"
#include "Runtime/Threads/Testing/JobQueueScope.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <string>
#include <type_traits>
#include <vector>

namespace umbramodule_tests
{
// One cell around the origin, the objects and gates with the given user IDs; the cell sees
// every object.
std::vector<uint8_t> OpenTome(const std::vector<int32_t>& objectIds, const std::vector<int32_t>& gateIds)
{
    OcclusionKit::TomeBuilder builder;
    float lo[3], hi[3];
    for (size_t i = 0; i < objectIds.size(); ++i)
    {
        occlusionkittest::Box(static_cast<float>(i), 0.0f, 0.0f, 0.5f, lo, hi);
        builder.AddObject(objectIds[i], lo, hi);
    }
    for (int32_t id : gateIds)
    {
        occlusionkittest::Box(0.0f, 0.0f, 5.0f, 0.5f, lo, hi);
        builder.AddGate(id, lo, hi);
    }
    occlusionkittest::Box(0.0f, 0.0f, 0.0f, 10.0f, lo, hi);
    const int32_t cell = builder.AddCell(lo, hi);
    for (size_t i = 0; i < objectIds.size(); ++i)
        builder.AddVisibleObject(cell, static_cast<int32_t>(i));
    return builder.Build();
}

struct LoadedTome
{
    explicit LoadedTome(const std::vector<uint8_t>& bytes) : tome(GetUmbraModule()->LoadOcclusionData(bytes.data(), bytes.size())) {}
    ~LoadedTome() { GetUmbraModule()->UnloadOcclusionData(tome); }
    LoadedTome(const LoadedTome&) = delete;
    LoadedTome& operator=(const LoadedTome&) = delete;
    const OcclusionKit::Tome* tome;
};

// Culling parameters of a camera at the point looking along +z, over the tome.
SceneCullingParameters CameraParameters(const OcclusionKit::Tome* tome, float x, float y, float z)
{
    SceneCullingParameters parameters;
    const OcclusionKit::Camera camera = occlusionkittest::CameraAt(x, y, z);
    std::memcpy(parameters.camera.cullingMatrix.m_Data, camera.cullingMatrix, sizeof(camera.cullingMatrix));
    parameters.camera.position = Vector3f(x, y, z);
    parameters.umbraTome = tome;
    parameters.useOcclusionCulling = true;
    return parameters;
}


// A job thread's side of a shadow-caster block: made there, checked or freed by the main
// thread in between.
struct BlockOnAJobThread
{
    UmbraModule* module = nullptr; // null: a block of the temporary label
    void* block = nullptr;
    bool inOwnStack = false;
    bool stackEmptyAfter = false;
    Semaphore made;
    Semaphore checked;
};

void* MakeBlockOnAJobThread(void* data)
{
    BlockOnAJobThread& side = *static_cast<BlockOnAJobThread*>(data);
    StackAllocator* stack = TLSAllocator<StackAllocator>::GetCurrentStack();
    if (side.module != nullptr)
        side.block = side.module->CreateShadowCasterVisibility();
    else
        side.block = AllocateMemory(OcclusionKit::kShadowCasterBlockSize, 16, kMemTempAlloc, 0, __FILE__, __LINE__);
    side.inOwnStack = stack != nullptr && stack->GetTop() == side.block;
    side.made.Signal();
    side.checked.WaitForSignal();
    if (side.module == nullptr)
        FreeMemory(side.block, kMemTempAlloc);
    side.stackEmptyAfter = stack != nullptr && stack->IsEmpty();
    return nullptr;
}

std::vector<int32_t> Indices(const OcclusionKit::IndexList& list) { return std::vector<int32_t>(list.indices, list.indices + list.count); }
} // namespace umbramodule_tests

void RegisterUmbraModuleTestClasses() { occlusiontest::RegisterOcclusionTestClasses(); }
ORVEX_TEST_CLASS_REGISTRATION(RegisterUmbraModuleTestClasses);

using namespace umbramodule_tests;

TEST(UmbraModule, EngineStartInstallsTheModuleAndCleanupRemovesIt)
{
    ASSERT_EQ(GetUmbraModule(), nullptr);
    {
        occlusiontest::ScopedUmbraModule module;
        EXPECT_NE(GetUmbraModule(), nullptr);
    }
    EXPECT_EQ(GetUmbraModule(), nullptr);
    // The interface is handed out by pointer only.
    EXPECT_TRUE((std::is_base_of_v<NonCopyable, UmbraModule>));
    EXPECT_FALSE(std::is_copy_constructible_v<UmbraModule>);
    EXPECT_FALSE(std::is_copy_assignable_v<UmbraModule>);
}

// No bytes give no data without a word; an older format is refused with the rebake error;
// damaged bytes are refused; sound bytes load with their tables.
TEST(UmbraModule, LoadingRefusesMissingOldAndDamagedData)
{
    occlusiontest::ScopedUmbraModule module;
    const std::vector<uint8_t> sound = OpenTome({ 7, 8 }, { 9 });
    std::vector<uint8_t> damaged = sound;
    damaged[8] ^= 0x40; // the total size
    const std::vector<uint8_t> old = occlusionkittest::CorridorBuilder().Build(1);
    struct Case
    {
        const char* name;
        const uint8_t* bytes;
        size_t size;
        bool loads;
        const char* message;
    };
    const Case cases[] = {
        { "null", nullptr, 16, false, nullptr },
        { "zero length", sound.data(), 0, false, nullptr },
        { "old version", old.data(), old.size(), false, "Loading deprecated Occlusion Culling is not supported. Please rebake the occlusion culling data." },
        { "damaged", damaged.data(), damaged.size(), false, "damaged" },
        { "sound", sound.data(), sound.size(), true, nullptr },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        LogCapture log;
        const OcclusionKit::Tome* tome = module->LoadOcclusionData(c.bytes, c.size);
        EXPECT_EQ(tome != nullptr, c.loads);
        if (c.message != nullptr)
            EXPECT_TRUE(log.Contains(c.message));
        else
            EXPECT_TRUE(log.Entries().empty());
        if (tome != nullptr)
        {
            EXPECT_EQ(module->GetOcclusionDataSize(tome), sound.size());
            ASSERT_EQ(module->GetStaticObjectCount(tome), 2);
            EXPECT_EQ(module->GetStaticObjectUserId(tome, 1), 8);
        }
        module->UnloadOcclusionData(tome);
    }
}

TEST(UmbraModule, APortalIndexAtOrBeyondTheGateCountIsRefused)
{
    occlusiontest::ScopedUmbraModule module;
    LoadedTome loaded(OpenTome({}, { 10, 11, 12, 13, 14 }));
    ASSERT_NE(loaded.tome, nullptr);
    std::vector<uint32_t> states(OcclusionKit::GetGateStateSize(loaded.tome) / 4 + 1, 0);
    OcclusionKit::InitGateStates(loaded.tome, states.data());
    const std::vector<uint32_t> before = states;
    struct Case
    {
        int32_t index;
        bool refused;
    };
    for (const Case& c : { Case{ 5, true }, Case{ 6, true }, Case{ -1, true }, Case{ 4, false } })
    {
        SCOPED_TRACE(c.index);
        LogCapture log;
        module->SetPortalOpen(loaded.tome, states.data(), c.index, false);
        EXPECT_EQ(log.Contains("Invalid portal index"), c.refused);
        EXPECT_EQ(states == before, c.refused);
    }
    EXPECT_FALSE(OcclusionKit::GetGateState(states.data(), 4));
    // Without data nothing happens, not even a message.
    LogCapture log;
    module->SetPortalOpen(nullptr, states.data(), 9, true);
    EXPECT_TRUE(log.Entries().empty());
}

TEST(UmbraModule, MergingJoinsTheListsInOrderWithoutDuplicates)
{
    occlusiontest::ScopedUmbraModule module;
    LoadedTome loaded(OpenTome({ 0, 1, 2, 3, 4 }, {}));
    ASSERT_NE(loaded.tome, nullptr);
    const std::vector<std::vector<int32_t>> objectLists = { { 1, 2 }, { 2, 3 }, { 3 } };
    std::vector<OcclusionKit::Visibility*> visibilities;
    for (const std::vector<int32_t>& list : objectLists)
    {
        OcclusionKit::Visibility* v = module->CreateVisibility(loaded.tome, nullptr, kMemTempJobAlloc);
        std::copy(list.begin(), list.end(), v->objects->indices);
        v->objects->count = static_cast<int32_t>(list.size());
        visibilities.push_back(v);
    }
    // Cells: the one cell in the first and the third.
    visibilities[0]->clusters->indices[0] = 0;
    visibilities[0]->clusters->count = 1;
    visibilities[2]->clusters->indices[0] = 0;
    visibilities[2]->clusters->count = 1;

    SceneCullingParameters parameters = CameraParameters(loaded.tome, 0, 0, 0);
    parameters.umbraObjectCapacity = 5;
    module->MergeVisibilities(parameters, loaded.tome, visibilities.data(), 1); // one: nothing joined
    EXPECT_EQ(Indices(*visibilities[0]->objects), (std::vector<int32_t>{ 1, 2 }));
    EXPECT_EQ(parameters.umbraVisibleObjectCount, 2);
    module->MergeVisibilities(parameters, loaded.tome, visibilities.data(), 3);
    EXPECT_EQ(Indices(*visibilities[0]->objects), (std::vector<int32_t>{ 1, 2, 3 }));
    EXPECT_EQ(Indices(*visibilities[0]->clusters), (std::vector<int32_t>{ 0 }));
    EXPECT_EQ(parameters.umbraVisibleObjectCount, 3);
    for (OcclusionKit::Visibility* v : visibilities)
        module->DestroyVisibility(v, true, kMemTempJobAlloc);
}

// From the corridor's first cell the third is hidden: its spheres and boxes fail the buffer's
// test, the others pass (index lists and the scene cull's node lists alike); without clear a
// hidden sphere keeps its bit.
TEST(UmbraModule, BufferTestsMarkSpheresAndFilterIndexLists)
{
    occlusiontest::ScopedUmbraModule module;
    LoadedTome loaded(occlusionkittest::CorridorTome());
    ASSERT_NE(loaded.tome, nullptr);
    OcclusionKit::Visibility* visibility = module->CreateVisibility(loaded.tome, nullptr, kMemTempJobAlloc);
    std::vector<int32_t> cells(3, 0);
    SceneCullingParameters parameters = CameraParameters(loaded.tome, 0, 0, -9);
    parameters.umbraVisibleCells = cells.data();
    ASSERT_FALSE(module->QueryCameraVisibility(visibility, parameters, 0, 0, 1));
    const void* buffer = module->GetOcclusionBuffer(visibility);
    ASSERT_NE(buffer, nullptr);

    const Vector4f spheres[] = { Vector4f(0, 0, -5, 1), Vector4f(0, 0, 15, 1), Vector4f(0, 0, 5, 1) };
    for (bool clear : { true, false })
    {
        SCOPED_TRACE(clear);
        uint8_t flags[3] = { 0x01, 0x81, 0x80 };
        module->MarkVisibleSpheres(spheres, buffer, 0, 2, flags, 0x80, clear);
        EXPECT_EQ(flags[0], 0x81);
        EXPECT_EQ(flags[1], clear ? 0x01 : 0x81);
        EXPECT_EQ(flags[2], 0x80); // outside [first, end)
    }

    const AABB boxes[] = { AABB(Vector3f(0, 0, 15), Vector3f(1, 1, 1)), AABB(Vector3f(0, 0, -5), Vector3f(1, 1, 1)),
                           AABB(Vector3f(0, 0, 5), Vector3f(1, 1, 1)) };
    int32_t indices[] = { 2, 0, 1 };
    OcclusionKit::IndexList list{ indices, 3, 3 };
    module->CullIndexList(boxes, buffer, list);
    EXPECT_EQ(Indices(list), (std::vector<int32_t>{ 2, 1 }));

    // The scene cull's occlusion step keeps the same ones of its node list, in order; a cull
    // without the camera's occlusion set-up keeps the whole list.
    parameters.umbraVisibility = visibility;
    for (bool occlusion : { false, true })
    {
        SCOPED_TRACE(occlusion);
        NodeCullingParameters filters;
        filters.occlusion = occlusion ? &parameters : nullptr;
        int32_t nodes[] = { 2, 0, 1 };
        IndexList nodeList;
        nodeList.indices = nodes;
        nodeList.count = 3;
        OcclusionCullNodeList(filters, boxes, nodeList);
        EXPECT_EQ(std::vector<int32_t>(nodes, nodes + nodeList.count), occlusion ? (std::vector<int32_t>{ 2, 1 }) : (std::vector<int32_t>{ 2, 0, 1 }));
    }
    module->DestroyVisibility(visibility, true, kMemTempJobAlloc);
}

// A query the kit cannot run (the camera is not at a number) reports failure to the caller.
TEST(UmbraModule, AFailedCameraQueryIsReported)
{
    occlusiontest::ScopedUmbraModule module;
    LoadedTome loaded(occlusionkittest::CorridorTome());
    OcclusionKit::Visibility* visibility = module->CreateVisibility(loaded.tome, nullptr, kMemTempJobAlloc);
    SceneCullingParameters parameters = CameraParameters(loaded.tome, 0, 0, -5);
    EXPECT_FALSE(module->QueryCameraVisibility(visibility, parameters, 0, 0, 1));
    parameters.camera.position.x = std::numeric_limits<float>::quiet_NaN();
    EXPECT_TRUE(module->QueryCameraVisibility(visibility, parameters, 0, 0, 1));
    module->DestroyVisibility(visibility, true, kMemTempJobAlloc);
}

// A cull with more than the frustum's planes hands the kit those from index 8 on: one there that
// keeps z <= 12 cuts the far object away, as the kit's own extra plane does.
TEST(UmbraModule, CullingPlanesFromIndexEightReachTheKitAsExtraPlanes)
{
    occlusiontest::ScopedUmbraModule module;
    LoadedTome loaded(occlusionkittest::CorridorTome());
    ASSERT_NE(loaded.tome, nullptr);
    struct Case
    {
        const char* name;
        int32_t planeCount;
        std::vector<int32_t> objects;
    };
    const Case cases[] = {
        { "the frustum alone", 6, { 1, 2 } },
        { "seven planes: one extra, at index 8", 7, { 1 } },
        { "the extras past the array are not read", 100, { 1 } },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        OcclusionKit::Visibility* visibility = module->CreateVisibility(loaded.tome, nullptr, kMemTempJobAlloc);
        std::vector<int32_t> cells(3, 0);
        SceneCullingParameters parameters = CameraParameters(loaded.tome, 0, 0, 0.5f);
        parameters.umbraVisibleCells = cells.data();
        parameters.camera.cullingPlaneCount = c.planeCount;
        parameters.camera.cullingPlanes[6] = Plane(Vector3f(0, 0, -1), 1.0f); // not an extra: nothing is cut at z <= 1 by it
        parameters.camera.cullingPlanes[8] = Plane(Vector3f(0, 0, -1), 12.0f);
        ASSERT_FALSE(module->QueryCameraVisibility(visibility, parameters, 0, 0, 1));
        EXPECT_EQ(Indices(*visibility->objects), c.objects);
        module->DestroyVisibility(visibility, true, kMemTempJobAlloc);
    }
}

// The portal states: none without portal components; each gate of a portal found through the
// index scheme starts as the portal's open state (an inactive door is open whatever it says).
TEST(UmbraModule, PortalStatesFollowTheScenesPortals)
{
    occlusiontest::ScopedUmbraModule module;
    occlusiontest::BakedScenes baked;
    // T = 2: gates 0, 1, 2 have user IDs 2, 3, 4, the portals at positions 0, 1, 2.
    OcclusionCullingData* data = baked.MakeData(OpenTome({ 0, 1 }, { 2, 3, 4 }), { OcclusionScene{ 0, 2, 0, 3, occlusiontest::Guid(1) } });
    ASSERT_NE(data->GetTome(), nullptr);
    OcclusionCullingSettings* bare = baked.AddScene(data, occlusiontest::Guid(1), { nullptr, nullptr }, {});
    baked.Activate(bare);
    EXPECT_EQ(module->CreatePortalStates(data->GetTome()), nullptr);

    OcclusionPortal* closed = baked.MakePortal(false);
    OcclusionPortal* inactiveClosed = baked.MakePortal(false, false);
    OcclusionPortal* open = baked.MakePortal(true);
    bare->m_Portals = { PPtr<OcclusionPortal>(closed), PPtr<OcclusionPortal>(inactiveClosed), PPtr<OcclusionPortal>(open) };
    uint32_t* states = module->CreatePortalStates(data->GetTome());
    ASSERT_NE(states, nullptr);
    EXPECT_FALSE(OcclusionKit::GetGateState(states, 0));
    EXPECT_TRUE(OcclusionKit::GetGateState(states, 1));
    EXPECT_TRUE(OcclusionKit::GetGateState(states, 2));
    EXPECT_EQ(closed->GetPortalIndex(), 0);
    EXPECT_EQ(inactiveClosed->GetPortalIndex(), 1);
    EXPECT_EQ(open->GetPortalIndex(), 2);
    FreeMemory(states, kMemCulling);
    GetRendererScene().RequestOcclusionRebuild(); // forgets the gate indices
    EXPECT_EQ(closed->GetPortalIndex(), -1);
}

// A shadow-caster block is made in a culling job and freed on the main thread with the culling
// results. Under the temporary label it would sit in the job thread's own stack, which the main
// thread's temporary memory does not hold, so its free there could not give it back; under the
// temporary job label's shared allocator the main thread frees it.
TEST(UmbraModule, AShadowCasterBlockMadeOnAJobThreadIsFreedOnTheMainThread)
{
    occlusiontest::ScopedUmbraModule module;
    BaseAllocator* temporary = GetMemoryManager().GetAllocator(kMemTempAlloc);
    {
        BlockOnAJobThread side;
        Thread job;
        job.Run(&MakeBlockOnAJobThread, &side);
        side.made.WaitForSignal();
        EXPECT_TRUE(side.inOwnStack);
        EXPECT_FALSE(temporary->Contains(side.block)) << "the main thread's temporary memory cannot free it";
        side.checked.Signal();
        job.WaitForExit();
        EXPECT_TRUE(side.stackEmptyAfter);
    }
    // The label's totals are the whole process's (the job workers use it too), so the block is
    // known by its owner: the temporary job label's allocator holds it, and frees it here.
    BaseAllocator* jobLabel = GetMemoryManager().GetAllocator(kMemTempJobAlloc);
    BlockOnAJobThread side;
    side.module = &*module;
    Thread job;
    job.Run(&MakeBlockOnAJobThread, &side);
    side.made.WaitForSignal();
    ASSERT_NE(side.block, nullptr);
    EXPECT_FALSE(side.inOwnStack);
    EXPECT_TRUE(jobLabel->Contains(side.block));
    module->DestroyShadowCasterVisibility(side.block);
    side.checked.Signal();
    job.WaitForExit();
    EXPECT_TRUE(side.stackEmptyAfter);
}

// Only a gate that a loaded portal answers for takes that portal's state; the others stay
// closed: one whose position holds no portal, and one whose position lies past the scene's.
TEST(UmbraModule, GatesNoPortalAnswersForStayClosed)
{
    occlusiontest::ScopedUmbraModule module;
    occlusiontest::BakedScenes baked;
    // T = 2: gates 0-3 have user IDs 2, 3, 4 and 9, at positions 0, 1, 2 and 7.
    OcclusionCullingData* data = baked.MakeData(OpenTome({ 0, 1 }, { 2, 3, 4, 9 }), { OcclusionScene{ 0, 2, 0, 3, occlusiontest::Guid(1) } });
    ASSERT_NE(data->GetTome(), nullptr);
    OcclusionPortal* first = baked.MakePortal(true);
    OcclusionPortal* third = baked.MakePortal(true);
    OcclusionCullingSettings* settings = baked.AddScene(data, occlusiontest::Guid(1), { nullptr, nullptr }, { first, nullptr, third });
    baked.Activate(settings);
    uint32_t* states = module->CreatePortalStates(data->GetTome());
    ASSERT_NE(states, nullptr);
    struct Case
    {
        int32_t gate;
        bool open;
    };
    for (const Case& c : { Case{ 0, true }, Case{ 1, false }, Case{ 2, true }, Case{ 3, false } })
    {
        SCOPED_TRACE(c.gate);
        EXPECT_EQ(OcclusionKit::GetGateState(states, c.gate), c.open);
    }
    EXPECT_EQ(first->GetPortalIndex(), 0);
    EXPECT_EQ(third->GetPortalIndex(), 2);
    FreeMemory(states, kMemCulling);
}

// A camera whose cull goes through the module drops the renderer that the baked data does not
// list for the camera's cell and keeps the others; without occlusion culling all three stay.
// On four workers the camera's query is shared out between six jobs and merged, with the same
// result.
TEST(OcclusionCullingJobs, ACameraCullHidesWhatTheBakedDataMarksInvisible)
{
    for (int workers : { 0, 4 })
    {
        SCOPED_TRACE(workers);
        jobtest::JobQueueScope jobs(workers);
        renderlooptest::RenderLoopDevice device;
        renderlooptest::Scene scene;
        occlusiontest::ScopedUmbraModule module;
        occlusiontest::BakedScenes baked;
        Shader* shader = scene.shaders.MakeShader(shadertest::ShaderWith("Unlit", { { renderlooptest::NamedPass("unlit", nullptr) } }));
        std::vector<Renderer*> renderers;
        for (float x : { -1.5f, 0.0f, 1.5f })
            renderers.push_back(&scene.MakeRenderer(scene.MakeMesh(1), { scene.shaders.MakeMaterial(shader) }, Vector3f(x, 0, 2)));

        // Objects 0, 1, 2 are renderers 2, 0, 1 of the scene list; the camera's cell sees
        // objects 0 and 2, so renderer 0 (object 1) is hidden.
        OcclusionKit::TomeBuilder builder;
        float lo[3], hi[3];
        const int32_t userIds[] = { 2, 0, 1 };
        for (int32_t id : userIds)
        {
            occlusionkittest::Box(-1.5f + 1.5f * static_cast<float>(id), 0.0f, 2.0f, 0.6f, lo, hi);
            builder.AddObject(id, lo, hi);
        }
        occlusionkittest::Box(0.0f, 0.0f, 0.0f, 10.0f, lo, hi);
        const int32_t cell = builder.AddCell(lo, hi);
        builder.AddVisibleObject(cell, 0);
        builder.AddVisibleObject(cell, 2);
        OcclusionCullingData* data = baked.MakeData(builder.Build(), { OcclusionScene{ 0, 3, 0, 0, occlusiontest::Guid(5) } });
        ASSERT_NE(data->GetTome(), nullptr);
        baked.Activate(baked.AddScene(data, occlusiontest::Guid(5), renderers, {}));
        GetRendererScene().RequestOcclusionRebuild();

        auto cull = [&](bool occlusion) {
            scene.camera->SetOcclusionCulling(occlusion);
            CullResults results;
            scene.camera->Cull(results);
            EXPECT_TRUE(results.isValid);
            EXPECT_EQ(results.occlusion.used, occlusion);
            std::vector<const BaseRenderer*> visible(results.visibleRenderers.begin(), results.visibleRenderers.end());
            std::sort(visible.begin(), visible.end());
            return visible;
        };
        std::vector<const BaseRenderer*> kept = { renderers[1], renderers[2] };
        std::sort(kept.begin(), kept.end());
        EXPECT_EQ(cull(true), kept);
        EXPECT_EQ(GetRendererScene().GetStaticNodeCount(), 3);
        std::vector<const BaseRenderer*> all(renderers.begin(), renderers.end());
        std::sort(all.begin(), all.end());
        EXPECT_EQ(cull(false), all);
    }
}

// A script's culling group sees its spheres through the camera's baked cells: a sphere inside
// the planes in a cell the camera's cell cannot see turns invisible once the camera culls with
// occlusion.
TEST(OcclusionCullingJobs, ACullingGroupSphereInACellTheCameraCannotSeeIsHidden)
{
    renderlooptest::RenderLoopDevice device;
    renderlooptest::Scene scene;
    occlusiontest::ScopedUmbraModule module;
    occlusiontest::BakedScenes baked;
    cullinggrouptest::CullingGroupScope groups;

    // Two cells along +z that do not see each other.
    OcclusionKit::TomeBuilder builder;
    const float cells[2][2][3] = { { { -10, -10, -10 }, { 10, 10, 0 } }, { { -10, -10, 0 }, { 10, 10, 10 } } };
    for (const auto& cell : cells)
        builder.AddCell(cell[0], cell[1]);
    OcclusionCullingData* data = baked.MakeData(builder.Build(), { OcclusionScene{ 0, 0, 0, 0, occlusiontest::Guid(7) } });
    ASSERT_NE(data->GetTome(), nullptr);
    baked.Activate(baked.AddScene(data, occlusiontest::Guid(7), {}, {}));
    GetRendererScene().RequestOcclusionRebuild();

    scene.camera->GetGameObject().GetTransform().SetPosition(Vector3f(0, 0, -9));
    CullingGroup* group = groups.Make({ Sphere(Vector3f(0, 0, -5), 1), Sphere(Vector3f(0, 0, 5), 1), Sphere(Vector3f(0, 0, -20), 1) },
                                      scene.camera->GetInstanceID());
    struct Case
    {
        bool occlusion;
        std::vector<uint8_t> states;
    };
    // The third sphere is behind the camera: outside the planes whatever the cells say.
    const Case cases[] = { { false, { 0x80, 0x80, 0x00 } }, { true, { 0x80, 0x00, 0x00 } } };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.occlusion);
        scene.camera->SetOcclusionCulling(c.occlusion);
        CullResults results;
        scene.camera->Cull(results);
        EXPECT_EQ(results.occlusion.used, c.occlusion);
        const uint8_t* states = group->GetCurrentStates();
        EXPECT_EQ(std::vector<uint8_t>(states, states + 3), c.states);
    }
}

// Culled with occlusion, the scene keeps the rules of the plain cull: renderers that only cast
// shadows are not drawn, whether the baked data lists them or not, and a layer's cull distance
// hides what lies beyond it. What the camera sees, baked or not, becomes visible.
TEST(OcclusionCullingJobs, AnOcclusionCullKeepsThePlainCullsFilters)
{
    renderlooptest::RenderLoopDevice device;
    renderlooptest::Scene scene;
    occlusiontest::ScopedUmbraModule module;
    occlusiontest::BakedScenes baked;
    Shader* shader = scene.shaders.MakeShader(shadertest::ShaderWith("Unlit", { { renderlooptest::NamedPass("unlit", nullptr) } }));
    auto make = [&](const Vector3f& position, bool shadowsOnly) {
        MeshRenderer& renderer = scene.MakeRenderer(scene.MakeMesh(1), { scene.shaders.MakeMaterial(shader) }, position);
        if (shadowsOnly)
        {
            renderer.GetRendererData().node.flags |= 3u << kRendererShadowCastingShift;
            renderer.RefreshRenderState();
        }
        return &renderer;
    };
    // Baked: a plain renderer and a shadows-only one; beyond them a shadows-only renderer, one
    // on a layer culled at 10 units, and a plain one.
    Renderer* bakedPlain = make(Vector3f(-1.5f, 0, 2), false);
    Renderer* bakedShadowsOnly = make(Vector3f(0, 0, 2), true);
    make(Vector3f(1.5f, 0, 2), true);
    Renderer* far = make(Vector3f(0, 0, 30), false);
    far->GetGameObject().SetLayer(5);
    Renderer* plain = make(Vector3f(0, 1, 4), false);
    scene.camera->SetLayerCullDistance(5, 10.0f);

    OcclusionKit::TomeBuilder builder;
    float lo[3], hi[3];
    for (int32_t id : { 0, 1 })
    {
        occlusionkittest::Box(-1.5f + 1.5f * static_cast<float>(id), 0.0f, 2.0f, 0.6f, lo, hi);
        builder.AddObject(id, lo, hi);
    }
    occlusionkittest::Box(0.0f, 0.0f, 0.0f, 50.0f, lo, hi);
    const int32_t cell = builder.AddCell(lo, hi);
    builder.AddVisibleObject(cell, 0);
    builder.AddVisibleObject(cell, 1);
    OcclusionCullingData* data = baked.MakeData(builder.Build(), { OcclusionScene{ 0, 2, 0, 0, occlusiontest::Guid(9) } });
    ASSERT_NE(data->GetTome(), nullptr);
    baked.Activate(baked.AddScene(data, occlusiontest::Guid(9), { bakedPlain, bakedShadowsOnly }, {}));
    GetRendererScene().RequestOcclusionRebuild();

    std::vector<const BaseRenderer*> expected = { bakedPlain, plain };
    std::sort(expected.begin(), expected.end());
    for (bool occlusion : { true, false })
    {
        SCOPED_TRACE(occlusion);
        scene.camera->SetOcclusionCulling(occlusion);
        CullResults results;
        scene.camera->Cull(results);
        EXPECT_EQ(results.occlusion.used, occlusion);
        std::vector<const BaseRenderer*> visible(results.visibleRenderers.begin(), results.visibleRenderers.end());
        std::sort(visible.begin(), visible.end());
        EXPECT_EQ(visible, expected);
        // The baked renderer the camera sees is visible to scripts like any other.
        for (const BaseRenderer* renderer : expected)
            EXPECT_TRUE(renderer->IsVisible());
    }
}

// The scene's and the camera's intermediate renderers and the terrains' trees are culled through
// the camera's baked cells as the scene's renderers are: one in a cell the camera's cell cannot
// see is hidden once the camera culls with occlusion, one in the camera's cell stays.
TEST(OcclusionCullingJobs, IntermediateRenderersAndTreesInACellTheCameraCannotSeeAreHidden)
{
    renderlooptest::RenderLoopDevice device;
    renderlooptest::Scene scene;
    occlusiontest::ScopedUmbraModule module;
    occlusiontest::BakedScenes baked;
    OcclusionKit::TomeBuilder builder;
    const float cells[2][2][3] = { { { -10, -10, -10 }, { 10, 10, 0 } }, { { -10, -10, 0 }, { 10, 10, 10 } } };
    for (const auto& cell : cells)
        builder.AddCell(cell[0], cell[1]);
    OcclusionCullingData* data = baked.MakeData(builder.Build(), { OcclusionScene{ 0, 0, 0, 0, occlusiontest::Guid(8) } });
    ASSERT_NE(data->GetTome(), nullptr);
    baked.Activate(baked.AddScene(data, occlusiontest::Guid(8), {}, {}));
    GetRendererScene().RequestOcclusionRebuild();
    scene.camera->GetGameObject().GetTransform().SetPosition(Vector3f(0, 0, -9));

    Shader* shader = scene.shaders.MakeShader(shadertest::ShaderWith("Unlit", { { renderlooptest::NamedPass("unlit", nullptr) } }));
    Material* material = scene.shaders.MakeMaterial(shader);
    InitializeIntermediateRendererPools(nullptr);
    IntermediateRendererList treeOwners(kMemRenderer);
    cameratest::TreeNodeTerrains terrains;
    struct Restore
    {
        ITerrainManager* previous = GetTerrainManager();
        explicit Restore(ITerrainManager* t) { SetTerrainManager(t); }
        ~Restore()
        {
            SetTerrainManager(previous);
            GetSceneIntermediateRenderers().Clear(0);
        }
    } restore(&terrains);
    // Index 0: in the camera's cell (z -5); index 1: in the other cell (z 5).
    const float depths[2] = { -5.0f, 5.0f };
    BaseRenderer* made[3][2] = {};
    for (int32_t d = 0; d < 2; ++d)
    {
        Matrix4x4f world;
        world.SetTranslate(Vector3f(0, 0, depths[d]));
        made[0][d] = MeshIntermediateRenderer::Create(world, scene.MakeMesh(1), material->GetInstanceID(), 0, 0, false, 0, nullptr);
        made[1][d] = MeshIntermediateRenderer::Create(world, scene.MakeMesh(1), material->GetInstanceID(), 0, 0, false, 0, &scene.camera->GetIntermediateRenderers());
        made[2][d] = MeshIntermediateRenderer::Create(world, scene.MakeMesh(1), material->GetInstanceID(), 0, 0, false, 0, &treeOwners);
        for (int32_t l = 0; l < 3; ++l)
            ASSERT_NE(made[l][d], nullptr);
        SceneNode tree;
        tree.renderer = made[2][d];
        terrains.nodes.push_back(tree);
        terrains.bounds.push_back(AABB(Vector3f(0, 0, depths[d]), Vector3f(0.5f, 0.5f, 0.5f)));
    }
    const char* lists[3] = { "scene intermediate", "camera intermediate", "tree" };
    for (bool occlusion : { false, true })
    {
        SCOPED_TRACE(occlusion);
        scene.camera->SetOcclusionCulling(occlusion);
        CullResults results;
        scene.camera->Cull(results);
        ASSERT_EQ(results.occlusion.used, occlusion);
        const std::vector<BaseRenderer*> visible(results.visibleRenderers.begin(), results.visibleRenderers.end());
        for (int32_t l = 0; l < 3; ++l)
        {
            SCOPED_TRACE(lists[l]);
            EXPECT_NE(std::find(visible.begin(), visible.end(), made[l][0]), visible.end()) << "in the camera's cell";
            EXPECT_EQ(std::find(visible.begin(), visible.end(), made[l][1]) != visible.end(), !occlusion) << "in the unseen cell";
        }
    }
}

namespace umbramodule_tests
{
// The four occlusion classes' own records as they are: a registration into another registry
// writes them.
struct ScopedOcclusionClassRecords
{
    ScopedOcclusionClassRecords()
        : data(OcclusionCullingData::s_Type), settings(OcclusionCullingSettings::s_Type), portal(OcclusionPortal::s_Type), area(OcclusionArea::s_Type)
    {
    }
    ~ScopedOcclusionClassRecords()
    {
        OcclusionCullingData::s_Type = data;
        OcclusionCullingSettings::s_Type = settings;
        OcclusionPortal::s_Type = portal;
        OcclusionArea::s_Type = area;
    }
    RuntimeTypeInfo data, settings, portal, area;
};

// The names a registry holds for the four class IDs, in the order data, settings, portal, area
// ("" for an ID it does not hold).
std::vector<std::string> OcclusionClassNames(const TypeRegistry& registry)
{
    std::vector<std::string> names;
    for (int32_t id : { OcclusionCullingData::kClassID, OcclusionCullingSettings::kClassID, OcclusionPortal::kClassID, OcclusionArea::kClassID })
    {
        const RuntimeTypeInfo* type = registry.FindTypeByClassID(id);
        names.push_back(type != nullptr && type->className != nullptr ? type->className : "");
    }
    return names;
}
} // namespace umbramodule_tests

// The module registers the portal, whose open states it reads and sets, and the Lighting library
// the other three occlusion classes: together they register each class once.
TEST(UmbraModule, TheModuleRegistersThePortalAndTheLightingLibraryTheOtherOcclusionClasses)
{
    struct Case
    {
        const char* name;
        bool module;
        bool lighting;
        std::vector<std::string> names;
    };
    const Case cases[] = {
        { "the module's registration", true, false, { "", "", "OcclusionPortal", "" } },
        { "the Lighting library's", false, true, { "OcclusionCullingData", "OcclusionCullingSettings", "", "OcclusionArea" } },
        { "both, as engine start runs them", true, true, { "OcclusionCullingData", "OcclusionCullingSettings", "OcclusionPortal", "OcclusionArea" } },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ScopedOcclusionClassRecords records;
        RuntimeTypeArray array;
        TypeRegistry registry{ &array };
        if (c.lighting)
            RegisterOcclusionCullingClassesInto(registry);
        if (c.module)
            RegisterUmbraModuleClassesInto(registry);
        EXPECT_EQ(OcclusionClassNames(registry), c.names);
        // A class registered a second time would be listed as a class ID conflict.
        EXPECT_TRUE(registry.GetClassIDConflicts().empty());
    }
    // The process's registry, as the test program's start-up registers the classes, holds all
    // four, none registered twice.
    EnsureObjectModel();
    EXPECT_EQ(OcclusionClassNames(GetTypeRegistry()),
              (std::vector<std::string>{ "OcclusionCullingData", "OcclusionCullingSettings", "OcclusionPortal", "OcclusionArea" }));
    for (const core::string& conflict : GetTypeRegistry().GetClassIDConflicts())
        EXPECT_EQ(conflict.find("Occlusion"), core::string::npos) << conflict.c_str();
}
