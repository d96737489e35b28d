#include "Runtime/Camera/Camera.h"

#include "Runtime/Camera/CullResults.h"
#include "Runtime/Camera/CameraRenderTextures.h"
#include "Runtime/Camera/SharedRendererScene.h"
#include "Runtime/Camera/CameraModuleSeams.h"
#include "Runtime/Camera/IntermediateRenderer.h"
#include "Runtime/Camera/RenderStateRoutines.h"
#include "Runtime/Lighting/CullingScene.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Renderers/BillboardRenderer.h"
#include "Runtime/Renderers/LODGroup.h"
#include "Runtime/Renderers/LODGroupManager.h"
#include "Runtime/Renderers/LightmapSettings.h"
#include "Runtime/Lighting/RenderSettings.h"
#include "Runtime/Renderers/QualitySettings.h"
#include "Runtime/Renderers/RendererSceneUpdate.h"
#include "Runtime/Meshes/Renderers/MeshRenderer.h"
#include "Runtime/Renderers/RenderTexture.h"
#include "Runtime/Camera/CameraManager.h"
#include "Runtime/Camera/Testing/CameraTestSupport.h"
#include "Runtime/Renderers/TempRenderTextureManager.h"
#include "Runtime/Images/Image.h"
#include "Runtime/Objects/DestroyObject.h"
#include "Runtime/Objects/Testing/ObjectTestSupport.h"
#include "Runtime/RenderLoops/Testing/RenderLoopTestSupport.h"
#include "Runtime/Shading/GlobalShaderContext.h"
#include "Runtime/Shadows/CameraShadowMapCache.h"
#include "Runtime/Shadows/Testing/CullingGroupTestSupport.h"
#include "Runtime/Shadows/Testing/ShadowSceneSupport.h"
#include "Runtime/Lighting/LightCulling.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Shading/ShaderKeywords.h"
#include "Runtime/Camera/RenderStateScope.h"
#include "Runtime/Geometry/BoundingUtils.h"
#include "Runtime/Testing/LogCapture.h"
#include "Runtime/GfxDevice/Testing/ProgramDrawingGLES.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/PlayerLoop/ModuleInterfaces.h"
#include "Runtime/PlayerLoop/TimeManager.h"
#include "Runtime/Core/GlobalCallbacks.h"
#include "Runtime/GfxDevice/Testing/TestVRDevice.h"
#include "Runtime/Lighting/SceneCullingJobs.h"
#include "Runtime/Threads/JobSystem.h"
#include "Runtime/Camera/GraphicsSettings.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/Renderers/ScriptableRenderContext.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/ScriptingClassTables.h"
#include "Runtime/Mono/ScriptingManager.h"
#include "Runtime/Mono/Testing/ScriptHostTestSupport.h"
#include "Runtime/Renderers/RenderingCommandBuffer.h"
#include "Runtime/Renderers/Testing/CommandStreamRecording.h"

#include "Runtime/Threads/Testing/JobQueueScope.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace camerarendering_tests
{
// What the listener does when its game object hears a camera message.
std::function<void()> s_OnWillRenderObject, s_OnPreRender;
std::vector<std::string> s_Heard;
// What a module on the before-render list does with the camera it hears of.
std::function<void(Camera&)> s_OnCameraWillRender;
void CameraWillRender(Camera& camera)
{
    if (s_OnCameraWillRender)
        s_OnCameraWillRender(camera);
}

class CameraRenderingTestsListener : public Component
{
    ORVEX_DECLARE_OBJECT_CLASS(CameraRenderingTestsListener, Component)
public:
    explicit CameraRenderingTestsListener(MemLabelIdentifier label, ObjectCreationMode mode = kCreateObjectDefault) : Component(label, mode) {}
    // "OnWillRenderObject" is a masked message: the game object asks for it only for components
    // that say they handle it.
    uint32_t ComputeMessageMask() const override { return Messages::kWillRenderObject.GetMaskBit(); }
    static void Heard(const char* what, const std::function<void()>& action)
    {
        s_Heard.push_back(what);
        if (action)
            action();
    }
    static void InitializeClass()
    {
        MessageHandler& handler = GetMessageHandler();
        handler.RegisterMessageCallback(GetTypeStatic(), Messages::kWillRenderObject, [](void*, int32_t, MessageData&) { Heard("will render", s_OnWillRenderObject); },
                                        nullptr);
        handler.RegisterMessageCallback(GetTypeStatic(), Messages::kPreRender, [](void*, int32_t, MessageData&) { Heard("pre render", s_OnPreRender); }, nullptr);
        handler.RegisterMessageCallback(GetTypeStatic(), Messages::kPostRender, [](void*, int32_t, MessageData&) { Heard("post render", nullptr); }, nullptr);
        handler.RegisterMessageCallback(GetTypeStatic(), Messages::kPreCull, [](void*, int32_t, MessageData&) { Heard("pre cull", nullptr); }, nullptr);
    }
};
ORVEX_DEFINE_OBJECT_CLASS(CameraRenderingTestsListener)

void RegisterCameraRenderingTestsClasses()
{
    renderlooptest::RegisterRenderLoopTestClasses();
    AddClassRegistrationFunction(&RegisterLODGroupClasses);
    AddClassRegistrationFunction([] {
        RegisterObjectClass<CameraRenderingTestsListener>("CameraRenderingTestsListener", 94102,
                                                          ObjectClassOptions{ .initializeClass = &CameraRenderingTestsListener::InitializeClass });
    });
}
ORVEX_TEST_CLASS_REGISTRATION(RegisterCameraRenderingTestsClasses);

struct Reset
{
    Reset() { Clear(); }
    ~Reset() { Clear(); }
    static void Clear()
    {
        s_OnWillRenderObject = nullptr;
        s_OnPreRender = nullptr;
        s_OnCameraWillRender = nullptr;
        s_Heard.clear();
    }
};

// One unlit renderer in front of the scene's camera, which carries the listener.
Camera& UnlitRendererBeforeAHeardCamera(renderlooptest::Scene& scene)
{
    Shader* shader = scene.shaders.MakeShader(shadertest::ShaderWith("Unlit", { { renderlooptest::NamedPass("unlit", nullptr) } }));
    scene.MakeRenderer(scene.MakeMesh(1), { scene.shaders.MakeMaterial(shader) });
    AddComponent(scene.camera->GetGameObject(), CameraRenderingTestsListener::GetTypeStatic());
    return *scene.camera;
}
} // namespace camerarendering_tests

using namespace camerarendering_tests;

// A cull started from "OnWillRenderObject" during the same camera's cull is refused with an
// error; the outer cull completes with its results.
TEST(CameraRendering, RecursiveCullingIsRefusedAndTheOuterCullKept)
{
    Reset reset;
    renderlooptest::RenderLoopDevice device;
    renderlooptest::Scene scene;
    Shader* shader = scene.shaders.MakeShader(shadertest::ShaderWith("Unlit", { { renderlooptest::NamedPass("unlit", nullptr) } }));
    MeshRenderer& renderer = scene.MakeRenderer(scene.MakeMesh(1), { scene.shaders.MakeMaterial(shader) });
    AddComponent(renderer.GetGameObject(), CameraRenderingTestsListener::GetTypeStatic());
    Camera& camera = *scene.camera;
    bool innerValid = true;
    s_OnWillRenderObject = [&] {
        CullResults inner;
        camera.Cull(inner);
        innerValid = inner.isValid;
    };
    LogCapture log;
    CullResults results;
    camera.Cull(results);
    EXPECT_TRUE(log.Contains("Recursive culling with the same camera is not possible."));
    EXPECT_FALSE(innerValid);
    EXPECT_TRUE(results.isValid);
    ASSERT_EQ(results.visibleRenderers.size(), 1u);
    EXPECT_EQ(s_Heard, (std::vector<std::string>{ "will render" }));
    EXPECT_FALSE(camera.IsCulling());
    // The outer results still render the renderer.
    camera.Render(results, GetGlobalShaderContext(), nullptr, Camera::kRenderSetViewport);
    EXPECT_EQ(device.draws.size(), 1u);
}

// A renderer whose "OnWillRenderObject" handler moves it is drawn where the handler put it.
TEST(CameraRendering, ARendererMovedByItsWillRenderHandlerDrawsWhereItWasMoved)
{
    Reset reset;
    renderlooptest::RenderLoopDevice device;
    renderlooptest::Scene scene;
    Shader* shader = scene.shaders.MakeShader(shadertest::ShaderWith("Unlit", { { renderlooptest::NamedPass("unlit", nullptr) } }));
    MeshRenderer& renderer = scene.MakeRenderer(scene.MakeMesh(1), { scene.shaders.MakeMaterial(shader) });
    AddComponent(renderer.GetGameObject(), CameraRenderingTestsListener::GetTypeStatic());
    UpdateRendererSceneTransforms();
    s_OnWillRenderObject = [&] { renderer.GetGameObject().GetTransform().SetPosition(Vector3f(0.25f, 0, 0)); };
    scene.camera->StandaloneRender(0, nullptr, core::string());
    ASSERT_EQ(device.draws.size(), 1u);
    EXPECT_FLOAT_EQ(device.draws[0].world.GetPosition().x, 0.25f);
}

// The camera's "OnPreRender" handlers run after the cull; a renderer they move is drawn where
// they moved it.
TEST(CameraRendering, ARendererMovedByThePreRenderHandlerDrawsWhereItWasMoved)
{
    Reset reset;
    renderlooptest::RenderLoopDevice device;
    renderlooptest::Scene scene;
    Shader* shader = scene.shaders.MakeShader(shadertest::ShaderWith("Unlit", { { renderlooptest::NamedPass("unlit", nullptr) } }));
    MeshRenderer& renderer = scene.MakeRenderer(scene.MakeMesh(1), { scene.shaders.MakeMaterial(shader) });
    AddComponent(scene.camera->GetGameObject(), CameraRenderingTestsListener::GetTypeStatic());
    UpdateRendererSceneTransforms();
    s_OnPreRender = [&] { renderer.GetGameObject().GetTransform().SetPosition(Vector3f(0.25f, 0, 0)); };
    scene.camera->StandaloneRender(0, nullptr, core::string());
    ASSERT_EQ(device.draws.size(), 1u);
    EXPECT_FLOAT_EQ(device.draws[0].world.GetPosition().x, 0.25f);
}

// The GI module's per-camera hook runs right after the post-render handlers; the GUI layer comes
// when the camera is no longer rendering.
TEST(CameraRendering, TheGIHookFollowsThePostRenderHandlersAndTheGUILayerComesAfterTheRender)
{
    Reset reset;
    renderlooptest::RenderLoopDevice device;
    renderlooptest::Scene scene;
    Camera& camera = UnlitRendererBeforeAHeardCamera(scene);
    static Camera* s_Camera = nullptr;
    s_Camera = &camera;
    const CameraGUILayerRenderer previousGUI = GetCameraGUILayerRenderer();
    const CameraGIOverlayRenderer previousGI = GetCameraGIOverlayRenderer();
    SetCameraGIOverlayRenderer([] { s_Heard.push_back(s_Camera->IsRendering() ? "gi while rendering" : "gi"); });
    SetCameraGUILayerRenderer([](Camera& c) { s_Heard.push_back(c.IsRendering() ? "gui while rendering" : "gui"); });
    camera.StandaloneRender(0, nullptr, core::string());
    SetCameraGUILayerRenderer(previousGUI);
    SetCameraGIOverlayRenderer(previousGI);
    std::vector<std::string> heard;
    for (const std::string& h : s_Heard)
        if (h != "pre cull" && h != "will render")
            heard.push_back(h);
    EXPECT_EQ(heard, (std::vector<std::string>{ "pre render", "post render", "gi while rendering", "gui" }));
}

// A renderer whose "OnWillRenderObject" handler destroys it is not drawn, and the render goes on.
TEST(CameraRendering, ARendererDestroyedByItsWillRenderHandlerIsNotDrawn)
{
    Reset reset;
    renderlooptest::RenderLoopDevice device;
    renderlooptest::Scene scene;
    Shader* shader = scene.shaders.MakeShader(shadertest::ShaderWith("Unlit", { { renderlooptest::NamedPass("unlit", nullptr) } }));
    MeshRenderer& doomed = scene.MakeRenderer(scene.MakeMesh(1), { scene.shaders.MakeMaterial(shader) });
    scene.MakeRenderer(scene.MakeMesh(1), { scene.shaders.MakeMaterial(shader) }, Vector3f(0.5f, 0, 0));
    AddComponent(doomed.GetGameObject(), CameraRenderingTestsListener::GetTypeStatic());
    GameObject* go = doomed.GetGameObjectPtr();
    s_OnWillRenderObject = [&] {
        if (go != nullptr)
            DestroyObjectHighLevel(std::exchange(go, nullptr), true);
    };
    scene.camera->StandaloneRender(0, nullptr, core::string());
    EXPECT_EQ(go, nullptr);
    EXPECT_EQ(device.draws.size(), 1u);
}

// A renderer disabled by a handler during a camera's cull keeps its node until the cull is over
// (the culling jobs' indices stay valid); the camera manager removes it after rendering.
TEST(CameraRendering, RenderersRemovedDuringACullLeaveTheSceneAfterRendering)
{
    Reset reset;
    renderlooptest::RenderLoopDevice device;
    renderlooptest::Scene scene;
    Shader* shader = scene.shaders.MakeShader(shadertest::ShaderWith("Unlit", { { renderlooptest::NamedPass("unlit", nullptr) } }));
    MeshRenderer& heard = scene.MakeRenderer(scene.MakeMesh(1), { scene.shaders.MakeMaterial(shader) });
    MeshRenderer& other = scene.MakeRenderer(scene.MakeMesh(1), { scene.shaders.MakeMaterial(shader) }, Vector3f(0.5f, 0, 0));
    AddComponent(heard.GetGameObject(), CameraRenderingTestsListener::GetTypeStatic());
    CullingScene& culling = GetRendererScene();
    culling.ProcessPending(); // what earlier culls outside a render left
    const size_t nodes = culling.GetNodeCount();
    std::optional<size_t> nodesInHandler;
    s_OnWillRenderObject = [&] {
        if (nodesInHandler)
            return;
        other.SetEnabled(false);
        nodesInHandler = culling.GetNodeCount();
    };
    scene.Render();
    ASSERT_TRUE(nodesInHandler.has_value());
    EXPECT_EQ(*nodesInHandler, nodes) << "the removal waits for the cull's end";
    EXPECT_EQ(culling.GetNodeCount(), nodes - 1) << "and is carried out after rendering";
    EXPECT_FALSE(culling.Contains(other));
    EXPECT_TRUE(culling.Contains(heard));
}

