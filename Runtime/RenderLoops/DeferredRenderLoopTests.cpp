#include "Runtime/RenderLoops/DeferredRenderLoop.h"

#include "Runtime/Camera/CameraRenderTextures.h"
#include "Runtime/Core/StaticInitialize.h"
#include "Runtime/Camera/CullResults.h"
#include "Runtime/Camera/GraphicsSettings.h"
#include "Runtime/Camera/SharedRendererScene.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/RenderNode.h"
#include "Runtime/GfxDevice/Testing/TestVRDevice.h"
#include "Runtime/Lighting/Light.h"
#include "Runtime/Math/ColorUtility.h"
#include "Runtime/Lighting/LightCulling.h"
#include "Runtime/Lighting/LightProbeProxyVolume.h"
#include "Runtime/Lighting/LightProbes.h"
#include "Runtime/Lighting/ReflectionProbe.h"
#include "Runtime/Lighting/ReflectionProbeManager.h"
#include "Runtime/Lighting/RenderSettings.h"
#include "Runtime/Lighting/Testing/LightProbeTestSupport.h"
#include "Runtime/Objects/AddComponent.h"
#include "Runtime/Objects/DestroyObject.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/RenderLoops/DeferredLighting.h"
#include "Runtime/RenderLoops/DrawState.h"
#include "Runtime/RenderLoops/ForwardShaderRenderLoop.h"
#include "Runtime/RenderLoops/LegacyDeferredLighting.h"
#include "Runtime/RenderLoops/ObjectShaderState.h"
#include "Runtime/RenderLoops/RenderJobDrawing.h"
#include "Runtime/Renderers/LightmapSettings.h"
#include "Runtime/RenderLoops/Testing/RenderLoopTestSupport.h"
#include "Runtime/Renderers/RenderTexture.h"
#include "Runtime/Renderers/RenderingCommandBuffer.h"
#include "Runtime/Renderers/Testing/CommandStreamRecording.h"
#include "Runtime/Renderers/TempRenderTextureManager.h"
#include "Runtime/Shading/GlobalShaderContext.h"
#include "Runtime/Shading/Material.h"
#include "Runtime/Textures/BuiltinTextures.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "Runtime/Lighting/SharedLightData.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Testing/LogCapture.h"
#include "Runtime/Threads/JobSystem.h"
#include "Runtime/Threads/Testing/JobQueueScope.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Testing/ScopeExit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <map>
#include <utility>
#include <memory>
#include <string>
#include <vector>

using renderlooptest::NamedPass;
using namespace deferredstate;

// ---- Decisions made before anything is drawn ------------------------------------------------------

// Only four stencil bits tell layers apart: the four lowest excluded layers get them, from bit 3
// down, and any further excluded layer gets none.
TEST(DeferredGBuffer, FiveExcludedLayersGiveTheFourLowestStencilBits)
{
    const uint32_t mask = (1u << 2) | (1u << 5) | (1u << 9) | (1u << 17) | (1u << 30);
    const LayerStencilTable table = BuildLayerStencilTable(mask);
    const struct
    {
        int32_t layer, bit;
    } expected[] = { { 2, 3 }, { 5, 2 }, { 9, 1 }, { 17, 0 }, { 30, -1 }, { 0, -1 }, { 31, -1 } };
    for (const auto& e : expected)
        EXPECT_EQ(table.layerBits[e.layer], e.bit) << "layer " << e.layer;
    EXPECT_EQ(table.count, 5);
    // A light whose culling mask leaves out layers 5 and 30 reads only layer 5's bit: layer 30
    // has none to test.
    EXPECT_EQ(ExcludedLayerStencilBits(table, ~((1u << 5) | (1u << 30))), 1u << 2);
}

// The G-buffer draws change state when the stencil reference changes, with their own reasons for
// the shadow-distance bit and for the layer bits.
TEST(DeferredGBuffer, StencilReferenceChangesHaveTheirOwnReasons)
{
    DrawState a;
    a.pass = 1;
    DrawState otherPass = a;
    otherPass.pass = 2;
    const uint32_t base = MakeGBufferStencilReference(false, true, 3, 0);
    const struct
    {
        const char* name;
        const DrawState* next;
        uint32_t reference;
        int32_t reason;
    } cases[] = {
        { "the same state and reference", &a, base, 0 },
        { "only the beyond-shadows bit", &a, MakeGBufferStencilReference(false, false, 3, 0), 8 },
        { "only the layer bits", &a, MakeGBufferStencilReference(false, true, 1, 0), 9 },
        { "no layer bit at all", &a, MakeGBufferStencilReference(false, true, -1, 0), 9 },
        { "the baked-light bit", &a, MakeGBufferStencilReference(true, true, 3, 0), 1 },
        { "the baked-light and layer bits", &a, MakeGBufferStencilReference(true, true, 0, 0), 1 },
        { "a different pass wins over the reference", &otherPass, MakeGBufferStencilReference(false, false, 3, 0), CompareDrawState(a, otherPass) },
    };
    EXPECT_EQ(base, 0x80u | 0x40u | 0x08u);
    for (const auto& c : cases)
        EXPECT_EQ(CompareDeferredDrawState(*c.next, c.reference, a, base), c.reason) << c.name;
}

TEST(DeferredGBuffer, OnlyAClearNothingCameraKeepsDepthAndStencil)
{
    const struct
    {
        uint32_t cameraFlags, clear, bind;
    } cases[] = { { kCameraClearSkybox, 7, 13 }, { kCameraClearSolidColor, 7, 13 }, { kCameraClearDepth, 7, 13 }, { kCameraClearNothing, 1, 5 } };
    for (const auto& c : cases)
    {
        const GBufferClearSetup setup = GetGBufferClearSetup(c.cameraFlags);
        EXPECT_EQ(setup.clearFlags, c.clear) << "camera clear flags " << c.cameraFlags;
        EXPECT_EQ(setup.bindFlags, c.bind) << "camera clear flags " << c.cameraFlags;
    }
}

namespace deferredclassifytests
{
// Classifies the one object of a node (identity view, shadow distance 10) and returns how many
// objects went back to the forward loop.
size_t ClassifyOneObject(const RenderNode& node, bool deferredPass, float viewDistance, bool mainLightMode1, int32_t shadowMaskMode,
                         uint8_t lightingFlags, DeferredClassification& out)
{
    Matrix4x4f view;
    view.SetIdentity();
    RenderObjectData object{};
    object.nodeIndex = 0;
    object.subShaderIndex = deferredPass ? 0 : -1;
    object.viewDistance = viewDistance;
    dynamic_array<RenderObjectData> objects(kMemTempAlloc);
    objects.push_back(object);
    dynamic_array<RenderObjectData> leftOvers(kMemTempAlloc);
    LightingEnvironment lighting;
    lighting.flags = lightingFlags;
    ClassifyDeferredObjects(objects, &node, view, 10.0f, mainLightMode1, shadowMaskMode, lighting, leftOvers, out);
    return leftOvers.size();
}
} // namespace deferredclassifytests
using deferredclassifytests::ClassifyOneObject;

// Which objects stay in the G-buffer, which go back to the forward loop, and which count as
// within the shadow distance (10 here; view axis +z, so the bounds reach along z).
TEST(DeferredGBuffer, ClassificationSplitsLeftOversAndShadowReceivers)
{
    struct Case
    {
        const char* name;
        bool deferredPass;
        float viewDistance, extentZ;
        uint16_t lightmap;
        bool receives, mainLightMode1;
        int32_t shadowMaskMode;
        // expected
        bool within, leftOver, leftOverReceivers;
    };
    const Case cases[] = {
        { "near, unlit by bakes", true, 5, 1, kNoLightmap, true, false, 0, true, false, false },
        { "beyond the distance but reaching into it", true, 11, 2, kNoLightmap, true, false, 0, true, false, false },
        { "wholly beyond the distance", true, 13, 2, kNoLightmap, true, false, 0, false, false, false },
        { "lightmapped under shadow-mask mode 2", true, 5, 1, 3, false, false, 2, true, true, false },
        { "lightmapped receiver under shadow-mask mode 2", true, 5, 1, 3, true, false, 2, true, true, true },
        { "lightmapped, the main light in mode 1", true, 5, 1, 3, true, true, 0, true, true, true },
        { "lightmapped, no reason to leave", true, 5, 1, 3, true, false, 0, true, false, false },
        { "index 0xFFFE (no baked lightmap) still leaves under shadow-mask mode 2", true, 5, 1, 0xFFFE, true, false, 2, true, true, true },
        { "no deferred pass: forward", false, 5, 1, kNoLightmap, true, false, 0, true, true, true },
        { "no deferred pass beyond the distance", false, 20, 1, kNoLightmap, true, false, 0, false, true, false },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        RenderNode node;
        node.data = RendererNodeBlock();
        node.data.lightmapIndex = c.lightmap;
        node.data.flags = c.receives ? kRendererReceiveShadows : 0u;
        node.worldAABB = AABB(Vector3f(0, 0, c.viewDistance), Vector3f(1, 1, c.extentZ));
        DeferredClassification out;
        const size_t leftOvers = ClassifyOneObject(node, c.deferredPass, c.viewDistance, c.mainLightMode1, c.shadowMaskMode, 0, out);
        EXPECT_EQ((out.flags[0] & kDeferredObjectWithinShadowDistance) != 0, c.within);
        EXPECT_EQ(leftOvers, c.leftOver ? 1u : 0u);
        EXPECT_EQ(out.leftOverReceivers, c.leftOverReceivers);
        EXPECT_EQ(out.receiversGathered, c.within && c.receives);
    }
}

// With the main light in mode 1 a probe-lit object counts as baked and goes back to the forward
// loop: every probe usage but 0 lights by probes where the scene's probes have cells to blend
// over, the own probe sample wherever the scene has probes, and never on an object that has a
// lightmap of either kind.
TEST(DeferredGBuffer, AProbeLitObjectUnderAMixedMainLightGoesToTheForwardLoop)
{
    struct Case
    {
        const char* name;
        uint32_t usage;
        bool ownSample;
        uint16_t dynamicLightmap;
        uint8_t lighting;
        bool leftOver;
    };
    const uint8_t cells = LightingEnvironment::kHasProbes | LightingEnvironment::kHasTetrahedra;
    const uint8_t probesOnly = LightingEnvironment::kHasProbes;
    const Case cases[] = {
        { "blend probes", kLightProbeUsageBlendProbes, false, kNoLightmap, cells, true },
        { "proxy volume", kLightProbeUsageProxyVolume, false, kNoLightmap, cells, true },
        { "usage 3: lit by probes it does not sample", kLightProbeUsageNotSampled, false, kNoLightmap, cells, true },
        { "its own probe sample", kLightProbeUsageOff, true, kNoLightmap, cells, true },
        { "no probes", kLightProbeUsageOff, false, kNoLightmap, cells, false },
        { "the scene has no probes", kLightProbeUsageBlendProbes, false, kNoLightmap, 0, false },
        { "blend probes, the probes have no cells", kLightProbeUsageBlendProbes, false, kNoLightmap, probesOnly, false },
        { "its own probe sample, the probes have no cells", kLightProbeUsageOff, true, kNoLightmap, probesOnly, true },
        { "dynamically lightmapped", kLightProbeUsageBlendProbes, false, 0, cells, false },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        RenderNode node;
        node.data = RendererNodeBlock();
        node.data.lightmapIndex = kNoLightmap;
        node.data.dynamicLightmapIndex = c.dynamicLightmap;
        node.data.flags = kRendererReceiveShadows | (c.ownSample ? kRendererOwnProbeSample : 0u);
        node.data.SetLightProbeUsage(c.usage);
        node.worldAABB = AABB(Vector3f(0, 0, 5), Vector3f(1, 1, 1));
        DeferredClassification out;
        EXPECT_EQ(ClassifyOneObject(node, true, 5, true, 0, c.lighting, out), c.leftOver ? 1u : 0u);
    }
}

