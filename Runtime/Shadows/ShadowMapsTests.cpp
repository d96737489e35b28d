/*
 * Checks shadow map jobs against hand-built scenes and recording devices. A typical test builds a
 * scene, culls its camera, takes the shadowed light's record, calls BeginShadowMapJob and then
 * either completes the job's fence to read the fitted data or renders the map and looks at what
 * the device recorded. The job comes back with a reference that the test releases, and a rendered
 * map goes back to the temporary pool. FitScope skips culling and fills a job header by hand, so
 * the directional fit runs alone. Hooks registered by a test write into namespace-level vectors,
 * which are cleared just before the call being observed.
 */
#include "Runtime/Shadows/ShadowMaps.h"

#include "Runtime/Camera/Testing/CameraTestSupport.h"
#include "Runtime/Core/GlobalCallbacks.h"
#include "Runtime/RenderLoops/SortRenderPassData.h"
#include "Runtime/Lighting/Testing/LightTestSupport.h"
#include "Runtime/Renderers/BillboardRenderer.h"
#include "Runtime/Renderers/RenderTexture.h"
#include "Runtime/Renderers/TempRenderTextureManager.h"
#include "Runtime/Shadows/CameraShadowMapCache.h"
#include "Runtime/Shadows/Testing/ShadowSceneSupport.h"
#include "Runtime/Shadows/Testing/ShadowTestSupport.h"
#include "Runtime/Threads/Testing/JobQueueScope.h"
#include "Runtime/Transform/Transform.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <thread>
#include <string>
#include <vector>

using namespace shadowtest;

namespace shadowmapstests
{
// A caster over a receiver in front of the scene's camera, both with a shadow-caster pass.
struct CasterAndReceiver
{
    // Both renderers share the mesh and the material, so the receiver casts as well: tests that
    // count caster nodes expect 2. The receiver bounds are a box set by hand, from (-3, -1, 1) to
    // (3, 0, 8), and do not follow the renderers if a test moves them.
    explicit CasterAndReceiver(ShadowScene& scene)
    {
        Shader* shader = scene.shaders.MakeShader(
            shadertest::ShaderWith("Caster", { { renderlooptest::NamedPass("colour", nullptr), renderlooptest::NamedPass("caster", "SHADOWCASTER") } }));
        Material* material = scene.shaders.MakeMaterial(shader);
        Mesh* mesh = scene.MakeMesh(1);
        caster = &scene.MakeRenderer(mesh, { material }, Vector3f(0, 0.5f, 3));
        receiver = &scene.MakeRenderer(mesh, { material }, Vector3f(0, -0.5f, 4));
        receivers.Encapsulate(Vector3f(-3, -1, 1));
        receivers.Encapsulate(Vector3f(3, 0, 8));
    }
    MeshRenderer* caster;
    MeshRenderer* receiver;
    MinMaxAABB receivers;
};

// The fractional part of value / step, folded to 0..0.5.
float OffGrid(float value, float step)
{
    // The division is done in double so that a position many texels from the origin keeps its
    // fraction. With value 7.3 and step 2 the ratio is 3.65, the nearest whole number 4 and the
    // result 0.35; -7.3 gives 0.35 too. The step must not be zero.
    const double ratio = static_cast<double>(value) / static_cast<double>(step);
    return static_cast<float>(std::fabs(ratio - std::round(ratio)));
}

// A job over a hand-made caster list for the directional fit alone.
struct FitScope
{
    // The member order matters: camera is a reference that binds to what cameras.Make returns, so
    // cameras has to be constructed before it.
    cameratest::ScopedScreen screen{ 64, 64 };
    cameratest::CameraObjects cameras;
    Camera& camera = cameras.Make(0);
    ShadowLight sun{ kLightDirectional, Vector3f(0, 0, 0), Vector3f(0.3f, -1.0f, 0.4f) };
    // The split range in the job points at this box instead of copying it, so the box has to
    // outlive the job. It does, because the destructor's body releases the job before the members
    // are destroyed.
    AABB casterBox{ Vector3f(0, 1, 6), Vector3f(1, 1, 1) };
    ShadowMapJobHeader* job = nullptr;

