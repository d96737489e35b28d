// Particles drawn through the threaded client in front of the OpenGL ES device, headless: with a
// render thread their geometry jobs run there after the preparation has returned, the updater's
// wait for the render jobs lets the particles be changed after it, and the frame read back is
// the one the client draws when it passes its calls through.
#include "Runtime/ParticleSystem/ParticleGeometry.h"

#include "Runtime/GfxDevice/DrawBatching.h"
#include "Runtime/GfxDevice/Testing/GfxTestContext.h"
#include "Runtime/GfxDevice/ThreadedDynamicVBO.h"
#include "Runtime/Lighting/RenderNodeQueue.h"
#include "Runtime/ParticleSystem/ParticleSystemUpdater.h"
#include "Runtime/ParticleSystem/Testing/ParticleTestSupport.h"
#include "Runtime/Shading/Passes/PassState.h"
#include "Runtime/Shading/Testing/PassDrawing.h"

#include <gtest/gtest.h>

#include <vector>

namespace particlerenderthread_detail
{
constexpr int kWidth = 32, kHeight = 16;

// World space is clip space here (identity camera): the vertex's own position and colour.
const char* const kVertexColourGLSL = "#version 300 es\n#ifdef VERTEX\nin highp vec4 _glesVertex;\nin lowp vec4 _glesColor;\nout lowp vec4 colour;\n"
                                      "void main() { colour = _glesColor; gl_Position = vec4(_glesVertex.xyz, 1.0); }\n#endif\n"
                                      "#ifdef FRAGMENT\nin lowp vec4 colour;\nout lowp vec4 fragColor;\n"
                                      "void main() { fragColor = colour; }\n#endif\n";

struct Frame
{
    std::vector<uint8_t> pixels;
    uint32_t mainThreadVertices = 0; // what the client's own dynamic buffer staged
};

// Two one-particle systems prepared for an identity camera and drawn as one run. After the draw
// the updater waits for the render jobs and both particles turn black: a draw that still read
// them would show that.
Frame DrawParticles(GfxDevice& device, std::vector<ParticleSystem*>& systems)
{
    std::vector<BaseRenderer*> renderers;
    for (ParticleSystem* s : systems)
    {
        s->GetStorage().color[0] = renderers.empty() ? Color32(128, 0, 255, 255) : Color32(255, 255, 255, 255);
        renderers.push_back(s->GetRenderer());
    }
    Frame frame;
    frame.pixels = shadertest::DrawPass(
        device, kWidth, kHeight, kVertexColourGLSL,
        [&](uint32_t channelMask) {
            Matrix4x4f view;
            view.SetIdentity();
            ParticleSystemRenderer::PrepareParticleRenderers(renderers.data(), static_cast<uint32_t>(renderers.size()), nullptr, view);
            RenderNodeQueue queue(kMemDefault);
            queue.AddVisibleRenderers(renderers.data(), nullptr, renderers.size());
            ASSERT_EQ(queue.GetNodeCount(), renderers.size());
            std::vector<BatchPair> pairs;
            for (size_t i = 0; i < renderers.size(); ++i)
                pairs.push_back(BatchPair{ static_cast<int32_t>(i), 0 });
            BatchRunContext context;
            context.device = &device;
            context.nodes = queue.GetNodes();
            BatchRun run;
            run.pairs = pairs.data();
            run.count = static_cast<int>(pairs.size());
            DrawParticleQuadNodes(context, run, channelMask);
        },
        [&] {
            ASSERT_NE(GetParticleSystemUpdater(), nullptr);
            GetParticleSystemUpdater()->WaitRenderJobs();
            for (ParticleSystem* s : systems)
                s->GetStorage().color[0] = Color32(0, 0, 0, 255);
            frame.mainThreadVertices = static_cast<ThreadedDynamicVBO*>(device.TryGetDynamicVBO())->GetCommittedVertexCount();
        });
    return frame;
}
} // namespace particlerenderthread_detail

using namespace particlerenderthread_detail;

TEST(ParticleRenderThread, ParticlesFilledOnTheRenderThreadGiveThePixelsOfTheCallsPassedThrough)
{
    GFX_REQUIRE_EGL();
    SetThreadableShaderPreparer(&ShaderLab::PrepareThreadableShadersOfPass);
    particletest::Systems made;
    std::vector<ParticleSystem*> systems;
    for (float x : { -0.5f, 0.5f })
    {
        ParticleSystem* system = made.Make("particles");
        particletest::AddParticles(system->GetStorage(), 1, Vector3f(x, 0, -0.5f), Vector3f(0, 0, 0), 100.0f);
        system->GetStorage().size[0][0] = 0.5f;
        systems.push_back(system);
    }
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
        frames.push_back(DrawParticles(*scope.Device(), systems));
        // x = -0.5 and 0.5 of clip space are columns 8 and 24; the quads are 8 columns wide.
        const std::vector<uint8_t>& pixels = frames.back().pixels;
        const uint8_t* left = pixels.data() + ((kHeight / 2) * kWidth + 8) * 4;
        EXPECT_NEAR(left[0], 128, 2);
        EXPECT_NEAR(left[2], 255, 2);
        const uint8_t* right = pixels.data() + ((kHeight / 2) * kWidth + 24) * 4;
        EXPECT_NEAR(right[1], 255, 2);
        const uint8_t* between = pixels.data() + ((kHeight / 2) * kWidth + 16) * 4;
        EXPECT_NEAR(between[1], 128, 2) << "the clear grey between the quads";
    }
    EXPECT_TRUE(EAGLSetCurrentContext(gfxtest::ContextFor(3)));
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_TRUE(frames[1].pixels == frames[0].pixels);
    // The vertices were written into the render thread's chunk, not staged on this one.
    EXPECT_EQ(frames[1].mainThreadVertices, 0u);
}