// One table over the light draw's plan: the shape, the stencil it reads, raster, depth and blend.
TEST(DeferredLights, PlansFollowTheLightsShapeModeAndPlanes)
{
    struct Case
    {
        const char* name;
        int32_t type;
        bool nearPlane, farPlane;
        int32_t mode;
        float screenSize;
        bool hdr;
        // expected
        bool quad, marked;
        int32_t passes;
        uint8_t readMask;
        int32_t reference0, reference1;
        int32_t cull;
        uint8_t depth;
        const char* mesh;
        float src, dst;
    };
    const Case cases[] = {
        { "directional", kLightDirectional, false, false, 0, 1.0f, false, true, false, 1, 0x80, 128, 0, kCullBack, kCompareLessEqual, nullptr, 2, 0 },
        { "directional crossing both planes", kLightDirectional, true, true, 0, 1.0f, false, true, false, 1, 0x80, 128, 0, kCullBack, kCompareLessEqual,
          nullptr, 2, 0 },
        { "point crossing only the near plane", kLightPoint, true, false, 0, 0.5f, false, false, false, 1, 0x80, 128, 0, kCullFront, kCompareGreater,
          "icosphere.fbx", 2, 0 },
        { "point crossing only the far plane", kLightPoint, false, true, 0, 0.5f, false, false, false, 1, 0x80, 128, 0, kCullBack, kCompareLessEqual,
          "icosphere.fbx", 2, 0 },
        { "point crossing both planes", kLightPoint, true, true, 0, 0.5f, false, true, false, 1, 0x80, 128, 0, kCullBack, kCompareLessEqual, nullptr, 2, 0 },
        { "point between the planes is marked", kLightPoint, false, false, 0, 0.5f, false, false, true, 1, 0x90, 144, 0, kCullBack, kCompareLessEqual,
          "icosphere.fbx", 2, 0 },
        { "screen size exactly 0.25", kLightPoint, true, false, 0, 0.25f, false, false, false, 1, 0x80, 128, 0, kCullFront, kCompareGreater,
          "icosahedron.fbx", 2, 0 },
        { "screen size above 0.25", kLightPoint, true, false, 0, 0.2501f, false, false, false, 1, 0x80, 128, 0, kCullFront, kCompareGreater,
          "icosphere.fbx", 2, 0 },
        { "spot", kLightSpot, true, false, 0, 0.1f, false, false, false, 1, 0x80, 128, 0, kCullFront, kCompareGreater, "pyramid.fbx", 2, 0 },
        // An area light has no volume mesh: it is drawn as its screen quad, so it is lit as one.
        { "area light between the planes", kLightArea, false, false, 0, 0.5f, false, true, false, 1, 0x80, 128, 0, kCullBack, kCompareLessEqual, nullptr,
          2, 0 },
        { "lighting mode 1 lights only stencil 0x40", kLightDirectional, false, false, 1, 1.0f, false, true, false, 1, 0xC0, 192, 0, kCullBack,
          kCompareLessEqual, nullptr, 2, 0 },
        { "lighting mode 1 is never marked", kLightPoint, false, false, 1, 0.1f, false, false, false, 1, 0xC0, 192, 0, kCullBack, kCompareLessEqual,
          "icosahedron.fbx", 2, 0 },
        { "lighting mode 2 draws twice", kLightDirectional, false, false, 2, 1.0f, false, true, false, 2, 0x80, 192, 128, kCullBack, kCompareLessEqual,
          nullptr, 2, 0 },
        { "HDR adds", kLightDirectional, false, false, 0, 1.0f, true, true, false, 1, 0x80, 128, 0, kCullBack, kCompareLessEqual, nullptr, 1, 1 },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ActiveLight light;
        light.type = c.type;
        light.touchesNearPlane = c.nearPlane;
        light.touchesFarPlane = c.farPlane;
        light.screenRects[0] = Rectf(0.1f, 0.2f, c.screenSize, c.screenSize * 0.5f);
        ASSERT_FLOAT_EQ(GetLightScreenSize(light), c.screenSize);
        const DeferredLightPlan plan = PlanDeferredLight(light, c.mode, 0, c.hdr);
        EXPECT_EQ(plan.asQuad, c.quad);
        EXPECT_EQ(plan.volumeMarking, c.marked);
        ASSERT_EQ(plan.passCount, c.passes);
        EXPECT_EQ(plan.passes[0].desc.readMask, c.readMask);
        EXPECT_EQ(plan.passes[0].reference, c.reference0);
        EXPECT_EQ(plan.passes[0].desc.stencilFuncFront, kCompareEqual);
        if (c.passes > 1)
        {
            EXPECT_EQ(plan.passes[1].reference, c.reference1);
        }
        if (c.marked)
        {
            // Drawing the light clears the marks it read; the marking itself inverts bit 0x10
            // where the volume's faces fail the depth test.
            EXPECT_EQ(plan.passes[0].desc.stencilPassOpFront, kStencilZero);
            EXPECT_EQ(plan.passes[0].desc.stencilFailOpFront, kStencilZero);
            EXPECT_EQ(plan.marking.desc.writeMask, 0x10);
            EXPECT_EQ(plan.marking.desc.stencilZFailOpFront, kStencilInvert);
            EXPECT_EQ(plan.marking.desc.stencilZFailOpBack, kStencilInvert);
        }
        else
            EXPECT_EQ(plan.passes[0].desc.stencilPassOpFront, kStencilKeep);
        if (!c.quad)
        {
            EXPECT_EQ(plan.cullMode, c.cull);
            EXPECT_EQ(plan.depthFunc, c.depth);
            EXPECT_STREQ(plan.meshName, c.mesh);
        }
        EXPECT_EQ(plan.srcBlend, c.src);
        EXPECT_EQ(plan.dstBlend, c.dst);
    }
}

// A light that leaves layers out tests their stencil bits too: those pixels fail its test.
TEST(DeferredLights, ExcludedLayerBitsJoinTheReadMask)
{
    ActiveLight light;
    light.type = kLightPoint;
    const DeferredLightPlan marked = PlanDeferredLight(light, 0, 0x6, false);
    EXPECT_EQ(marked.passes[0].desc.readMask, 0x96);
    EXPECT_EQ(marked.passes[0].reference, 144);
    // Marking skips the excluded layers' pixels: compare NotEqual against their bits.
    EXPECT_EQ(marked.marking.desc.stencilFuncFront, kCompareNotEqual);
    EXPECT_EQ(marked.marking.reference, 0xC0 + 0x6);
    light.touchesNearPlane = true;
    EXPECT_EQ(PlanDeferredLight(light, 0, 0x6, false).passes[0].desc.readMask, 0x86);
}