    // Fills in by hand what the directional fit reads from the header: the view, the stable-fit
    // matrices, the cascade layout and percentages, the caster bounds and one caster range.
    // Projection 0 is the close fit and 1 the stable fit. FitDirectionalSplits can then be called
    // directly, with no cull, no job and no fence.
    FitScope(float shadowDistance, int32_t projection, int32_t cascades)
    {
        MinMaxAABB receivers;
        receivers.Encapsulate(Vector3f(-30, -1, 0));
        receivers.Encapsulate(Vector3f(30, 0, 60));
        job = ShadowMapJobHeader::Create(sun.data, receivers);
        BuildShadowViewInfo(camera, projection == 1, shadowDistance, job->view);
        job->shadowProjection = projection;
        job->stableFitMatrices[0] = job->view.rangeProjection;
        job->stableFitMatrices[1] = job->view.cameraToWorld;
        job->cascadeCount = cascades;
        ApplyShadowMapLayout(*job, LayoutShadowMap(1024, kLightDirectional, cascades));
        // The percentages are the cascade borders as shares of the shadow distance, one more than
        // there are cascades. Two cascades use 0, 1/3 and 1, so the near one is the shorter; other
        // counts are even, four giving 0, 0.25, 0.5, 0.75 and 1. The header has room for five
        // borders, hence at most four cascades.
        const float splits2[3] = { 0.0f, 1.0f / 3.0f, 1.0f };
        for (int i = 0; i <= cascades; ++i)
            job->splitPercentages[i] = cascades == 2 ? splits2[i] : static_cast<float>(i) / static_cast<float>(cascades);
        job->casterBounds.Encapsulate(casterBox.GetMin());
        job->casterBounds.Encapsulate(casterBox.GetMax());
        ShadowCasterSplitRange range;
        range.bounds = &casterBox;
        job->splitRanges.push_back(range);
        job->lightType = kLightDirectional;
    }
    ~FitScope() { job->Release(); }
};

// Counts the dynamic batches' chunk draws beside the plain draws: the serial caster draws batch.
class BatchCountingDevice : public renderlooptest::RenderLoopDevice
{
public:
    // A draw that went through a batch is not in the plain draw list, so counting that list alone
    // would miss it. With no recording there are no batches to add.
    size_t DrawCalls() { return draws.size() + (Recording() != nullptr ? Recording()->drawnIdentities.size() : 0); }
};

// Keeps the billboard camera vector and keyword that each split's render jobs start with.
class BillboardViewDevice : public renderlooptest::RenderLoopDevice
{
public:
    // The values are sampled before the call is forwarded, so they are those in force when the
    // split's jobs are handed over. Reading them after the whole map was drawn would show the
    // camera's restored values instead.
    void ExecuteAsync(int count, GfxDeviceAsyncFunc func, GfxDeviceAsyncCommandArgs** args, void* userData, const JobFence& depends) override
    {
        int params = -1;
        FindBuiltinVectorParam("orvex_BillboardCameraParams", &params);
        const float* v = GetBuiltinParamValues().GetVector(params);
        seen.push_back(Vector4f(v[0], v[1], v[2], v[3]));
        facePosition.push_back(GetGlobalShaderContext().keywords.IsEnabled(ShaderKeywordRegistry::FindOrAdd("BILLBOARD_FACE_CAMERA_POS")));
        RenderLoopDevice::ExecuteAsync(count, func, args, userData, depends);
    }
    std::vector<Vector4f> seen;
    std::vector<bool> facePosition;
};

// Runs each render job on a thread of its own with a null device of its own, all at once.
class ConcurrentJobsDevice : public renderlooptest::RenderLoopDevice
{
public:
    // Offers four render jobs, so a long caster list is divided among four scratches.
    // ParallelJobsDrawEveryCasterOnce relies on this number.
    int GetRenderJobCount() const override { return 4; }
    void ExecuteAsync(int count, GfxDeviceAsyncFunc func, GfxDeviceAsyncCommandArgs** args, void* userData, const JobFence& depends) override
    {
        // The base class's ExecuteAsync is not called here, so this override has to wait for the
        // dependency itself before a job may start.
        SyncFence(depends);
        jobCounts.push_back(count);
        // The devices are made on the calling thread before a worker starts, because constructing
        // one touches the main device pointer. Each job then records into its own device, so the
        // draw lists need no lock.
        std::vector<renderlooptest::RenderLoopDevice*> devices;
        for (int i = 0; i < count; ++i)
            devices.push_back(new JobDevice());
        std::vector<std::thread> threads;
        // The lambda takes i by value because the loop changes it while threads are starting. The
        // rest is captured by reference, which holds because the threads are joined before this
        // function returns.
        for (int i = 0; i < count; ++i)
            threads.emplace_back([&, i] {
                SetRenderJobThreadDevice(devices[static_cast<size_t>(i)]);
                // The job finds its device through its arguments as well as through the thread's
                // device, so both are set before func runs.
                args[i]->device = devices[static_cast<size_t>(i)];
                func(args[i], userData);
                // Running the release hook is the device's part of the contract, and it comes
                // after func has finished with the arguments. They must not be touched again
                // afterwards.
                if (args[i]->release != nullptr)
                    args[i]->release(args[i]);
                SetRenderJobThreadDevice(nullptr);
            });
        for (std::thread& t : threads)
            t.join();
        // All threads have been joined by now, so the draw counts are final and can be read
        // without synchronisation. The counts are kept because the devices themselves are deleted
        // here.
        for (renderlooptest::RenderLoopDevice* d : devices)
        {
            jobDraws.push_back(d->draws.size());
            delete d;
        }
    }
    std::vector<size_t> jobDraws;

private:
    // Not installed as the main device: only the job's thread sees it.
    class JobDevice : public renderlooptest::RenderLoopDevice
    {
    public:
        // Puts the outer device back as the main one once the base class has been constructed.
        // Without this, code that asks for the main device during the jobs could get a job's
        // private device.
        JobDevice() { SetMainGfxDevice(Previous()); }
        GfxDevice* Previous() { return s_Outer; }
    };

public:
    // The nested device class has no pointer to its owner and finds it through this static, so one
    // ConcurrentJobsDevice at a time can be in use.
    ConcurrentJobsDevice() { s_Outer = this; }
    static inline GfxDevice* s_Outer = nullptr;
};
// Keeps the normal-bias part of "orvex_LightShadowBias" that each draw is made with.
class ShadowBiasDevice : public renderlooptest::RenderLoopDevice
{
public:
    // The parameter is read right after the draw is forwarded, while it still holds the value the
    // draw was made with. The normal bias is the third component of the vector. One entry is added
    // per call, so the size of the list is also the number of plain draws.
    void DrawBuffers(GfxBuffer* indices, const VertexStreamBinding* streams, int streamCount, const DrawRange* ranges, int rangeCount,
                     VertexDeclaration* declaration, uint32_t channels) override
    {
        RenderLoopDevice::DrawBuffers(indices, streams, streamCount, ranges, rangeCount, declaration, channels);
        int index = -1;
        FindBuiltinVectorParam("orvex_LightShadowBias", &index);
        normalBiases.push_back(GetBuiltinParamValues().GetVector(index)[2]);
    }
    std::vector<float> normalBiases;
};
// Keeps the "orvex_LODFade" value that each draw is made with.
class LodFadeDevice : public renderlooptest::RenderLoopDevice
{
public:
    // Keeps the first two components: the fade itself and the fade rounded down to sixteenths.
    void DrawBuffers(GfxBuffer* indices, const VertexStreamBinding* streams, int streamCount, const DrawRange* ranges, int rangeCount,
                     VertexDeclaration* declaration, uint32_t channels) override
    {
        RenderLoopDevice::DrawBuffers(indices, streams, streamCount, ranges, rangeCount, declaration, channels);
        int index = -1;
        FindBuiltinVectorParam("orvex_LODFade", &index);
        const float* v = GetBuiltinParamValues().GetVector(index);
        fades.push_back({ v[0], v[1] });
    }
    std::vector<std::pair<float, float>> fades;
};
} // namespace shadowmapstests

using namespace shadowmapstests;

namespace shadowmapstests
{
struct CasterHookCall
{
    uint32_t count;
    Camera* camera;
    Matrix4x4f view;
};
// The hooks are plain function pointers and are registered here without user data, so what they
// see has to go into a namespace-level vector. A test clears it before the call it wants to
// observe.
std::vector<CasterHookCall> s_CasterHookCalls;
void RecordCasterHook(const void*, BaseRenderer* const*, uint32_t count, Camera* camera, const Matrix4x4f& view)
{
    s_CasterHookCalls.push_back({ count, camera, view });
}
} // namespace shadowmapstests

// A kind's geometry hook gets the shadow casters of its kind with the light's view matrix, so
// camera-facing geometry is built facing the light, not the world's z axis.
TEST(ShadowMapJobs, CasterGeometryHooksGetTheLightsView)
{
    renderlooptest::RenderLoopDevice device;
    ShadowScene scene;
    scene.Level().shadowCascades = 1;
    CasterAndReceiver objects(scene);
    scene.AddLight(kLightDirectional, Vector3f(0, 5, 0), Vector3f(0.2f, -1, 0.3f));
    scene.AddLight(kLightSpot, Vector3f(0, 4, 2), Vector3f(0, -1, 0.2f));
    auto& hooks = GetGlobalCallbacks().rendererTypeCallbacks[kRendererMesh];
    for (int32_t type : { kLightDirectional, kLightSpot })
    {
        SCOPED_TRACE(type == kLightDirectional ? "directional" : "spot");
        CullResults results;
        scene.camera->Cull(results);
        const ActiveLight* light = ShadowedRecord(results, type);
        ASSERT_NE(nullptr, light);
        s_CasterHookCalls.clear();
        // Registered after the camera's cull, so the calls recorded are those BeginShadowMapJob
        // makes. It is unregistered before the first assertion on the job, because a failing
        // ASSERT returns from the test and would leave the hook in the global list for later
        // tests.
        hooks.Register(nullptr, &RecordCasterHook, nullptr);
        ShadowMapJobHeader* job = BeginShadowMapJob(results, MakeShadowedLight(*light), objects.receivers);
        hooks.Unregister(&RecordCasterHook, nullptr);
        ASSERT_NE(nullptr, job);
        CompleteJobFence(job->jobFence);
        ASSERT_EQ(1u, s_CasterHookCalls.size());
        EXPECT_GE(s_CasterHookCalls[0].count, 1u);
        // The shadow casters are prepared for a light, not for a camera, so the hook gets a null
        // camera and has to work from the view matrix alone.
        EXPECT_EQ(nullptr, s_CasterHookCalls[0].camera);
        // The light looks along its own +z, while a view matrix looks along -z, so the expected
        // view is the world-to-light matrix with z negated. A point 5 units in front of the light
        // has z = 5 in light space and z = -5 in the view.
        Matrix4x4f flip;
        flip.SetScale(Vector3f(1, 1, -1));
        const Matrix4x4f expected = flip * light->lightData->m_WorldToLight;
        float offIdentity = 0.0f;
        for (int i = 0; i < 16; ++i)
        {
            EXPECT_NEAR(s_CasterHookCalls[0].view.m_Data[i], expected.m_Data[i], 1e-5f) << i;
            // The indices divisible by 5 (0, 5, 10, 15) are the diagonal of a 4 x 4 matrix, so
            // this sums the distance from the identity. If the light's view happened to be the
            // identity, the comparison above could not tell it from a hook that was handed no real
            // view.
            offIdentity += std::fabs(expected.m_Data[i] - (i % 5 == 0 ? 1.0f : 0.0f));
        }
        EXPECT_GT(offIdentity, 0.1f) << "the light's view is not the identity";
        job->Release();
    }
}

