// Lines and billboards through a real device, headless on OpenGL ES 3: a white-to-red line
// built by its geometry job and drawn by its node's callback reads back white at its start and
// red at its end; a row of billboards batched into one draw shows at each billboard's place,
// also when its vertex jobs run on the render thread behind the threaded client.
#include "Runtime/GfxDevice/DrawBatching.h"
#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/GfxDevice/Testing/ProgramDrawingGLES.h"
#include "Runtime/Lighting/RenderNodeQueue.h"
#include "Runtime/Meshes/Renderers/LineRendererDrawCallbacks.h"
#include "Runtime/Objects/AddComponent.h"
#include "Runtime/Objects/DestroyObject.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Objects/Testing/ObjectTestSupport.h"
#include "Runtime/Renderers/BillboardRenderer.h"
#include "Runtime/Renderers/LineRenderer.h"
#include "Runtime/Shading/Material.h"
#include "Runtime/Shading/Testing/PassDrawing.h"
#include "Runtime/Transform/Transform.h"

#include <gtest/gtest.h>

#include <vector>

namespace linesgles_detail
{
const char* const kVertexColourShader = "#version 300 es\nuniform highp mat4 orvex_MatrixVP;\n#ifdef VERTEX\nin highp vec4 _glesVertex;\n"
                                        "in lowp vec4 _glesColor;\nout lowp vec4 colour;\n"
                                        "void main() { colour = _glesColor; gl_Position = orvex_MatrixVP * _glesVertex; }\n#endif\n"
                                        "#ifdef FRAGMENT\nin lowp vec4 colour;\nout lowp vec4 fragColor;\n"
                                        "void main() { fragColor = colour; }\n#endif\n";
// The corner scaled by the billboard's scale, around its position, in clip space; a flat green.
const char* const kBillboardShader = "#version 300 es\n#ifdef VERTEX\nin highp vec4 _glesVertex;\n"
                                     "in highp vec4 _glesMultiTexCoord0;\nin highp vec4 _glesMultiTexCoord1;\n"
                                     "void main() { gl_Position = vec4(_glesVertex.xyz + vec3(_glesMultiTexCoord0.xy * "
                                     "_glesMultiTexCoord1.xy, 0.0), 1.0); }\n#endif\n"
                                     "#ifdef FRAGMENT\nout lowp vec4 fragColor;\nvoid main() { fragColor = vec4(0.0, 1.0, 0.0, 1.0); }\n#endif\n";

const uint8_t* Pixel(const std::vector<uint8_t>& pixels, int width, int x, int y) { return pixels.data() + (y * width + x) * 4; }

// Four billboards of one asset, 0.25 wide, centred at x = -0.75, -0.25, 0.25, 0.75 of clip space,
// destroyed with the scope.
class BillboardRow
{
public:
    BillboardRow()
    {
        m_Asset = Object::Produce<BillboardAsset>();
        m_Objects.push_back(m_Asset->GetInstanceID());
        SetCorners(0.5f);
        Material* material = Material::CreateMaterial(nullptr, 0);
        m_Objects.push_back(material->GetInstanceID());
        m_Asset->SetMaterialID(material->GetInstanceID());
        for (int i = 0; i < 4; ++i)
        {
            GameObject* go = CreateGameObject("billboard", "Transform", nullptr);
            m_Objects.push_back(go->GetInstanceID());
            BillboardRenderer* r = static_cast<BillboardRenderer*>(AddComponent(*go, BillboardRenderer::GetTypeStatic()));
            r->SetBillboard(m_Asset);
            r->GetTransformPtr()->SetPosition(Vector3f(-0.75f + 0.5f * i, 0, 0.5f));
            r->GetTransformPtr()->SetLocalScale(Vector3f(0.25f, 1.0f, 1.0f));
            r->UpdateTransformState(1);
            m_Renderers.push_back(r);
        }
    }
    ~BillboardRow()
    {
        for (auto it = m_Objects.rbegin(); it != m_Objects.rend(); ++it)
            if (Object* o = Object::IDToPointer(*it))
                DestroyObjectHighLevel(o, true);
    }
    BillboardRow(const BillboardRow&) = delete;
    BillboardRow& operator=(const BillboardRow&) = delete;

