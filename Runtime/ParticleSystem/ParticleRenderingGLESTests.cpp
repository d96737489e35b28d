// Particles through a real device, headless on OpenGL ES 3: two systems prepared for one camera
// draw their quads in one call at their places and in their colours, and a system sorted by
// distance draws the particle behind the camera last.
#include "Runtime/GfxDevice/DrawBatching.h"
#include "Runtime/GfxDevice/Testing/ProgramDrawingGLES.h"
#include "Runtime/Lighting/RenderNodeQueue.h"
#include "Runtime/ParticleSystem/ParticleGeometry.h"
#include "Runtime/ParticleSystem/Testing/ParticleTestSupport.h"

#include <gtest/gtest.h>

#include <vector>

namespace particlegles_detail
{
const char* const kVertexColourShader = "#version 300 es\nuniform highp mat4 orvex_MatrixVP;\n#ifdef VERTEX\nin highp vec4 _glesVertex;\n"
                                        "in lowp vec4 _glesColor;\nout lowp vec4 colour;\n"
                                        "void main() { colour = _glesColor; gl_Position = orvex_MatrixVP * _glesVertex; }\n#endif\n"
                                        "#ifdef FRAGMENT\nin lowp vec4 colour;\nout lowp vec4 fragColor;\n"
                                        "void main() { fragColor = colour; }\n#endif\n";

const uint8_t* Pixel(const std::vector<uint8_t>& pixels, int width, int x, int y) { return pixels.data() + (y * width + x) * 4; }
} // namespace particlegles_detail

using namespace particlegles_detail;

class ParticleRenderingGLES : public gfxtest::ProgramDrawingGLES
{
protected:
    void SetUp() override
    {
        gfxtest::ProgramDrawingGLES::SetUp();
        if (IsSkipped())
            return;
        m_Systems = std::make_unique<particletest::Systems>();
    }
    void TearDown() override
    {
        m_Systems.reset();
        gfxtest::ProgramDrawingGLES::TearDown();
    }
    // A system with one particle of the given size and colour at the position.
    ParticleSystem* Make(const Vector3f& position, float size, const Color32& colour)
    {
        ParticleSystem* system = m_Systems->Make("particles");
        particletest::AddParticles(system->GetStorage(), 1, position, Vector3f(0, 0, 0), 100.0f);
        system->GetStorage().size[0][0] = size;
        system->GetStorage().color[0] = colour;
        return system;
    }
    // Prepares the renderers for an identity camera and draws their nodes as one run.
    std::vector<uint8_t> Draw(int w, int h, const std::vector<BaseRenderer*>& renderers)
    {
        return DrawWith(w, h, kVertexColourShader, 0, [&](uint32_t channelMask) {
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
            context.device = m_Device;
            context.nodes = queue.GetNodes();
            BatchRun run;
            run.pairs = pairs.data();
            run.count = static_cast<int>(pairs.size());
            DrawParticleQuadNodes(context, run, channelMask);
        });
    }
    std::unique_ptr<particletest::Systems> m_Systems;
};

TEST_F(ParticleRenderingGLES, TwoSystemsDrawTheirQuadsInOneCall)
{
    ParticleSystem* violet = Make(Vector3f(-0.5f, 0, -0.5f), 0.5f, Color32(128, 0, 255, 255));
    ParticleSystem* white = Make(Vector3f(0.5f, 0, -0.5f), 0.5f, Color32(255, 255, 255, 255));
    const int w = 32, h = 16;
    const std::vector<uint8_t> pixels = Draw(w, h, { violet->GetRenderer(), white->GetRenderer() });
    // x = -0.5 and 0.5 of clip space are columns 8 and 24; the quads are 8 columns wide.
    const uint8_t* left = Pixel(pixels, w, 8, h / 2);
    EXPECT_NEAR(left[0], 128, 2);
    EXPECT_NEAR(left[1], 0, 2);
    EXPECT_NEAR(left[2], 255, 2);
    const uint8_t* right = Pixel(pixels, w, 24, h / 2);
    EXPECT_NEAR(right[0], 255, 2);
    EXPECT_NEAR(right[1], 255, 2);
    const uint8_t* between = Pixel(pixels, w, 16, h / 2);
    EXPECT_NEAR(between[0], 128, 2);
    EXPECT_NEAR(between[1], 128, 2) << "the clear grey between the quads";
    const uint8_t* above = Pixel(pixels, w, 8, 1);
    EXPECT_NEAR(above[1], 128, 2);
}

TEST_F(ParticleRenderingGLES, SortingByDistanceDrawsTheParticleBehindTheCameraLast)
{
    // One system, two overlapping particles: red in front of the camera (z < 0), green behind
    // it. Drawn in storage order green would be covered; sorted, green comes last.
    ParticleSystem* system = Make(Vector3f(0, 0, 0.5f), 1.0f, Color32(0, 255, 0, 255));
    particletest::AddParticles(system->GetStorage(), 1, Vector3f(0, 0, -0.5f), Vector3f(0, 0, 0), 100.0f);
    system->GetStorage().color[1] = Color32(255, 0, 0, 255);
    struct Case
    {
        int sortMode;
        uint8_t red, green;
    };
    for (const Case& c : { Case{ ParticleSortMode::None, 255, 0 }, Case{ ParticleSortMode::ByDistance, 0, 255 } })
    {
        SCOPED_TRACE(c.sortMode);
        system->GetRenderer()->m_Settings.sortMode = static_cast<uint16_t>(c.sortMode);
        const int w = 16, h = 16;
        const std::vector<uint8_t> pixels = Draw(w, h, { system->GetRenderer() });
        const uint8_t* centre = Pixel(pixels, w, w / 2, h / 2);
        EXPECT_NEAR(centre[0], c.red, 2);
        EXPECT_NEAR(centre[1], c.green, 2);
    }
}