namespace shadowmapstests
{
// Both callbacks append to the same vector, so their relative order can be read from it. Two
// separate counters would show that both ran but not which came first.
std::vector<std::string> s_PrepareOrder;
void RecordPrepareList(BaseRenderer* const*, uint32_t count) { s_PrepareOrder.push_back("prepare list " + std::to_string(count)); }
void RecordTypeHook(const void*, BaseRenderer* const*, uint32_t count, Camera*, const Matrix4x4f&)
{
    s_PrepareOrder.push_back("mesh hook " + std::to_string(count));
}
} // namespace shadowmapstests

// The prepare-shadow-casters list hears of every caster of the light, once, before the renderer
// types' preparation hooks get theirs.
TEST(ShadowMapJobs, ThePrepareShadowCastersListGetsTheCastersBeforeTheTypeHooks)
{
    renderlooptest::RenderLoopDevice device;
    ShadowScene scene;
    scene.Level().shadowCascades = 1;
    CasterAndReceiver objects(scene);
    scene.AddLight(kLightDirectional, Vector3f(0, 5, 0), Vector3f(0.2f, -1, 0.3f));
    auto& hooks = GetGlobalCallbacks().rendererTypeCallbacks[kRendererMesh];
    auto& prepare = GetPrepareShadowCastersCallbacks();
    // Registered before the cull, because an entry in this list also changes how the camera's cull
    // sets up casters. The test therefore covers the cull and the job as they run with a listener
    // present.
    prepare.Register(&RecordPrepareList);
    hooks.Register(nullptr, &RecordTypeHook, nullptr);
    CullResults results;
    scene.camera->Cull(results);
    const ActiveLight* sun = ShadowedRecord(results, kLightDirectional);
    // The mesh hook is already registered during the cull and may have recorded calls there; those
    // are dropped so that what follows belongs to the light.
    s_PrepareOrder.clear();
    // A missing light gives a null job instead of an early return, so both callbacks are
    // unregistered before the assertion can leave the test.
    ShadowMapJobHeader* job = sun != nullptr ? BeginShadowMapJob(results, MakeShadowedLight(*sun), objects.receivers) : nullptr;
    hooks.Unregister(&RecordTypeHook, nullptr);
    prepare.Unregister(&RecordPrepareList);
    ASSERT_NE(nullptr, job);
    CompleteJobFence(job->jobFence);
    ASSERT_EQ(s_PrepareOrder.size(), 2u);
    // rfind with position 0 matches at the start of the string alone, which makes it a prefix
    // test. The number of casters is deliberately left out of the comparison, apart from the check
    // that it is not 0.
    EXPECT_EQ(s_PrepareOrder[0].rfind("prepare list ", 0), 0u) << s_PrepareOrder[0];
    EXPECT_NE(s_PrepareOrder[0], "prepare list 0") << "with the light's casters";
    EXPECT_EQ(s_PrepareOrder[1].rfind("mesh hook ", 0), 0u) << s_PrepareOrder[1];
    job->Release();
}

// A caster moved after the camera's cull casts from where it is now.
TEST(ShadowMapJobs, ACasterMovedAfterTheCullCastsFromWhereItIsNow)
{
    renderlooptest::RenderLoopDevice device;
    ShadowScene scene;
    scene.Level().shadowCascades = 1;
    CasterAndReceiver objects(scene);
    scene.AddLight(kLightDirectional, Vector3f(0, 5, 0), Vector3f(0.2f, -1, 0.3f));
    CullResults results;
    scene.camera->Cull(results);
    const ActiveLight* sun = ShadowedRecord(results, kLightDirectional);
    ASSERT_NE(nullptr, sun);
    // The caster was at x = 0 during the cull and the receiver stays there, so a node at x = 1.5
    // can only come from the transform being read again when the job begins.
    objects.caster->GetGameObject().GetTransform().SetPosition(Vector3f(1.5f, 0.5f, 3));
    ShadowMapJobHeader* job = BeginShadowMapJob(results, MakeShadowedLight(*sun), objects.receivers);
    ASSERT_NE(nullptr, job);
    CompleteJobFence(job->jobFence);
    std::vector<float> xs;
    for (size_t i = 0; i < job->casterQueue.GetNodeCount(); ++i)
        xs.push_back(job->casterQueue.GetNode(i).worldMatrix.GetPosition().x);
    EXPECT_NE(std::find(xs.begin(), xs.end(), 1.5f), xs.end()) << "the moved caster's node is where it now is";
    job->Release();
}

// A caster of a camera-facing kind (kind code 1: particles, trails, lines) draws with no normal
// bias, a mesh beside it with the light's; each kind in its own batch.
TEST(ShadowMapJobs, CameraFacingCastersDrawWithoutNormalBias)
{
    ShadowBiasDevice device;
    CapsScope scope;
    scope.caps.renderTextureFormatSupported[RenderTexture::kFormatShadowmap] = true;
    scope.caps.hasNativeShadowMap = true;
    ShadowScene scene;
    scene.Level().shadowCascades = 1;
    CasterAndReceiver objects(scene);
    scene.AddLight(kLightDirectional, Vector3f(0, 5, 0), Vector3f(0.2f, -1, 0.3f));
    CullResults results;
    scene.camera->Cull(results);
    const ActiveLight* sun = ShadowedRecord(results, kLightDirectional);
    ASSERT_NE(nullptr, sun);
    ShadowMapJobHeader* job = BeginShadowMapJob(results, MakeShadowedLight(*sun), objects.receivers);
    ASSERT_NE(nullptr, job);
    ASSERT_EQ(2u, job->casterQueue.GetNodeCount());
    // The scene holds meshes alone, so one node is turned into a trail by replacing the type bits
    // and keeping the others. The change has to be made before rendering, which reads the node's
    // flags when it draws.
    RendererNodeBlock& trail = job->casterQueue.GetNode(0).data;
    trail.flags = (trail.flags & ~uint32_t(kRendererTypeMask)) | kRendererTrail;
    EXPECT_TRUE(IsNormalBiasFreeCaster(job->casterQueue.GetNode(0)));
    EXPECT_FALSE(IsNormalBiasFreeCaster(job->casterQueue.GetNode(1)));
    RenderTexture* map = RenderShadowMapFromJob(*job, GetGlobalShaderContext(), 0);
    ASSERT_NE(nullptr, map);
    ASSERT_EQ(2u, device.normalBiases.size());
    // The order of the two draws follows the casters' sort keys, so the test takes the lower and
    // the higher bias instead of assuming which draw came first. Two draws are expected because
    // casters with different biases cannot share a batch.
    const float lowest = std::min(device.normalBiases[0], device.normalBiases[1]);
    const float highest = std::max(device.normalBiases[0], device.normalBiases[1]);
    EXPECT_EQ(0.0f, lowest);
    EXPECT_GT(highest, 0.0f);
    // A map that comes back from RenderShadowMapFromJob belongs to the caller and stays taken from
    // the temporary pool until it is given back here. Releasing the job does not do that.
    GetTempRenderTextureManager().ReleaseTempBuffer(map);
    job->Release();
}

