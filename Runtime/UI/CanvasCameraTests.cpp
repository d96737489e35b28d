#include "Runtime/UI/CanvasDrawing.h"

#include "Runtime/Camera/IntermediateRenderer.h"
#include "Runtime/Core/GlobalCallbacks.h"
#include "Runtime/Objects/DestroyObject.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Objects/Testing/ObjectTestSupport.h"
#include "Runtime/PlayerLoop/PlayerLoop.h"
#include "Runtime/RenderLoops/Testing/RenderLoopTestSupport.h"
#include "Runtime/Shading/GlobalShaderContext.h"
#include "Runtime/Shading/Material.h"
#include "Runtime/Testing/LogCapture.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/Threads/JobSystem.h"
#include "Runtime/Transform/RectTransform.h"
#include "Runtime/UI/Canvas.h"
#include "Runtime/UI/CanvasBatch.h"

#include <gtest/gtest.h>

#include <vector>

namespace canvascameratests
{
void RegisterCanvasCameraTestsClasses()
{
    renderlooptest::RegisterRenderLoopTestClasses();
    AddClassRegistrationFunction(&RegisterUIClasses);
}
ORVEX_TEST_CLASS_REGISTRATION(RegisterCanvasCameraTestsClasses);

// A render-loop scene (camera "A" on screen at z = -3 looking along +z) with a second on-screen
// camera, an off-screen camera rendering into a texture, and one root canvas holding one
// triangle drawn with a material whose pass is named "canvas".
class CanvasCameraScene
{
public:
    CanvasCameraScene()
    {
        LogCapture quiet;
        // The pools come from the static initialisation table, which the test program runs
        // only for some fixtures.
        InitializeIntermediateRendererPools(nullptr);
        m_OwnQueue = !HasJobQueue();
        if (m_OwnQueue)
            CreateJobQueue("Canvas camera jobs", "Worker Thread", 2);
        a = scene.camera;
        b = &MakeCamera();
        offscreen = &MakeCamera();
        m_Target = Object::Produce<Texture2D>();
        offscreen->SetTargetTexture(m_Target);
        Shader* shader = scene.shaders.MakeShader(shadertest::ShaderWith("Canvas", { { renderlooptest::NamedPass("canvas", nullptr) } }));
        material = scene.shaders.MakeMaterial(shader);

        m_Mesh = Object::Produce<Mesh>();
        const Vector3f p[3] = { { 0, 0, 0 }, { 1, 0, 0 }, { 0, 1, 0 } };
        m_Mesh->SetVertices(p, 3);
        const uint16_t triangle[3] = { 0, 1, 2 };
        m_Mesh->SetIndices(triangle, 3, 0, kPrimitiveTriangles, Mesh::kIndices16Bit);

        m_Root = CreateGameObject("canvas", "RectTransform", "Canvas", nullptr);
        canvas = m_Root->QueryComponent<UI::Canvas>();
        GameObject* element = CreateGameObject("element", "RectTransform", "CanvasRenderer", nullptr);
        element->GetTransform().SetParent(&m_Root->GetTransform());
        UI::CanvasRenderer& renderer = *element->QueryComponent<UI::CanvasRenderer>();
        renderer.SetMaterialCount(1);
        renderer.SetMaterial(material, 0);
        renderer.SetMesh(m_Mesh);
    }
    ~CanvasCameraScene()
    {
        for (Camera* camera : { a, b, offscreen })
            camera->GetIntermediateRenderers().Clear(0);
        if (m_Root != nullptr && Object::IDToPointer(m_Root->GetInstanceID()) != nullptr)
            DestroyObjectHighLevel(m_Root, true);
        DestroyObjectHighLevel(m_Mesh, true);
        offscreen->SetTargetTexture(nullptr);
        DestroyObjectHighLevel(m_Target, true);
        for (GameObject* go : m_Cameras)
            DestroyObjectHighLevel(go, true);
        if (m_OwnQueue)
            DestroyJobQueue();
    }
    CanvasCameraScene(const CanvasCameraScene&) = delete;
    CanvasCameraScene& operator=(const CanvasCameraScene&) = delete;

    Camera& MakeCamera()
    {
        GameObject* go = CreateGameObject("Camera", "Transform", nullptr);
        m_Cameras.push_back(go);
        go->GetTransform().SetPosition(Vector3f(0, 0, -3));
        Camera* camera = static_cast<Camera*>(AddComponent(*go, Camera::GetTypeStatic()));
        camera->SetClearFlags(kCameraClearSolidColor);
        return *camera;
    }

