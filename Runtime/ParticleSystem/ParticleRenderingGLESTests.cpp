// Particles through a real device, headless on OpenGL ES 3: two systems prepared for one camera
// draw their quads in one call at their places and in their colours, also when their geometry
// jobs run on job workers or on the render thread behind the threaded client, and a system
// sorted by distance draws the particle behind the camera last.
#include "Runtime/GfxDevice/Testing/ProgramDrawingGLES.h"
#include "Runtime/ParticleSystem/Testing/ParticleDrawing.h"
#include "Runtime/ParticleSystem/Testing/ParticleTestSupport.h"
#include "Runtime/Shading/Testing/PassDrawing.h"
#include "Runtime/Threads/Testing/JobQueueScope.h"

#include <gtest/gtest.h>

#include <vector>

namespace particlegles_detail
{
const char* const kVertexColourShader = "#version 300 es\nuniform highp mat4 orvex_MatrixVP;\n#ifdef VERTEX\nin highp vec4 _glesVertex;\n"
                                        "in lowp vec4 _glesColor;\nout lowp vec4 colour;\n"
                                        "void main() { colour = _glesColor; gl_Position = orvex_MatrixVP * _glesVertex; }\n#endif\n"
                                        "#ifdef FRAGMENT\nin lowp vec4 colour;\nout lowp vec4 fragColor;\n"
                                        "void main() { fragColor = colour; }\n#endif\n";

// World space is clip space (identity camera): the vertex's own position and colour.
const char* const kClipSpaceColourShader = "#version 300 es\n#ifdef VERTEX\nin highp vec4 _glesVertex;\nin lowp vec4 _glesColor;\n"
                                           "out lowp vec4 colour;\nvoid main() { colour = _glesColor; gl_Position = vec4(_glesVertex.xyz, 1.0); }\n"
                                           "#endif\n#ifdef FRAGMENT\nin lowp vec4 colour;\nout lowp vec4 fragColor;\n"
                                           "void main() { fragColor = colour; }\n#endif\n";

const uint8_t* Pixel(const std::vector<uint8_t>& pixels, int width, int x, int y) { return pixels.data() + (y * width + x) * 4; }

const Color32 kViolet(128, 0, 255, 255), kWhite(255, 255, 255, 255);

// A system with one particle of the given size and colour at the position.
ParticleSystem* MakeSystem(particletest::Systems& systems, const Vector3f& position, float size, const Color32& colour)
{
    ParticleSystem* system = systems.Make("particles");
    particletest::AddParticles(system->GetStorage(), 1, position, Vector3f(0, 0, 0), 100.0f);
    system->GetStorage().size[0][0] = size;
    system->GetStorage().color[0] = colour;
    return system;
}

// The violet quad at x = -0.5 and the white one at x = 0.5 of clip space (columns 8 and 24 of
// 32; the quads are 8 columns wide) over the clear grey.
void ExpectVioletAndWhiteQuads(const std::vector<uint8_t>& pixels, int w, int h)
{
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
    ParticleSystem* Make(const Vector3f& position, float size, const Color32& colour) { return MakeSystem(*m_Systems, position, size, colour); }
    // Prepares the renderers for an identity camera and draws their nodes as one run.
    std::vector<uint8_t> Draw(int w, int h, const std::vector<BaseRenderer*>& renderers)
    {
        return DrawWith(w, h, kVertexColourShader, 0, [&](uint32_t channelMask) { particletest::DrawParticleRun(*m_Device, renderers, channelMask); });
    }
    std::unique_ptr<particletest::Systems> m_Systems;
};

TEST_F(ParticleRenderingGLES, TwoSystemsDrawTheirQuadsInOneCall)
{
    // Jobs run as they are scheduled, and on workers while the preparation returns: the draw
    // then waits for them and commits their chunk first.
    for (int workers : { 0, 2 })
    {
        SCOPED_TRACE(workers);
        jobtest::JobQueueScope queue(workers);
        ParticleSystem* violet = Make(Vector3f(-0.5f, 0, -0.5f), 0.5f, kViolet);
        ParticleSystem* white = Make(Vector3f(0.5f, 0, -0.5f), 0.5f, kWhite);
        const int w = 32, h = 16;
        ExpectVioletAndWhiteQuads(Draw(w, h, { violet->GetRenderer(), white->GetRenderer() }), w, h);
        // The updater keeps the jobs' fence until the next update waits on it: that wait comes
        // before this job queue goes, not from the systems' destruction after it.
        GetParticleSystemUpdater()->WaitRenderJobs();
    }
}

// With a render thread the geometry jobs run there after the preparation has returned. After
// the draw the updater waits for the render jobs and both particles turn black: a job that had
// not run by then, or still read them, would show it.
TEST(ParticleRenderThread, ParticlesFilledOnTheRenderThreadGiveThePixelsOfTheCallsPassedThrough)
{
    GFX_REQUIRE_EGL();
    SetThreadableShaderPreparer(&ShaderLab::PrepareThreadableShadersOfPass);
    particletest::Systems made;
    ParticleSystem* violet = MakeSystem(made, Vector3f(-0.5f, 0, -0.5f), 0.5f, kViolet);
    ParticleSystem* white = MakeSystem(made, Vector3f(0.5f, 0, -0.5f), 0.5f, kWhite);
    const std::vector<BaseRenderer*> renderers = { violet->GetRenderer(), white->GetRenderer() };
    const int w = 32, h = 16;
    shadertest::DrawPassThroughClients(
        w, h, kClipSpaceColourShader,
        [&](GfxDevice& device, uint32_t channelMask) {
            violet->GetStorage().color[0] = kViolet;
            white->GetStorage().color[0] = kWhite;
            particletest::DrawParticleRun(device, renderers, channelMask);
        },
        [&] {
            ASSERT_NE(GetParticleSystemUpdater(), nullptr);
            GetParticleSystemUpdater()->WaitRenderJobs();
            violet->GetStorage().color[0] = white->GetStorage().color[0] = Color32(0, 0, 0, 255);
        },
        [&](const std::vector<uint8_t>& pixels) { ExpectVioletAndWhiteQuads(pixels, w, h); });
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