// A fading caster's shadow draws with the caster's LOD fade; a caster beside it that does not
// fade draws with none.
TEST(ShadowMapJobs, EachCasterDrawsWithItsOwnLodFade)
{
    LodFadeDevice device;
    CapsScope scope;
    scope.caps.renderTextureFormatSupported[RenderTexture::kFormatShadowmap] = true;
    scope.caps.hasNativeShadowMap = true;
    ShadowScene scene;
    scene.Level().shadowCascades = 1;
    CasterAndReceiver objects(scene);
    scene.AddLight(kLightDirectional, Vector3f(0, 5, 0), Vector3f(0.2f, -1, 0.3f));
    CullResults results;
    scene.camera->Cull(results);
    const ActiveLight* sun = ShadowedRecord(results, kLightDirectional);
    ASSERT_NE(nullptr, sun);
    ShadowMapJobHeader* job = BeginShadowMapJob(results, MakeShadowedLight(*sun), objects.receivers);
    ASSERT_NE(nullptr, job);
    ASSERT_EQ(2u, job->casterQueue.GetNodeCount());
    // The nodes' fades are set by hand, since nothing in this scene fades. The negative value
    // reaches the shader as 0.5, and in sixteenths that is 8 / 16, again 0.5.
    job->casterQueue.GetNode(0).lodFade = -0.5f;
    job->casterQueue.GetNode(1).lodFade = 0.0f;
    RenderTexture* map = RenderShadowMapFromJob(*job, GetGlobalShaderContext(), 0);
    ASSERT_NE(nullptr, map);
    ASSERT_EQ(2u, device.fades.size());
    // The draw order is not assumed: whichever draw has a non-zero fade is taken as the fading
    // one, and 1 - fading is the index of the other.
    const size_t fading = device.fades[0].first != 0.0f ? 0u : 1u;
    EXPECT_EQ(0.5f, device.fades[fading].first);
    EXPECT_EQ(0.5f, device.fades[fading].second) << "floor(16 * 0.5) / 16";
    EXPECT_EQ(0.0f, device.fades[1 - fading].first);
    GetTempRenderTextureManager().ReleaseTempBuffer(map);
    job->Release();
}

// The casters' sort: up to 31 entries it is an insertion sort, which keeps equal keys in the
// order they came in; longer lists, whichever part of the sort they reach (partitions, the heap
// sort of a spent budget), come out ascending with every entry kept.
TEST(ShadowCasterSort, ShortListsKeepEqualKeysInOrderAndLongOnesComeOutSorted)
{
    struct Entry
    {
        uint32_t key;
        uint32_t index;
    };
    // Compares the key alone. The index stays invisible to the sort, so it shows afterwards where
    // an entry came from.
    auto less = [](const Entry& a, const Entry& b) { return a.key < b.key; };
    auto make = [](size_t count, uint32_t distinct) {
        std::vector<Entry> entries;
        uint32_t state = 12345u;
        for (size_t i = 0; i < count; ++i)
        {
            // A fixed seed gives the same list on every run, and the unsigned arithmetic wraps
            // modulo 2^32 by definition. The first step from 12345 gives 87628868, whose upper 16
            // bits are 1337, so with 4 distinct keys the first key is 1. Keys come from 16 bits,
            // so they stay below 65536 even where distinct is 1000000.
            state = state * 1664525u + 1013904223u;
            entries.push_back(Entry{ (state >> 16) % distinct, static_cast<uint32_t>(i) });
        }
        return entries;
    };
    // 31 entries over at most 4 keys must contain equal neighbours once sorted, so the check on
    // their order has something to compare.
    std::vector<Entry> shortList = make(31, 4);
    SortRenderPassData(shortList.data(), shortList.data() + shortList.size(), static_cast<std::ptrdiff_t>(shortList.size()), less);
    for (size_t i = 1; i < shortList.size(); ++i)
    {
        ASSERT_LE(shortList[i - 1].key, shortList[i].key) << i;
        if (shortList[i - 1].key == shortList[i].key)
        {
            EXPECT_LT(shortList[i - 1].index, shortList[i].index) << "equal keys in their first order, at " << i;
        }
    }
    struct Case
    {
        const char* name;
        size_t count;
        uint32_t distinct;
        int budget; // -1: the sort's own
        bool descending;
    };
    // The rows are chosen by length, by number of equal keys and by budget so that each leads the
    // sort down a different path. A budget of 0 goes to the heap sort at once, and a budget of 1
    // allows one partition before it.
    const Case cases[] = {
        { "above the insertion-sort size, median of three", 60, 7, -1, false },
        { "ninther pivots", 1000, 1000000, -1, false },
        { "many equal keys", 1000, 3, -1, false },
        { "descending input", 500, 1000000, -1, true },
        { "no budget: heap sort", 300, 50, 0, false },
        { "budget spent after one partition", 300, 50, 1, false },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::vector<Entry> entries = make(c.count, c.distinct);
        if (c.descending)
            std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.key > b.key; });
        std::vector<uint32_t> expected;
        for (const Entry& e : entries)
            expected.push_back(e.key);
        std::sort(expected.begin(), expected.end());
        // A negative budget in the table stands for the list's own length, the same budget the
        // short list was given.
        const std::ptrdiff_t budget = c.budget < 0 ? static_cast<std::ptrdiff_t>(entries.size()) : c.budget;
        SortRenderPassData(entries.data(), entries.data() + entries.size(), budget, less);
        std::vector<uint32_t> keys, indices;
        for (const Entry& e : entries)
        {
            keys.push_back(e.key);
            indices.push_back(e.index);
        }
        EXPECT_EQ(keys, expected);
        // Long lists need not keep equal keys in order, so the indices are sorted first. They must
        // then read 0, 1, 2 and so on, which fails if an entry was lost or copied twice while the
        // keys still looked right.
        std::sort(indices.begin(), indices.end());
        for (size_t i = 0; i < indices.size(); ++i)
            ASSERT_EQ(indices[i], i) << "every entry once";
    }
}