// While "OnPreRender" runs, the camera carries hide flag 0x40 and renderer removals wait: a
// renderer a handler disables keeps its node until after rendering, so the shared renderer
// scene is built from the nodes the cull saw. The flag is gone again after the message.
TEST(CameraRendering, OnPreRenderRunsWithTheSceneHeldAndTheCameraMarked)
{
    Reset reset;
    renderlooptest::RenderLoopDevice device;
    renderlooptest::Scene scene;
    Camera& camera = UnlitRendererBeforeAHeardCamera(scene);
    Shader* shader = scene.shaders.MakeShader(shadertest::ShaderWith("Unlit", { { renderlooptest::NamedPass("unlit", nullptr) } }));
    MeshRenderer& other = scene.MakeRenderer(scene.MakeMesh(1), { scene.shaders.MakeMaterial(shader) }, Vector3f(0.5f, 0, 0));
    CullingScene& culling = GetRendererScene();
    culling.ProcessPending();
    const size_t nodes = culling.GetNodeCount();
    const uint32_t hideFlags = camera.GetHideFlags();
    std::optional<size_t> nodesInHandler;
    std::optional<uint32_t> hideFlagsInHandler;
    s_OnPreRender = [&] {
        if (nodesInHandler)
            return;
        hideFlagsInHandler = camera.GetHideFlags();
        other.SetEnabled(false);
        nodesInHandler = culling.GetNodeCount();
    };
    scene.Render();
    ASSERT_TRUE(nodesInHandler.has_value());
    EXPECT_EQ(*nodesInHandler, nodes) << "the removal waits";
    EXPECT_EQ(*hideFlagsInHandler, hideFlags | 0x40u);
    EXPECT_EQ(camera.GetHideFlags(), hideFlags);
    EXPECT_EQ(culling.GetNodeCount(), nodes - 1) << "and is carried out after rendering";
}

// A shader scheduled while a camera renders is repaired when that camera is done, before the
// frame's own pass over the pending shaders: the next camera already sees it reset.
TEST(CameraRendering, AShaderScheduledDuringACamerasRenderIsResetWhenTheCameraIsDone)
{
    Reset reset;
    renderlooptest::RenderLoopDevice device;
    renderlooptest::Scene scene;
    shadertest::ErrorShaderScope error(scene.shaders);
    ASSERT_NE(error.errorShader, nullptr);
    UnlitRendererBeforeAHeardCamera(scene);
    Shader* pending = scene.shaders.MakeShader(shadertest::ShaderWith("Tests/PendingDuringCamera", { { renderlooptest::NamedPass("p", nullptr) } }));
    ASSERT_NE(pending->GetRuntimeShader(), Shader::GetDefaultRuntimeShader());
    std::optional<bool> resetInHandler;
    s_OnPreRender = [&] {
        Shader::ScheduleReset(pending);
        resetInHandler = pending->GetRuntimeShader() == Shader::GetDefaultRuntimeShader();
    };
    scene.camera->StandaloneRender(0, nullptr, core::string());
    ASSERT_TRUE(resetInHandler.has_value());
    EXPECT_FALSE(*resetInHandler) << "scheduling alone changes nothing";
    EXPECT_EQ(pending->GetRuntimeShader(), Shader::GetDefaultRuntimeShader());
    EXPECT_FALSE(pending->IsSupported());
}

namespace camerarendering_tests
{
// Keeps the viewport, scissor and sRGB state it is given, as a real device does.
class StatefulDevice : public renderlooptest::RenderLoopDevice
{
public:
    void SetSRGBWrite(bool enable) override { srgb = enable; }
    bool GetSRGBWrite() override { return srgb; }
    void SetViewport(const RectInt& rect) override { viewport = rect; }
    RectInt GetViewport() const override { return viewport; }
    void SetScissorRect(const RectInt& rect) override
    {
        scissor = rect;
        scissorOn = true;
    }
    void DisableScissor() override { scissorOn = false; }
    bool IsScissorEnabled() const override { return scissorOn; }
    RectInt GetScissorRect() const override { return scissor; }
    bool srgb = false, scissorOn = false;
    RectInt viewport, scissor;
};

int32_t DepthTextureID(const char* name)
{
    const ShaderPropertySheet& sheet = GetGlobalShaderContext().properties;
    const int index = sheet.FindPropertyIndex(FastPropertyName(name), kShaderPropTexture);
    return index >= 0 ? sheet.GetTextureValue(index).binding.textureID : -1;
}
} // namespace camerarendering_tests

// A camera rendered on its own gives back what the drawing around it had: viewport, scissor,
// sRGB writes and the published depth textures, whatever its render and handlers changed.
TEST(CameraRendering, AStandaloneRenderGivesBackTheViewportScissorSRGBAndDepthTextures)
{
    Reset reset;
    StatefulDevice device;
    renderlooptest::Scene scene;
    Camera& camera = UnlitRendererBeforeAHeardCamera(scene);
    ShaderPropertySheet& sheet = GetGlobalShaderContext().properties;
    sheet.SetTextureFromID(FastPropertyName("_CameraDepthTexture"), 7001, 4, 4, 0.25f, 0.25f);
    sheet.SetTextureFromID(FastPropertyName("_CameraDepthNormalsTexture"), 7002, 4, 4, 0.25f, 0.25f);
    device.SetViewport(RectInt{ 1, 2, 30, 40 });
    device.SetScissorRect(RectInt{ 5, 6, 7, 8 });
    device.SetSRGBWrite(true);
    s_OnPreRender = [&] {
        sheet.SetTextureFromID(FastPropertyName("_CameraDepthTexture"), 7101, 4, 4, 0.25f, 0.25f);
        sheet.SetTextureFromID(FastPropertyName("_CameraDepthNormalsTexture"), 7102, 4, 4, 0.25f, 0.25f);
        device.SetSRGBWrite(false);
        device.DisableScissor();
    };
    camera.StandaloneRender(0, nullptr, core::string());
    ASSERT_EQ(device.draws.size(), 1u);
    EXPECT_EQ(device.viewport, (RectInt{ 1, 2, 30, 40 }));
    EXPECT_TRUE(device.scissorOn);
    EXPECT_EQ(device.scissor, (RectInt{ 5, 6, 7, 8 }));
    EXPECT_TRUE(device.srgb);
    EXPECT_EQ(DepthTextureID("_CameraDepthTexture"), 7001);
    EXPECT_EQ(DepthTextureID("_CameraDepthNormalsTexture"), 7002);
    s_OnPreRender = nullptr;
    sheet.SetTextureFromID(FastPropertyName("_CameraDepthTexture"), 0, 4, 4, 0.25f, 0.25f);
    sheet.SetTextureFromID(FastPropertyName("_CameraDepthNormalsTexture"), 0, 4, 4, 0.25f, 0.25f);
}

// Setting the camera up with its viewport makes its current target's surfaces when it has none
// and makes that target active; a target whose surfaces cannot be made is dropped and the back
// buffer takes its place. Without the viewport flag the target is left as it was.
TEST(CameraRendering, SettingUpWithTheViewportActivatesTheCurrentTargetOrDropsOneThatCannotBeMade)
{
    struct Case
    {
        const char* name;
        int32_t width;
        uint32_t flags;
        bool created;
        bool keptAndActive;
    };
    const Case cases[] = {
        { "a target not made yet", 4, Camera::kRenderSetViewport, true, true },
        { "a target of no width", 0, Camera::kRenderSetViewport, false, false },
        { "without the viewport flag", 4, 0, false, false },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        renderlooptest::RenderLoopDevice device;
        renderlooptest::Scene scene;
        RenderTexture* target = scene.shaders.Keep(Object::Produce<RenderTexture>());
        target->SetWidth(c.width);
        target->SetHeight(4);
        RenderTexture::SetActive(nullptr);
        scene.camera->SetCurrentTargetTexture(target);
        LogCapture log;
        scene.camera->SetupRender(GetGlobalShaderContext(), scene.camera->GetRenderMatrices(), c.flags);
        EXPECT_EQ(target->IsCreated(), c.created);
        EXPECT_EQ(RenderTexture::GetActive(), c.keptAndActive ? target : nullptr);
        const bool dropped = c.flags != 0 && !c.keptAndActive;
        EXPECT_EQ(scene.camera->GetCurrentTargetTexture(), dropped ? nullptr : target);
        EXPECT_EQ(log.Contains("width & height must be larger than 0"), c.width == 0);
        RenderTexture::SetActive(nullptr);
        scene.camera->SetCurrentTargetTexture(nullptr);
    }
}

// Giving the device state back sets the saved camera up again: a render that ran meanwhile into
// an 8-bit target leaves the floating-point keyword of the saved camera's half-float target on.
TEST(CameraRendering, GivingTheStateBackSetsTheSavedCameraUpAgain)
{
    renderlooptest::RenderLoopDevice device;
    renderlooptest::Scene scene;
    const int32_t keyword = ShaderKeywordRegistry::FindOrAdd("ORVEX_HDR_ON");
    GlobalShaderContext& context = GetGlobalShaderContext();
    const bool before = context.keywords.IsEnabled(keyword);
    RenderTexture* target = Object::Produce<RenderTexture>();
    target->SetWidth(4);
    target->SetHeight(4);
    target->SetColorFormat(2);
    scene.camera->SetCurrentTargetTexture(target);
    CameraManager& manager = GetCameraManager();
    Camera* previousCamera = manager.GetCurrentCamera();
    CameraStackRenderingState* previousStack = manager.GetCurrentStack();
    manager.SetCurrentCamera(scene.camera, nullptr);
    {
        CameraDeviceState state;
        state.Save(device, context);
        context.keywords.Disable(keyword); // what the other render's set-up left
        state.Restore(device, context);
    }
    EXPECT_TRUE(context.keywords.IsEnabled(keyword));
    EXPECT_EQ(manager.GetCurrentCamera(), scene.camera);
    manager.SetCurrentCamera(previousCamera, previousStack);
    scene.camera->SetCurrentTargetTexture(nullptr);
    DestroyObjectHighLevel(target, true);
    if (before)
        context.keywords.Enable(keyword);
    else
        context.keywords.Disable(keyword);
}

// The cull says whether lightmaps are in use: the lightmap settings' mode 1.
TEST(CameraRendering, TheCullTellsWhetherLightmapsAreInUse)
{
    renderlooptest::RenderLoopDevice device;
    renderlooptest::Scene scene;
    Object* saved = GetGameManager(kLightmapSettingsSlot);
    LightmapSettings* lightmaps = Object::Produce<LightmapSettings>();
    SetGameManager(kLightmapSettingsSlot, lightmaps);
    for (int32_t mode : { 1, 0 })
    {
        SCOPED_TRACE(mode);
        lightmaps->SetLightmapsMode(mode);
        CullResults results;
        scene.camera->Cull(results);
        ASSERT_TRUE(results.isValid);
        EXPECT_EQ(results.sceneCullParameters.useLightmaps, mode == 1);
    }
    SetGameManager(kLightmapSettingsSlot, saved);
    DestroyObjectHighLevel(lightmaps, true);
}

namespace camerarendering_tests
{
// Keeps the nodes whose renderer is the one given (none with a null one).
void KeepOnlyRenderer(IndexList& list, const SceneNode* nodes, const AABB*, void* userData)
{
    int32_t kept = 0;
    for (int32_t i = 0; i < list.count; ++i)
        if (nodes[list.indices[i]].renderer == userData)
            list.indices[kept++] = list.indices[i];
    list.count = kept;
}
} // namespace camerarendering_tests

// Rendering into a cubemap culls each face through the caller's filter after the camera's own
// tests: the face draws what the filter keeps, renderers without a game object included.
TEST(CameraRendering, ACubemapRenderCullsEachFaceThroughTheGivenFilter)
{
    renderlooptest::RenderLoopDevice device;
    renderlooptest::Scene scene;
    Shader* shader = scene.shaders.MakeShader(shadertest::ShaderWith("Unlit", { { renderlooptest::NamedPass("unlit", nullptr) } }));
    MeshRenderer& kept = scene.MakeRenderer(scene.MakeMesh(1), { scene.shaders.MakeMaterial(shader) });
    MeshRenderer& dropped = scene.MakeRenderer(scene.MakeMesh(1), { scene.shaders.MakeMaterial(shader) }, Vector3f(0.5f, 0, 0));
    RenderTexture* cube = scene.shaders.Keep(Object::Produce<RenderTexture>());
    cube->SetWidth(16);
    cube->SetHeight(16);
    cube->SetDimension(kTexDimCube);
    // A renderer without a game object, queued for every camera this frame.
    InitializeIntermediateRendererPools(nullptr);
    Matrix4x4f world;
    world.SetTranslate(Vector3f(0.25f, 0, 0));
    ASSERT_NE(MeshIntermediateRenderer::Create(world, scene.MakeMesh(1), scene.shaders.MakeMaterial(shader)->GetInstanceID(), 0, 0, false, 0, nullptr),
              nullptr);
    auto drawnRenderers = [&] {
        std::vector<Vector3f> positions;
        for (const renderlooptest::RenderLoopDevice::Draw& d : device.draws)
            positions.push_back(d.world.GetPosition());
        return positions;
    };
    struct Case
    {
        const char* name;
        SceneUserCullFunc filter;
        void* data;
        size_t drawn;
    };
    const Case cases[] = {
        { "no filter: all three", nullptr, nullptr, 3 },
        { "keeps one", &KeepOnlyRenderer, static_cast<BaseRenderer*>(&kept), 1 },
        { "keeps none", &KeepOnlyRenderer, nullptr, 0 },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        device.draws.clear();
        ASSERT_TRUE(RenderCameraToCubemap(*scene.camera, cube, 1 << 4, c.filter, c.data)); // +Z: the renderers ahead
        const std::vector<Vector3f> drawn = drawnRenderers();
        EXPECT_EQ(std::count(drawn.begin(), drawn.end(), Vector3f(0, 0, 0)) + std::count(drawn.begin(), drawn.end(), Vector3f(0.5f, 0, 0)) +
                      std::count(drawn.begin(), drawn.end(), Vector3f(0.25f, 0, 0)),
                  static_cast<std::ptrdiff_t>(c.drawn));
        if (c.drawn == 1)
        {
            EXPECT_EQ(std::count(drawn.begin(), drawn.end(), Vector3f(0.5f, 0, 0)), 0) << "the dropped one is not drawn";
            EXPECT_EQ(std::count(drawn.begin(), drawn.end(), Vector3f(0.25f, 0, 0)), 0) << "nor the intermediate renderer";
        }
    }
    GetSceneIntermediateRenderers().Clear(0);
    (void)dropped;
}

// A mesh queued for the camera is drawn by the face that renders it and goes with it, as after
// any other render of the camera: a later render into the cubemap does not draw it again.
TEST(CameraRendering, AMeshQueuedForTheCameraIsDrawnByOneCubemapRenderOnly)
{
    renderlooptest::RenderLoopDevice device;
    renderlooptest::Scene scene;
    Shader* shader = scene.shaders.MakeShader(shadertest::ShaderWith("Unlit", { { renderlooptest::NamedPass("unlit", nullptr) } }));
    Material* material = scene.shaders.MakeMaterial(shader);
    RenderTexture* cube = scene.shaders.Keep(Object::Produce<RenderTexture>());
    cube->SetWidth(16);
    cube->SetHeight(16);
    cube->SetDimension(kTexDimCube);
    InitializeIntermediateRendererPools(nullptr);
    Matrix4x4f world;
    world.SetTranslate(Vector3f(0, 0, 1));
    ASSERT_NE(MeshIntermediateRenderer::Create(world, scene.MakeMesh(1), material->GetInstanceID(), 0, 0, false, 0,
                                               &scene.camera->GetIntermediateRenderers()),
              nullptr);
    const size_t expected[] = { 1, 0 };
    for (size_t render = 0; render < 2; ++render)
    {
        SCOPED_TRACE(render);
        device.draws.clear();
        ASSERT_TRUE(RenderCameraToCubemap(*scene.camera, cube, 1 << 4)); // +Z: the mesh ahead
        EXPECT_EQ(device.draws.size(), expected[render]);
        EXPECT_EQ(scene.camera->GetIntermediateRenderers().GetCount(), 0u);
    }
}