    // Slot 71 (placement, batches), then slot 89 (the hand-over to the cameras).
    void PrepareFrame()
    {
        const PlayerLoopCallbacks& table = GetPlayerLoopCallbacks();
        table.CallHook(kPlayerLoopCanvasPreRenderHookFirst);
        table.CallHook(kPlayerLoopCanvasPreRenderHookSecond);
        table.CallHook(kPlayerLoopCanvasRenderHookFirst);
        table.CallHook(kPlayerLoopCanvasRenderHookSecond);
    }
    void DestroyCanvas()
    {
        DestroyObjectHighLevel(m_Root, true);
        m_Root = nullptr;
    }
    static size_t Emitted(Camera& camera) { return camera.GetIntermediateRenderers().GetCount(); }
    static const CanvasBatchIntermediateRenderer& EmittedBatch(Camera& camera, size_t index = 0)
    {
        return static_cast<const CanvasBatchIntermediateRenderer&>(*camera.GetIntermediateRenderers().GetNode(index).renderer);
    }
    static float ZTestMode()
    {
        static const FastPropertyName name = FastPropertyName::IndexOf("orvex_GUIZTestMode");
        return LookupFloatProperty(nullptr, &GetGlobalShaderContext().properties, name).AsFloat();
    }

    renderlooptest::RenderLoopDevice device;
    renderlooptest::Scene scene;
    Camera* a = nullptr;
    Camera* b = nullptr;
    Camera* offscreen = nullptr;
    Material* material = nullptr;
    UI::Canvas* canvas = nullptr;

private:
    bool m_OwnQueue = false;
    Texture2D* m_Target = nullptr;
    Mesh* m_Mesh = nullptr;
    GameObject* m_Root = nullptr;
    std::vector<GameObject*> m_Cameras;
};
} // namespace canvascameratests

using namespace canvascameratests;

// Slot 89 hands a world canvas to every camera of both lists and a camera canvas to its own
// camera only, each batch as a renderer of that camera with the canvas's material, its place in
// the drawing order and the sorting canvas's layer and order, under depth test 4; overlays stay
// with the render step.
TEST(CanvasCameraEmission, WorldCanvasesGoToEveryCameraAndCameraCanvasesToTheirOwn)
{
    CanvasCameraScene s;
    struct Case
    {
        const char* name;
        int32_t mode;
        Camera* CanvasCameraScene::*camera;
        size_t toA, toB, toOffscreen;
    };
    const Case cases[] = {
        { "world", UI::kRenderModeWorldSpace, nullptr, 1, 1, 1 },
        { "camera A", UI::kRenderModeScreenSpaceCamera, &CanvasCameraScene::a, 1, 0, 0 },
        { "off-screen camera", UI::kRenderModeScreenSpaceCamera, &CanvasCameraScene::offscreen, 0, 0, 1 },
        { "overlay", UI::kRenderModeScreenSpaceOverlay, nullptr, 0, 0, 0 },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        s.canvas->m_RenderMode = c.mode;
        s.canvas->m_Camera = c.camera != nullptr ? PPtr<Camera>(s.*c.camera) : PPtr<Camera>();
        s.canvas->SetSortingOrder(-3);
        s.canvas->SetDirty(UI::kCanvasDirtyAll);
        GetGlobalShaderContext().properties.SetFloat(FastPropertyName::IndexOf("orvex_GUIZTestMode"), 0);
        s.PrepareFrame();
        EXPECT_EQ(c.toA, CanvasCameraScene::Emitted(*s.a));
        EXPECT_EQ(c.toB, CanvasCameraScene::Emitted(*s.b));
        EXPECT_EQ(c.toOffscreen, CanvasCameraScene::Emitted(*s.offscreen));
        EXPECT_EQ(4.0f, CanvasCameraScene::ZTestMode());
        // One batch counter runs over each camera list, in the list's order.
        for (const std::vector<int32_t>* list : { &GetCameraManager().GetOffscreenCameras(), &GetCameraManager().GetOnscreenCameras() })
        {
            int16_t order = 0;
            for (int32_t id : *list)
            {
                Camera& camera = *dynamic_pptr_cast<Camera>(Object::IDToPointer(id));
                if (CanvasCameraScene::Emitted(camera) != 0)
                {
                    EXPECT_EQ(++order, CanvasCameraScene::EmittedBatch(camera).GetBatchIndex());
                }
            }
        }
        for (Camera* camera : { s.a, s.b, s.offscreen })
        {
            if (CanvasCameraScene::Emitted(*camera) == 0)
                continue;
            const CanvasBatchIntermediateRenderer& batch = CanvasCameraScene::EmittedBatch(*camera);
            EXPECT_EQ(s.material->GetInstanceID(), batch.GetMaterial(0));
            EXPECT_EQ(UI::CanvasBatchSortKey(0, -3), batch.GetSortKey());
            ASSERT_EQ(1u, batch.GetSubBatches().size());
            EXPECT_EQ(3, batch.GetSubBatches()[0].range.indexCount);
            // The bounds are the canvas's, placed by the root's transform.
            const UI::CanvasBounds& bounds = s.canvas->GetCanvasBounds();
            const Vector3f centre = s.canvas->GetTransformPtr()->GetLocalToWorldMatrix().MultiplyPoint3((bounds.min + bounds.max) * 0.5f);
            const Vector3f worldCentre = batch.GetRendererData().worldAABB.m_Center;
            EXPECT_NEAR(centre.x, worldCentre.x, 1e-3f);
            EXPECT_NEAR(centre.y, worldCentre.y, 1e-3f);
            EXPECT_NEAR(centre.z, worldCentre.z, 1e-3f);
        }
        GetCameraManager().DestroyIntermediateRenderers();
    }
}