// The expected sizes also pin the order of the steps. For the sun 7296 is rounded up to 8192 and
// clamped to 4096; shift 1 then gives 2048, so the shift acts after that clamp. Shifting first
// would give 8192 / 2 = 4096, which the clamp would leave alone.
TEST(ShadowMaps, MapSizesFollowTheViewTheLightAndTheMemory)
{
    CapsScope scope;
    struct Case
    {
        const char* name;
        int32_t type;
        float screen; // the light's share of each side (local lights)
        int32_t shift;
        int32_t custom;
        float memoryMB;
        int32_t maxTexture;
        int32_t maxCube;
        int32_t size;
    };
    // Each limit has a row where it decides the result: memory halves the sun from 4096 to 2048
    // and the point light from 1024 to 512, the largest texture holds the sun at 1024, the largest
    // cubemap holds a point light at 256, and 16 is the floor for a tiny spot.
    const Case cases[] = {
        { "sun: NextPow2(7296) = 8192 clamped", kLightDirectional, 1, 0, -1, 1024, 16384, 2048, 4096 },
        { "sun at shift 1", kLightDirectional, 1, 1, -1, 1024, 16384, 2048, 2048 },
        { "sun with little memory", kLightDirectional, 1, 0, -1, 256, 16384, 2048, 2048 },
        { "sun within the largest texture", kLightDirectional, 1, 0, -1, 1024, 1024, 2048, 1024 },
        { "custom resolution 300", kLightDirectional, 1, 0, 300, 1024, 16384, 2048, 512 },
        { "spot over half the screen", kLightSpot, 0.5f, 0, -1, 1024, 16384, 2048, 2048 },
        { "tiny spot", kLightSpot, 0.001f, 0, -1, 1024, 16384, 2048, 16 },
        { "point over the screen", kLightPoint, 1, 0, -1, 1024, 16384, 2048, 1024 },
        { "point within the largest cubemap", kLightPoint, 1, 0, -1, 1024, 16384, 256, 256 },
        { "point with little memory", kLightPoint, 1, 0, -1, 256, 16384, 2048, 512 },
    };
    ShadowViewInfo view;
    view.pixelWidth = 1920.0f;
    view.pixelHeight = 1080.0f;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // All three limits are written for every row, so no row depends on what the one before it
        // left behind.
        scope.caps.videoMemoryMB = c.memoryMB;
        scope.caps.maxRenderTextureSize = c.maxTexture;
        scope.caps.maxCubemapSize = c.maxCube;
        const float screen[2] = { c.screen, c.screen };
        EXPECT_EQ(c.size, ChooseShadowMapSize(view, c.type, screen, c.shift, c.custom));
    }
}

TEST(ShadowMaps, CascadesShareOneMapSideBySideOrTwoByTwo)
{
    struct Case
    {
        int32_t type;
        int32_t cascades;
        int32_t width, height, columns, rows;
    };
    // The last two rows pass several cascades for lights that have none: the count must be ignored
    // and the map stay one square split.
    const Case cases[] = {
        { kLightDirectional, 1, 1024, 1024, 1, 1 }, { kLightDirectional, 2, 1024, 512, 2, 1 }, { kLightDirectional, 4, 1024, 1024, 2, 2 },
        { kLightSpot, 4, 1024, 1024, 1, 1 },        { kLightPoint, 2, 1024, 1024, 1, 1 },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.type << " with " << c.cascades);
        const ShadowMapLayout layout = LayoutShadowMap(1024, c.type, c.cascades);
        EXPECT_EQ(c.width, layout.width);
        EXPECT_EQ(c.height, layout.height);
        EXPECT_EQ(c.columns, layout.columns);
        EXPECT_EQ(c.rows, layout.rows);
    }

    // Through a camera's cull: the quality level's cascades shape the directional light's job.
    renderlooptest::RenderLoopDevice device;
    ShadowScene scene;
    CasterAndReceiver objects(scene);
    scene.AddLight(kLightDirectional, Vector3f(0, 5, 0), Vector3f(0.2f, -1, 0.3f));
    for (int32_t cascades : { 2, 4 })
    {
        SCOPED_TRACE(cascades);
        // The quality level is set before the cull of the same round, so the cull and the job both
        // see the new cascade count.
        scene.Level().shadowCascades = cascades;
        CullResults results;
        scene.camera->Cull(results);
        const ActiveLight* sun = ShadowedRecord(results, kLightDirectional);
        ASSERT_NE(nullptr, sun);
        ShadowMapJobHeader* job = BeginShadowMapJob(results, MakeShadowedLight(*sun), objects.receivers);
        ASSERT_NE(nullptr, job);
        CompleteJobFence(job->jobFence);
        EXPECT_EQ(cascades, job->cascadeCount);
        // Two cascades sit side by side, so the map is twice as wide as high, for example 1024 x
        // 512. Four fill a 2 x 2 square. The column count is 2 in both cases; the rows tell them
        // apart.
        EXPECT_EQ(cascades == 2 ? 2 * job->height : job->height, job->width);
        EXPECT_EQ(cascades == 4 ? 2 : 1, job->splitRows);
        EXPECT_EQ(2, job->splitColumns);
        // Split distances past the last cascade keep growing.
        for (int32_t i = cascades + 1; i <= 4; ++i)
            EXPECT_FLOAT_EQ(job->splitDistances[i - 1] * 1.01f, job->splitDistances[i]);
        job->Release();
    }
}

TEST(ShadowMaps, MapFormatsByLightAndDevice)
{
    CapsScope scope;
    struct Case
    {
        const char* name;
        int32_t type;
        bool native, lowest, renderTextures;
        std::vector<int32_t> formats; // supported colour formats besides 0
        int32_t format;
    };
    // For a point light the rows fix the order of preference: 14 before 12, and 12 before 15, with
    // 11 no substitute. The lowest class takes format 0 although 14 is supported, and a device
    // without render textures gets -1 whatever it supports. The sun's rows list no supported
    // formats yet expect one, so comparison sampling alone decides there.
    const std::vector<Case> cases = {
        { "sun with comparison sampling", kLightDirectional, true, false, true, {}, RenderTexture::kFormatShadowmap },
        { "sun without it", kLightDirectional, false, false, true, {}, RenderTexture::kFormatDepth },
        { "point, float formats", kLightPoint, true, false, true, { 12, 14, 15 }, 14 },
        { "point, RGHalf and RHalf", kLightPoint, true, false, true, { 12, 15 }, 12 },
        { "point, none of 14, 12, 15", kLightPoint, true, false, true, { 11 }, -1 },
        { "point on the lowest class", kLightPoint, false, true, true, { 14 }, 0 },
        { "point without render textures", kLightPoint, true, false, false, { 14 }, -1 },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        scope.caps.hasNativeShadowMap = c.native;
        scope.caps.lowestAPIClass = c.lowest;
        scope.caps.hasRenderTextures = c.renderTextures;
        // Starts at 1 and clears what the previous row enabled. Format 0 is then supported in
        // every row, so getting -1 for a point light shows that format 0 is not used as a fallback
        // outside the lowest class.
        for (int32_t f = 1; f < kRenderTextureFormatCount; ++f)
            scope.caps.renderTextureFormatSupported[f] = false;
        scope.caps.renderTextureFormatSupported[0] = true;
        for (int32_t f : c.formats)
            scope.caps.renderTextureFormatSupported[f] = true;
        EXPECT_EQ(c.format, ChooseShadowMapFormat(c.type));
    }
}