// The camera manager carries out the scene's pending changes around each camera it renders:
// a renderer enabled during the first camera's cull is drawn by the next camera of the frame.
TEST(CameraRendering, ARendererAddedDuringOneCamerasCullIsDrawnByTheNext)
{
    Reset reset;
    renderlooptest::RenderLoopDevice device;
    renderlooptest::Scene scene;
    Shader* shader = scene.shaders.MakeShader(shadertest::ShaderWith("Unlit", { { renderlooptest::NamedPass("unlit", nullptr) } }));
    MeshRenderer& heard = scene.MakeRenderer(scene.MakeMesh(1), { scene.shaders.MakeMaterial(shader) });
    AddComponent(heard.GetGameObject(), CameraRenderingTestsListener::GetTypeStatic());
    MeshRenderer& late = scene.MakeRenderer(scene.MakeMesh(1), { scene.shaders.MakeMaterial(shader) }, Vector3f(0.5f, 0, 0));
    late.SetEnabled(false);
    GameObject* second = CreateGameObject("Second camera", "Transform", nullptr);
    second->GetTransform().SetPosition(Vector3f(0, 0, -3));
    Camera* next = static_cast<Camera*>(AddComponent(*second, Camera::GetTypeStatic()));
    next->SetClearFlags(kCameraClearDepth);
    next->SetDepth(1.0f);
    s_OnWillRenderObject = [&] { late.SetEnabled(true); };
    scene.Render();
    size_t lateDraws = 0;
    for (const renderlooptest::RenderLoopDevice::Draw& d : device.draws)
        if (d.world.GetPosition() == Vector3f(0.5f, 0, 0))
            ++lateDraws;
    EXPECT_EQ(lateDraws, 1u) << "drawn by the second camera, not the first";
    s_OnWillRenderObject = nullptr;
    DestroyObjectHighLevel(second, true);
}

// A pre-render handler that zeroes the viewport skips that render with a warning; the camera
// renders again once it is valid.
TEST(CameraRendering, ACameraMadeInvalidByOnPreRenderSkipsThatRender)
{
    Reset reset;
    renderlooptest::RenderLoopDevice device;
    renderlooptest::Scene scene;
    Camera& camera = UnlitRendererBeforeAHeardCamera(scene);
    s_OnPreRender = [&] { camera.SetNormalizedViewportRect(Rectf(0, 0, 0, 1)); };
    {
        LogCapture log;
        scene.Render();
        EXPECT_TRUE(log.Contains("After executing OnPreRender callback Camera is no longer valid to render."));
    }
    EXPECT_TRUE(device.draws.empty());
    EXPECT_EQ(s_Heard, (std::vector<std::string>{ "pre cull", "pre render" }));
    EXPECT_FALSE(camera.IsRendering());

    s_OnPreRender = nullptr;
    s_Heard.clear();
    camera.SetNormalizedViewportRect(Rectf(0, 0, 1, 1));
    scene.Render();
    EXPECT_EQ(device.draws.size(), 1u);
    EXPECT_EQ(s_Heard, (std::vector<std::string>{ "pre cull", "pre render", "post render" }));
}

// A module on the before-render list hears each render of a camera as it starts, before the
// camera's "OnPreRender": one that zeroes the viewport there stops that render from drawing.
TEST(CameraRendering, TheBeforeRenderListHearsTheCameraBeforeItsPreRenderMessage)
{
    Reset reset;
    renderlooptest::RenderLoopDevice device;
    renderlooptest::Scene scene;
    UnlitRendererBeforeAHeardCamera(scene);
    bool zeroViewport = false;
    s_OnCameraWillRender = [&](Camera& rendered) {
        s_Heard.push_back(rendered.IsRendering() ? "module: rendering" : "module: not rendering");
        if (zeroViewport)
            rendered.SetNormalizedViewportRect(Rectf(0, 0, 0, 1));
    };
    GetGlobalCallbacks().cameraWillRender.Register(&CameraWillRender);
    scene.Render();
    EXPECT_EQ(device.draws.size(), 1u);
    EXPECT_EQ(s_Heard, (std::vector<std::string>{ "pre cull", "module: rendering", "pre render", "post render" }));

    s_Heard.clear();
    device.draws.clear();
    zeroViewport = true;
    {
        LogCapture log;
        scene.Render();
        EXPECT_TRUE(log.Contains("After executing OnPreRender callback Camera is no longer valid to render."));
    }
    GetGlobalCallbacks().cameraWillRender.Unregister(&CameraWillRender);
    EXPECT_TRUE(device.draws.empty());
    EXPECT_EQ(s_Heard, (std::vector<std::string>{ "pre cull", "module: rendering", "pre render" }));
}

// A stand-alone render draws a disabled camera; with a replacement shader it sends no render
// messages.
TEST(CameraRendering, StandaloneRenderDrawsADisabledCameraAndReplacementSendsNoMessages)
{
    Reset reset;
    renderlooptest::RenderLoopDevice device;
    renderlooptest::Scene scene;
    Camera& camera = UnlitRendererBeforeAHeardCamera(scene);
    Shader* replacement = scene.shaders.MakeShader(shadertest::ShaderWith("Replacement", { { renderlooptest::NamedPass("replaced", nullptr) } }));
    camera.SetEnabled(false);
    scene.Render();
    EXPECT_TRUE(device.draws.empty()) << "the manager renders enabled cameras only";

    camera.StandaloneRender(0, nullptr, core::string());
    EXPECT_EQ(device.draws.size(), 1u);
    EXPECT_EQ(s_Heard, (std::vector<std::string>{ "pre cull", "pre render", "post render" }));

    s_Heard.clear();
    device.draws.clear();
    camera.StandaloneRender(0, replacement, core::string());
    EXPECT_EQ(device.draws.size(), 1u);
    EXPECT_TRUE(device.Applied("replaced"));
    EXPECT_EQ(s_Heard, (std::vector<std::string>{ "pre cull" }));
}

namespace camerarendering_tests
{
// A device whose surface is gone, as when the application is in the background.
struct LostDevice : renderlooptest::RenderLoopDevice
{
    bool IsValidState() override { return valid; }
    bool valid = false;
};
} // namespace camerarendering_tests

// A stand-alone render on a device in an invalid state draws nothing and leaves the camera able
// to render once the device is back.
TEST(CameraRendering, StandaloneRenderOnADeviceInAnInvalidStateDrawsNothing)
{
    LostDevice device;
    renderlooptest::Scene scene;
    Shader* shader = scene.shaders.MakeShader(shadertest::ShaderWith("Unlit", { { renderlooptest::NamedPass("unlit", nullptr) } }));
    scene.MakeRenderer(scene.MakeMesh(1), { scene.shaders.MakeMaterial(shader) });
    scene.camera->StandaloneRender(0, nullptr, core::string());
    EXPECT_TRUE(device.draws.empty());
    device.valid = true;
    scene.camera->StandaloneRender(0, nullptr, core::string());
    EXPECT_EQ(device.draws.size(), 1u);
}

// Layer cull distances: planar far planes (0 standing for the far clip plane) unless the camera
// culls spherically, when they go as they are.
TEST(CameraRendering, CullingParametersCarryTheLayerDistances)
{
    renderlooptest::Scene scene;
    Camera& camera = *scene.camera;
    camera.SetFar(100.0f);
    camera.SetLayerCullDistance(3, 40.0f);
    camera.SetCullingMask(0x0Fu);
    CameraCullingParameters planar;
    camera.CalculateCullingParameters(planar);
    EXPECT_EQ(planar.layerCullMode, kLayerCullPlanar);
    EXPECT_EQ(planar.cullingMask, 0x0Fu);
    EXPECT_EQ(planar.cullingPlaneCount, 6);
    const float farTerm = planar.cullingPlanes[5].distance;
    EXPECT_FLOAT_EQ(planar.layerCullDistances[0], farTerm);
    EXPECT_FLOAT_EQ(planar.layerCullDistances[3], farTerm - 60.0f);
    EXPECT_FLOAT_EQ(planar.position.z, -3.0f);

    camera.SetLayerCullSpherical(true);
    CameraCullingParameters spherical;
    camera.CalculateCullingParameters(spherical);
    EXPECT_EQ(spherical.layerCullMode, kLayerCullSpherical);
    EXPECT_EQ(spherical.layerCullDistances[0], 0.0f);
    EXPECT_EQ(spherical.layerCullDistances[3], 40.0f);
}

namespace camerarendering_tests
{
// A terrain module whose tree set has a LOD group manager of its own, at its source number.
class TreeLODTerrains : public ITerrainManager
{
public:
    void CollectTreeLODGroups(Camera&, LODGroupManager** managers, int32_t length) override
    {
        if (trees.GetSourceIndex() < length)
            managers[trees.GetSourceIndex()] = &trees;
    }
    bool SampleHeight(Object*, const Vector3f&, const Vector3f&, float&) const override { return false; }
    LODGroupManager trees{ kMemDefault };
};
} // namespace camerarendering_tests

// A destroyed camera leaves no selection behind in any LOD source: the global manager's and
// the terrains' tree sets' alike.
TEST(CameraRendering, ADestroyedCameraIsForgottenByEveryLODSource)
{
    // The object model's start makes the global manager, source 0, before any tree set takes a
    // source, as the player's start-up does.
    EnsureObjectModel();
    TreeLODTerrains terrains;
    ITerrainManager* previous = GetTerrainManager();
    SetTerrainManager(&terrains);
    {
        renderlooptest::RenderLoopDevice device;
        renderlooptest::Scene scene;
        CullResults results;
        scene.camera->Cull(results);
        ASSERT_TRUE(results.isValid);
        ASSERT_EQ(terrains.trees.GetCameraStateCount(), 1u) << "the cull asked the tree set";
        DestroyObjectHighLevel(&scene.camera->GetGameObject(), true);
        EXPECT_EQ(terrains.trees.GetCameraStateCount(), 0u);
    }
    SetTerrainManager(previous);
}

// A LOD group at the origin, size 1, level 0 (renderer A) used down to relative height 0.25 and
// level 1 (renderer B) down to 0.01: with the default 60 degree camera level 0 holds up to
// distance 3.46 and level 1 up to 86.6. The cull keeps only the renderers of the levels the
// group shows this camera, and a cross-fade's share reaches each one's render node.
TEST(CameraRendering, CullingKeepsOnlyTheRenderersOfTheSelectedLODLevels)
{
    struct Case
    {
        const char* name;
        float cameraDistance;
        float level0TransitionWidth; // fade mode 1 when above 0
        bool aVisible, bVisible;
        float aFade, bFade;
    };
    // Cross-fade: band 4 - 1 / (0.25 + 0.5 * 0.75) = 2.4, fade (4 - 3 * 1.1547) / 2.4.
    const float crossFade = (4.0f - 3.0f * 2.0f * std::tan(3.1415927f / 6.0f)) / 2.4f;
    const Case cases[] = {
        { "near: level 0", 3.0f, 0.0f, true, false, 0.0f, 0.0f },
        { "middle: level 1", 20.0f, 0.0f, false, true, 0.0f, 0.0f },
        { "beyond the last level: culled", 100.0f, 0.0f, false, false, 0.0f, 0.0f },
        { "near, fading into level 1: both", 3.0f, 0.5f, true, true, crossFade, 1.0f - crossFade },
    };
    static double s_Now = 0.0;
    LODGroupManager::SetClock([] { return s_Now; });
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        s_Now += 10.0; // a fresh selection for every cull
        renderlooptest::RenderLoopDevice device;
        renderlooptest::Scene scene;
        Shader* shader = scene.shaders.MakeShader(shadertest::ShaderWith("Unlit", { { renderlooptest::NamedPass("unlit", nullptr) } }));
        // Materials of their own: each renderer is a draw of its own, not a dynamic batch.
        MeshRenderer& a = scene.MakeRenderer(scene.MakeMesh(1), { scene.shaders.MakeMaterial(shader) });
        MeshRenderer& b = scene.MakeRenderer(scene.MakeMesh(1), { scene.shaders.MakeMaterial(shader) });
        LODGroup* group = static_cast<LODGroup*>(AddComponent(a.GetGameObject(), LODGroup::GetTypeStatic()));
        LOD levels[2];
        levels[0].screenRelativeHeight = 0.25f;
        levels[0].fadeTransitionWidth = c.level0TransitionWidth;
        levels[0].renderers.push_back(LODRendererEntry{ a.GetInstanceID() });
        levels[1].screenRelativeHeight = 0.01f;
        levels[1].renderers.push_back(LODRendererEntry{ b.GetInstanceID() });
        group->SetLODs(levels, 2);
        group->SetFadeMode(c.level0TransitionWidth > 0.0f ? 1 : 0);
        group->AwakeAfterLoad(0);
        scene.camera->GetGameObject().GetTransform().SetPosition(Vector3f(0, 0, -c.cameraDistance));

        CullResults results;
        scene.camera->Cull(results);
        ASSERT_TRUE(results.isValid);
        // The selection the cull went by is among its culling parameters: the global manager's
        // source first.
        EXPECT_FALSE(results.sceneCullParameters.lodDataSets.empty());
        ASSERT_EQ(results.visibleLODFades.size(), results.visibleRenderers.size());
        std::vector<const BaseRenderer*> expected;
        std::vector<float> expectedFades;
        if (c.aVisible)
        {
            expected.push_back(&a);
            expectedFades.push_back(c.aFade);
        }
        if (c.bVisible)
        {
            expected.push_back(&b);
            expectedFades.push_back(c.bFade);
        }
        ASSERT_EQ(std::vector<const BaseRenderer*>(results.visibleRenderers.begin(), results.visibleRenderers.end()), expected);
        const RenderNodeQueue& queue = results.GetOrCreateSharedRendererScene()->GetRenderNodeQueue();
        ASSERT_EQ(queue.GetNodeCount(), expected.size());
        for (size_t i = 0; i < expected.size(); ++i)
        {
            EXPECT_NEAR(results.visibleLODFades[i], expectedFades[i], 1e-4f);
            EXPECT_EQ(queue.GetNode(i).lodFade, results.visibleLODFades[i]);
        }
        scene.camera->Render(results, GetGlobalShaderContext(), nullptr, Camera::kRenderSetViewport);
        EXPECT_EQ(device.draws.size(), expected.size());
    }
    LODGroupManager::SetClock(nullptr);
}