// An emitted batch reaches the device through its camera's render: culled with the camera's
// other renderers, drawn with the canvas material's pass at the root's placement, and gone from
// the camera once it rendered.
TEST(CanvasCameraEmission, TheCameraDrawsTheEmittedBatchOnceWithTheCanvasPlacement)
{
    CanvasCameraScene s;
    s.b->SetEnabled(false);
    s.offscreen->SetEnabled(false);
    s.canvas->m_RenderMode = UI::kRenderModeWorldSpace;
    s.canvas->GetTransformPtr()->SetPosition(Vector3f(0.25f, 0, 0));
    s.PrepareFrame();
    s.device.draws.clear();
    s.scene.Render();
    ASSERT_EQ(1u, s.device.draws.size());
    EXPECT_EQ(3, s.device.draws[0].range.indexCount);
    EXPECT_FLOAT_EQ(0.25f, s.device.draws[0].world.Get(0, 3));
    EXPECT_TRUE(s.device.Applied("canvas"));
    EXPECT_EQ(0u, CanvasCameraScene::Emitted(*s.a));

    s.device.draws.clear();
    s.scene.Render();
    EXPECT_TRUE(s.device.draws.empty()) << "a batch is handed over for one render";
}

// A canvas destroyed after handing its batch over leaves a renderer that holds nothing and
// draws nothing, instead of reading the canvas's freed buffers.
TEST(CanvasCameraEmission, ACanvasDestroyedAfterTheHandOverLeavesNothingToDraw)
{
    CanvasCameraScene s;
    s.canvas->m_RenderMode = UI::kRenderModeWorldSpace;
    s.PrepareFrame();
    ASSERT_EQ(1u, CanvasCameraScene::Emitted(*s.a));
    s.DestroyCanvas();
    EXPECT_TRUE(CanvasCameraScene::EmittedBatch(*s.a).GetSubBatches().empty());
    s.device.draws.clear();
    s.scene.Render();
    EXPECT_TRUE(s.device.draws.empty());
}

// The frame loop gives a disabled camera nothing, but rendering that camera on its own lays out,
// batches and hands over its canvases first (a preview camera excepted).
TEST(CanvasCameraEmission, ADisabledCameraGetsItsCanvasesOnlyWhenRenderedOnItsOwn)
{
    CanvasCameraScene s;
    s.a->SetEnabled(false);
    s.offscreen->SetEnabled(false);
    Camera& camera = *s.b;
    camera.SetEnabled(false);
    s.canvas->m_RenderMode = UI::kRenderModeScreenSpaceCamera;
    s.canvas->m_Camera = PPtr<Camera>(&camera);
    s.PrepareFrame();
    UI::EmitCanvasesToCameras({ camera.GetInstanceID() });
    EXPECT_EQ(0u, CanvasCameraScene::Emitted(camera));

    s.canvas->SetDirty(UI::kCanvasDirtyAll);
    s.device.draws.clear();
    camera.StandaloneRender(0, nullptr, core::string());
    ASSERT_EQ(1u, s.device.draws.size());
    EXPECT_EQ(3, s.device.draws[0].range.indexCount);
    EXPECT_EQ(0u, CanvasCameraScene::Emitted(camera)) << "the stand-alone render drops what it drew";

    camera.SetCameraType(Camera::kCameraTypePreview);
    s.device.draws.clear();
    camera.StandaloneRender(0, nullptr, core::string());
    EXPECT_TRUE(s.device.draws.empty());
}

// Batch renderers sort after the layer value, then the order, both signed, and a canvas on the
// default layer with order 0 sorts like a renderer left at its defaults; no sorting group.
TEST(CanvasCameraEmission, SortKeysOrderBySortingLayerThenOrder)
{
    EXPECT_EQ(0xFFFFF00000000000ull | RendererNodeBlock().sortingKey, UI::CanvasBatchSortKey(0, 0));
    const std::pair<int32_t, int32_t> ascending[] = { { -2, 5 }, { -1, -32768 }, { -1, 32767 }, { 0, -1 }, { 0, 0 }, { 3, -7 }, { 32767, 0 } };
    for (size_t i = 1; i < std::size(ascending); ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_LT(UI::CanvasBatchSortKey(ascending[i - 1].first, ascending[i - 1].second), UI::CanvasBatchSortKey(ascending[i].first, ascending[i].second));
    }
}