TEST(DeferredReflections, ProbeBoxesTakeTheLightsRasterAndDepthState)
{
    const float nearPlane = 0.3f, farPlane = 100.0f;
    const struct
    {
        const char* name;
        float distance, radius;
        bool fullScreen, crossesNear, marking;
        int32_t cull;
        uint8_t depth;
        uint8_t readMask;
        int32_t reference;
    } cases[] = {
        { "between the planes: marked", 50.0f, 5.0f, false, false, true, kCullBack, kCompareLessEqual, 0x90, 144 },
        { "across the near plane", 2.0f, 5.0f, false, true, false, kCullFront, kCompareGreater, 0x80, 128 },
        // The far-plane-only box must not keep whatever state an earlier box left behind.
        { "across the far plane only", 98.0f, 5.0f, false, false, false, kCullBack, kCompareLessEqual, 0x80, 128 },
        { "across both planes: a full-screen quad", 50.0f, 80.0f, true, true, false, kCullBack, kCompareLessEqual, 0, 0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const ProbeBoxPlan plan = PlanReflectionProbeBox(c.distance, c.radius, nearPlane, farPlane);
        EXPECT_EQ(plan.fullScreen, c.fullScreen);
        if (c.fullScreen)
            continue;
        EXPECT_EQ(plan.crossesNear, c.crossesNear);
        EXPECT_EQ(plan.marking, c.marking);
        EXPECT_EQ(plan.cullMode, c.cull);
        EXPECT_EQ(plan.depthFunc, c.depth);
        EXPECT_EQ(plan.stencil.desc.readMask, c.readMask);
        EXPECT_EQ(plan.stencil.reference, c.reference);
    }
}

TEST(DeferredReflections, ProbesSortByImportanceThenLargerBoxesFirst)
{
    dynamic_array<DeferredReflectionProbe> probes(kMemTempAlloc);
    const struct
    {
        int32_t importance;
        float extent;
    } given[] = { { 2, 1.0f }, { 1, 1.0f }, { 1, 3.0f }, { 2, 5.0f }, { 0, 0.5f } };
    for (const auto& g : given)
    {
        DeferredReflectionProbe p;
        p.importance = g.importance;
        p.extents = Vector3f(g.extent, g.extent, g.extent);
        probes.push_back(p);
    }
    SortDeferredReflectionProbes(probes);
    const float order[] = { 0.5f, 3.0f, 1.0f, 5.0f, 1.0f };
    const int32_t importance[] = { 0, 1, 1, 2, 2 };
    for (size_t i = 0; i < probes.size(); ++i)
    {
        EXPECT_EQ(probes[i].importance, importance[i]) << "at " << i;
        EXPECT_EQ(probes[i].extents.x, order[i]) << "at " << i;
    }
}

// ---- Whole cameras on the null device ----------------------------------------------------------------
namespace deferredloop_tests
{
using testsupport::ScopeExit;

// Records the bound targets and the clears, and can pose as another renderer.
class DeferredDevice : public renderlooptest::RenderLoopDevice
{
public:
    struct Binding
    {
        std::vector<RenderSurfaceBase*> colors;
        RenderSurfaceBase* depth;
        uint32_t flags;
    };
    struct ClearCall
    {
        uint32_t flags;
        ColorRGBA colour;
        Binding target;
        bool lightingDone; // the shader state's flag at the clear
    };
    void ApplyRenderTargets(const RenderTargetBinding& binding) override
    {
        m_Bound = Binding{ std::vector<RenderSurfaceBase*>(binding.color, binding.color + binding.colorCount), binding.depth, binding.flags };
        bindings.push_back(m_Bound);
        renderlooptest::RenderLoopDevice::ApplyRenderTargets(binding);
    }
    void Clear(uint32_t flags, const float colour[4], float depth, int stencil) override
    {
        clears.push_back(ClearCall{ flags, ColorRGBA(colour[0], colour[1], colour[2], colour[3]), m_Bound, GetGlobalShaderContext().lightingDone });
        renderlooptest::RenderLoopDevice::Clear(flags, colour, depth, stencil);
    }
    void SetGlobalDepthBias(float bias, float slopeBias) override
    {
        // What the next passes applied draw with: the pass names are noted beside the bias.
        depthBiases.push_back({ bias, applied.size() });
        renderlooptest::RenderLoopDevice::SetGlobalDepthBias(bias, slopeBias);
    }
    std::vector<std::pair<float, size_t>> depthBiases;
    void CopyDepthToTexture(RenderSurfaceBase* colour, RenderSurfaceBase* depth) override
    {
        depthCopies.push_back(depth);
        renderlooptest::RenderLoopDevice::CopyDepthToTexture(colour, depth);
    }
    // The surface-flag resets in order: null for the active surfaces, else the surface, with the
    // number of clears made before each.
    void ResetActiveSurfaceFlags() override { surfaceResets.push_back({ nullptr, clears.size() }); }
    void ResetSurfaceFlags(RenderSurfaceBase* surface) override { surfaceResets.push_back({ surface, clears.size() }); }
    std::vector<std::pair<RenderSurfaceBase*, size_t>> surfaceResets;
    // Each stencil state set: whether it tests, and the number of clears made before it.
    const DeviceStencilState* CreateStencilState(const StencilStateDesc& desc) override
    {
        const DeviceStencilState* state = renderlooptest::RenderLoopDevice::CreateStencilState(desc);
        m_StencilEnabled[state] = desc.stencilEnable != 0;
        return state;
    }
    void SetStencilState(const DeviceStencilState* state, int stencilRef) override
    {
        stencilStates.push_back({ m_StencilEnabled[state], clears.size() });
        renderlooptest::RenderLoopDevice::SetStencilState(state, stencilRef);
    }
    std::vector<std::pair<bool, size_t>> stencilStates;
    std::map<const DeviceStencilState*, bool> m_StencilEnabled;
    void PoseAs(RendererKind kind) { m_Renderer = kind; }
    void DrawBothEyesInOnePass(bool on) { m_SinglePassStereo = on ? 2 : 0; }
    // Each immediate-mode draw: the pass applied for it and "orvex_SHAr" as the device held it.
    struct QuadDraw
    {
        std::string pass;
        Vector4f ambientRed;
    };
    void ImmEnd() override
    {
        renderlooptest::RenderLoopDevice::ImmEnd();
        int index = -1;
        Vector4f red(0, 0, 0, 0);
        if (FindBuiltinVectorParam("orvex_SHAr", &index))
        {
            const float* v = GetBuiltinParamValues().GetVector(index);
            red = Vector4f(v[0], v[1], v[2], v[3]);
        }
        quads.push_back(QuadDraw{ applied.empty() ? std::string() : applied.back(), red });
    }
    size_t QuadsOf(const std::string& pass) const
    {
        return static_cast<size_t>(std::count_if(quads.begin(), quads.end(), [&](const QuadDraw& q) { return q.pass.find(pass) != std::string::npos; }));
    }
    std::vector<QuadDraw> quads;
    // Each draw's object (its x) and the per-object values it drew with; and, as a program keeps
    // the built-ins of the moment its pass was applied, the proxy volume's matrix it drew with
    // (its x translation) and that pass.
    struct ObjectValues
    {
        float x;
        Vector4f lightmapST;
        Vector4f probesOcclusion;
        float appliedVolumeX;
        std::string pass;
        Vector4f reflectionBoxMax; // "orvex_SpecCube0_BoxMax"
    };
    void SetShadersThreadable(GpuProgram* stages[kShaderTypeCount], const GpuProgramParameters** parameters, const uint8_t** buffers) override
    {
        renderlooptest::RenderLoopDevice::SetShadersThreadable(stages, parameters, buffers);
        int index = -1;
        m_AppliedVolumeX = FindBuiltinMatrixParam("orvex_ProbeVolumeWorldToObject", &index) ? GetBuiltinParamValues().GetMatrix(index).Get(0, 3) : 0.0f;
        m_AppliedPass = applied.empty() ? std::string() : applied.back();
        // A light pass: the light matrix and the shadow map it is applied with.
        if (m_AppliedPass.find("light pass") != std::string::npos)
        {
            LightPass light;
            if (FindBuiltinMatrixParam("orvex_WorldToLight", &index))
                light.worldToLight = GetBuiltinParamValues().GetMatrix(index);
            const ShaderPropertySheet& globals = GetGlobalShaderContext().properties;
            const int shadowMap = globals.FindPropertyIndex(FastPropertyName("_ShadowMapTexture"), kShaderPropTexture);
            light.shadowMap = shadowMap >= 0 ? globals.GetTextureValue(shadowMap).binding.textureID : 0;
            if (FindBuiltinVectorParam("orvex_SpecCube0_BoxMax", &index))
                light.reflectionBoxMaxX = GetBuiltinParamValues().GetVector(index)[0];
            lightPasses.push_back(light);
        }
    }
    struct LightPass
    {
        Matrix4x4f worldToLight;
        int32_t shadowMap = 0; // the global "_ShadowMapTexture"'s texture
        float reflectionBoxMaxX = 0.0f; // "orvex_SpecCube0_BoxMax".x on the device
    };
    std::vector<LightPass> lightPasses;
    void DrawBuffers(GfxBuffer* indices, const VertexStreamBinding* streams, int streamCount, const DrawRange* ranges, int rangeCount,
                     VertexDeclaration* declaration, uint32_t channels) override
    {
        renderlooptest::RenderLoopDevice::DrawBuffers(indices, streams, streamCount, ranges, rangeCount, declaration, channels);
        auto builtin = [this](const char* name) {
            int index = -1;
            if (!FindBuiltinVectorParam(name, &index))
                return Vector4f(0, 0, 0, 0);
            const float* v = GetBuiltinParamValues().GetVector(index);
            return Vector4f(v[0], v[1], v[2], v[3]);
        };
        values.push_back(ObjectValues{ m_WorldMatrix.Get(0, 3), builtin("orvex_LightmapST"), builtin("orvex_ProbesOcclusion"), m_AppliedVolumeX, m_AppliedPass,
                                       builtin("orvex_SpecCube0_BoxMax") });
    }

    std::vector<ObjectValues> values;
    std::vector<Binding> bindings;
    std::vector<ClearCall> clears;
    std::vector<RenderSurfaceBase*> depthCopies;

private:
    Binding m_Bound{ {}, nullptr, 0 };
    float m_AppliedVolumeX = 0.0f;
    std::string m_AppliedPass;
};

// The render texture whose colour (or depth) surface it is, or null.
RenderTexture* TextureOf(const RenderSurfaceBase* surface)
{
    if (surface == nullptr)
        return nullptr;
    dynamic_array<Object*> textures(kMemTempAlloc);
    Object::FindObjectsOfType(RenderTexture::GetTypeStatic(), textures);
    for (Object* o : textures)
    {
        RenderTexture* t = static_cast<RenderTexture*>(o);
        if (t->GetColorSurface() == surface || t->GetDepthSurface() == surface)
            return t;
    }
    return nullptr;
}
std::string NameOf(const RenderSurfaceBase* surface)
{
    const RenderTexture* t = TextureOf(surface);
    return t != nullptr ? std::string(t->GetName()) : std::string();
}
bool AnyTextureNamed(const char* name, int32_t* width = nullptr, int32_t* height = nullptr, uint32_t* flags = nullptr)
{
    dynamic_array<Object*> textures(kMemTempAlloc);
    Object::FindObjectsOfType(RenderTexture::GetTypeStatic(), textures);
    for (Object* o : textures)
        if (std::string(static_cast<RenderTexture*>(o)->GetName()) == name)
        {
            if (width != nullptr)
                *width = static_cast<RenderTexture*>(o)->GetDataWidth();
            if (height != nullptr)
                *height = static_cast<RenderTexture*>(o)->GetDataHeight();
            if (flags != nullptr)
                *flags = static_cast<RenderTexture*>(o)->GetFlags();
            return true;
        }
    return false;
}

// A camera on one of the deferred paths over the null device, with the path capabilities given
// by hand (no detection offers deferred shading) and the graphics settings' deferred shaders.
class DeferredCamera : public testing::Test
{
protected:
    void SetUp() override
    {
        m_Caps = GetGraphicsCapabilities();
        GraphicsCaps& caps = GetGraphicsCapabilities();
        caps.hasRenderingPath2 = true;
        caps.hasRenderingPath3 = true;
        caps.maxMRTs = 8;
        caps.renderTextureFormatSupported[RenderTexture::kFormatDepth] = true;
        caps.renderTextureFormatSupported[13] = true; // the motion vectors' two half floats
        // Clears are device clears whatever the viewport, so that the test sees each of them.
        caps.clearHonoursViewport = true;
        caps.needsQuadClears = false;
        GetTempRenderTextureManager().ReleaseAll();
        // The lights' default spot cookie is kept for the process: each test looks it up afresh.
        CleanupDeferredDefaultSpotCookie(nullptr);
        device.reset(new DeferredDevice());
        scene.reset(new renderlooptest::Scene());
        m_PreviousSettings = GetGameManager(kGraphicsSettingsSlot);
        settings = scene->shaders.Keep(Object::Produce<GraphicsSettings>());
        settings->ResetToDefaults();
        SetGameManager(kGraphicsSettingsSlot, settings);
        // Deferred shading: pass 0 lights, pass 1 decodes; reflections off.
        SetBuiltin(kBuiltinShaderDeferred, { NamedPass("light pass", nullptr), NamedPass("final pass", nullptr) });
        settings->GetBuiltinShaderSettingsForWrite(kBuiltinShaderDeferredReflections).m_Mode = 0;
        SetBuiltin(kBuiltinShaderLegacyDeferred, { NamedPass("legacy light pass", nullptr), NamedPass("legacy hdr light pass", nullptr) });
    }
    void TearDown() override
    {
        SetGameManager(kGraphicsSettingsSlot, m_PreviousSettings);
        CleanupDeferredDefaultSpotCookie(nullptr);
        scene.reset();
        GetTempRenderTextureManager().ReleaseAll();
        device.reset();
        GetGraphicsCapabilities() = m_Caps;
    }
    void SetBuiltin(int32_t kind, const std::vector<SerializedPass>& passes)
    {
        Shader* shader = scene->shaders.MakeShader(shadertest::ShaderWith("Test/Deferred", { passes }));
        settings->GetBuiltinShaderSettingsForWrite(kind).m_Shader = PPtr<Shader>(shader);
        settings->GetBuiltinShaderSettingsForWrite(kind).m_Mode = 1;
    }
    // A renderer of a shader with a G-buffer pass and a forward pass, or the forward pass alone.
    MeshRenderer& MakeObject(bool deferred)
    {
        std::vector<SerializedPass> passes = { NamedPass("forward base", "FORWARDBASE") };
        if (deferred)
            passes.push_back(NamedPass("gbuffer pass", "DEFERRED"));
        passes.push_back(NamedPass("prepass base", "PREPASSBASE"));
        passes.push_back(NamedPass("prepass final", "PREPASSFINAL"));
        Shader* shader = scene->shaders.MakeShader(shadertest::ShaderWith(deferred ? "Test/Lit" : "Test/ForwardOnly", { passes }));
        return scene->MakeRenderer(scene->MakeMesh(1), { scene->shaders.MakeMaterial(shader) });
    }
    // One frame of the camera; the cull results can be changed before the render.
    template<class Tweak>
    void RenderWith(Tweak tweak)
    {
        Camera& camera = *scene->camera;
        CameraStackRenderingState state;
        state.InitForCamera(camera);
        GetCameraManager().SetCurrentCamera(&camera, &state);
        {
            CullResults results;
            camera.Cull(results);
            tweak(results);
            camera.Render(results, GetGlobalShaderContext(), nullptr, Camera::kRenderSetViewport);
        }
        state.Release();
        GetCameraManager().SetCurrentCamera(nullptr, nullptr);
    }
    void Render()
    {
        RenderWith([](CullResults&) {});
    }
    // The G-buffer binding: the first one of four or more colour targets.
    const DeferredDevice::Binding* GBufferBinding() const
    {
        for (const DeferredDevice::Binding& b : device->bindings)
            if (b.colors.size() >= 4)
                return &b;
        return nullptr;
    }

    std::unique_ptr<DeferredDevice> device;
    std::unique_ptr<renderlooptest::Scene> scene;
    GraphicsSettings* settings = nullptr;

private:
    GraphicsCaps m_Caps;
    ::Object* m_PreviousSettings = nullptr;
};
} // namespace deferredloop_tests

using namespace deferredloop_tests;

// The deferred object fills the G-buffer with its deferred pass; the object without one is
// handed back and drawn by the forward loop; the final pass decodes the light buffer.
TEST_F(DeferredCamera, TheGBufferTakesDeferredObjectsAndTheRestDrawForward)
{
    scene->camera->SetRenderingPath(kRenderPathDeferred);
    MakeObject(true);
    MakeObject(false);
    Render();
    EXPECT_TRUE(device->Applied("gbuffer pass"));
    EXPECT_TRUE(device->Applied("forward base")); // the left-over
    EXPECT_TRUE(device->Applied("final pass"));
    EXPECT_FALSE(device->Applied("prepass base"));
    ASSERT_NE(GBufferBinding(), nullptr);
    EXPECT_EQ(GBufferBinding()->colors.size(), 4u);
    EXPECT_EQ(NameOf(GBufferBinding()->colors[0]), "Deferred GBuffer");
    EXPECT_EQ(device->draws.size(), 2u);
}

// With a VR device each camera hands its viewport to it before its opaque draws: the G-buffer
// or the normals pass on the deferred paths (their forward left-overs hand nothing more), the
// opaque forward list otherwise (the transparent one hands nothing), and the depth texture when
// one is made (both deferred paths make it here).
TEST_F(DeferredCamera, TheOpaqueStageHandsTheCamerasViewportToTheVRDevice)
{
    const struct
    {
        int32_t path, depthMode;
        size_t handed;
    } cases[] = { { kRenderPathDeferred, 0, 2 }, { kRenderPathLegacyDeferred, 0, 2 }, { kRenderPathForward, 0, 1 }, { kRenderPathForward, kDepthTextureDepth, 2 } };
    MakeObject(true);
    MakeObject(false);
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "path " << c.path << ", depth texture mode " << c.depthMode);
        gfxtest::ScopedTestVRDevice vr;
        scene->camera->SetTargetEye(0); // the camera itself renders as it does without a headset
        scene->camera->SetRenderingPath(c.path);
        scene->camera->SetDepthTextureMode(c.depthMode);
        scene->camera->SetNormalizedViewportRect(Rectf(0.25f, 0.0f, 0.5f, 1.0f));
        Render();
        ASSERT_EQ(vr.device.viewports.size(), c.handed);
        for (const Rectf& handed : vr.device.viewports)
        {
            EXPECT_EQ(handed.x, 0.25f);
            EXPECT_EQ(handed.width, 0.5f);
        }
    }
}