// Setting a camera up publishes its view to billboard shaders, and the face-camera-position
// keyword follows the quality level (off without quality settings), whatever was set before.
TEST(CameraRendering, SettingUpACameraPublishesItsBillboardView)
{
    renderlooptest::RenderLoopDevice device;
    renderlooptest::Scene scene;
    const int32_t keyword = ShaderKeywordRegistry::FindOrAdd("BILLBOARD_FACE_CAMERA_POS");
    int params = -1;
    ASSERT_TRUE(FindBuiltinVectorParam("orvex_BillboardCameraParams", &params));
    ShaderKeywordSet& keywords = GetGlobalShaderContext().keywords;
    const bool before = keywords.IsEnabled(keyword);
    const QualitySettings* quality = GetQualitySettingsIfExists();
    const bool wanted = quality != nullptr && quality->GetCurrent().billboardsFaceCameraPosition;
    if (wanted)
        keywords.Disable(keyword);
    else
        keywords.Enable(keyword);
    scene.camera->GetGameObject().GetTransform().SetPosition(Vector3f(1, 2, -3));
    scene.camera->SetupRender(GetGlobalShaderContext(), scene.camera->GetRenderMatrices(), 0);
    EXPECT_EQ(keywords.IsEnabled(keyword), wanted);
    // The mirrored view planar reflections read: y turned over, then the camera's own view
    // (looking down +z from (1, 2, -3)), so world (0, 1, 0) is seen at (0, -1, 0).
    const ShaderPropertySheet& properties = GetGlobalShaderContext().properties;
    const int reflection = properties.FindPropertyIndex(FastPropertyName::IndexOf("_Reflection"), kShaderPropMatrix);
    ASSERT_GE(reflection, 0);
    const Vector3f mirrored = properties.GetMatrix(reflection).MultiplyPoint3(Vector3f(0, 1, 0));
    EXPECT_FLOAT_EQ(mirrored.x, -1.0f);
    EXPECT_FLOAT_EQ(mirrored.y, -3.0f);
    EXPECT_FLOAT_EQ(mirrored.z, 3.0f);
    const float* v = device.GetBuiltinParamValues().GetVector(params);
    EXPECT_EQ(std::vector<float>(v, v + 3), (std::vector<float>{ 1, 2, -3 }));
    EXPECT_FLOAT_EQ(v[3], ComputeBillboardCameraAxes(scene.camera->GetWorldToCameraMatrix()).angle);
    if (before)
        keywords.Enable(keyword);
    else
        keywords.Disable(keyword);
}

// A renderer moved after the frame's renderer update (a script rendering a camera itself, a
// probe rendering its faces) is culled where it is now.
TEST(CameraRendering, ACullSeesRenderersWhereTheyWereMovedSinceTheFramesUpdate)
{
    renderlooptest::RenderLoopDevice device;
    renderlooptest::Scene scene;
    Shader* shader = scene.shaders.MakeShader(shadertest::ShaderWith("Unlit", { { renderlooptest::NamedPass("unlit", nullptr) } }));
    MeshRenderer& renderer = scene.MakeRenderer(scene.MakeMesh(1), { scene.shaders.MakeMaterial(shader) }, Vector3f(0, 0, 2));
    UpdateRendererSceneTransforms();
    auto seen = [&] {
        CullResults results;
        scene.camera->Cull(results);
        const auto& visible = results.visibleRenderers;
        return std::find(visible.begin(), visible.end(), &renderer) != visible.end();
    };
    EXPECT_TRUE(seen());
    // Behind the camera (at z -3, looking along +z), then back in front.
    renderer.GetGameObject().GetTransform().SetPosition(Vector3f(0, 0, -20));
    EXPECT_FALSE(seen());
    renderer.GetGameObject().GetTransform().SetPosition(Vector3f(0, 0, 2));
    EXPECT_TRUE(seen());
}

// The keyword of a floating-point target follows the target each camera set-up finds.
TEST(CameraRendering, SettingUpACameraTellsShadersWhetherItsTargetIsFloatingPoint)
{
    renderlooptest::RenderLoopDevice device;
    renderlooptest::Scene scene;
    const int32_t keyword = ShaderKeywordRegistry::FindOrAdd("ORVEX_HDR_ON");
    ShaderKeywordSet& keywords = GetGlobalShaderContext().keywords;
    const bool before = keywords.IsEnabled(keyword);
    struct Case
    {
        const char* name;
        int32_t format; // -1: the screen
        bool keywordBefore;
        bool expected;
    };
    const Case cases[] = {
        { "half-float target", 2, false, true },
        { "8-bit target", 0, true, false },
        { "the screen", -1, true, false },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        RenderTexture* target = nullptr;
        if (c.format >= 0)
        {
            target = Object::Produce<RenderTexture>();
            target->SetWidth(4);
            target->SetHeight(4);
            target->SetColorFormat(c.format);
        }
        scene.camera->SetCurrentTargetTexture(target);
        if (c.keywordBefore)
            keywords.Enable(keyword);
        else
            keywords.Disable(keyword);
        scene.camera->SetupRender(GetGlobalShaderContext(), scene.camera->GetRenderMatrices(), 0);
        EXPECT_EQ(keywords.IsEnabled(keyword), c.expected);
        scene.camera->SetCurrentTargetTexture(nullptr);
        if (target != nullptr)
            DestroyObjectHighLevel(target, true);
    }
    if (before)
        keywords.Enable(keyword);
    else
        keywords.Disable(keyword);
}

namespace camerarendering_tests
{
double s_TimeClock = 0.0;

// A time manager on a fake clock in the global slot for the scope.
struct FrameClock
{
    FrameClock() : previous(GetGameManager(kTimeManagerSlot)), time((SetElapsedSecondsFunction([] { return s_TimeClock; }), s_TimeClock = 10.0, kMemDefault))
    {
        time.ResetToDefaults();
        SetGameManager(kTimeManagerSlot, &time);
    }
    ~FrameClock()
    {
        SetGameManager(kTimeManagerSlot, previous);
        SetElapsedSecondsFunction(nullptr);
    }
    void Frame(double seconds)
    {
        s_TimeClock += seconds;
        time.Update();
    }
    Object* previous;
    TimeManager time;
};

// The built-in time values, as a program's parameters read them: the same lookup a pass makes.
struct BuiltinValues : ParamValueSource
{
    int GetValue(int nameID, const ValueParameter&, const uint8_t** data) override
    {
        const PropertyValueRef found = LookupVectorProperty(nullptr, &GetGlobalShaderContext().properties, FastPropertyName(nameID));
        if (found.source != kPropertyFromBuiltin)
            return 0;
        *data = static_cast<const uint8_t*>(found.value);
        return 1;
    }
    bool GetTextureSlot(const TextureParameter&, GfxTextureBinding&) override { return false; }
};
} // namespace camerarendering_tests

// Each camera set-up writes the frame's time into the device's built-ins, so two frames at
// different times give time-animated shaders different values.
// The scene's fog and ambient colours reach the shaders as they are when a camera sets up, also
// when they changed since the scene applied its settings.
TEST(CameraRendering, SettingUpACameraWritesTheScenesFogAndAmbientAsTheyAreNow)
{
    renderlooptest::RenderLoopDevice device;
    renderlooptest::Scene scene;
    RenderSettings* settings = scene.shaders.Keep(Object::Produce<RenderSettings>());
    settings->ResetToDefaults();
    Object* previous = GetGameManager(kRenderSettingsSlot);
    SetGameManager(kRenderSettingsSlot, settings);
    int fogColor = -1, fogParams = -1, ambientSky = -1;
    ASSERT_TRUE(FindBuiltinVectorParam("orvex_FogColor", &fogColor));
    ASSERT_TRUE(FindBuiltinVectorParam("orvex_FogParams", &fogParams));
    ASSERT_TRUE(FindBuiltinVectorParam("orvex_AmbientSky", &ambientSky));
    settings->m_Fog = true;
    settings->m_FogMode = 1;
    settings->m_LinearFogStart = 10.0f;
    settings->m_LinearFogEnd = 30.0f;
    settings->m_FogColor = ColorRGBA(0.25f, 0.5f, 0.75f, 1.0f);
    settings->m_AmbientSkyColor = ColorRGBA(0.5f, 0.25f, 1.0f, 1.0f);
    scene.camera->SetupRender(GetGlobalShaderContext(), scene.camera->GetRenderMatrices(), 0);
    const BuiltinShaderParamValues& values = device.GetBuiltinParamValues();
    const float* fog = values.GetVector(fogColor);
    EXPECT_EQ(std::vector<float>(fog, fog + 3), (std::vector<float>{ 0.25f, 0.5f, 0.75f }));
    EXPECT_FLOAT_EQ(values.GetVector(fogParams)[2], -1.0f / 20.0f) << "linear fog over 10 to 30";
    EXPECT_FLOAT_EQ(values.GetVector(fogParams)[3], 30.0f / 20.0f);
    const float* sky = values.GetVector(ambientSky);
    EXPECT_EQ(std::vector<float>(sky, sky + 3), (std::vector<float>{ 0.5f, 0.25f, 1.0f }));
    EXPECT_TRUE(GetGlobalShaderContext().keywords.IsEnabled(ShaderKeywordRegistry::FindOrAdd("FOG_LINEAR")));
    settings->SetUseFog(false);
    SetGameManager(kRenderSettingsSlot, previous);
}

TEST(CameraRendering, SettingUpACameraWritesTheFramesTime)
{
    renderlooptest::RenderLoopDevice device;
    renderlooptest::Scene scene;
    FrameClock clock;
    int time = -1, sinTime = -1;
    ASSERT_TRUE(FindBuiltinVectorParam("_Time", &time));
    ASSERT_TRUE(FindBuiltinVectorParam("_SinTime", &sinTime));
    std::vector<float> seen;
    for (int frame = 0; frame < 2; ++frame)
    {
        clock.Frame(0.5);
        scene.camera->SetupRender(GetGlobalShaderContext(), scene.camera->GetRenderMatrices(), 0);
        const float t = static_cast<float>(clock.time.GetTimeSinceLevelLoad());
        const float* v = device.GetBuiltinParamValues().GetVector(time);
        SCOPED_TRACE(frame);
        EXPECT_EQ(std::vector<float>(v, v + 4), (std::vector<float>{ t / 20.0f, t, 2.0f * t, 3.0f * t }));
        EXPECT_FLOAT_EQ(device.GetBuiltinParamValues().GetVector(sinTime)[3], std::sin(t));
        seen.push_back(v[1]);
    }
    EXPECT_GT(seen[1], seen[0]);
}

class CameraRenderingGLES : public gfxtest::ProgramDrawingGLES
{
};

// A shader that scrolls by "_Time" draws a different frame after the camera is set up at a
// later time.
TEST_F(CameraRenderingGLES, AShaderScrollingByTimeMovesFromFrameToFrame)
{
    cameratest::CameraObjects cameras;
    Camera& camera = cameras.Make(0);
    FrameClock clock;
    BuiltinValues values;
    const std::string glsl = std::string("#version 300 es\nuniform highp mat4 orvex_MatrixVP;\n#ifdef VERTEX\nin highp vec4 _glesVertex;\n"
                                         "in highp vec4 _glesMultiTexCoord0;\nout highp vec2 uv;\n"
                                         "void main() { uv = _glesMultiTexCoord0.xy; gl_Position = orvex_MatrixVP * _glesVertex; }\n#endif\n"
                                         "#ifdef FRAGMENT\nuniform highp vec4 _Time;\nin highp vec2 uv;\nout highp vec4 fragColor;\n"
                                         "void main() { fragColor = vec4(fract(uv.x + _Time.y), 0.0, 0.0, 1.0); }\n#endif\n");
    std::vector<std::vector<uint8_t>> frames;
    for (int frame = 0; frame < 2; ++frame)
    {
        clock.Frame(0.25);
        camera.SetupRender(GetGlobalShaderContext(), camera.GetRenderMatrices(), 0);
        frames.push_back(DrawWith(
            8, 1, glsl, 0, [&](uint32_t channelMask) { gfxtest::DrawFullScreenQuad(*m_Device, channelMask); }, &values));
    }
    // The red ramp has moved along by the time between the frames.
    EXPECT_NE(frames[0], frames[1]);
    const float t = static_cast<float>(clock.time.GetTimeSinceLevelLoad());
    const float expected = std::fmod(0.5f / 8.0f + t, 1.0f) * 255.0f;
    EXPECT_NEAR(frames[1][0], expected, 3.0f);
}

// A camera drawing into a target texture that was released and made again draws the next
// frame into the texture's new surfaces: the texture stays the camera's target.
TEST_F(CameraRenderingGLES, AFrameDrawsIntoATargetTextureReleasedAndMadeAgain)
{
    constexpr int kSize = 8;
    renderlooptest::Scene scene;
    RenderTexture* target = scene.shaders.Keep(Object::Produce<RenderTexture>());
    target->SetWidth(kSize);
    target->SetHeight(kSize);
    target->SetDepthFormat(DepthFormatFromBits(24));
    ASSERT_TRUE(target->Create());
    scene.camera->SetClearFlags(kCameraClearSolidColor);
    scene.camera->SetTargetTexture(target);
    auto frame = [&](const ColorRGBA& background) {
        scene.camera->SetBackgroundColor(background);
        GetCameraManager().RenderOffscreenCameras();
        EXPECT_TRUE(RenderTexture::SetActive(target));
        std::vector<uint8_t> pixels(static_cast<size_t>(kSize) * kSize * 4, 0);
        ImageReference image(kSize, kSize, kSize * 4, kTexFormatRGBA32, pixels.data());
        EXPECT_TRUE(m_Device->ReadPixelsToImage(image, 0, 0, kSize, kSize, 0, 0));
        RenderTexture::SetActive(nullptr);
        return std::vector<int>{ pixels[0], pixels[1], pixels[2] };
    };
    EXPECT_EQ(frame(ColorRGBA(1, 0, 0, 1)), (std::vector<int>{ 255, 0, 0 }));
    target->Release();
    ASSERT_TRUE(target->Create());
    EXPECT_EQ(scene.camera->GetTargetTexture(), target);
    EXPECT_EQ(frame(ColorRGBA(0, 1, 0, 1)), (std::vector<int>{ 0, 255, 0 }));
}

// A camera's cull computes the script culling groups' states with the scene cull: its own
// groups hear which spheres it sees, another camera's groups only get their distance bands.
TEST(CameraRendering, ACullTellsItsCullingGroupsWhichSpheresItSees)
{
    renderlooptest::RenderLoopDevice device;
    renderlooptest::Scene scene;
    Shader* shader = scene.shaders.MakeShader(shadertest::ShaderWith("Unlit", { { renderlooptest::NamedPass("unlit", nullptr) } }));
    scene.MakeRenderer(scene.MakeMesh(1), { scene.shaders.MakeMaterial(shader) }, Vector3f(0, 0, 2));
    cullinggrouptest::CullingGroupScope groups;
    const int32_t camera = scene.camera->GetInstanceID();
    // The camera stands at z -3 looking along +z: the first sphere is in view, the second behind.
    groups.Make({ Sphere(Vector3f(0, 0, 2), 0.5f), Sphere(Vector3f(0, 0, -20), 0.5f) }, camera);
    CullingGroup* elsewhere = groups.Make({ Sphere(Vector3f(0, 0, 5), 1.0f) }, camera + 1000, { 2.0f, 10.0f });
    elsewhere->SetReferencePoint(Vector3f(0, 0, 0));
    CullResults results;
    scene.camera->Cull(results);
    ASSERT_TRUE(results.isValid);
    ASSERT_EQ(cullinggrouptest::Sent().size(), 2u);
    EXPECT_EQ(cullinggrouptest::Sent()[0].group, groups.ObjectOf(0));
    ASSERT_EQ(cullinggrouptest::Sent()[0].events.size(), 1u);
    EXPECT_EQ(cullinggrouptest::Sent()[0].events[0].index, 0);
    EXPECT_EQ(cullinggrouptest::Sent()[0].events[0].previousState, 0);
    EXPECT_EQ(cullinggrouptest::Sent()[0].events[0].currentState, 0x80);
    EXPECT_TRUE(cullinggrouptest::Sent()[1].events.empty());
    // 25 - 1 lies between 4 and 100: band 1, not visible, no events of its own.
    EXPECT_EQ(elsewhere->GetCurrentStates()[0], 1);
}