TEST(ShadowMapJobs, APointLightWithoutACubeFormatGetsNoMap)
{
    renderlooptest::RenderLoopDevice device;
    CapsScope scope;
    ShadowScene scene;
    CasterAndReceiver objects(scene);
    scene.AddLight(kLightPoint, Vector3f(0, 2, 3), Vector3f(0, 0, 1), 20.0f);
    CullResults results;
    scene.camera->Cull(results);
    const ActiveLight* point = ShadowedRecord(results, kLightPoint);
    ASSERT_NE(nullptr, point);
    // A device an earlier test started leaves its capabilities: this test names those it needs.
    scope.caps.hasRenderTextures = true;
    scope.caps.lowestAPIClass = false;
    for (int32_t f : { 12, 14, 15 })
        scope.caps.renderTextureFormatSupported[f] = false;
    // A null result leaves nothing to release, and the same cull results can be used for another
    // attempt: the second call below succeeds once one of the three formats is supported.
    EXPECT_EQ(nullptr, BeginShadowMapJob(results, MakeShadowedLight(*point), objects.receivers));
    scope.caps.renderTextureFormatSupported[14] = true;
    ShadowMapJobHeader* job = BeginShadowMapJob(results, MakeShadowedLight(*point), objects.receivers);
    ASSERT_NE(nullptr, job);
    EXPECT_TRUE(job->isCubemap);
    EXPECT_EQ(14, job->format);
    EXPECT_EQ(job->width, job->height);
    job->Release();
}

// A distance of 0.2 ends before the near plane at 0.3, so there is no depth range to divide. The
// fit must still report both splits, marked as having no casters, because the render loop goes by
// splitCount.
TEST(ShadowFitting, AShadowDistanceBelowTheNearPlaneDrawsNothing)
{
    for (int32_t projection : { 0, 1 })
    {
        SCOPED_TRACE(projection);
        FitScope fit(0.2f, projection, 2); // the camera's near plane is at 0.3
        FitDirectionalSplits(*fit.job);
        ASSERT_EQ(2, fit.job->splitCount);
        for (int32_t s = 0; s < 2; ++s)
        {
            EXPECT_FALSE(fit.job->splits[s].hasCasters);
            // An identity matrix would have 1 here, so 0 shows that the split's world-to-shadow
            // matrix was cleared and not just left at the identity.
            EXPECT_EQ(0.0f, fit.job->worldToShadow[s].Get(0, 0));
        }
    }
}

TEST(ShadowFitting, CascadeViewsStepInWholeTexelsAndCoverTheirSlice)
{
    for (int32_t projection : { 0, 1 })
    {
        SCOPED_TRACE(projection == 0 ? "close fit" : "stable fit");
        FitScope fit(40.0f, projection, 2);
        FitDirectionalSplits(*fit.job);
        // The snapping happens in the light's plane, so the view's position is measured along the
        // light's own x and y axes. World coordinates of the same position need not be whole
        // multiples of a texel.
        const Vector3f X = Normalize(fit.sun.data.m_LightToWorld.GetAxisX());
        const Vector3f Y = Normalize(fit.sun.data.m_LightToWorld.GetAxisY());
        for (int32_t s = 0; s < 2; ++s)
        {
            SCOPED_TRACE(s);
            const ShadowMapSplit& split = fit.job->splits[s];
            ASSERT_TRUE(split.hasCasters);
            // Checked before OffGrid divides by the texel size. The tolerance of 0.01 below is a
            // share of a texel, not a world distance.
            ASSERT_GT(split.texelSizeX, 0.0f);
            const Vector3f position = split.lightToWorld.GetPosition();
            EXPECT_LT(OffGrid(Dot(position, X), split.texelSizeX), 0.01f);
            EXPECT_LT(OffGrid(Dot(position, Y), split.texelSizeY), 0.01f);
        }
        // A point of the receivers inside the first slice lands inside the first cascade's tile.
        const Vector3f ground(0, -0.5f, 3);
        // With a distance of 40 and a first border at 1/3, the first slice ends near 13, well
        // beyond the point at z = 3. Inside the split's clip volume all three coordinates lie
        // between -1 and 1.
        const Vector3f clip = fit.job->splits[0].worldToClip.MultiplyPoint3(ground);
        EXPECT_LE(std::fabs(clip.x), 1.0f);
        EXPECT_LE(std::fabs(clip.y), 1.0f);
        EXPECT_LE(std::fabs(clip.z), 1.0f);
        // This matrix goes on from clip space into the map's texture coordinates, including the
        // cascade's tile, so two columns leave the first cascade x from 0 to 0.5.
        const Vector3f texture = fit.job->worldToShadow[0].MultiplyPoint3(ground);
        EXPECT_GE(texture.x, 0.0f);
        EXPECT_LE(texture.x, 0.5f); // the left half of a two-cascade map
    }
}

// Runs the same cull and fit with no workers and then with four, and compares the numbers exactly,
// without a tolerance. The fit has to do the same floating-point work in the same order on both,
// and a dependence on state that belongs to the main thread would show up as a difference.
TEST(ShadowFittingJobs, FittingOnAWorkerGivesTheViewsOfTheMainThread)
{
    renderlooptest::RenderLoopDevice device;
    ShadowScene scene;
    scene.Level().shadowCascades = 4;
    CasterAndReceiver objects(scene);
    scene.AddLight(kLightDirectional, Vector3f(0, 5, 0), Vector3f(0.2f, -1, 0.3f));
    scene.AddLight(kLightSpot, Vector3f(0, 4, 2), Vector3f(0, -1, 0.2f));
    // What the render and the receivers read of a fitted job: the cascades' views (directional)
    // and the matrices into the map (both).
    struct Fitted
    {
        std::vector<bool> hasCasters;
        std::vector<float> matrices;
    };
    for (int32_t type : { kLightDirectional, kLightSpot })
    {
        SCOPED_TRACE(type == kLightDirectional ? "directional" : "spot");
        Fitted fitted[2];
        for (int run = 0; run < 2; ++run)
        {
            // The queue scope lives for one run, so the cull, the job and its fence all belong to
            // the same set of workers. The fence is completed and the job released before the
            // scope ends.
            jobtest::JobQueueScope jobs(run == 0 ? 0 : 4);
            CullResults results;
            scene.camera->Cull(results);
            const ActiveLight* light = ShadowedRecord(results, type);
            ASSERT_NE(nullptr, light);
            ShadowMapJobHeader* job = BeginShadowMapJob(results, MakeShadowedLight(*light), objects.receivers);
            ASSERT_NE(nullptr, job);
            CompleteJobFence(job->jobFence);
            Fitted& f = fitted[run];
            // All four matrices are compared, including those the light does not use, so the
            // unused ones must have settled values too. That is 4 x 16 = 64 floats; a spot light
            // adds 16 for its clip matrix, and a directional light 16 for each split.
            for (const Matrix4x4f& m : job->worldToShadow)
                f.matrices.insert(f.matrices.end(), m.m_Data, m.m_Data + 16);
            if (type == kLightDirectional)
                for (int32_t s = 0; s < job->splitCount; ++s)
                {
                    f.hasCasters.push_back(job->splits[s].hasCasters);
                    f.matrices.insert(f.matrices.end(), job->splits[s].worldToClip.m_Data, job->splits[s].worldToClip.m_Data + 16);
                }
            else
            {
                // The projection stands on the left because vectors are multiplied from the right:
                // the view is applied first.
                const Matrix4x4f clip = job->spotView.projection * job->spotView.view;
                f.matrices.insert(f.matrices.end(), clip.m_Data, clip.m_Data + 16);
            }
            job->Release();
        }
        EXPECT_EQ(fitted[0].hasCasters, fitted[1].hasCasters);
        EXPECT_EQ(fitted[0].matrices, fitted[1].matrices);
        // Something was fitted: a cascade with casters, matrices that are not all empty.
        if (type == kLightDirectional)
        {
            EXPECT_NE(fitted[0].hasCasters.end(), std::find(fitted[0].hasCasters.begin(), fitted[0].hasCasters.end(), true));
        }
        EXPECT_NE(fitted[0].matrices.end(), std::find_if(fitted[0].matrices.begin(), fitted[0].matrices.end(), [](float v) { return v != 0.0f; }));
    }
}