// Every path covers the parts of an eye the lenses hide right after the clear that took the
// eye's depth, before any object draws into it: the forward clear, the G-buffer clear, the
// normals pass's clear. A clear-nothing camera keeps the depth it finds, and gets no mesh.
TEST_F(DeferredCamera, EachPathDrawsTheOcclusionMeshIntoTheDepthItHasJustCleared)
{
    const struct
    {
        int32_t path;
        uint32_t cameraFlags;
        size_t meshes;
    } cases[] = { { kRenderPathForward, kCameraClearSolidColor, 1 },      { kRenderPathDeferred, kCameraClearSolidColor, 1 },
                  { kRenderPathLegacyDeferred, kCameraClearSolidColor, 1 }, { kRenderPathDeferred, kCameraClearNothing, 0 },
                  { kRenderPathLegacyDeferred, kCameraClearNothing, 0 } };
    MakeObject(true);
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "path " << c.path << ", clear flags " << c.cameraFlags);
        gfxtest::ScopedTestVRDevice vr;
        scene->camera->SetTargetEye(0);
        scene->camera->SetRenderingPath(c.path);
        scene->camera->SetClearFlags(c.cameraFlags);
        device->clears.clear();
        device->draws.clear();
        struct Seen
        {
            uint32_t lastClearFlags;
            RenderSurfaceBase* clearedDepth;
            RenderSurfaceBase* boundDepth;
            size_t drawsBefore;
        };
        std::vector<Seen> seen;
        vr.device.occlusionMesh = [&](const Rectf&) {
            const DeferredDevice::ClearCall* last = device->clears.empty() ? nullptr : &device->clears.back();
            seen.push_back(Seen{ last != nullptr ? last->flags : 0u, last != nullptr ? last->target.depth : nullptr,
                                 device->bindings.empty() ? nullptr : device->bindings.back().depth, device->draws.size() });
        };
        Render();
        ASSERT_EQ(seen.size(), c.meshes);
        for (const Seen& s : seen)
        {
            EXPECT_NE(s.lastClearFlags & 2u, 0u) << "the clear before the mesh took the depth";
            EXPECT_EQ(s.clearedDepth, s.boundDepth) << "the mesh goes into the depth just cleared";
            EXPECT_EQ(s.drawsBefore, 0u) << "before any object draws";
        }
        EXPECT_FALSE(device->draws.empty());
    }
}

// A solid-colour camera clears all of the G-buffer with flag 7 and binds it with flags 13; a
// clear-nothing camera clears colour alone (flag 1) and binds with 5, keeping depth and stencil.
TEST_F(DeferredCamera, TheGBufferClearFollowsTheCameraClearFlags)
{
    const struct
    {
        uint32_t cameraFlags, clear, bind;
    } cases[] = { { kCameraClearSolidColor, 7, 13 }, { kCameraClearNothing, 1, 5 } };
    scene->camera->SetRenderingPath(kRenderPathDeferred);
    MakeObject(true);
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "camera clear flags " << c.cameraFlags);
        device->bindings.clear();
        device->clears.clear();
        scene->camera->SetClearFlags(c.cameraFlags);
        Render();
        const DeferredDevice::Binding* gbuffer = GBufferBinding();
        ASSERT_NE(gbuffer, nullptr);
        EXPECT_EQ(gbuffer->flags, c.bind);
        bool cleared = false;
        for (const DeferredDevice::ClearCall& clear : device->clears)
            if (clear.target.colors.size() >= 4)
            {
                EXPECT_EQ(clear.flags, c.clear);
                EXPECT_EQ(clear.colour, ColorRGBA(0, 0, 0, 0));
                cleared = true;
            }
        EXPECT_TRUE(cleared);
    }
}

// With the directional shadow mask and five targets at hand, the G-buffer gets a fifth target,
// cleared to white before the G-buffer is drawn.
TEST_F(DeferredCamera, ShadowMaskModeOneMakesAFifthTargetClearedToWhite)
{
    scene->camera->SetRenderingPath(kRenderPathDeferred);
    MakeObject(true);
    RenderWith([](CullResults& results) { results.activeLights.directionalShadowMask = true; });
    const DeferredDevice::Binding* gbuffer = nullptr;
    for (const DeferredDevice::Binding& b : device->bindings)
        if (b.colors.size() == 5)
            gbuffer = &b;
    ASSERT_NE(gbuffer, nullptr) << "no five-target binding";
    EXPECT_EQ(NameOf(gbuffer->colors[4]), "Deferred GBuffer");
    bool whitened = false;
    for (const DeferredDevice::ClearCall& clear : device->clears)
        if (clear.target.colors.size() == 1 && clear.target.colors[0] == gbuffer->colors[4])
        {
            EXPECT_EQ(clear.colour, ColorRGBA(1, 1, 1, 1));
            EXPECT_EQ(clear.flags, 7u); // the G-buffer's clear flags
            whitened = true;
        }
    EXPECT_TRUE(whitened);

    // Four targets at most: the mask goes into the lights' passes instead.
    device->bindings.clear();
    GetGraphicsCapabilities().maxMRTs = 4;
    RenderWith([](CullResults& results) { results.activeLights.directionalShadowMask = true; });
    for (const DeferredDevice::Binding& b : device->bindings)
        EXPECT_LT(b.colors.size(), 5u);
}

// A deferred shading shader of one pass has no final pass: it is refused with the message, and
// the camera draws nothing on that path (its objects are not handed to the forward loop either).
TEST_F(DeferredCamera, AOnePassDeferredShaderIsRefusedAndDrawsNothing)
{
    SetBuiltin(kBuiltinShaderDeferred, { NamedPass("light pass", nullptr) });
    scene->camera->SetRenderingPath(kRenderPathDeferred);
    MakeObject(true);
    LogCapture log;
    Render();
    EXPECT_TRUE(log.Contains("This custom render path shader needs to have at least 2 passes."));
    EXPECT_EQ(GBufferBinding(), nullptr);
    EXPECT_FALSE(device->Applied("gbuffer pass"));
    EXPECT_TRUE(device->draws.empty());
}

// Legacy deferred lighting on OpenGL ES 2 renders the depth into its own "Deferred BasePassDepth"
// and copies nothing; on ES 3 the depth buffer is copied into "Deferred Depth". No light is drawn
// in either, so the 16 x 16 "Fake Light Buffer" is what the final pass reads.
TEST_F(DeferredCamera, LegacyDepthFollowsTheRendererAndAFakeLightBufferStandsIn)
{
    const struct
    {
        RendererKind kind;
        const char* depth;
        bool copied;
    } cases[] = { { kRendererOpenGLES20, "Deferred BasePassDepth", false }, { kRendererOpenGLES3x, "Deferred Depth", true } };
    scene->camera->SetRenderingPath(kRenderPathLegacyDeferred);
    MakeObject(true);
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.depth);
        GetTempRenderTextureManager().ReleaseAll();
        device->PoseAs(c.kind);
        device->bindings.clear();
        device->depthCopies.clear();
        device->clears.clear();
        device->surfaceResets.clear();
        Render();
        EXPECT_TRUE(device->Applied("prepass base"));
        EXPECT_TRUE(device->Applied("prepass final"));
        EXPECT_FALSE(device->Applied("gbuffer pass"));
        EXPECT_EQ(device->depthCopies.size(), c.copied ? 1u : 0u);
        if (c.copied)
            EXPECT_EQ(NameOf(device->depthCopies[0]), c.depth);
        else
        {
            bool bound = false;
            for (const DeferredDevice::Binding& b : device->bindings)
                bound = bound || NameOf(b.depth) == c.depth;
            EXPECT_TRUE(bound) << "the base pass does not draw into " << c.depth;
            EXPECT_FALSE(AnyTextureNamed("Deferred Depth"));
        }
        int32_t width = 0, height = 0;
        ASSERT_TRUE(AnyTextureNamed("Fake Light Buffer", &width, &height));
        EXPECT_EQ(width, 16);
        EXPECT_EQ(height, 16);
        EXPECT_FALSE(AnyTextureNamed("Light Buffer"));
        // The stand-in's clear is followed by a reset of the camera target's depth flags.
        size_t fakeClear = device->clears.size();
        for (size_t i = 0; i < device->clears.size(); ++i)
            if (device->clears[i].target.colors.size() == 1 && NameOf(device->clears[i].target.colors[0]) == "Fake Light Buffer")
                fakeClear = i;
        ASSERT_LT(fakeClear, device->clears.size());
        bool depthReset = false;
        for (const auto& reset : device->surfaceResets)
            depthReset = depthReset || (reset.first == device->GetBackBufferDepth() && reset.second == fakeClear + 1);
        EXPECT_TRUE(depthReset);
    }
    // The path's lighting material stays for the next render until the shutdown clean-up.
    ASSERT_NE(GetLegacyDeferredLightingMaterial(), nullptr);
    bool registered = false;
    const StaticInitRegistry& registry = GetStaticInitRegistry();
    for (int32_t i = 0; i < registry.GetCount(); ++i)
        registered |= registry.GetEntry(i).cleanup == &CleanupLegacyDeferredLighting;
    EXPECT_TRUE(registered);
    CleanupLegacyDeferredLighting(nullptr);
    EXPECT_EQ(GetLegacyDeferredLightingMaterial(), nullptr);
}