// A culling-group handler runs before the scene cull: a renderer it disables or moves out of
// view is left out of that same cull's visible list, which the render loop draws from.
struct GroupHandlerCase
{
    const char* name;
    std::function<void(MeshRenderer&)> handler;
};

class CameraRenderingGroupHandler : public ::testing::TestWithParam<GroupHandlerCase>
{
};

TEST_P(CameraRenderingGroupHandler, TheRendererItTakesAwayIsNotInTheSameCullsVisibleList)
{
    renderlooptest::RenderLoopDevice device;
    renderlooptest::Scene scene;
    Shader* shader = scene.shaders.MakeShader(shadertest::ShaderWith("Unlit", { { renderlooptest::NamedPass("unlit", nullptr) } }));
    Material* material = scene.shaders.MakeMaterial(shader);
    MeshRenderer& kept = scene.MakeRenderer(scene.MakeMesh(1), { material }, Vector3f(0, 0, 2));
    MeshRenderer& taken = scene.MakeRenderer(scene.MakeMesh(1), { material }, Vector3f(0.5f, 0, 2));
    cullinggrouptest::CullingGroupScope groups;
    // The camera stands at z -3 looking along +z: the sphere is in view, so it becomes visible.
    groups.Make({ Sphere(Vector3f(0, 0, 2), 0.5f) }, scene.camera->GetInstanceID());
    const GroupHandlerCase& c = GetParam();
    cullinggrouptest::Handler() = [&](ScriptObject*) { c.handler(taken); };
    CullResults results;
    scene.camera->Cull(results);
    ASSERT_TRUE(results.isValid);
    // The sphere's change to visible is the first batch the handler hears.
    ASSERT_FALSE(cullinggrouptest::Sent().empty());
    ASSERT_EQ(cullinggrouptest::Sent()[0].events.size(), 1u);
    const std::vector<BaseRenderer*> visible(results.visibleRenderers.begin(), results.visibleRenderers.end());
    EXPECT_NE(std::find(visible.begin(), visible.end(), &kept), visible.end());
    EXPECT_EQ(std::find(visible.begin(), visible.end(), &taken), visible.end());
    EXPECT_EQ(visible.size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(CameraRendering, CameraRenderingGroupHandler,
                         ::testing::Values(GroupHandlerCase{ "Disables", [](MeshRenderer& r) { r.SetEnabled(false); } },
                                           GroupHandlerCase{ "MovesBehindTheCamera",
                                                             [](MeshRenderer& r) {
                                                                 r.GetGameObject().GetTransform().SetPosition(Vector3f(0, 0, -20));
                                                             } }),
                         [](const ::testing::TestParamInfo<GroupHandlerCase>& info) { return std::string(info.param.name); });

namespace camerarendering_tests
{
// What the after-cull list showed: the renderers of the visible nodes, list by list.
std::vector<BaseRenderer*> s_SeenAfterCull;
std::vector<std::vector<BaseRenderer*>> s_OtherListsAfterCull;
void RecordCullingResults(const SceneCullingOutput& culled, const SceneNodeLists& lists, const CulledRendererLists& others)
{
    for (int32_t list = 0; list < kCulledRendererListCount; ++list)
        s_OtherListsAfterCull.emplace_back(others.visible[list], others.visible[list] + others.counts[list]);
    for (int32_t list = 0; list < kSceneNodeListCount; ++list)
        for (int32_t k = 0; k < culled.counts[list]; ++k)
            s_SeenAfterCull.push_back(lists.nodes[culled.visible[list][k]].renderer);
}
MeshRenderer* s_MovedAfterCull = nullptr;
std::vector<float> s_PreparedAtX;
void MoveAfterCull(const SceneCullingOutput&, const SceneNodeLists&, const CulledRendererLists&)
{
    s_MovedAfterCull->GetGameObject().GetTransform().SetPosition(Vector3f(0.25f, 0, 0));
}
void RecordPreparedPositions(BaseRenderer* const* renderers, uint32_t count, Camera*, const Matrix4x4f&)
{
    for (uint32_t i = 0; i < count; ++i)
        s_PreparedAtX.push_back(renderers[i]->GetRendererData().worldMatrix.GetPosition().x);
}
} // namespace camerarendering_tests

// A renderer that an after-cull module moves, with no will-render handler anywhere, reaches its
// type's prepare callbacks and the draw where it was moved.
TEST(CameraRendering, ARendererMovedAfterTheCullIsPreparedAndDrawnWhereItWasMoved)
{
    renderlooptest::RenderLoopDevice device;
    renderlooptest::Scene scene;
    Shader* shader = scene.shaders.MakeShader(shadertest::ShaderWith("Unlit", { { renderlooptest::NamedPass("unlit", nullptr) } }));
    MeshRenderer& renderer = scene.MakeRenderer(scene.MakeMesh(1), { scene.shaders.MakeMaterial(shader) });
    UpdateRendererSceneTransforms();
    s_MovedAfterCull = &renderer;
    s_PreparedAtX.clear();
    GlobalCallbacks& callbacks = GetGlobalCallbacks();
    callbacks.cullingResultsReady.Register(&MoveAfterCull);
    callbacks.rendererTypeCallbacks[kRendererMesh].Register(&RecordPreparedPositions);
    scene.camera->StandaloneRender(0, nullptr, core::string());
    callbacks.rendererTypeCallbacks[kRendererMesh].Unregister(&RecordPreparedPositions);
    callbacks.cullingResultsReady.Unregister(&MoveAfterCull);
    s_MovedAfterCull = nullptr;
    EXPECT_EQ(s_PreparedAtX, std::vector<float>{ 0.25f });
    ASSERT_EQ(device.draws.size(), 1u);
    EXPECT_FLOAT_EQ(device.draws[0].world.GetPosition().x, 0.25f);
}

namespace camerarendering_tests
{
std::vector<BaseRenderer*> s_SplitPrepared;
void RecordSplitPrepared(BaseRenderer* const* renderers, uint32_t count, Camera*, const Matrix4x4f&) { s_SplitPrepared.insert(s_SplitPrepared.end(), renderers, renderers + count); }

// A job queue with workers for the scope, unless the program has one already.
struct ScopedSplitWorkers
{
    ScopedSplitWorkers() : own(!HasJobQueue())
    {
        if (own)
            CreateJobQueue("Camera rendering tests", "Worker Thread", 3);
    }
    ~ScopedSplitWorkers()
    {
        if (own)
            DestroyJobQueue();
    }
    bool own;
};

// The split tests' scene: count renderers of one unlit mesh, every listenerEvery-th of them with
// a listener that wants "OnWillRenderObject", their transforms brought up to date; the first
// inView of them (all by default) ahead of the camera, the others behind it.
void MakeSplitScene(renderlooptest::Scene& scene, int count, int listenerEvery, int inView = -1)
{
    Shader* shader = scene.shaders.MakeShader(shadertest::ShaderWith("Unlit", { { renderlooptest::NamedPass("unlit", nullptr) } }));
    Material* material = scene.shaders.MakeMaterial(shader);
    Mesh* mesh = scene.MakeMesh(1);
    for (int i = 0; i < count; ++i)
    {
        MeshRenderer& renderer = scene.MakeRenderer(mesh, { material }, inView < 0 || i < inView ? Vector3f(0, 0, 0) : Vector3f(0, 0, -10));
        if (i % listenerEvery == 0)
            AddComponent(renderer.GetGameObject(), CameraRenderingTestsListener::GetTypeStatic());
    }
    UpdateRendererSceneTransforms();
}

struct ScopedSplitPrepareRecorder
{
    ScopedSplitPrepareRecorder()
    {
        s_SplitPrepared.clear();
        GetGlobalCallbacks().rendererTypeCallbacks[kRendererMesh].Register(&RecordSplitPrepared);
    }
    ~ScopedSplitPrepareRecorder()
    {
        GetGlobalCallbacks().rendererTypeCallbacks[kRendererMesh].Unregister(&RecordSplitPrepared);
        s_SplitPrepared.clear();
    }
};
} // namespace camerarendering_tests

// The post-cull split runs over ranges of the visible renderers on the workers; its lists keep
// the visible order across the ranges: the will-render list (each of its renderers hears
// "OnWillRenderObject" once) and the mesh type's list its prepare callback receives.
TEST(CameraRendering, ThePostCullSplitKeepsTheVisibleOrderAcrossItsRanges)
{
    Reset reset;
    ScopedSplitWorkers workers;
    renderlooptest::RenderLoopDevice device;
    renderlooptest::Scene scene;
    // Three ranges' worth: more than twice the least range size.
    constexpr int kRenderers = 1201;
    MakeSplitScene(scene, kRenderers, 3);
    ScopedSplitPrepareRecorder recorder;
    CullResults results;
    scene.camera->Cull(results);
    ASSERT_TRUE(results.isValid);
    ASSERT_EQ(results.visibleRenderers.size(), size_t(kRenderers));
    std::vector<BaseRenderer*> visible(results.visibleRenderers.begin(), results.visibleRenderers.end());
    std::vector<BaseRenderer*> wanting;
    for (BaseRenderer* renderer : visible)
        if (static_cast<MeshRenderer*>(renderer)->GetGameObject().QueryComponent<CameraRenderingTestsListener>() != nullptr)
            wanting.push_back(renderer);
    EXPECT_EQ(wanting.size(), size_t((kRenderers + 2) / 3));
    EXPECT_EQ(std::vector<BaseRenderer*>(results.willRenderObjects.begin(), results.willRenderObjects.end()), wanting);
    EXPECT_EQ(std::count(s_Heard.begin(), s_Heard.end(), std::string("will render")), std::ptrdiff_t(wanting.size()));
    EXPECT_EQ(s_SplitPrepared, visible);
}

// The split cuts each list's visible renderers, not all of its renderers, into ranges of at
// least 500: many renderers with few in view make one range, and the will-render list holds the
// visible ones that want it whatever the cut.
TEST(CameraRendering, ThePostCullSplitCutsTheVisibleRenderersIntoRanges)
{
    struct Case
    {
        const char* name;
        int visible;
        int32_t ranges;
    };
    const Case cases[] = {
        { "none in view", 0, 0 },
        { "a few in view", 10, 1 },
        { "two ranges' worth", 700, 2 },
        { "all in view", 1201, 3 },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Reset reset;
        ScopedSplitWorkers workers;
        renderlooptest::RenderLoopDevice device;
        renderlooptest::Scene scene;
        constexpr int kRenderers = 1201;
        MakeSplitScene(scene, kRenderers, 1, c.visible);
        CullResults results;
        scene.camera->Cull(results);
        ASSERT_TRUE(results.isValid);
        ASSERT_EQ(results.visibleCounts[kCullDynamicRenderers], c.visible);
        EXPECT_EQ(results.postCullSplitRanges[kCullDynamicRenderers], c.ranges);
        EXPECT_EQ(results.willRenderObjects.size(), size_t(c.visible));
        EXPECT_EQ(std::vector<BaseRenderer*>(results.willRenderObjects.begin(), results.willRenderObjects.end()),
                  std::vector<BaseRenderer*>(results.visibleRenderers.begin(), results.visibleRenderers.end()));
    }
}

namespace camerarendering_tests
{
CullResults* s_SplitResults = nullptr;
std::vector<size_t> s_SplitListsAfterCull;
size_t s_ActiveLightsAfterCull = 0;
void ReadSplitAfterCull(const SceneCullingOutput&, const SceneNodeLists&, const CulledRendererLists&)
{
    CompleteJobFence(s_SplitResults->postCullSplit);
    s_SplitListsAfterCull = { s_SplitResults->willRenderObjects.size(), s_SplitResults->visibleByRendererType[kRendererMesh].size() };
    s_ActiveLightsAfterCull = s_SplitResults->activeLights.size();
}
struct ScopedSplitReader
{
    explicit ScopedSplitReader(CullResults& results)
    {
        s_SplitResults = &results;
        s_SplitListsAfterCull.clear();
        GetGlobalCallbacks().cullingResultsReady.Register(&ReadSplitAfterCull);
    }
    ~ScopedSplitReader()
    {
        GetGlobalCallbacks().cullingResultsReady.Unregister(&ReadSplitAfterCull);
        s_SplitResults = nullptr;
    }
};
} // namespace camerarendering_tests

// The split is under way before the after-cull list runs: a module there that waits for it
// reads its lists filled, the will-render list and the mesh type's list.
TEST(CameraRendering, TheAfterCullListRunsOnceThePostCullSplitIsScheduled)
{
    Reset reset;
    ScopedSplitWorkers workers;
    renderlooptest::RenderLoopDevice device;
    renderlooptest::Scene scene;
    constexpr int kRenderers = 1001;
    MakeSplitScene(scene, kRenderers, 2);
    ScopedSplitPrepareRecorder recorder;
    CullResults results;
    {
        ScopedSplitReader reader(results);
        scene.camera->Cull(results);
    }
    ASSERT_TRUE(results.isValid);
    EXPECT_EQ(s_SplitListsAfterCull, (std::vector<size_t>{ size_t((kRenderers + 1) / 2), size_t(kRenderers) }));
}

// The after-cull list runs once the camera's lights are culled: a module there reads the light
// in front of the camera among the active ones.
TEST(CameraRendering, TheAfterCullListRunsOnceTheLightsAreCulled)
{
    renderlooptest::RenderLoopDevice device;
    shadowtest::ShadowScene scene;
    scene.AddLight(kLightPoint, Vector3f(0, 0, 7), Vector3f(0, 0, 1), 1.0f, 0);
    CullResults results;
    s_ActiveLightsAfterCull = 0;
    {
        ScopedSplitReader reader(results);
        scene.camera->Cull(results);
    }
    ASSERT_TRUE(results.isValid);
    ASSERT_EQ(1u, results.activeLights.size());
    EXPECT_EQ(1u, s_ActiveLightsAfterCull);
}

// A stand-alone render hands the culled camera to the perform-render function it is given, in
// place of the render loops; without one the loops draw.
TEST(CameraRendering, AStandaloneRenderHandsTheCameraToItsPerformRenderFunction)
{
    renderlooptest::RenderLoopDevice device;
    renderlooptest::Scene scene;
    Shader* shader = scene.shaders.MakeShader(shadertest::ShaderWith("Unlit", { { renderlooptest::NamedPass("unlit", nullptr) } }));
    scene.MakeRenderer(scene.MakeMesh(1), { scene.shaders.MakeMaterial(shader) });
    UpdateRendererSceneTransforms();
    struct Recording : Camera::PerformRenderFunction
    {
        void Perform(Camera& camera, int32_t renderPath, CullResults& results) override
        {
            cameras.push_back(&camera);
            paths.push_back(renderPath);
            visible.push_back(results.visibleRenderers.size());
        }
        std::vector<Camera*> cameras;
        std::vector<int32_t> paths;
        std::vector<size_t> visible;
    } recording;
    Camera& camera = *scene.camera;
    camera.StandaloneRender(0, nullptr, core::string(), &recording);
    EXPECT_EQ(recording.cameras, std::vector<Camera*>{ &camera });
    EXPECT_EQ(recording.paths, std::vector<int32_t>{ camera.CalculateRenderingPath() });
    EXPECT_EQ(recording.visible, std::vector<size_t>{ 1 });
    EXPECT_TRUE(device.draws.empty()) << "the loops do not run";
    camera.StandaloneRender(0, nullptr, core::string());
    EXPECT_EQ(device.draws.size(), 1u);
    EXPECT_EQ(recording.cameras.size(), 1u);
}

// A module on the after-cull list hears each cull of a stand-alone render with what the camera
// sees: the renderer in front of it, not the one behind it.
TEST(CameraRendering, TheAfterCullListSeesTheRenderersTheCameraSees)
{
    renderlooptest::RenderLoopDevice device;
    renderlooptest::Scene scene;
    Shader* shader = scene.shaders.MakeShader(shadertest::ShaderWith("Unlit", { { renderlooptest::NamedPass("unlit", nullptr) } }));
    MeshRenderer& seen = scene.MakeRenderer(scene.MakeMesh(1), { scene.shaders.MakeMaterial(shader) });
    MeshRenderer& behind = scene.MakeRenderer(scene.MakeMesh(1), { scene.shaders.MakeMaterial(shader) }, Vector3f(0, 0, -10));
    s_SeenAfterCull.clear();
    s_OtherListsAfterCull.clear();
    GetGlobalCallbacks().cullingResultsReady.Register(&RecordCullingResults);
    scene.camera->StandaloneRender(0, nullptr, core::string());
    GetGlobalCallbacks().cullingResultsReady.Unregister(&RecordCullingResults);
    EXPECT_EQ(s_SeenAfterCull, (std::vector<BaseRenderer*>{ &seen }));
    EXPECT_EQ(std::count(s_SeenAfterCull.begin(), s_SeenAfterCull.end(), &behind), 0);
    EXPECT_EQ(device.draws.size(), 1u);
}

// The after-cull list hears the intermediate renderers too, each in its own list: a mesh queued
// for every camera ahead of the camera, one queued for this camera ahead and one behind it.
TEST(CameraRendering, TheAfterCullListSeesTheVisibleIntermediateRenderersOfEachList)
{
    renderlooptest::RenderLoopDevice device;
    renderlooptest::Scene scene;
    Shader* shader = scene.shaders.MakeShader(shadertest::ShaderWith("Unlit", { { renderlooptest::NamedPass("unlit", nullptr) } }));
    Material* material = scene.shaders.MakeMaterial(shader);
    InitializeIntermediateRendererPools(nullptr);
    Matrix4x4f ahead, behind;
    ahead.SetTranslate(Vector3f(0, 0, 1));
    behind.SetTranslate(Vector3f(0, 0, -20));
    Mesh* mesh = scene.MakeMesh(1);
    // The scene-wide list and the after-cull list are left as they were found.
    struct Restore
    {
        ~Restore()
        {
            GetGlobalCallbacks().cullingResultsReady.Unregister(&RecordCullingResults);
            GetSceneIntermediateRenderers().Clear(0);
        }
    } restore;
    BaseRenderer* shared = MeshIntermediateRenderer::Create(ahead, mesh, material->GetInstanceID(), 0, 0, false, 0, &GetSceneIntermediateRenderers());
    BaseRenderer* own = MeshIntermediateRenderer::Create(ahead, mesh, material->GetInstanceID(), 0, 0, false, 0, &scene.camera->GetIntermediateRenderers());
    ASSERT_NE(MeshIntermediateRenderer::Create(behind, mesh, material->GetInstanceID(), 0, 0, false, 0, &scene.camera->GetIntermediateRenderers()),
              nullptr);
    ASSERT_NE(shared, nullptr);
    ASSERT_NE(own, nullptr);
    s_SeenAfterCull.clear();
    s_OtherListsAfterCull.clear();
    GetGlobalCallbacks().cullingResultsReady.Register(&RecordCullingResults);
    scene.camera->StandaloneRender(0, nullptr, core::string());
    ASSERT_EQ(s_OtherListsAfterCull.size(), size_t(kCulledRendererListCount));
    EXPECT_EQ(s_OtherListsAfterCull[kCulledSceneIntermediates], std::vector<BaseRenderer*>{ shared });
    EXPECT_EQ(s_OtherListsAfterCull[kCulledCameraIntermediates], std::vector<BaseRenderer*>{ own });
    EXPECT_TRUE(s_OtherListsAfterCull[kCulledTerrainRenderers].empty());
}

namespace camerarendering_tests
{
struct ScissorRecordingDevice : renderlooptest::RenderLoopDevice
{
    void SetScissorRect(const RectInt& rect) override
    {
        renderlooptest::RenderLoopDevice::SetScissorRect(rect);
        scissors.push_back(rect);
    }
    std::vector<RectInt> scissors;
};
} // namespace camerarendering_tests

// The clear of a camera covering the upper right quarter of the 64 x 64 screen is cut to its
// rectangle; with a VR device its eye texture holds the picture from the corner, and the clear
// starts at 0, 0.
TEST(CameraRendering, TheClearStartsAtTheCornerWithAVRDevice)
{
    struct Case
    {
        bool vr;
        RectInt expected;
    };
    const Case cases[] = { { false, RectInt{ 32, 32, 32, 32 } }, { true, RectInt{ 0, 0, 32, 32 } } };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.vr);
        ScissorRecordingDevice device;
        renderlooptest::Scene scene;
        scene.camera->SetNormalizedViewportRect(Rectf(0.5f, 0.5f, 0.5f, 0.5f));
        std::optional<gfxtest::ScopedTestVRDevice> vr;
        if (c.vr)
        {
            // Eye textures the size of the screen.
            vr.emplace();
            vr->device.eyeWidth = vr->device.eyeHeight = 64;
        }
        scene.camera->ClearNoSkybox(false);
        ASSERT_EQ(device.scissors.size(), 1u);
        const RectInt& got = device.scissors[0];
        EXPECT_TRUE(got == c.expected) << got.x << "," << got.y << " " << got.width << "x" << got.height;
    }
}