    // The asset's geometry: a square of corners at +-half, two triangles.
    void SetCorners(float half)
    {
        SharedBillboardData& d = m_Asset->GetDataForWrite();
        d.width = d.height = 1.0f;
        const Vector2f corners[4] = { Vector2f(-half, -half), Vector2f(half, -half), Vector2f(half, half), Vector2f(-half, half) };
        d.vertices.assign(corners, corners + 4);
        const uint16_t indices[6] = { 0, 1, 2, 0, 2, 3 };
        d.indices.assign(indices, indices + 6);
    }
    // Their nodes drawn in one batch; the nodes are gone when this returns.
    void Draw(GfxDevice& device, uint32_t channelMask)
    {
        RenderNodeQueue queue(kMemDefault);
        queue.AddVisibleRenderers(m_Renderers.data(), nullptr, m_Renderers.size());
        ASSERT_EQ(queue.GetNodeCount(), 4u);
        BatchRunContext context;
        context.device = &device;
        context.nodes = queue.GetNodes();
        const BatchPair pairs[4] = { { 0, 0 }, { 1, 0 }, { 2, 0 }, { 3, 0 } };
        BatchRun run;
        run.pairs = pairs;
        run.count = 4;
        DrawBillboardBatch(context, run, channelMask);
    }
    // Green at each billboard's centre, the clear grey between them, on a surface 32 wide.
    static void Expect(const std::vector<uint8_t>& pixels, int h)
    {
        const int w = 32;
        for (int i = 0; i < 4; ++i)
        {
            SCOPED_TRACE(testing::Message() << "billboard " << i);
            const int centre = 4 + 8 * i; // pixel column of x = -0.75 + 0.5 i
            const uint8_t* inside = Pixel(pixels, w, centre, h / 2);
            EXPECT_LT(inside[0], 10);
            EXPECT_GT(inside[1], 245);
            const uint8_t* gap = Pixel(pixels, w, centre + 4, h / 2);
            EXPECT_NEAR(gap[1], 128, 2);
        }
    }

private:
    BillboardAsset* m_Asset = nullptr;
    std::vector<BaseRenderer*> m_Renderers;
    std::vector<int32_t> m_Objects;
};

class LinesAndBillboardsGLES : public gfxtest::ProgramDrawingGLES
{
protected:
    void SetUp() override
    {
        gfxtest::ProgramDrawingGLES::SetUp();
        if (IsSkipped())
            return;
        EnsureObjectModel();
    }
    void TearDown() override
    {
        for (auto it = m_Objects.rbegin(); it != m_Objects.rend(); ++it)
            if (Object* o = Object::IDToPointer(*it))
                DestroyObjectHighLevel(o, true);
        gfxtest::ProgramDrawingGLES::TearDown();
    }
    GameObject* Make(const char* name)
    {
        GameObject* go = CreateGameObject(name, "Transform", nullptr);
        m_Objects.push_back(go->GetInstanceID());
        return go;
    }
    std::vector<int32_t> m_Objects;
};

TEST_F(LinesAndBillboardsGLES, AWhiteToRedLineShowsItsGradient)
{
    LineRenderer* line = static_cast<LineRenderer*>(AddComponent(*Make("line"), LineRenderer::GetTypeStatic()));
    const Vector3f points[2] = { Vector3f(-0.9f, 0, 0.5f), Vector3f(0.9f, 0, 0.5f) };
    line->SetPositions(points, 2);
    line->GetParametersForWrite().alignment = kLineAlignTransformZ;
    line->GetParametersForWrite().widthMultiplier = 1.0f;
    line->SetEndColor(ColorRGBA(1, 0, 0, 1));

    const int w = 32, h = 8;
    bool drew = false;
    const std::vector<uint8_t> pixels = DrawWith(w, h, kVertexColourShader, 0, [&](uint32_t channelMask) {
        Matrix4x4f view;
        view.SetIdentity();
        BaseRenderer* list[] = { line };
        LineRenderer::PrepareGeometryJobs(list, 1, nullptr, view);
        RenderNodeQueue queue(kMemDefault);
        queue.AddVisibleRenderers(list, nullptr, 1);
        ASSERT_EQ(queue.GetNodeCount(), 1u);
        BatchRunContext context;
        context.device = m_Device;
        context.nodes = queue.GetNodes();
        DrawDynamicGeometryNode(context, 0, channelMask, 0);
        drew = true;
    });
    ASSERT_TRUE(drew);
    // Near the start: white; near the end: red; above and below the ribbon: the clear grey.
    const uint8_t* start = Pixel(pixels, w, 2, h / 2);
    EXPECT_GT(start[0], 220);
    EXPECT_GT(start[1], 200);
    const uint8_t* end = Pixel(pixels, w, w - 3, h / 2);
    EXPECT_GT(end[0], 220);
    EXPECT_LT(end[1], 40);
    EXPECT_LT(end[2], 40);
    const uint8_t* middle = Pixel(pixels, w, w / 2, h / 2);
    EXPECT_GT(middle[0], 220);
    EXPECT_NEAR(middle[1], 128, 20);
    const uint8_t* outside = Pixel(pixels, w, w / 2, 0);
    EXPECT_NEAR(outside[0], 128, 2);
    EXPECT_NEAR(outside[1], 128, 2);
}

TEST_F(LinesAndBillboardsGLES, ARowOfBillboardsDrawsInOneBatchAtTheirPlaces)
{
    BillboardRow row;
    const int w = 32, h = 8;
    BillboardRow::Expect(DrawWith(w, h, kBillboardShader, 0, [&](uint32_t channelMask) { row.Draw(*m_Device, channelMask); }), h);
}

// With a render thread the vertex jobs run there after the draw call has returned. Before the
// frame is read back the nodes are gone and the asset's corners have grown to fill the surface:
// a job that still read the caller's memory would show that.
TEST(BillboardRenderThread, BillboardsFilledOnTheRenderThreadGiveThePixelsOfTheCallsPassedThrough)
{
    GFX_REQUIRE_EGL();
    SetThreadableShaderPreparer(&ShaderLab::PrepareThreadableShadersOfPass);
    {
        LogCapture quiet;
        EnsureObjectModel();
    }
    BillboardRow row;
    const int w = 32, h = 8;
    // A frame ended before this render thread started (as when an earlier device's render thread
    // stopped before a frame's end reached it): the new render thread replays the main thread's
    // current frame, so the chunks the calls name are still found there.
    AdvanceMainThreadFrame();
    shadertest::DrawPassThroughClients(
        w, h, kBillboardShader, [&](GfxDevice& device, uint32_t channelMask) { row.Draw(device, channelMask); },
        [&] { row.SetCorners(4.0f); }, [&](const std::vector<uint8_t>& pixels) {
            BillboardRow::Expect(pixels, h);
            row.SetCorners(0.5f);
        });
}

} // namespace linesgles_detail