// The legacy path's lights start from no stencil test: the stencil state on the device when the
// before-lighting command buffers run is the disabled one, not the base pass's last.
TEST_F(DeferredCamera, TheLegacyLightsStartFromTheDisabledStencilState)
{
    scene->camera->SetRenderingPath(kRenderPathLegacyDeferred);
    MakeObject(true);
    RenderingCommandBuffer* buffer = RenderingCommandBuffer::Create("before lighting");
    commandstreamtest::Record(*buffer, commandstreamtest::ClearRenderTarget(0.77f, 0, 0, 1));
    scene->camera->GetCommandBuffers().AddCommandBuffer(kCameraEventBeforeLighting, buffer);
    Render();
    scene->camera->GetCommandBuffers().RemoveAll();
    buffer->Release();

    size_t marker = device->clears.size();
    for (size_t i = 0; i < device->clears.size(); ++i)
        if (device->clears[i].colour.r == 0.77f)
            marker = i;
    ASSERT_LT(marker, device->clears.size());
    bool baseTested = false;
    const std::pair<bool, size_t>* last = nullptr;
    for (const auto& state : device->stencilStates)
        if (state.second <= marker)
        {
            baseTested = baseTested || state.first;
            last = &state;
        }
    ASSERT_TRUE(baseTested) << "the base pass marks its objects in the stencil";
    ASSERT_NE(last, nullptr);
    EXPECT_FALSE(last->first);
}

// The depth copy asks for an sRGB target: in a linear project "Deferred Depth" keeps the flag
// (in a gamma project the pool drops it from every request).
TEST_F(DeferredCamera, TheDepthCopyIsAnSRGBTargetInALinearProject)
{
    const struct
    {
        const char* name;
        int32_t space;
        bool sRGB;
    } cases[] = { { "linear", 1, true }, { "gamma", 0, false } };
    scene->camera->SetRenderingPath(kRenderPathLegacyDeferred);
    MakeObject(true);
    static int32_t s_Space = 0;
    SetColorSpaceQuery([] { return s_Space; });
    ScopeExit restoreSpace([] { SetColorSpaceQuery(nullptr); });
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        s_Space = c.space;
        GetTempRenderTextureManager().ReleaseAll();
        device->PoseAs(kRendererOpenGLES3x);
        device->depthCopies.clear();
        Render();
        ASSERT_EQ(device->depthCopies.size(), 1u);
        uint32_t flags = 0;
        ASSERT_TRUE(AnyTextureNamed("Deferred Depth", nullptr, nullptr, &flags));
        EXPECT_EQ((flags & RenderTexture::kFlagSRGB) != 0, c.sRGB);
    }
}

// Motion vectors are drawn only for a camera that asks for its depth texture as well: the
// motion-vector bit alone renders none.
TEST_F(DeferredCamera, MotionVectorsNeedTheDepthBitToo)
{
    SetBuiltin(kBuiltinShaderMotionVectors,
               { NamedPass("object motion", "MOTIONVECTORS"), NamedPass("camera motion", nullptr), NamedPass("camera own depth", nullptr) });
    const struct
    {
        int32_t mode;
        bool drawn;
    } cases[] = { { kDepthTextureMotionVectors, false }, { kDepthTextureMotionVectors | kDepthTextureDepth, true }, { kDepthTextureDepth, false } };
    MakeObject(false);
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "depth texture mode " << c.mode);
        device->applied.clear();
        scene->camera->SetDepthTextureMode(c.mode);
        Render();
        EXPECT_EQ(device->Applied("camera motion") || device->Applied("camera own depth"), c.drawn);
    }
}

// Motion vectors go into a two-half-float render texture: a device that cannot render that
// format draws none, whatever the camera asks for.
TEST_F(DeferredCamera, MotionVectorsNeedTheDeviceToRenderTheirFormat)
{
    SetBuiltin(kBuiltinShaderMotionVectors,
               { NamedPass("object motion", "MOTIONVECTORS"), NamedPass("camera motion", nullptr), NamedPass("camera own depth", nullptr) });
    MakeObject(false);
    scene->camera->SetDepthTextureMode(kDepthTextureMotionVectors | kDepthTextureDepth);
    for (bool supported : { true, false })
    {
        SCOPED_TRACE(supported);
        GetGraphicsCapabilities().renderTextureFormatSupported[13] = supported;
        device->applied.clear();
        Render();
        EXPECT_EQ(device->Applied("camera motion") || device->Applied("camera own depth"), supported);
    }
}

// The sort and the classification run on job workers while the main thread sets up the
// G-buffer: the draws come out as they do on one thread.
TEST_F(DeferredCamera, DeferredLoopJobsOnWorkersDrawAsOneThread)
{
    scene->camera->SetRenderingPath(kRenderPathDeferred);
    for (int i = 0; i < 300; ++i)
    {
        MeshRenderer& renderer = MakeObject(i % 3 != 0);
        renderer.GetGameObject().GetTransform().SetPosition(Vector3f(static_cast<float>(i % 17) - 8.0f, static_cast<float>(i % 5) - 2.0f, static_cast<float>((i * 7) % 23)));
        renderer.UpdateTransformInfo();
    }
    auto drawn = [this] {
        std::vector<Vector3f> positions;
        for (const renderlooptest::RenderLoopDevice::Draw& d : device->draws)
            positions.push_back(d.world.GetPosition());
        return positions;
    };
    std::vector<Vector3f> alone, workers;
    {
        jobtest::JobQueueScope none(0);
        device->draws.clear();
        Render();
        alone = drawn();
    }
    {
        jobtest::JobQueueScope four(4);
        device->draws.clear();
        Render();
        workers = drawn();
    }
    ASSERT_GT(alone.size(), 100u); // those in view
    ASSERT_EQ(workers.size(), alone.size());
    for (size_t i = 0; i < alone.size(); ++i)
        EXPECT_EQ(workers[i], alone[i]) << "draw " << i;
}

// On the deferred path the G-buffer's normals make the depth-normals texture; what the G-buffer
// did not draw (the left-overs, the transparent list) is added to it by the depth-normals
// replacement, and only when the camera asks for that texture.
TEST_F(DeferredCamera, LeftOversAndTransparentsJoinTheDepthNormalsTexture)
{
    shadertest::MapperScope mapperScope(scene->shaders);
    Shader* combine = scene->shaders.MakeShader(shadertest::ShaderWith("Hidden/Internal-CombineDepthNormals", { { NamedPass("combine", nullptr) } }));
    mapperScope.mapper->AddShader(combine, core::string("Hidden/Internal-CombineDepthNormals"));
    SerializedShader replacement = shadertest::ShaderWith("DepthNormals", { { NamedPass("depth-normals", nullptr) } });
    replacement.m_SubShaders[0].m_Tags.tags[kShaderTagRenderType] = GetShaderTagID("Opaque");
    settings->GetBuiltinShaderSettingsForWrite(kBuiltinShaderDepthNormals).m_Shader = PPtr<Shader>(scene->shaders.MakeShader(replacement));

    auto tagged = [this](const char* name, bool deferred, const char* queue) {
        std::vector<SerializedPass> passes = { NamedPass(name, "FORWARDBASE"), NamedPass("caster", "SHADOWCASTER") };
        if (deferred)
            passes.push_back(NamedPass("gbuffer pass", "DEFERRED"));
        SerializedShader form = shadertest::ShaderWith(name, { passes });
        form.m_SubShaders[0].m_Tags.tags[kShaderTagRenderType] = GetShaderTagID("Opaque");
        if (queue != nullptr)
            form.m_SubShaders[0].m_Tags.tags[kShaderTagQueue] = GetShaderTagID(queue);
        scene->MakeRenderer(scene->MakeMesh(1), { scene->shaders.MakeMaterial(scene->shaders.MakeShader(form)) });
    };
    tagged("deferred object", true, nullptr);
    tagged("left-over object", false, nullptr);
    tagged("transparent object", false, "Transparent");
    scene->camera->SetRenderingPath(kRenderPathDeferred);

    const struct
    {
        int32_t mode;
        long replacements;
        bool combined;
    } cases[] = { { kDepthTextureDepth | kDepthTextureDepthNormals, 2, true }, { kDepthTextureDepth, 0, false } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "depth texture mode " << c.mode);
        device->applied.clear();
        scene->camera->SetDepthTextureMode(c.mode);
        Render();
        EXPECT_TRUE(device->Applied("gbuffer pass"));
        EXPECT_TRUE(device->Applied("left-over object"));
        EXPECT_TRUE(device->Applied("transparent object"));
        EXPECT_EQ(device->Applied("combine"), c.combined);
        EXPECT_EQ(std::count(device->applied.begin(), device->applied.end(), std::string("depth-normals")), c.replacements);
    }
}

// A camera drawing into explicit target buffers publishes the depth buffer it was given as
// "_CameraDepthTexture", not its (absent) target texture's.
TEST_F(DeferredCamera, AnExplicitDepthBufferIsTheCameraDepthTexture)
{
    MakeObject(true);
    RenderSurfaceBase colour{}, depth{};
    colour.width = depth.width = 64;
    colour.height = depth.height = 64;
    colour.colorSurface = 1;
    depth.textureID = 4242;
    RenderSurfaceBase* const colours[1] = { &colour };
    scene->camera->SetRenderingPath(kRenderPathDeferred);
    scene->camera->SetDepthTextureMode(kDepthTextureDepth);
    scene->camera->SetTargetBuffers(colours, 1, &depth, nullptr);
    ShaderPropertySheet& sheet = GetGlobalShaderContext().properties;
    sheet.SetTextureFromID(FastPropertyName("_CameraDepthTexture"), 0, 1, 1, 1.0f, 1.0f);
    Render();
    const int index = sheet.FindPropertyIndex(FastPropertyName("_CameraDepthTexture"), kShaderPropTexture);
    ASSERT_GE(index, 0);
    EXPECT_EQ(sheet.GetTextureValue(index).binding.textureID, 4242);
    scene->camera->SetTargetBuffers(nullptr, 0, nullptr, nullptr);
}