namespace camerarendering_tests
{
// The statistics' clock, moved on by the device's clears alone.
int64_t s_StatsNow = 0;
int64_t StatsNow() { return s_StatsNow; }
struct ScopedStatsClock
{
    ScopedStatsClock()
    {
        s_StatsNow = 1000;
        SetGfxStatsClock(&StatsNow);
    }
    ~ScopedStatsClock() { SetGfxStatsClock(nullptr); }
};
// A clear that takes 750 ticks, and what follows it none.
struct SlowClearDevice : renderlooptest::RenderLoopDevice
{
    void Clear(uint32_t flags, const float color[4], float depth, int stencil) override
    {
        renderlooptest::RenderLoopDevice::Clear(flags, color, depth, stencil);
        s_StatsNow += 750;
    }
};
} // namespace camerarendering_tests

// Each clear the camera makes is a timed span of the device's statistics: its ticks are added to
// the frame's clear time; a camera that clears nothing adds nothing.
TEST(CameraRendering, TheClearsDurationIsAddedToTheDevicesStatistics)
{
    struct Case
    {
        uint32_t clearFlags;
        bool colorOnly;
        int clears;
        int64_t expected;
    };
    const Case cases[] = {
        { kCameraClearSolidColor, false, 1, 750 },
        { kCameraClearSolidColor, false, 2, 1500 },
        { kCameraClearDepth, true, 1, 0 },
        { kCameraClearNothing, false, 1, 0 },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.clearFlags << " x" << c.clears);
        ScopedStatsClock clock;
        SlowClearDevice device;
        renderlooptest::Scene scene;
        scene.camera->SetClearFlags(c.clearFlags);
        for (int i = 0; i < c.clears; ++i)
            scene.camera->ClearNoSkybox(c.colorOnly);
        EXPECT_EQ(device.GetFrameStats().m_Counters.clearTime, c.expected);
        EXPECT_EQ(device.GetFrameStats().m_RenderTime, 0.0f) << "the frame's render time holds its clears already";
    }
}

// The matrix scope gives the device back its matrices and the camera's six world clip planes,
// the world matrix too although the device resets it with the view; its view and projection form
// leaves the world matrix as the restored view leaves it (the identity).
TEST(CameraRendering, TheMatrixScopeRestoresTheMatricesAndTheCameraClipPlanes)
{
    renderlooptest::RenderLoopDevice device;
    int first = -1;
    ASSERT_TRUE(FindBuiltinVectorParam("orvex_CameraWorldClipPlanes0", &first));
    auto plane = [&](int i) { return device.GetBuiltinParamValues().GetVector(first + i); };
    Matrix4x4f world, view, projection, other;
    world.SetTranslate(Vector3f(1, 0, 0));
    view.SetTranslate(Vector3f(0, 2, 0));
    projection.SetScale(Vector3f(3, 3, 3));
    other.SetTranslate(Vector3f(9, 9, 9));
    for (GfxDeviceMatrixScope::Matrices matrices : { GfxDeviceMatrixScope::kWorldViewProjection, GfxDeviceMatrixScope::kViewProjection })
    {
        SCOPED_TRACE(matrices);
        device.SetViewMatrix(view);
        device.SetProjectionMatrix(projection);
        device.SetWorldMatrix(world);
        for (int i = 0; i < 6; ++i)
            plane(i)[3] = float(i + 1);
        {
            GfxDeviceMatrixScope scope(device, matrices);
            device.SetViewMatrix(other);
            device.SetProjectionMatrix(other);
            device.SetWorldMatrix(other);
            for (int i = 0; i < 6; ++i)
                plane(i)[3] = -50.0f;
        }
        const bool worldBack = matrices == GfxDeviceMatrixScope::kWorldViewProjection;
        EXPECT_EQ(device.GetWorldMatrix().GetPosition().x, worldBack ? 1.0f : 0.0f);
        EXPECT_EQ(device.GetViewMatrix().GetPosition().y, 2.0f);
        EXPECT_EQ(device.GetProjectionMatrix().Get(0, 0), 3.0f);
        for (int i = 0; i < 6; ++i)
            EXPECT_EQ(plane(i)[3], float(i + 1)) << i;
    }
}

// The eyes of a stereo render that culls once share the shadow maps the first eye made: each
// eye's render keeps them, and the stereo render gives them back when its last eye is done.
TEST(CameraRendering, AStereoRendersEyesShareTheirShadowMapsUntilItEnds)
{
    renderlooptest::RenderLoopDevice device;
    renderlooptest::Scene scene;
    gfxtest::ScopedTestVRDevice vr;
    Camera& camera = *scene.camera;
    camera.SetTargetEye(3);
    ASSERT_TRUE(camera.GetStereoCombinedCulling());
    // Each eye's loops make a shadow map for the light key of its eye unless one is there.
    struct MakingShadowMaps : Camera::PerformRenderFunction
    {
        void Perform(Camera& c, int32_t, CullResults&) override
        {
            heldBefore.push_back(c.GetShadowMapCache().Find(0) != nullptr);
            c.GetShadowMapCache().Insert(0, CameraShadowMapRecord());
        }
        std::vector<bool> heldBefore;
    } loops;
    struct Eyes : Camera::PerformEyeRenderFunction
    {
        bool Perform(Camera& c, CullResults& results, uint32_t renderFlags) override
        {
            c.Render(results, GetGlobalShaderContext(), nullptr, renderFlags, loops);
            heldAfter.push_back(!c.GetShadowMapCache().IsEmpty());
            return true;
        }
        Camera::PerformRenderFunction* loops = nullptr;
        std::vector<bool> heldAfter;
    } eyes;
    eyes.loops = &loops;
    camera.RenderStereo(Camera::kRenderSetViewport, 0, &eyes);
    EXPECT_EQ(loops.heldBefore, (std::vector<bool>{ false, true })) << "the right eye finds the left eye's map";
    EXPECT_EQ(eyes.heldAfter, (std::vector<bool>{ true, true }));
    EXPECT_TRUE(camera.GetShadowMapCache().IsEmpty()) << "given back at the end of the stereo render";

    // A render outside stereo gives its maps back at its own end.
    loops.heldBefore.clear();
    camera.StandaloneRender(0, nullptr, core::string(), &loops);
    EXPECT_EQ(loops.heldBefore, std::vector<bool>{ false });
    EXPECT_TRUE(camera.GetShadowMapCache().IsEmpty());
}

// A combined stereo cull places each light on both eyes' views: the eyes stand 1 apart, so a
// point light straight ahead lands to the right of the left eye's centre and to the left of the
// right eye's; a mono cull fills one rectangle only.
TEST(CameraRendering, AStereoCullGivesALightARectanglePerEye)
{
    renderlooptest::RenderLoopDevice device;
    shadowtest::ShadowScene scene;
    scene.AddLight(kLightPoint, Vector3f(0, 0, 7), Vector3f(0, 0, 1), 1.0f, 0);
    Camera& camera = *scene.camera;
    for (int32_t eye = 0; eye < 2; ++eye)
    {
        Matrix4x4f shift;
        shift.SetTranslate(Vector3f(eye == 0 ? 0.5f : -0.5f, 0, 0));
        Matrix4x4f view;
        MultiplyMatrices4x4(&shift, &camera.GetWorldToCameraMatrix(), &view);
        camera.SetStereoViewMatrix(eye, view);
        camera.SetStereoProjectionMatrix(eye, camera.GetProjectionMatrix());
    }
    struct Case
    {
        const char* name;
        uint32_t flags;
    };
    for (const Case& c : { Case{ "mono", 0u }, Case{ "stereo", uint32_t(kCullStereo) } })
    {
        SCOPED_TRACE(c.name);
        CullResults results;
        CullingRequest request;
        request.camera = &camera;
        request.flags = c.flags;
        camera.CustomCull(request, results);
        const ActiveLight* point = nullptr;
        for (const ActiveLight& record : results.activeLights.records)
            if (record.type == kLightPoint && record.visible)
                point = &record;
        ASSERT_NE(point, nullptr);
        const Rectf& left = point->screenRects[0];
        const Rectf& right = point->screenRects[1];
        ASSERT_GT(left.width, 0.0f);
        if (c.flags == 0)
        {
            EXPECT_FALSE(point->stereo);
            EXPECT_EQ(right.width, 0.0f);
            continue;
        }
        EXPECT_TRUE(point->stereo);
        ASSERT_GT(right.width, 0.0f);
        EXPECT_GT(left.x + left.width * 0.5f, 0.5f) << "right of the left eye's centre";
        EXPECT_LT(right.x + right.width * 0.5f, 0.5f) << "left of the right eye's centre";
    }
}

namespace camerarendering_tests
{
// The operation slot a virtual member function pointer names (the Itanium C++ ABI keeps the
// slot's byte offset plus one in its first word).
template<class Member>
uintptr_t VirtualSlot(Member member)
{
    uintptr_t raw = 0;
    static_assert(sizeof(Member) >= sizeof(raw));
    std::memcpy(&raw, &member, sizeof(raw));
    return (raw - 1) / sizeof(void*);
}
} // namespace camerarendering_tests

// Code built against the perform functions' operations finds perform first, before the two
// destructors.
TEST(CameraRendering, ThePerformFunctionsHoldPerformInTheirFirstSlot)
{
    EXPECT_EQ(VirtualSlot(&Camera::PerformRenderFunction::Perform), 0u);
    EXPECT_EQ(VirtualSlot(&Camera::PerformEyeRenderFunction::Perform), 0u);
}