TEST(ShadowMapJobs, EachCascadeDrawsItsCastersWithTheCasterPass)
{
    BatchCountingDevice device;
    CapsScope scope;
    scope.caps.renderTextureFormatSupported[RenderTexture::kFormatDepth] = true;
    scope.caps.renderTextureFormatSupported[RenderTexture::kFormatShadowmap] = true;
    scope.caps.hasNativeShadowMap = true;
    ShadowScene scene;
    scene.Level().shadowCascades = 2;
    CasterAndReceiver objects(scene);
    scene.AddLight(kLightDirectional, Vector3f(0, 5, 0), Vector3f(0.2f, -1, 0.3f));
    CullResults results;
    scene.camera->Cull(results);
    const ActiveLight* sun = ShadowedRecord(results, kLightDirectional);
    ASSERT_NE(nullptr, sun);
    ShadowMapJobHeader* job = BeginShadowMapJob(results, MakeShadowedLight(*sun), objects.receivers);
    ASSERT_NE(nullptr, job);
    // Clears what the cull and the start of the job may have recorded, so the passes and draws
    // counted below belong to the map.
    device.applied.clear();
    device.draws.clear();
    const int32_t taken = GetTempRenderTextureManager().GetTakenCount();
    RenderTexture* map = RenderShadowMapFromJob(*job, GetGlobalShaderContext(), 0);
    ASSERT_NE(nullptr, map);
    EXPECT_STREQ("Shadowmap", map->GetName());
    EXPECT_EQ(job->width, map->GetDataWidth());
    EXPECT_EQ(RenderTexture::kFormatShadowmap, map->GetColorFormat());
    int32_t drawnSplits = 0;
    // The splits are read after the map was rendered. RenderShadowMapFromJob waits for the fitting
    // job, which is why this test completes no fence of its own.
    for (int32_t s = 0; s < job->splitCount; ++s)
        drawnSplits += job->splits[s].hasCasters ? 1 : 0;
    EXPECT_GT(drawnSplits, 0);
    // The device gets one ExecuteAsync call for each split that has casters, and none for an empty
    // split.
    EXPECT_EQ(static_cast<size_t>(drawnSplits), device.jobCounts.size());
    ASSERT_FALSE(device.applied.empty());
    for (const std::string& pass : device.applied)
        EXPECT_EQ("caster", pass);
    // Both renderers cast; each cascade that has casters draws them.
    EXPECT_GE(device.DrawCalls(), static_cast<size_t>(drawnSplits));
    // One temporary texture more than before, the map itself. A helper texture that rendering took
    // and did not return would raise the count further.
    EXPECT_EQ(taken + 1, GetTempRenderTextureManager().GetTakenCount());
    GetTempRenderTextureManager().ReleaseTempBuffer(map);
    job->Release();
}

// Billboards among the casters face the light while its map is drawn, and the camera's view
// is back for the camera's own passes afterwards.
TEST(ShadowMapJobs, BillboardsFaceTheLightWhileItsMapIsDrawn)
{
    BillboardViewDevice device;
    CapsScope scope;
    scope.caps.renderTextureFormatSupported[RenderTexture::kFormatShadowmap] = true;
    scope.caps.hasNativeShadowMap = true;
    ShadowScene scene;
    scene.Level().billboardsFaceCameraPosition = true;
    CasterAndReceiver objects(scene);
    const Vector3f lightPosition(0, 0, -1);
    scene.AddLight(kLightSpot, lightPosition, Vector3f(0, 0, 1), 30.0f);
    CullResults results;
    scene.camera->Cull(results);
    const ActiveLight* spot = ShadowedRecord(results, kLightSpot);
    ASSERT_NE(nullptr, spot);
    ShadowMapJobHeader* job = BeginShadowMapJob(results, MakeShadowedLight(*spot), objects.receivers);
    ASSERT_NE(nullptr, job);
    int params = -1;
    ASSERT_TRUE(FindBuiltinVectorParam("orvex_BillboardCameraParams", &params));
    Matrix4x4f cameraView;
    cameraView.SetIdentity();
    ShaderKeywordSet& keywords = GetGlobalShaderContext().keywords;
    const int32_t keyword = ShaderKeywordRegistry::FindOrAdd("BILLBOARD_FACE_CAMERA_POS");
    // Gives the camera a marker position of (7, 7, 7) with the face-position keyword off. The
    // light's position and keyword state both differ from this, so the checks can tell the light's
    // setup from the camera's before and after the map is drawn.
    SetBillboardCameraParams(keywords, device.GetBuiltinParamValues(), false, cameraView, Vector3f(7, 7, 7));
    RenderTexture* map = RenderShadowMapFromJob(*job, GetGlobalShaderContext(), 0);
    ASSERT_NE(nullptr, map);
    // A spot light has one split, so the jobs are started once and one set of billboard values is
    // seen.
    ASSERT_EQ(1u, device.seen.size());
    EXPECT_EQ(lightPosition, Vector3f(device.seen[0].x, device.seen[0].y, device.seen[0].z));
    EXPECT_TRUE(device.facePosition[0]);
    const float* after = device.GetBuiltinParamValues().GetVector(params);
    EXPECT_EQ(Vector3f(7, 7, 7), Vector3f(after[0], after[1], after[2]));
    EXPECT_FALSE(keywords.IsEnabled(keyword));
    GetTempRenderTextureManager().ReleaseTempBuffer(map);
    job->Release();
}