// The re-draw of the forward left-overs into the G-buffer depth runs with a global depth bias
// of (1, 0) on a device that asks for it, and sets it back to (0, 0) after; other devices draw
// it with no bias at all.
TEST_F(DeferredCamera, LeftOversReDrawnIntoDepthTakeTheDepthBiasTheDeviceAsksFor)
{
    const std::vector<SerializedPass> passes = { NamedPass("left-over forward", "FORWARDBASE"), NamedPass("left-over caster", "SHADOWCASTER") };
    scene->MakeRenderer(scene->MakeMesh(1), { scene->shaders.MakeMaterial(scene->shaders.MakeShader(shadertest::ShaderWith("Left over", { passes }))) });
    scene->camera->SetRenderingPath(kRenderPathDeferred);
    scene->camera->SetDepthTextureMode(kDepthTextureDepth);
    for (bool asks : { true, false })
    {
        SCOPED_TRACE(asks);
        GetGraphicsCapabilities().depthBiasForLeftOverDepth = asks;
        device->applied.clear();
        device->depthBiases.clear();
        Render();
        ASSERT_TRUE(device->Applied("left-over forward"));
        const auto biased = std::find_if(device->depthBiases.begin(), device->depthBiases.end(), [](const auto& b) { return b.first == 1.0f; });
        EXPECT_EQ(biased != device->depthBiases.end(), asks);
        if (biased != device->depthBiases.end())
        {
            const auto after = std::find_if(biased, device->depthBiases.end(), [](const auto& b) { return b.first == 0.0f; });
            ASSERT_NE(after, device->depthBiases.end()) << "set back afterwards";
            EXPECT_GT(after->second, biased->second) << "the re-draw applied passes between the two";
        }
    }
    GetGraphicsCapabilities().depthBiasForLeftOverDepth = false;
}

// Two objects of one material fill the G-buffer in one run of draws; each draws with its own
// lightmap scale-offset and its own probe occlusion, not with the values of the object after it.
TEST_F(DeferredCamera, ObjectsOfOneBatchDrawWithTheirOwnLightmapScaleOffsetAndProbeOcclusion)
{
    scene->camera->SetRenderingPath(kRenderPathDeferred);
    // Probes over [0, 2]^3 whose first shadow-mask channel holds x / 2.
    Object* previousLightmaps = GetGameManager(kLightmapSettingsSlot);
    ScopeExit restoreLightmaps([previousLightmaps] { SetGameManager(kLightmapSettingsSlot, previousLightmaps); });
    LightProbes* probes = scene->shaders.Keep(Object::Produce<LightProbes>());
    lightprobetest::MakeCubeGrid(*probes, 2);
    const dynamic_array<Vector3f>& positions = probes->GetData().m_Positions;
    dynamic_array<LightProbeOcclusion>& occlusion = probes->GetBakedLightOcclusionForWrite();
    occlusion.resize_initialized(positions.size());
    for (size_t i = 0; i < positions.size(); ++i)
    {
        occlusion[i].m_ProbeOcclusionLightIndex[0] = 0;
        occlusion[i].m_Occlusion[0] = positions[i].x / 2.0f;
        occlusion[i].m_OcclusionMaskChannel[0] = 0;
    }
    LightmapSettings* lightmaps = scene->shaders.Keep(Object::Produce<LightmapSettings>());
    lightmaps->SetLightProbesID(probes->GetInstanceID());
    SetGameManager(kLightmapSettingsSlot, lightmaps);

    struct Case
    {
        const char* name;
        bool lightmapped;
        bool shadowMaskTarget; // the cull reports a shadow mask: the G-buffer has its fifth target
        Vector4f st[2];
        float occlusion[2]; // channel 0 of each object's probe occlusion
    };
    const Case cases[] = {
        { "lightmapped: each its scale-offset", true, true, { Vector4f(0.5f, 0.5f, 0, 0), Vector4f(0.5f, 0.5f, 0.5f, 0) }, { 1, 1 } },
        { "probe-lit into the shadow-mask target: each its occlusion", false, true, { Vector4f(1, 1, 0, 0), Vector4f(1, 1, 0, 0) }, { 0.25f, 0.75f } },
        { "probe-lit without a shadow-mask target: none", false, false, { Vector4f(1, 1, 0, 0), Vector4f(1, 1, 0, 0) }, { 1, 1 } },
    };
    MeshRenderer& first = MakeObject(true);
    Material* shared = PPtr<Material>(first.GetMaterial(0));
    MeshRenderer& second = scene->MakeRenderer(scene->MakeMesh(1), { shared });
    MeshRenderer* renderers[2] = { &first, &second };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        for (int i = 0; i < 2; ++i)
        {
            renderers[i]->GetGameObject().GetTransform().SetPosition(Vector3f(0.5f + i, 1, 1));
            renderers[i]->UpdateTransformInfo();
            RendererNodeBlock& node = renderers[i]->GetRendererData().node;
            node.lightmapIndex = c.lightmapped ? 0 : kNoLightmap;
            node.lightmapScaleOffset = c.st[i];
        }
        device->values.clear();
        device->applied.clear();
        if (c.shadowMaskTarget)
            RenderWith([](CullResults& results) { results.activeLights.directionalShadowMask = true; });
        else
            Render();
        EXPECT_TRUE(device->Applied("gbuffer pass"));
        for (int i = 0; i < 2; ++i)
        {
            const float x = 0.5f + i;
            const auto drawn = std::find_if(device->values.begin(), device->values.end(), [x](const DeferredDevice::ObjectValues& v) { return v.x == x; });
            ASSERT_NE(drawn, device->values.end()) << "object " << i << " drawn on its own";
            EXPECT_EQ(drawn->lightmapST, c.st[i]) << "object " << i;
            EXPECT_NEAR(drawn->probesOcclusion.x, c.occlusion[i], 1e-4f) << "object " << i;
            EXPECT_EQ(drawn->probesOcclusion.y, 1.0f) << "a channel no light writes stays 1";
        }
    }
}

// Two renderers of one material, each sampling a proxy volume of its own, drawn one after the
// other into the G-buffer (deferred shading) or by the final pass (legacy deferred lighting): each
// pass drawing an object was applied with that object's volume, not the one of the object before.
TEST_F(DeferredCamera, ObjectsOfOneMaterialDrawWithTheirOwnProxyVolumes)
{
    const struct
    {
        int32_t path;
        const char* pass;
    } cases[] = { { kRenderPathDeferred, "gbuffer pass" }, { kRenderPathLegacyDeferred, "prepass final" } };
    // Volumes are made where the device makes float volume textures and the tier allows them.
    device->PoseAs(kRendererMetal);
    GetGraphicsCapabilities().textureFormatSupported[kTexFormatARGBFloat] = true;
    for (int tier = 0; tier < 3; ++tier)
        settings->GetTierSettingsForWrite(tier).enableLPPV = true;
    Object* previousLightmaps = GetGameManager(kLightmapSettingsSlot);
    ScopeExit restoreLightmaps([previousLightmaps] { SetGameManager(kLightmapSettingsSlot, previousLightmaps); });
    LightProbes* probes = scene->shaders.Keep(Object::Produce<LightProbes>());
    lightprobetest::MakeCubeGrid(*probes, 2);
    LightmapSettings* lightmaps = scene->shaders.Keep(Object::Produce<LightmapSettings>());
    lightmaps->SetLightProbesID(probes->GetInstanceID());
    SetGameManager(kLightmapSettingsSlot, lightmaps);

    MeshRenderer& first = MakeObject(true);
    Material* shared = PPtr<Material>(first.GetMaterial(0));
    MeshRenderer& second = scene->MakeRenderer(scene->MakeMesh(1), { shared });
    MeshRenderer* renderers[2] = { &first, &second };
    for (int i = 0; i < 2; ++i)
    {
        renderers[i]->GetGameObject().GetTransform().SetPosition(Vector3f(0.5f + i, 1, 1));
        renderers[i]->UpdateTransformInfo();
        renderers[i]->GetRendererData().node.SetLightProbeUsage(kLightProbeUsageProxyVolume);
        LightProbeProxyVolume* volume = static_cast<LightProbeProxyVolume*>(AddComponent(renderers[i]->GetGameObject(), LightProbeProxyVolume::GetTypeStatic()));
        volume->SetBoundingBoxMode(LightProbeProxyVolume::kCustom);
        volume->SetCustomBox(Vector3f(1, 1, 1), Vector3f(0, 0, 0));
    }
    GetLightProbeProxyVolumeManager()->Update();
    ASSERT_TRUE(GetLightProbeProxyVolumeManager()->IsEnabled());
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.pass);
        scene->camera->SetRenderingPath(c.path);
        device->values.clear();
        Render();
        for (int i = 0; i < 2; ++i)
        {
            const float x = 0.5f + i;
            const auto drawn = std::find_if(device->values.begin(), device->values.end(),
                                            [&](const DeferredDevice::ObjectValues& v) { return v.x == x && v.pass.find(c.pass) != std::string::npos; });
            ASSERT_NE(drawn, device->values.end()) << "object " << i << " not drawn by its pass";
            EXPECT_EQ(drawn->appliedVolumeX, -x) << "object " << i << " drew with another object's volume";
        }
    }
}

namespace deferredloop_tests
{
// A directional light on its own game object for one scope (the light list is process-wide).
class ScopedSun
{
public:
    ScopedSun()
    {
        m_Object = CreateGameObject("sun", "Transform", nullptr);
        Light* light = static_cast<Light*>(AddComponent(*m_Object, Light::GetTypeStatic()));
        light->GetLightDataForWrite().m_Type = kLightDirectional;
        light->SetIntensity(1.0f);
    }
    ~ScopedSun() { DestroyObjectHighLevel(m_Object, true); }
    ScopedSun(const ScopedSun&) = delete;
    ScopedSun& operator=(const ScopedSun&) = delete;

private:
    GameObject* m_Object;
};

// Half red ambient: its first SH vector is not zero.
void RedAmbient(float coefficients[27])
{
    std::fill(coefficients, coefficients + 27, 0.0f);
    coefficients[0] = 0.5f;
    coefficients[3] = 0.25f;
}
} // namespace deferredloop_tests

// Both deferred paths clear the shader state's lighting-done flag before their objects are
// drawn (a flag left set by the camera before must not pass for this one's) and set it once
// their lights are drawn.
TEST_F(DeferredCamera, BothPathsClearTheLightingDoneFlagForTheirObjectsAndSetItAfterTheLights)
{
    const struct
    {
        int32_t path;
        const char* firstTarget;
    } cases[] = { { kRenderPathDeferred, "Deferred GBuffer" }, { kRenderPathLegacyDeferred, "Deferred NormalsSpec" } };
    MakeObject(true);
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.firstTarget);
        GetTempRenderTextureManager().ReleaseAll();
        scene->camera->SetRenderingPath(c.path);
        device->clears.clear();
        GetGlobalShaderContext().lightingDone = true;
        Render();
        const DeferredDevice::ClearCall* objectsClear = nullptr;
        for (const DeferredDevice::ClearCall& clear : device->clears)
            if (objectsClear == nullptr && !clear.target.colors.empty() && NameOf(clear.target.colors[0]) == c.firstTarget)
                objectsClear = &clear;
        ASSERT_NE(objectsClear, nullptr);
        EXPECT_FALSE(objectsClear->lightingDone);
        EXPECT_TRUE(GetGlobalShaderContext().lightingDone);
    }
    GetGlobalShaderContext().lightingDone = false;
}