// The per-layer cull distances hold for every list the camera culls: the scene's and the
// camera's own intermediate renderers and the terrains' trees lose what lies beyond their
// layer's distance and keep what lies within it.
TEST(CameraRendering, LayerCullDistancesHoldForIntermediateRenderersAndTrees)
{
    struct Case
    {
        const char* name;
        bool spherical;
    };
    const Case cases[] = { { "planar", false }, { "spherical", true } };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        renderlooptest::RenderLoopDevice device;
        renderlooptest::Scene scene;
        Camera& camera = *scene.camera; // at (0, 0, -3), looking along +z
        camera.SetFar(100.0f);
        camera.SetLayerCullDistance(3, 10.0f);
        camera.SetLayerCullSpherical(c.spherical);
        Shader* shader = scene.shaders.MakeShader(shadertest::ShaderWith("Unlit", { { renderlooptest::NamedPass("unlit", nullptr) } }));
        Material* material = scene.shaders.MakeMaterial(shader);
        IntermediateRendererList treeOwners(kMemRenderer);
        cameratest::TreeNodeTerrains terrains;
        cameratest::TerrainsScope terrainsScope(&terrains);
        // Near: 4 from the camera; far: 23 (inside the far plane, beyond layer 3's 10).
        const float depths[2] = { 1.0f, 20.0f };
        BaseRenderer* made[3][2] = {};
        for (int32_t d = 0; d < 2; ++d)
        {
            Matrix4x4f world;
            world.SetTranslate(Vector3f(0, 0, depths[d]));
            made[0][d] = MeshIntermediateRenderer::Create(world, scene.MakeMesh(1), material->GetInstanceID(), 3, 0, false, 0, nullptr);
            made[1][d] = MeshIntermediateRenderer::Create(world, scene.MakeMesh(1), material->GetInstanceID(), 3, 0, false, 0, &camera.GetIntermediateRenderers());
            made[2][d] = MeshIntermediateRenderer::Create(world, scene.MakeMesh(1), material->GetInstanceID(), 3, 0, false, 0, &treeOwners);
            ASSERT_NE(made[0][d], nullptr);
            ASSERT_NE(made[1][d], nullptr);
            ASSERT_NE(made[2][d], nullptr);
            SceneNode tree;
            tree.renderer = made[2][d];
            tree.layer = 3;
            terrains.nodes.push_back(tree);
            terrains.bounds.push_back(AABB(Vector3f(0, 0, depths[d]), Vector3f(0.5f, 0.5f, 0.5f)));
        }
        CullResults results;
        camera.Cull(results);
        ASSERT_TRUE(results.isValid);
        const std::vector<BaseRenderer*> visible(results.visibleRenderers.begin(), results.visibleRenderers.end());
        const char* lists[3] = { "scene intermediate", "camera intermediate", "tree" };
        for (int32_t l = 0; l < 3; ++l)
        {
            SCOPED_TRACE(lists[l]);
            EXPECT_NE(std::find(visible.begin(), visible.end(), made[l][0]), visible.end()) << "within the distance";
            EXPECT_EQ(std::find(visible.begin(), visible.end(), made[l][1]), visible.end()) << "beyond the distance";
        }
    }
}

namespace camerarendering_tests
{
// What a caller's culling filter is handed: each call's node and bounds arrays. The filter runs
// on the workers, several calls at once.
struct FilterArrays
{
    std::mutex lock;
    std::vector<std::pair<const SceneNode*, const AABB*>> seen;
};
void RecordFilterArrays(IndexList&, const SceneNode* nodes, const AABB* bounds, void* userData)
{
    FilterArrays& arrays = *static_cast<FilterArrays*>(userData);
    std::lock_guard<std::mutex> hold(arrays.lock);
    arrays.seen.emplace_back(nodes, bounds);
}
} // namespace camerarendering_tests

// A cull keeps each of the five renderer lists with its own visible index array: the scene's
// dynamic renderers, the scene's and the camera's intermediate renderers and the terrains' trees
// each give the indices of their nodes in view (and not of those behind the camera), the merged
// visible list is the lists' visible renderers in list order, the post-cull lists are sized for
// every renderer of the lists, and every fence of the results is done when the cull returns,
// with and without workers. A caller's culling filter is handed the intermediate and tree lists'
// own node and bounds arrays, the copies the results keep.
TEST(CameraRendering, EachRendererListKeepsItsOwnVisibleIndices)
{
    for (int workers : { 0, 3 })
    {
        SCOPED_TRACE(workers);
        jobtest::JobQueueScope jobs(workers);
        renderlooptest::RenderLoopDevice device;
        renderlooptest::Scene scene;
        Camera& camera = *scene.camera; // at (0, 0, -3), looking along +z
        Shader* shader = scene.shaders.MakeShader(shadertest::ShaderWith("Unlit", { { renderlooptest::NamedPass("unlit", nullptr) } }));
        Material* material = scene.shaders.MakeMaterial(shader);
        IntermediateRendererList treeOwners(kMemRenderer);
        cameratest::TreeNodeTerrains terrains;
        cameratest::TerrainsScope terrainsScope(&terrains);
        // Per list: one behind the camera, then one in view (so the visible index is 1).
        const float depths[2] = { -10.0f, 2.0f };
        BaseRenderer* made[kCullRendererListCount][2] = {};
        for (int32_t d = 0; d < 2; ++d)
        {
            Matrix4x4f world;
            world.SetTranslate(Vector3f(0, 0, depths[d]));
            made[kCullDynamicRenderers][d] = &scene.MakeRenderer(scene.MakeMesh(1), { material }, Vector3f(0, 0, depths[d]));
            made[kCullSceneIntermediateRenderers][d] = MeshIntermediateRenderer::Create(world, scene.MakeMesh(1), material->GetInstanceID(), 0, 0, false, 0, nullptr);
            made[kCullCameraIntermediateRenderers][d] =
                MeshIntermediateRenderer::Create(world, scene.MakeMesh(1), material->GetInstanceID(), 0, 0, false, 0, &camera.GetIntermediateRenderers());
            made[kCullTerrainRenderers][d] = MeshIntermediateRenderer::Create(world, scene.MakeMesh(1), material->GetInstanceID(), 0, 0, false, 0, &treeOwners);
            SceneNode tree;
            tree.renderer = made[kCullTerrainRenderers][d];
            terrains.nodes.push_back(tree);
            terrains.bounds.push_back(AABB(Vector3f(0, 0, depths[d]), Vector3f(0.5f, 0.5f, 0.5f)));
        }
        UpdateRendererSceneTransforms();
        CullResults results;
        FilterArrays filtered;
        results.sceneCullParameters.cullingFilter = &RecordFilterArrays;
        results.sceneCullParameters.cullingFilterData = &filtered;
        camera.Cull(results);
        ASSERT_TRUE(results.isValid);

        struct Case
        {
            const char* name;
            int32_t list;
            int32_t count;
        };
        const Case cases[] = {
            { "static", kCullStaticRenderers, 0 },
            { "dynamic", kCullDynamicRenderers, 2 },
            { "scene intermediate", kCullSceneIntermediateRenderers, 2 },
            { "camera intermediate", kCullCameraIntermediateRenderers, 2 },
            { "trees", kCullTerrainRenderers, 2 },
        };
        std::vector<BaseRenderer*> merged;
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.name);
            const RendererCullingList& list = results.sceneCullParameters.renderers[c.list];
            ASSERT_EQ(list.count, c.count);
            ASSERT_GE(results.visibleIndices[c.list].size(), size_t(c.count)) << "sized from the list up front";
            if (c.count == 0)
            {
                EXPECT_EQ(results.visibleCounts[c.list], 0);
                continue;
            }
            ASSERT_EQ(results.visibleCounts[c.list], 1);
            if (c.list >= kCullSceneIntermediateRenderers)
            {
                const auto call = std::find_if(filtered.seen.begin(), filtered.seen.end(), [&](const auto& seen) { return seen.first == list.nodes; });
                ASSERT_NE(call, filtered.seen.end()) << "the filter hears the list";
                EXPECT_EQ(call->second, list.bounds) << "with the list's own bounds";
            }
            EXPECT_EQ(results.visibleIndices[c.list][0], 1);
            EXPECT_EQ(list.nodes[1].renderer, made[c.list][1]);
            EXPECT_EQ(results.GetVisibleRenderer(c.list, 0), made[c.list][1]);
            merged.push_back(made[c.list][1]);
        }
        EXPECT_EQ(std::vector<BaseRenderer*>(results.visibleRenderers.begin(), results.visibleRenderers.end()), merged);
        // The post-cull lists are sized up front from the lists' renderer counts (8 here), not
        // grown as the split's ranges fill them.
        EXPECT_GE(results.willRenderObjects.capacity(), 8u);
        for (uint32_t type = 0; type < kRendererTypeCount; ++type)
        {
            if (GetGlobalCallbacks().rendererTypeCallbacks[type].GetCount() > 0)
            {
                EXPECT_GE(results.visibleByRendererType[type].capacity(), 8u) << type;
            }
        }
        EXPECT_EQ(results.sceneCullParameters.reserved[0], nullptr);
        EXPECT_EQ(results.sceneCullParameters.reserved[1], nullptr);
        for (const JobFence* fence : { &results.sceneCulling, &results.lightCulling, &results.shadowCasterCulling[0], &results.shadowCasterCulling[1],
                                       &results.postCullSplit })
            EXPECT_TRUE(IsFenceDone(*fence));
    }
}

// The shaders' world clip planes are those of view and projection, the near and far planes of
// an oblique projection too (not the camera's forward-axis planes).
TEST(CameraRendering, TheShadersClipPlanesFollowAnObliqueProjection)
{
    renderlooptest::RenderLoopDevice device;
    renderlooptest::Scene scene;
    Camera& camera = *scene.camera;
    Matrix4x4f oblique = camera.GetProjectionMatrix();
    // The near plane tilted about the view's x axis.
    oblique.Get(2, 1) += 0.5f;
    oblique.Get(2, 3) -= 0.25f;
    camera.SetProjectionMatrix(oblique);
    camera.SetupRender(GetGlobalShaderContext(), camera.GetRenderMatrices(), 0);
    int first = -1;
    ASSERT_TRUE(FindBuiltinVectorParam("orvex_CameraWorldClipPlanes0", &first));
    Plane expected[6];
    ExtractProjectionPlanes(oblique * camera.GetWorldToCameraMatrix(), expected);
    for (int i = 0; i < 6; ++i)
    {
        SCOPED_TRACE(i);
        const float* seen = device.GetBuiltinParamValues().GetVector(first + i);
        EXPECT_NEAR(seen[0], expected[i].normal.x, 1e-5f);
        EXPECT_NEAR(seen[1], expected[i].normal.y, 1e-5f);
        EXPECT_NEAR(seen[2], expected[i].normal.z, 1e-5f);
        EXPECT_NEAR(seen[3], expected[i].distance, 1e-4f);
    }
    EXPECT_GT(std::fabs(expected[4].normal.y), 0.1f) << "the near plane is tilted";
}

namespace camerarendering_tests
{
// A scriptable pipeline that draws nothing, made the project's for the scope: the camera's
// render hands it the camera and runs no built-in loop (so no render loop context exists).
struct NothingDrawingPipeline
{
    explicit NothingDrawingPipeline(scripthosttest::ScriptHostScope& host, ScriptClass* pipelineClass)
    {
        handOff = GetEngineScriptClassTable().RenderPipelineManager_DoRenderLoop_Internal;
        if (handOff != nullptr)
        {
            saved = handOff->invoker;
            handOff->invoker = [](void*, void**) { return ScriptRef<ScriptObject>(); };
        }
        previousSettings = GetGameManager(kGraphicsSettingsSlot);
        previousScripts = GetGameManager(kMonoManagerSlot);
        SetGameManager(kGraphicsSettingsSlot, settings);
        SetGameManager(kMonoManagerSlot, scripts);
        settings->SetCustomRenderPipeline(PPtr<MonoBehaviour>(host.Add(pipelineClass)));
    }
    ~NothingDrawingPipeline()
    {
        SetGameManager(kMonoManagerSlot, previousScripts);
        SetGameManager(kGraphicsSettingsSlot, previousSettings);
        DestroyObjectHighLevel(scripts, true);
        DestroyObjectHighLevel(settings, true);
        if (handOff != nullptr)
            handOff->invoker = saved;
    }
    ScriptMethod* handOff = nullptr;
    ScriptInvoker saved = nullptr;
    GraphicsSettings* settings = Object::Produce<GraphicsSettings>();
    MonoManager* scripts = Object::Produce<MonoManager>();
    Object* previousSettings = nullptr;
    Object* previousScripts = nullptr;
};
} // namespace camerarendering_tests

namespace camerarendering_tests
{
// One triangle over the whole view (its positions are clip space), kept by the scene.
Mesh* FullViewTriangle(renderlooptest::Scene& scene)
{
    Mesh* mesh = scene.shaders.Keep(Object::Produce<Mesh>());
    const Vector3f corners[3] = { { -1, -1, 0 }, { 3, -1, 0 }, { -1, 3, 0 } };
    mesh->SetVertices(corners, 3);
    const uint16_t triangle[3] = { 0, 1, 2 };
    mesh->SetIndices(triangle, 3, 0, kPrimitiveTriangles, Mesh::kIndices16Bit);
    return mesh;
}
} // namespace camerarendering_tests

// A mesh drawn by a command buffer after everything else of the camera draws when no render
// loop ran: under a scriptable pipeline its red triangle covers the cleared target.
TEST_F(CameraRenderingGLES, ACommandBufferAfterEverythingDrawsItsMeshUnderAScriptablePipeline)
{
    constexpr int kSize = 8;
    static ScriptClass* const pipelineClass = scripthosttest::RegisterBehaviourClass(scripthosttest::Classes(), "TestPipelineAfterEverything");
    scripthosttest::ScriptHostScope host;
    NothingDrawingPipeline pipeline(host, pipelineClass);
    ASSERT_NE(pipeline.handOff, nullptr);
    ASSERT_TRUE(IsScriptableRenderPipelineActive());
    renderlooptest::Scene scene;
    const std::string red = "#version 300 es\n#ifdef VERTEX\nin highp vec4 in_POSITION0;\n"
                            "void main() { gl_Position = vec4(in_POSITION0.xy, 0.0, 1.0); }\n#endif\n"
                            "#ifdef FRAGMENT\nout highp vec4 fragColor;\nvoid main() { fragColor = vec4(1.0, 0.0, 0.0, 1.0); }\n#endif\n";
    Shader* shader = scene.shaders.MakeShader(shadertest::ShaderWith("Test/AfterEverything", { { shadertest::GLSLPass({ { "", red } }) } }));
    Material* material = scene.shaders.MakeMaterial(shader);
    Mesh* mesh = FullViewTriangle(scene);
    RenderTexture* target = scene.shaders.Keep(Object::Produce<RenderTexture>());
    target->SetWidth(kSize);
    target->SetHeight(kSize);
    ASSERT_TRUE(target->Create());
    RenderingCommandBuffer* buffer = RenderingCommandBuffer::Create("after everything");
    commandstreamtest::Record(*buffer, commandstreamtest::SetRenderTarget(commandstreamtest::TargetByID(target->GetInstanceID())));
    DrawMeshCommand draw{};
    draw.kind = kRenderingCommandDrawMesh;
    draw.matrix[0] = draw.matrix[5] = draw.matrix[10] = draw.matrix[15] = 1.0f;
    draw.mesh = mesh->GetInstanceID();
    draw.material = material->GetInstanceID();
    draw.pass = -1;
    draw.propertyBlock = -1;
    commandstreamtest::Record(*buffer, draw);
    buffer->AddRenderNodeCount(1);
    struct BufferScope
    {
        Camera& camera;
        RenderingCommandBuffer* buffer;
        BufferScope(Camera& c, RenderingCommandBuffer* b) : camera(c), buffer(b) { camera.GetCommandBuffers().AddCommandBuffer(kCameraEventAfterEverything, buffer); }
        ~BufferScope()
        {
            camera.GetCommandBuffers().RemoveAll();
            buffer->Release();
            RenderTexture::SetActive(nullptr);
        }
    } bufferScope(*scene.camera, buffer);

    ASSERT_TRUE(RenderTexture::SetActive(target));
    const float black[4] = { 0, 0, 0, 1 };
    m_Device->Clear(7, black, 1.0f, 0);
    scene.camera->StandaloneRender(0, nullptr, core::string());
    ASSERT_TRUE(RenderTexture::SetActive(target));
    std::vector<uint8_t> pixels(static_cast<size_t>(kSize) * kSize * 4, 0);
    ImageReference image(kSize, kSize, kSize * 4, kTexFormatRGBA32, pixels.data());
    ASSERT_TRUE(m_Device->ReadPixelsToImage(image, 0, 0, kSize, kSize, 0, 0));
    const size_t middle = (static_cast<size_t>(kSize / 2) * kSize + kSize / 2) * 4;
    EXPECT_EQ((std::vector<int>{ pixels[middle], pixels[middle + 1], pixels[middle + 2] }), (std::vector<int>{ 255, 0, 0 }));
}