TEST(ShadowRenderJobs, ParallelJobsDrawEveryCasterOnce)
{
    ConcurrentJobsDevice device;
    CapsScope scope;
    scope.caps.renderTextureFormatSupported[RenderTexture::kFormatShadowmap] = true;
    scope.caps.hasNativeShadowMap = true;
    ShadowScene scene;
    Shader* shader = scene.shaders.MakeShader(
        shadertest::ShaderWith("Caster", { { renderlooptest::NamedPass("colour", nullptr), renderlooptest::NamedPass("caster", "SHADOWCASTER") } }));
    Material* material = scene.shaders.MakeMaterial(shader);
    Mesh* mesh = scene.MakeMesh(1);
    // 600 casters in front of a spot light: more than one render job's share.
    for (int i = 0; i < 600; ++i)
        scene.MakeRenderer(mesh, { material }, Vector3f(static_cast<float>(i % 30) * 0.2f - 3.0f, static_cast<float>(i / 30) * 0.2f - 2.0f, 6.0f));
    // The casters form a grid of 30 columns and 20 rows, 0.2 apart: x runs from -3 to 2.8 and y
    // from -2 to 1.8, all at z = 6. The light stands 7 units in front of them with a range of 30,
    // and the receiver box encloses the grid, so none of the 600 should be culled.
    scene.AddLight(kLightSpot, Vector3f(0, 0, -1), Vector3f(0, 0, 1), 30.0f);
    CullResults results;
    scene.camera->Cull(results);
    const ActiveLight* spot = ShadowedRecord(results, kLightSpot);
    ASSERT_NE(nullptr, spot);
    MinMaxAABB receivers;
    receivers.Encapsulate(Vector3f(-6, -4, 5));
    receivers.Encapsulate(Vector3f(6, 4, 7));
    ShadowMapJobHeader* job = BeginShadowMapJob(results, MakeShadowedLight(*spot), receivers);
    ASSERT_NE(nullptr, job);
    CompleteJobFence(job->jobFence);
    // There is one range per caster here because the spot light has a single split and each
    // renderer one material.
    const size_t casters = job->splitRanges.size();
    EXPECT_EQ(600u, casters);
    // The shader state's batching-off flag, not render jobs on workers, keeps the casters from
    // being batched: with it each caster is one plain draw, without it they go out in batches.
    struct Case
    {
        bool jobified, batchingOff;
    };
    for (const Case c : { Case{ true, true }, Case{ true, false }, Case{ false, true } })
    {
        SCOPED_TRACE(testing::Message() << "jobified " << c.jobified << " batching off " << c.batchingOff);
        device.jobCounts.clear();
        device.jobDraws.clear();
        GlobalShaderContext state;
        // The flags are changed on a copy, so the global shader context keeps its own settings for
        // later tests. The same fitted job is rendered three times, which works because render
        // jobs only read the header.
        GetGlobalShaderContext().CopyTo(state);
        state.jobifiedRendering = c.jobified;
        state.batchingOff = c.batchingOff;
        RenderTexture* map = RenderShadowMapFromJob(*job, state, 0);
        ASSERT_NE(nullptr, map);
        ASSERT_EQ(1u, device.jobCounts.size());
        EXPECT_EQ(4, device.jobCounts[0]);
        // With batching off, a caster drawn by two jobs would push the sum above 600 and a skipped
        // one would leave it below, so the total checks how the list was divided among the four
        // jobs.
        size_t drawn = 0;
        for (size_t d : device.jobDraws)
            drawn += d;
        if (c.batchingOff)
            EXPECT_EQ(casters, drawn);
        else
            EXPECT_LT(drawn, casters);
        GetTempRenderTextureManager().ReleaseTempBuffer(map);
    }
    job->Release();
}

TEST(CameraShadowMapCache, AKeyKeepsItsFirstMapAndClearingGivesTheMapsBack)
{
    renderlooptest::RenderLoopDevice device;
    ShadowScene scene; // the camera the pool's requests need
    TempRenderTextureManager& pool = GetTempRenderTextureManager();
    const int32_t taken = pool.GetTakenCount();
    RenderTexture* first = pool.GetTempBuffer(64, 64, 0, RenderTexture::kFormatDepth);
    RenderTexture* second = pool.GetTempBuffer(32, 32, 0, RenderTexture::kFormatDepth);
    ASSERT_NE(nullptr, first);
    ASSERT_NE(nullptr, second);
    {
        // The inner scope ends the cache's life before the last count is taken, which is how the
        // destructor's clearing is tested.
        CameraShadowMapCache cache;
        EXPECT_TRUE(cache.IsEmpty());
        EXPECT_EQ(nullptr, cache.Find(7));
        CameraShadowMapRecord record;
        record.shadowMap = first;
        record.cascadeCount = 2;
        EXPECT_TRUE(cache.Insert(7, record));
        record.shadowMap = second;
        record.cascadeCount = 4;
        // Insert takes over the map when it returns true. For a key already present it returns
        // false and keeps the first record whole, map and cascade count alike, so the caller still
        // has to release the second map, as happens below.
        EXPECT_FALSE(cache.Insert(7, record)); // the second map stays the caller's
        ASSERT_NE(nullptr, cache.Find(7));
        EXPECT_EQ(first, cache.Find(7)->shadowMap);
        EXPECT_EQ(2, cache.Find(7)->cascadeCount);
        // A record without a map can be stored as well, so Clear has to pass over it: the count
        // drops by one map although two keys were held.
        CameraShadowMapRecord unmapped; // a light whose map could not be made
        EXPECT_TRUE(cache.Insert(9, unmapped));
        pool.ReleaseTempBuffer(second);
        EXPECT_EQ(taken + 1, pool.GetTakenCount());
        cache.Clear();
        EXPECT_TRUE(cache.IsEmpty());
        EXPECT_EQ(nullptr, cache.Find(7));
        EXPECT_EQ(taken, pool.GetTakenCount());

        // The destructor clears too.
        record.shadowMap = pool.GetTempBuffer(64, 64, 0, RenderTexture::kFormatDepth);
        EXPECT_TRUE(cache.Insert(3, record));
        EXPECT_EQ(taken + 1, pool.GetTakenCount());
    }
    EXPECT_EQ(taken, pool.GetTakenCount());
}

namespace shadowmapstests
{
// Whether the device had drawn a shadow caster pass when the camera reached its event.
struct CasterSeen
{
    renderlooptest::RenderLoopDevice* device;
    bool seen = false;
};
// Looks back through the passes applied so far at the moment the camera calls it, so the answer
// depends on when the event comes. The result is overwritten by each call; the last one counts.
void NoteCasters(Camera&, void* userData)
{
    CasterSeen& note = *static_cast<CasterSeen*>(userData);
    note.seen = std::find(note.device->applied.begin(), note.device->applied.end(), std::string("caster")) != note.device->applied.end();
}
} // namespace shadowmapstests

// The camera event before the opaque objects comes after the forward loop made the frame's
// shadow maps, so what runs there can use them.
TEST(ForwardShadowMaps, TheEventBeforeTheOpaqueObjectsComesAfterTheShadowMaps)
{
    BatchCountingDevice device;
    CapsScope scope;
    scope.caps.renderTextureFormatSupported[RenderTexture::kFormatDepth] = true;
    scope.caps.renderTextureFormatSupported[RenderTexture::kFormatShadowmap] = true;
    scope.caps.hasNativeShadowMap = true;
    ShadowScene scene;
    CasterAndReceiver objects(scene);
    scene.AddLight(kLightDirectional, Vector3f(0, 5, 0), Vector3f(0.2f, -1, 0.3f));
    CasterSeen note{ &device };
    scene.camera->AddCameraCallback(&NoteCasters, &note, 1);
    device.applied.clear();
    scene.Render();
    // The callback holds a pointer to note, a local variable, so it is removed with the same
    // arguments before the test ends.
    scene.camera->RemoveCameraCallback(&NoteCasters, &note, 1);
    // Without a caster pass in the frame at all, a false note would say nothing about order, so
    // this is checked first and stops the test.
    ASSERT_NE(std::find(device.applied.begin(), device.applied.end(), std::string("caster")), device.applied.end()) << "the frame made a map";
    EXPECT_TRUE(note.seen);
}