// The deferred loop ends by setting the world-transform sign back to positive and leaves the
// other three values of "orvex_WorldTransformParams" as they were.
TEST_F(DeferredCamera, TheDeferredLoopResetsOnlyTheWorldTransformSign)
{
    scene->camera->SetRenderingPath(kRenderPathDeferred);
    MakeObject(true);
    int index = -1;
    ASSERT_TRUE(FindBuiltinVectorParam("orvex_WorldTransformParams", &index));
    float* params = device->GetBuiltinParamValues().GetVector(index);
    params[0] = 2.0f;
    params[1] = 3.0f;
    params[2] = 4.0f;
    params[3] = -1.0f;
    Render();
    ASSERT_TRUE(device->Applied("gbuffer pass"));
    const float* after = device->GetBuiltinParamValues().GetVector(index);
    EXPECT_EQ(after[0], 2.0f);
    EXPECT_EQ(after[1], 3.0f);
    EXPECT_EQ(after[2], 4.0f);
    EXPECT_EQ(after[3], 1.0f);
}

// A light drawn as a screen quad (a directional light always is) is drawn once, or once per eye
// rectangle when the device draws both eyes in one pass.
TEST_F(DeferredCamera, AScreenQuadLightIsDrawnForEachEyeWhenBothEyesDrawInOnePass)
{
    scene->camera->SetRenderingPath(kRenderPathDeferred);
    MakeObject(true);
    ScopedSun sun;
    for (const bool bothEyes : { false, true })
    {
        SCOPED_TRACE(bothEyes ? "both eyes in one pass" : "one eye");
        GetTempRenderTextureManager().ReleaseAll();
        device->DrawBothEyesInOnePass(bothEyes);
        device->quads.clear();
        Render();
        EXPECT_EQ(device->QuadsOf("light pass"), bothEyes ? 2u : 1u);
    }
    device->DrawBothEyesInOnePass(false);
}

// The deferred reflections shade with the scene's ambient: the loop's lighting environment is
// on the device before their passes draw, whatever the G-buffer left there.
// A probe box ahead of the camera is measured along the camera's view direction: one that
// reaches from the camera past the far plane covers the whole screen and draws as the screen
// quad; the same box behind the camera spans neither plane (the view space's z axis, the
// camera-to-world matrix's third column, points backwards).
TEST_F(DeferredCamera, AProbeBoxReachingPastTheFarPlaneAheadDrawsAsTheScreenQuad)
{
    SetBuiltin(kBuiltinShaderDeferredReflections, { NamedPass("reflections pass", nullptr), NamedPass("reflections composite", nullptr) });
    scene->camera->SetRenderingPath(kRenderPathDeferred);
    MakeObject(true);
    const Matrix4x4f cameraToWorld = scene->camera->GetCameraToWorldMatrix();
    const Vector3f ahead = -Normalize(cameraToWorld.GetAxisZ());
    const float f = scene->camera->GetProjectionFar();
    // Centre 0.6 f away, |half-size| 0.6 f: from the camera to 1.2 f along the view.
    const float e = 0.6f * f / std::sqrt(3.0f);
    static DeferredReflectionProbe s_Probe;
    const DeferredReflectionProbeQuery previousQuery = GetDeferredReflectionProbeQuery();
    ScopeExit restoreQuery([previousQuery] { SetDeferredReflectionProbeQuery(previousQuery); });
    SetDeferredReflectionProbeQuery([](const CullResults&, DeferredReflectionProbes& out) { out.probes.push_back(s_Probe); });
    const struct
    {
        const char* name;
        float side;
        size_t screenQuads;
    } cases[] = { { "ahead", 1.0f, 1u }, { "behind", -1.0f, 0u } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        s_Probe = DeferredReflectionProbe();
        s_Probe.center = cameraToWorld.GetPosition() + ahead * (0.6f * f * c.side);
        s_Probe.extents = Vector3f(e, e, e);
        device->quads.clear();
        Render();
        // No default reflection: every quad of the first pass is the probe's.
        EXPECT_EQ(device->QuadsOf("reflections pass"), c.screenQuads);
    }
}

// Reflections turned off make no material: a reflections shader short of passes is reported only
// while the reflections are on.
TEST_F(DeferredCamera, ReflectionsTurnedOffMakeNoMaterialAndReportNoShortShader)
{
    scene->camera->SetRenderingPath(kRenderPathDeferred);
    MakeObject(true);
    for (const int32_t mode : { 0, 1 })
    {
        SCOPED_TRACE(mode);
        SetBuiltin(kBuiltinShaderDeferredReflections, {}); // a shader without the pass the material needs
        settings->GetBuiltinShaderSettingsForWrite(kBuiltinShaderDeferredReflections).m_Mode = mode;
        LogCapture log;
        Render();
        EXPECT_EQ(log.Contains("needs to have at least"), mode != 0);
    }
}

// Without a query of the test's own, the probes the deferred reflections draw are the enabled
// probes of the scene whose box the camera sees: one reaching past the far plane ahead draws
// as the screen quad, the same box far to the side of the view draws nothing.
TEST_F(DeferredCamera, TheDeferredReflectionsDrawTheSceneProbesTheCameraSees)
{
    ASSERT_NE(GetReflectionProbeManager(), nullptr);
    SetBuiltin(kBuiltinShaderDeferredReflections, { NamedPass("reflections pass", nullptr), NamedPass("reflections composite", nullptr) });
    scene->camera->SetRenderingPath(kRenderPathDeferred);
    MakeObject(true);
    const Matrix4x4f cameraToWorld = scene->camera->GetCameraToWorldMatrix();
    const Vector3f ahead = -Normalize(cameraToWorld.GetAxisZ());
    const Vector3f side = Normalize(cameraToWorld.GetAxisX());
    const float f = scene->camera->GetProjectionFar();
    const float size = 2.0f * 0.6f * f / std::sqrt(3.0f);
    const struct
    {
        const char* name;
        Vector3f offset;
        size_t screenQuads;
    } cases[] = { { "ahead", ahead * (0.6f * f), 1u }, { "far to the side", side * (50.0f * f), 0u } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        GameObject* go = CreateGameObject("probe", "Transform", nullptr);
        go->GetTransform().SetPosition(cameraToWorld.GetPosition() + c.offset);
        go->Deactivate(0);
        ReflectionProbe* probe = static_cast<ReflectionProbe*>(AddComponent(*go, ReflectionProbe::GetTypeStatic()));
        probe->m_BoxSize = Vector3f(size, size, size);
        go->Activate();
        // The frame's probe step after the off-screen cameras builds the probe data.
        GetReflectionProbeManager()->UpdateAfterOffscreenCameras();
        device->quads.clear();
        Render();
        // No default reflection: every quad of the first pass is the probe's.
        EXPECT_EQ(device->QuadsOf("reflections pass"), c.screenQuads);
        DestroyObjectHighLevel(go, true);
    }
}

// The reflections buffer is made as the G-buffer's colour targets: in a linear project
// "Deferred Reflections" is an sRGB target, in a gamma project not.
TEST_F(DeferredCamera, TheReflectionsBufferIsAnSRGBTargetInALinearProject)
{
    const struct
    {
        const char* name;
        int32_t space;
        bool sRGB;
    } cases[] = { { "linear", 1, true }, { "gamma", 0, false } };
    SetBuiltin(kBuiltinShaderDeferredReflections, { NamedPass("reflections pass", nullptr), NamedPass("reflections composite", nullptr) });
    scene->camera->SetRenderingPath(kRenderPathDeferred);
    MakeObject(false);
    static int32_t s_Space = 0;
    SetColorSpaceQuery([] { return s_Space; });
    ScopeExit restoreSpace([] { SetColorSpaceQuery(nullptr); });
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        s_Space = c.space;
        GetTempRenderTextureManager().ReleaseAll();
        Render();
        uint32_t flags = 0;
        ASSERT_TRUE(AnyTextureNamed("Deferred Reflections", nullptr, nullptr, &flags));
        EXPECT_EQ((flags & RenderTexture::kFlagSRGB) != 0, c.sRGB);
    }
}

TEST_F(DeferredCamera, DeferredReflectionsDrawWithTheScenesAmbient)
{
    SetBuiltin(kBuiltinShaderDeferredReflections, { NamedPass("reflections pass", nullptr), NamedPass("reflections composite", nullptr) });
    scene->camera->SetRenderingPath(kRenderPathDeferred);
    MakeObject(false); // no G-buffer object leaves an ambient of its own
    const AmbientProbeQuery previous = GetAmbientProbeQuery();
    ScopeExit restoreAmbient([previous] { SetAmbientProbeQuery(previous); });
    SetAmbientProbeQuery(&RedAmbient);
    int index = -1;
    ASSERT_TRUE(FindBuiltinVectorParam("orvex_SHAr", &index));
    float* red = device->GetBuiltinParamValues().GetVector(index);
    red[0] = red[1] = red[2] = red[3] = 9.0f;
    Render();
    ASSERT_GE(device->QuadsOf("reflections composite"), 1u);
    float expected[7][4];
    float sh[27];
    RedAmbient(sh);
    renderjob_detail::SphericalHarmonicsToVectors(sh, expected);
    for (const DeferredDevice::QuadDraw& quad : device->quads)
        if (quad.pass.find("reflections") != std::string::npos)
        {
            EXPECT_EQ(quad.ambientRed.x, expected[0][0]);
            EXPECT_EQ(quad.ambientRed.y, expected[0][1]);
            EXPECT_EQ(quad.ambientRed.z, expected[0][2]);
            EXPECT_EQ(quad.ambientRed.w, expected[0][3]);
        }
}

// A node the camera's shared scene holds no reflection-probe blend for (queued after the blend
// ran) draws its G-buffer pass, and its legacy base pass, with the scene's default probe, as the
// forward loop's objects do: the default probe's box is unbounded, no probe's box is empty.
TEST_F(DeferredCamera, ANodeWithoutABlendedRecordDrawsWithTheDefaultProbe)
{
    ReflectionProbeManager* manager = GetReflectionProbeManager();
    ASSERT_NE(manager, nullptr);
    ScopeExit restore([manager, cube = manager->GetDefaultReflection(), intensity = manager->GetDefaultReflectionIntensity()] {
        manager->SetDefaultReflection(cube, intensity);
    });
    manager->SetDefaultReflection(0, 0.5f); // the default record over the black cube
    ASSERT_EQ(manager->GetDefaultBlendData().slots[0].boxExtents.x, std::numeric_limits<float>::infinity());
    MakeObject(true);
    const struct
    {
        const char* name;
        int32_t path;
        const char* pass;
    } cases[] = { { "deferred shading", kRenderPathDeferred, "gbuffer pass" }, { "legacy deferred lighting", kRenderPathLegacyDeferred, "prepass base" } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        scene->camera->SetRenderingPath(c.path);
        GetTempRenderTextureManager().ReleaseAll();
        device->values.clear();
        RenderWith([](CullResults& results) {
            // The scene is made (and its nodes blended) over no renderer; the renderers are
            // queued after it.
            dynamic_array<BaseRenderer*> visible(results.visibleRenderers);
            results.visibleRenderers.clear();
            SharedRendererScene* shared = results.GetOrCreateSharedRendererScene();
            ASSERT_NE(shared, nullptr);
            shared->GetRenderNodeQueue().AddVisibleRenderers(visible.data(), nullptr, visible.size());
            ASSERT_GT(shared->GetRenderNodeQueue().GetNodeCount(), shared->GetReflectionProbeBlends().size());
            results.visibleRenderers = visible;
        });
        const auto drawn = std::find_if(device->values.begin(), device->values.end(),
                                        [&](const DeferredDevice::ObjectValues& v) { return v.pass.find(c.pass) != std::string::npos; });
        ASSERT_NE(drawn, device->values.end());
        EXPECT_EQ(drawn->reflectionBoxMax.x, std::numeric_limits<float>::infinity());
    }
}

