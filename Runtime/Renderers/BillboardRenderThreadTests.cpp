// Billboards drawn through the threaded client in front of the OpenGL ES device, headless: with
// a render thread their vertex jobs run there, after the draw call has returned and after the
// caller has let go of its nodes and changed the asset, and the frame read back is the one the
// client draws when it passes its calls through.
#include "Runtime/Renderers/BillboardRenderer.h"

#include "Runtime/GfxDevice/DrawBatching.h"
#include "Runtime/GfxDevice/Testing/GfxTestContext.h"
#include "Runtime/GfxDevice/ThreadedDynamicVBO.h"
#include "Runtime/Lighting/RenderNodeQueue.h"
#include "Runtime/Objects/AddComponent.h"
#include "Runtime/Objects/DestroyObject.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Objects/Testing/ObjectTestSupport.h"
#include "Runtime/Shading/Material.h"
#include "Runtime/Shading/Passes/PassState.h"
#include "Runtime/Shading/Testing/PassDrawing.h"
#include "Runtime/Testing/LogCapture.h"
#include "Runtime/Transform/Transform.h"

#include <gtest/gtest.h>

#include <vector>

namespace billboardrenderthread_detail
{
constexpr int kWidth = 32, kHeight = 8;

// The corner scaled by the billboard's scale, around its position, in clip space; a flat green.
const char* const kBillboardGLSL = "#version 300 es\n#ifdef VERTEX\nin highp vec4 _glesVertex;\n"
                                   "in highp vec4 _glesMultiTexCoord0;\nin highp vec4 _glesMultiTexCoord1;\n"
                                   "void main() { gl_Position = vec4(_glesVertex.xyz + vec3(_glesMultiTexCoord0.xy * "
                                   "_glesMultiTexCoord1.xy, 0.0), 1.0); }\n#endif\n"
                                   "#ifdef FRAGMENT\nout lowp vec4 fragColor;\nvoid main() { fragColor = vec4(0.0, 1.0, 0.0, 1.0); }\n#endif\n";

class Billboards
{
public:
    Billboards()
    {
        {
            LogCapture quiet;
            EnsureObjectModel();
        }
        m_Asset = Object::Produce<BillboardAsset>();
        m_Objects.push_back(m_Asset->GetInstanceID());
        SetCorners(0.5f);
        Material* material = Material::CreateMaterial(nullptr, 0);
        m_Objects.push_back(material->GetInstanceID());
        m_Asset->SetMaterialID(material->GetInstanceID());
        // Four billboards 0.25 wide centred at x = -0.75, -0.25, 0.25, 0.75 of clip space.
        for (int i = 0; i < 4; ++i)
        {
            GameObject* go = CreateGameObject("billboard", "Transform", nullptr);
            m_Objects.push_back(go->GetInstanceID());
            BillboardRenderer* r = static_cast<BillboardRenderer*>(AddComponent(*go, BillboardRenderer::GetTypeStatic()));
            r->SetBillboard(m_Asset);
            r->GetTransformPtr()->SetPosition(Vector3f(-0.75f + 0.5f * i, 0, 0.5f));
            r->GetTransformPtr()->SetLocalScale(Vector3f(0.25f, 1.0f, 1.0f));
            r->UpdateTransformState(1);
            renderers.push_back(r);
        }
    }
    ~Billboards()
    {
        for (auto it = m_Objects.rbegin(); it != m_Objects.rend(); ++it)
            if (Object* o = Object::IDToPointer(*it))
                DestroyObjectHighLevel(o, true);
    }
    // A square of corners at +-half, two triangles.
    void SetCorners(float half)
    {
        SharedBillboardData& d = m_Asset->GetDataForWrite();
        d.width = d.height = 1.0f;
        const Vector2f corners[4] = { Vector2f(-half, -half), Vector2f(half, -half), Vector2f(half, half), Vector2f(-half, half) };
        d.vertices.assign(corners, corners + 4);
        const uint16_t indices[6] = { 0, 1, 2, 0, 2, 3 };
        d.indices.assign(indices, indices + 6);
    }

    std::vector<BaseRenderer*> renderers;

private:
    BillboardAsset* m_Asset = nullptr;
    std::vector<int32_t> m_Objects;
};

struct Frame
{
    std::vector<uint8_t> pixels;
    uint32_t mainThreadVertices = 0; // what the client's own dynamic buffer staged
};

// One batch draw of the four billboards over a grey surface. Before the frame is read back the
// nodes are gone and the asset's corners have grown to fill the surface: a draw that still read
// the caller's memory would show that.
Frame DrawBillboards(GfxDevice& device, Billboards& scene)
{
    Frame frame;
    frame.pixels = shadertest::DrawPass(
        device, kWidth, kHeight, kBillboardGLSL,
        [&](uint32_t channelMask) {
            RenderNodeQueue queue(kMemDefault);
            queue.AddVisibleRenderers(scene.renderers.data(), nullptr, scene.renderers.size());
            EXPECT_EQ(queue.GetNodeCount(), 4u);
            BatchRunContext context;
            context.device = &device;
            context.nodes = queue.GetNodes();
            const BatchPair pairs[4] = { { 0, 0 }, { 1, 0 }, { 2, 0 }, { 3, 0 } };
            BatchRun run;
            run.pairs = pairs;
            run.count = 4;
            DrawBillboardBatch(context, run, channelMask);
        },
        [&] {
            scene.SetCorners(4.0f);
            frame.mainThreadVertices = static_cast<ThreadedDynamicVBO*>(device.TryGetDynamicVBO())->GetCommittedVertexCount();
        });
    scene.SetCorners(0.5f);
    return frame;
}
} // namespace billboardrenderthread_detail

using namespace billboardrenderthread_detail;

TEST(BillboardRenderThread, BillboardsFilledOnTheRenderThreadGiveThePixelsOfTheCallsPassedThrough)
{
    GFX_REQUIRE_EGL();
    SetThreadableShaderPreparer(&ShaderLab::PrepareThreadableShadersOfPass);
    Billboards scene;
    struct Case
    {
        const char* name;
        uint32_t flags;
    };
    const Case cases[] = { { "calls passed through", 0 }, { "render thread", kGfxCreateThreaded } };
    std::vector<Frame> frames;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        gfxtest::ClientScope scope(c.flags);
        ASSERT_NE(scope.Device(), nullptr);
        frames.push_back(DrawBillboards(*scope.Device(), scene));
        const std::vector<uint8_t>& pixels = frames.back().pixels;
        for (int i = 0; i < 4; ++i)
        {
            SCOPED_TRACE(testing::Message() << "billboard " << i);
            const int centre = 4 + 8 * i; // pixel column of x = -0.75 + 0.5 i
            const uint8_t* inside = pixels.data() + ((kHeight / 2) * kWidth + centre) * 4;
            EXPECT_LT(inside[0], 10);
            EXPECT_GT(inside[1], 245);
            const uint8_t* gap = pixels.data() + ((kHeight / 2) * kWidth + centre + 4) * 4;
            EXPECT_NEAR(gap[1], 128, 2);
        }
    }
    EXPECT_TRUE(EAGLSetCurrentContext(gfxtest::ContextFor(3)));
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_TRUE(frames[1].pixels == frames[0].pixels);
    // The vertices were written into the render thread's chunk, not staged on this one.
    EXPECT_EQ(frames[1].mainThreadVertices, 0u);
}