// A mesh queued for the camera alone is drawn by the camera's render on its own, also when the
// camera is disabled or renders with a replacement shader (then in the replacement's colour), and
// the queue is empty afterwards.
TEST_F(CameraRenderingGLES, AMeshQueuedForTheCameraIsDrawnByItsRenderOnItsOwn)
{
    constexpr int kSize = 8;
    renderlooptest::Scene scene;
    auto colourShader = [&](const char* name, const char* colour) {
        const std::string glsl = std::string("#version 300 es\n#ifdef VERTEX\nin highp vec4 in_POSITION0;\n"
                                             "void main() { gl_Position = vec4(in_POSITION0.xy, 0.0, 1.0); }\n#endif\n"
                                             "#ifdef FRAGMENT\nout highp vec4 fragColor;\nvoid main() { fragColor = vec4(") +
                                 colour + "); }\n#endif\n";
        return scene.shaders.MakeShader(shadertest::ShaderWith(name, { { shadertest::GLSLPass({ { "", glsl } }) } }));
    };
    Material* material = scene.shaders.MakeMaterial(colourShader("Test/QueuedForTheCamera", "1.0, 0.0, 0.0, 1.0"));
    Shader* green = colourShader("Test/QueuedForTheCameraReplacement", "0.0, 1.0, 0.0, 1.0");
    Mesh* mesh = FullViewTriangle(scene);
    RenderTexture* target = scene.shaders.Keep(Object::Produce<RenderTexture>());
    target->SetWidth(kSize);
    target->SetHeight(kSize);
    target->SetDepthFormat(DepthFormatFromBits(24));
    ASSERT_TRUE(target->Create());
    struct TargetScope
    {
        Camera& camera;
        ~TargetScope()
        {
            camera.SetTargetTexture(nullptr);
            camera.SetEnabled(true);
            RenderTexture::SetActive(nullptr);
        }
    } targetScope{ *scene.camera };
    scene.camera->SetTargetTexture(target);
    scene.camera->SetBackgroundColor(ColorRGBA(0, 0, 0, 1));
    InitializeIntermediateRendererPools(nullptr);
    struct Case
    {
        const char* name;
        bool enabled;
        Shader* replacement;
        std::vector<int> colour;
    };
    for (const Case& c : { Case{ "enabled", true, nullptr, { 255, 0, 0 } }, Case{ "disabled", false, nullptr, { 255, 0, 0 } },
             Case{ "replacement shader", true, green, { 0, 255, 0 } } })
    {
        SCOPED_TRACE(c.name);
        scene.camera->SetEnabled(c.enabled);
        Matrix4x4f world;
        world.SetTranslate(Vector3f(0, 0, 5)); // ahead of the camera
        ASSERT_NE(MeshIntermediateRenderer::Create(world, mesh, material->GetInstanceID(), 0, 0, false, 0, &scene.camera->GetIntermediateRenderers()),
                  nullptr);
        scene.camera->StandaloneRender(0, c.replacement, core::string());
        EXPECT_EQ(scene.camera->GetIntermediateRenderers().GetCount(), 0u);
        ASSERT_TRUE(RenderTexture::SetActive(target));
        std::vector<uint8_t> pixels(static_cast<size_t>(kSize) * kSize * 4, 0);
        ImageReference image(kSize, kSize, kSize * 4, kTexFormatRGBA32, pixels.data());
        ASSERT_TRUE(m_Device->ReadPixelsToImage(image, 0, 0, kSize, kSize, 0, 0));
        RenderTexture::SetActive(nullptr);
        const size_t middle = (static_cast<size_t>(kSize / 2) * kSize + kSize / 2) * 4;
        EXPECT_EQ((std::vector<int>{ pixels[middle], pixels[middle + 1], pixels[middle + 2] }), c.colour);
    }
}

// An animated cross-fade moves on by the frame's delta time at each cull of the camera: the
// level faded out keeps 1 - delta / fade duration of the fade, whatever the time since launch.
TEST(CameraRendering, AnAnimatedLODCrossFadeMovesOnByTheFramesDeltaTime)
{
    static double s_Now = 0.0;
    struct ClockScope
    {
        ClockScope() { LODGroupManager::SetClock([] { return s_Now; }); }
        ~ClockScope() { LODGroupManager::SetClock(nullptr); }
    } lodClock;
    FrameClock clock;
    renderlooptest::RenderLoopDevice device;
    renderlooptest::Scene scene;
    Shader* shader = scene.shaders.MakeShader(shadertest::ShaderWith("Unlit", { { renderlooptest::NamedPass("unlit", nullptr) } }));
    MeshRenderer& a = scene.MakeRenderer(scene.MakeMesh(1), { scene.shaders.MakeMaterial(shader) });
    MeshRenderer& b = scene.MakeRenderer(scene.MakeMesh(1), { scene.shaders.MakeMaterial(shader) });
    LODGroup* group = static_cast<LODGroup*>(AddComponent(a.GetGameObject(), LODGroup::GetTypeStatic()));
    LOD levels[2];
    levels[0].screenRelativeHeight = 0.25f;
    levels[0].renderers.push_back(LODRendererEntry{ a.GetInstanceID() });
    levels[1].screenRelativeHeight = 0.01f;
    levels[1].renderers.push_back(LODRendererEntry{ b.GetInstanceID() });
    group->SetLODs(levels, 2);
    group->SetFadeMode(1);
    group->SetAnimateCrossFading(true);
    group->AwakeAfterLoad(0);
    auto cullAt = [&](float distance) {
        s_Now += 10.0; // a fresh selection for every cull
        scene.camera->GetGameObject().GetTransform().SetPosition(Vector3f(0, 0, -distance));
        CullResults results;
        scene.camera->Cull(results);
        EXPECT_TRUE(results.isValid);
        std::vector<std::pair<const BaseRenderer*, float>> seen;
        for (size_t i = 0; i < results.visibleRenderers.size() && i < results.visibleLODFades.size(); ++i)
            seen.emplace_back(results.visibleRenderers[i], results.visibleLODFades[i]);
        return seen;
    };
    using Seen = std::vector<std::pair<const BaseRenderer*, float>>;
    for (int frame = 0; frame < 4; ++frame)
        clock.Frame(0.1);
    EXPECT_EQ(cullAt(3.0f), (Seen{ { &a, 0.0f } })) << "near: level 0 alone";
    clock.Frame(0.1);
    // Level 1 is chosen: level 0 starts fading out, both drawn (its fade held below 1).
    EXPECT_EQ(cullAt(20.0f), (Seen{ { &a, 0.999f }, { &b, 1.0f - 0.999f } }));
    clock.Frame(0.1);
    const float delta = clock.time.GetDeltaTime();
    ASSERT_GT(delta, 0.0f);
    ASSERT_LT(delta, 0.2f);
    // The time since launch is several frames' worth: a fade stepped by it would differ.
    ASSERT_GT(clock.time.GetCurTime(), 3.0 * delta);
    const float expected = 1.0f - delta / 0.5f;
    const Seen faded = cullAt(20.0f);
    ASSERT_EQ(faded.size(), 2u) << "still fading after one short frame";
    EXPECT_EQ(faded[0].first, &a);
    EXPECT_NEAR(faded[0].second, expected, 1e-4f);
    EXPECT_EQ(faded[1].first, &b);
    EXPECT_NEAR(faded[1].second, 1.0f - expected, 1e-4f);
}

namespace camerarendering_tests
{
// Records the device's view and projection as the render hands the camera over.
struct DeviceMatricesAtPerform : Camera::PerformRenderFunction
{
    void Perform(Camera&, int32_t, CullResults&) override
    {
        views.push_back(GetMainGfxDevice()->GetViewMatrix());
        projections.push_back(GetMainGfxDevice()->GetProjectionMatrix());
    }
    std::vector<Matrix4x4f> views;
    std::vector<Matrix4x4f> projections;
};

// The global sheet as it was: a render handed the global pass context writes into it.
struct ScopedGlobalProperties
{
    ScopedGlobalProperties() { saved.CopyFrom(GetGlobalShaderContext().properties); }
    ~ScopedGlobalProperties() { GetGlobalShaderContext().properties.CopyFrom(saved); }
    ShaderPropertySheet saved{ kMemShader };
};

void ExpectMatrixEq(const Matrix4x4f& actual, const Matrix4x4f& expected, const char* what)
{
    for (int i = 0; i < 16; ++i)
        EXPECT_FLOAT_EQ(actual.m_Data[i], expected.m_Data[i]) << what << " element " << i;
}

// Where a sheet's "_Reflection" maps world (0, 1, 0); false without the value.
bool ReflectionOfUp(const ShaderPropertySheet& sheet, Vector3f& out)
{
    const int index = sheet.FindPropertyIndex(FastPropertyName::IndexOf("_Reflection"), kShaderPropMatrix);
    if (index < 0)
        return false;
    out = sheet.GetMatrix(index).MultiplyPoint3(Vector3f(0, 1, 0));
    return true;
}

// A view other than the camera's own (which looks down +z from (0, 0, -3)) and a projection
// twice as wide.
CameraRenderMatrices OtherMatrices(const Camera& camera)
{
    CameraRenderMatrices matrices;
    matrices.worldToCamera.SetTranslate(Vector3f(1, 2, 3));
    matrices.projection = camera.GetProjectionMatrix();
    matrices.projection.Get(0, 0) *= 2.0f;
    return matrices;
}
} // namespace camerarendering_tests

// Each entry point that sets a camera up writes the camera's values into the pass context it is
// handed, not into the global one, and the device takes the matrices it is handed (the camera's
// own when a render is handed none).
TEST(CameraRendering, TheCameraSetUpWritesIntoTheGivenPassContextWithTheGivenMatrices)
{
    struct Case
    {
        const char* name;
        // Sets the camera up into the pass context; true when it hands OtherMatrices.
        bool (*run)(Camera& camera, GlobalShaderContext& pass, DeviceMatricesAtPerform& perform);
        bool renders;
        bool makesCurrent;
    };
    const Case cases[] = {
        { "a render handed matrices",
          [](Camera& camera, GlobalShaderContext& pass, DeviceMatricesAtPerform& perform) {
              CullResults results;
              camera.Cull(results);
              const CameraRenderMatrices matrices = OtherMatrices(camera);
              camera.Render(results, pass, &matrices, Camera::kRenderSetViewport, &perform);
              return true;
          },
          true, false },
        { "a render handed no matrices",
          [](Camera& camera, GlobalShaderContext& pass, DeviceMatricesAtPerform& perform) {
              CullResults results;
              camera.Cull(results);
              camera.Render(results, pass, nullptr, Camera::kRenderSetViewport, &perform);
              return false;
          },
          true, false },
        { "a set-up handed matrices",
          [](Camera& camera, GlobalShaderContext& pass, DeviceMatricesAtPerform&) {
              camera.SetupRender(pass, OtherMatrices(camera), 0);
              return true;
          },
          false, false },
        { "making the camera current and setting it up",
          [](Camera& camera, GlobalShaderContext& pass, DeviceMatricesAtPerform&) {
              camera.SetCurrentAndSetupRender(pass);
              return false;
          },
          false, true },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        renderlooptest::RenderLoopDevice device;
        renderlooptest::Scene scene;
        ScopedGlobalProperties globalProperties;
        Shader* shader = scene.shaders.MakeShader(shadertest::ShaderWith("Unlit", { { renderlooptest::NamedPass("unlit", nullptr) } }));
        scene.MakeRenderer(scene.MakeMesh(1), { scene.shaders.MakeMaterial(shader) });
        UpdateRendererSceneTransforms();
        Camera& camera = *scene.camera;
        // The global sheet holds another mirror beforehand, which the set-up must leave alone.
        Matrix4x4f sentinel;
        sentinel.SetTranslate(Vector3f(7, 7, 7));
        GetGlobalShaderContext().properties.SetMatrix(FastPropertyName::IndexOf("_Reflection"), sentinel);
        GlobalShaderContext pass;
        DeviceMatricesAtPerform perform;

        const bool handed = c.run(camera, pass, perform);
        const CameraRenderMatrices expected = handed ? OtherMatrices(camera) : camera.GetRenderMatrices();

        // The mirror follows the view the camera was set up with: y turned over, the view, then
        // z turned round. Translate(1, 2, 3) takes (0, -1, 0) to (1, 1, 3); the camera's own view
        // (looking down -z) to (0, -1, -3).
        Vector3f mirrored;
        ASSERT_TRUE(ReflectionOfUp(pass.properties, mirrored));
        EXPECT_FLOAT_EQ(mirrored.x, handed ? 1.0f : 0.0f);
        EXPECT_FLOAT_EQ(mirrored.y, handed ? 1.0f : -1.0f);
        EXPECT_FLOAT_EQ(mirrored.z, handed ? -3.0f : 3.0f);
        Vector3f global;
        ASSERT_TRUE(ReflectionOfUp(GetGlobalShaderContext().properties, global));
        EXPECT_FLOAT_EQ(global.x, 7.0f) << "the global pass context keeps its own mirror";
        EXPECT_FLOAT_EQ(global.y, 8.0f);

        // The device's view and projection, read back after the set-up or as the render hands
        // the camera over.
        ASSERT_EQ(perform.views.size(), c.renders ? 1u : 0u);
        ExpectMatrixEq(c.renders ? perform.views[0] : device.GetViewMatrix(), expected.worldToCamera, "device view");
        ExpectMatrixEq(c.renders ? perform.projections[0] : device.GetProjectionMatrix(), expected.projection, "device projection");
        if (c.makesCurrent)
        {
            EXPECT_EQ(GetCameraManager().GetCurrentCamera(), &camera);
        }
    }
}