// The legacy base pass starts both probe slots from the scene's default probe: with no object
// drawn by that pass (a forward-only object goes to the left-overs), the lights drawn after it
// still see the default probe's unbounded box, not an empty record's.
TEST_F(DeferredCamera, TheLegacyBasePassStartsFromTheDefaultProbe)
{
    ReflectionProbeManager* manager = GetReflectionProbeManager();
    ASSERT_NE(manager, nullptr);
    ScopeExit restore([manager, cube = manager->GetDefaultReflection(), intensity = manager->GetDefaultReflectionIntensity()] {
        manager->SetDefaultReflection(cube, intensity);
    });
    manager->SetDefaultReflection(0, 0.5f);
    ASSERT_EQ(manager->GetDefaultBlendData().slots[0].boxExtents.x, std::numeric_limits<float>::infinity());
    ScopedSun sun;
    Shader* forwardOnly = scene->shaders.MakeShader(shadertest::ShaderWith("Test/ForwardBaseOnly", { { NamedPass("forward base", "FORWARDBASE") } }));
    scene->MakeRenderer(scene->MakeMesh(1), { scene->shaders.MakeMaterial(forwardOnly) });
    scene->camera->SetRenderingPath(kRenderPathLegacyDeferred);
    Render();
    ASSERT_FALSE(device->lightPasses.empty());
    EXPECT_EQ(device->lightPasses.front().reflectionBoxMaxX, std::numeric_limits<float>::infinity());
}

// A spot light's cookie projection: the perspective from the cotangent of half its angle with
// near 0 and far its range, biased and flipped into texture space, so that a point to the
// light's right (+x) and above it (+y) reads the cookie right of and above its centre, and
// nothing behind the light has a positive w.
TEST_F(DeferredCamera, ASpotLightsCookieMatrixKeepsTheCookieTheRightWayRound)
{
    scene->camera->SetRenderingPath(kRenderPathDeferred);
    MakeObject(true);
    Mesh* pyramid = scene->MakeMesh(1);
    SetLightMesh("pyramid.fbx", pyramid);
    ScopeExit meshes([] { SetLightMesh("pyramid.fbx", nullptr); });
    GameObject* go = CreateGameObject("spot", "Transform", nullptr);
    ScopeExit destroy([go] { DestroyObjectHighLevel(go, true); });
    go->GetTransform().SetPosition(Vector3f(0.5f, 0.25f, -3.0f)); // at the camera, looking along +z
    Light* light = static_cast<Light*>(AddComponent(*go, Light::GetTypeStatic()));
    light->GetLightDataForWrite().m_Type = kLightSpot;
    light->GetLightDataForWrite().m_Range = 10.0f;
    light->SetIntensity(1.0f);
    Render();
    ASSERT_FALSE(device->lightPasses.empty());
    const SharedLightData& data = light->GetLightData();
    Matrix4x4f bias, flip, perspective;
    bias.SetTranslate(Vector3f(0.5f, 0.5f, 0.0f));
    flip.SetScale(Vector3f(-0.5f, -0.5f, 1.0f));
    perspective.SetPerspectiveCotan(data.m_SpotCotangent, 0.0f, data.m_Range);
    const Matrix4x4f expected = bias * flip * perspective * data.m_WorldToLight;
    const Matrix4x4f& drawn = device->lightPasses.back().worldToLight;
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 4; ++column)
            EXPECT_NEAR(drawn.Get(row, column), expected.Get(row, column), 1e-5f) << row << ", " << column;
    const struct
    {
        const char* name;
        Vector3f local; // in the light's space: +z ahead
        float u, v;
    } cases[] = { { "on the axis", { 0, 0, 5 }, 0.5f, 0.5f }, { "right", { 1, 0, 5 }, 0.5f + 0.5f * data.m_SpotCotangent / 5.0f, 0.5f },
                  { "above", { 0, 1, 5 }, 0.5f, 0.5f + 0.5f * data.m_SpotCotangent / 5.0f } };
    const Matrix4x4f localToWorld = go->GetTransform().GetLocalToWorldMatrix();
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const Vector3f world = localToWorld.MultiplyPoint3(c.local);
        float p[4];
        for (int row = 0; row < 4; ++row)
            p[row] = drawn.Get(row, 0) * world.x + drawn.Get(row, 1) * world.y + drawn.Get(row, 2) * world.z + drawn.Get(row, 3);
        EXPECT_LT(p[3], 0.0f);
        EXPECT_NEAR(p[0] / p[3], c.u, 1e-4f);
        EXPECT_NEAR(p[1] / p[3], c.v, 1e-4f);
    }
}

// A light drawn without shadows draws with no shadow map: the map of a light drawn before it
// (here one left on the shader state) is not what its pass sees, on both deferred paths.
TEST_F(DeferredCamera, AnUnshadowedLightDrawsWithoutTheMapOfTheLightBefore)
{
    MakeObject(true);
    ScopedSun sun;
    const FastPropertyName shadowMap("_ShadowMapTexture");
    ShaderPropertySheet& globals = GetGlobalShaderContext().properties;
    ScopeExit restore([&globals, shadowMap] { globals.SetTexture(shadowMap, GetWhiteTexture()); });
    Texture2D* earlier = scene->shaders.Keep(Object::Produce<Texture2D>());
    ASSERT_TRUE(earlier->InitTexture(4, 4, kTexFormatRGBA32, 0));
    // No shadows: the shader state's own default map (the white texture where it exists).
    const int32_t none = GetWhiteTexture() != nullptr ? static_cast<int32_t>(GetWhiteTexture()->GetTextureID()) : 0;
    const struct
    {
        const char* name;
        int32_t path;
    } cases[] = { { "deferred shading", kRenderPathDeferred }, { "legacy deferred lighting", kRenderPathLegacyDeferred } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        scene->camera->SetRenderingPath(c.path);
        GetTempRenderTextureManager().ReleaseAll();
        globals.SetTexture(shadowMap, earlier);
        device->lightPasses.clear();
        Render();
        ASSERT_FALSE(device->lightPasses.empty());
        for (const DeferredDevice::LightPass& pass : device->lightPasses)
        {
            EXPECT_NE(pass.shadowMap, static_cast<int32_t>(earlier->GetTextureID()));
            EXPECT_EQ(pass.shadowMap, none);
        }
    }
}

// Lights given no depth surface draw with the camera target's depth (here the camera's explicit
// depth buffer), which holds the G-buffer's stencil marks, and never with no depth at all.
TEST_F(DeferredCamera, LightsGivenNoDepthSurfaceDrawWithTheCameraTargetsDepth)
{
    ScopedSun sun;
    Camera& camera = *scene->camera;
    camera.SetRenderingPath(kRenderPathDeferred);
    RenderSurfaceBase colour{}, depth{};
    colour.width = depth.width = 64;
    colour.height = depth.height = 64;
    colour.colorSurface = 1;
    RenderSurfaceBase* const colours[1] = { &colour };
    camera.SetTargetBuffers(colours, 1, &depth, nullptr);
    ScopeExit buffers([&camera] { camera.SetTargetBuffers(nullptr, 0, nullptr, nullptr); });
    CameraStackRenderingState state;
    state.InitForCamera(camera);
    GetCameraManager().SetCurrentCamera(&camera, &state);
    ScopeExit current([&state] {
        state.Release();
        GetCameraManager().SetCurrentCamera(nullptr, nullptr);
    });
    CullResults results;
    camera.Cull(results);
    PreparedLights prepared;
    PrepareDeferredLights(results, camera.GetShadowMapCache(), MinMaxAABB(), prepared);
    ScopeExit release([&prepared] { ReleaseDeferredLights(prepared); });
    ASSERT_NE(prepared.main.light, nullptr);
    Material* material = scene->shaders.MakeMaterial(scene->shaders.MakeShader(shadertest::ShaderWith("Test/Lights", { { NamedPass("light pass", nullptr) } })));
    RenderTexture* accumulation = GetTempRenderTextureManager().GetTempBuffer(16, 16, 0, 0);
    ASSERT_NE(accumulation, nullptr);
    DeferredLightingTargets targets;
    targets.accumulation = accumulation;
    device->bindings.clear();
    EXPECT_EQ(RenderDeferredLighting(camera, results, prepared, *material, 0, targets, Vector4f(0, 0, 0, 0), BuildLayerStencilTable(0), false, true, true,
                                     nullptr, nullptr),
              1);
    const auto bound = std::find_if(device->bindings.begin(), device->bindings.end(), [&](const DeferredDevice::Binding& b) {
        return b.colors.size() == 1 && b.colors[0] == accumulation->GetColorSurface();
    });
    ASSERT_NE(bound, device->bindings.end());
    EXPECT_EQ(bound->depth, &depth);
}

// The render settings' spot cookie, which lights without their own cookie take, is looked up once
// and kept for the process: a later change of the settings' cookie is not seen until the engine's
// clean-up empties the slot, and a destroyed cookie reads as none rather than as freed memory.
TEST_F(DeferredCamera, TheDefaultSpotCookieIsKeptUntilTheCleanUp)
{
    RenderSettings* render = scene->shaders.Keep(Object::Produce<RenderSettings>());
    render->ResetToDefaults();
    Object* previous = GetGameManager(kRenderSettingsSlot);
    ScopeExit restore([previous] { SetGameManager(kRenderSettingsSlot, previous); });
    SetGameManager(kRenderSettingsSlot, render);
    Texture2D* first = scene->shaders.Keep(Object::Produce<Texture2D>());
    Texture2D* second = Object::Produce<Texture2D>();
    ScopeExit destroySecond([&second] {
        if (second != nullptr)
            DestroyObjectHighLevel(second, true);
    });
    render->m_SpotCookie = PPtr<Texture2D>(first);
    EXPECT_EQ(GetDeferredDefaultSpotCookie(), first);
    render->m_SpotCookie = PPtr<Texture2D>(second);
    EXPECT_EQ(GetDeferredDefaultSpotCookie(), first) << "the cookie was looked up again";

    bool registered = false;
    const StaticInitRegistry& registry = GetStaticInitRegistry();
    for (int32_t i = 0; i < registry.GetCount(); ++i)
        registered |= registry.GetEntry(i).cleanup == &CleanupDeferredDefaultSpotCookie;
    EXPECT_TRUE(registered);
    CleanupDeferredDefaultSpotCookie(nullptr);
    EXPECT_EQ(GetDeferredDefaultSpotCookie(), second);
    DestroyObjectHighLevel(second, true);
    second = nullptr;
    EXPECT_EQ(GetDeferredDefaultSpotCookie(), nullptr);
    // A scene loaded with render settings of its own has its cookie looked up again.
    RenderSettings* loaded = scene->shaders.Keep(Object::Produce<RenderSettings>());
    loaded->ResetToDefaults();
    loaded->m_SpotCookie = PPtr<Texture2D>(first);
    SetGameManager(kRenderSettingsSlot, loaded);
    EXPECT_EQ(GetDeferredDefaultSpotCookie(), first) << "the loaded scene's settings were not asked";
}
