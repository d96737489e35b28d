// 10,000 draw calls of a small mesh with state changes (textures every draw, blend state every
// 8th, raster state every 16th, a new world matrix every draw, the program and its values every
// 100th) through the OpenGL ES device, headless, with the driver replaced by a table of entry
// points that do nothing after start-up: the time is the device layer's own. The peer makes the
// GL calls such a frame needs, in a bare loop into the same null driver. The state cache's
// skipped redundant calls are counted per draw.
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/opengles/GlslGpuProgramGLES.h"
#include "Platform/EAGL/EAGL.h"
#include "Runtime/Core/Logging.h"

#include "Benchmarks/Common/HeadlessGLES.h"
#include "Benchmarks/Common/RatioReporter.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace gfxdevicebenchmarks_detail
{
// BeforeRun has SetUpScene create the device and its resources through the real driver, replace
// the entry points with empty ones and publish the result in s_Scene. BM_DrawCalls_ours then times
// DrawFrame on that scene, while BM_DrawCalls_peer fills a table of its own and needs no device.
// Both loops make kDraws draws with the same rhythm of state changes, and PrintRatios divides by
// the same constant to get the time per draw.
const int kDraws = 10000;


struct Scene
{
    GfxDeviceGLES* device = nullptr;
    GpuProgram* program = nullptr;
    // Filled once by WriteParamValues and handed over with each program change, so gathering the
    // values is not part of the timed frame.
    std::vector<uint8_t> params;
    GfxBuffer* vertices = nullptr;
    GfxBuffer* indices = nullptr;
    VertexDeclaration* declaration = nullptr;
    TextureID textures[4] = {};
    const DeviceBlendState* blend[2] = {};
    const DeviceRasterState* raster[2] = {};
    uint32_t channels = 0;
    RenderSurfaceBase* target = nullptr;
};

// Answers each value request with the same four ones and supplies no textures. The returned
// pointer refers to this object's own array, so the object must outlive its use.
struct NoValues : ParamValueSource
{
    float tint[4] = { 1, 1, 1, 1 };
    int GetValue(int, const ValueParameter&, const uint8_t** data) override
    {
        *data = reinterpret_cast<const uint8_t*>(tint);
        return 1;
    }
    bool GetTextureSlot(const TextureParameter&, GfxTextureBinding&) override { return false; }
};

// Stays null unless the whole set-up succeeds; the device benchmark tests it to decide whether it
// can run.
Scene* s_Scene = nullptr;

bool SetUpScene()
{
    GfxDeviceGLES* device = CreateHeadlessGLES3Device();
    if (device == nullptr)
        return false;
    Scene* s = new Scene();
    s->device = device;
    GfxDeviceGLES& d = *s->device;
    s->target = d.CreateColorSurface(d.CreateTextureID(), 64, 64, 1, 1, kTexDim2D, 0, 0);
    RenderTargetBinding b;
    b.color[0] = s->target;
    b.colorCount = 1;
    d.SetRenderTargets(b);
    GpuProgramSource source;
    // One text holds both stages, separated by the VERTEX and FRAGMENT defines. Uniforms seen by
    // both stages are highp in each, since GLSL ES does not link a shared uniform whose precision
    // differs.
    source.text = "#version 300 es\nuniform highp mat4 orvex_ObjectToWorld;\nuniform highp mat4 orvex_MatrixVP;\nuniform highp vec4 _Tint;\n"
                  "#ifdef VERTEX\nin highp vec4 _glesVertex;\nin highp vec4 _glesMultiTexCoord0;\nout highp vec2 uv;\n"
                  "void main() { uv = _glesMultiTexCoord0.xy; gl_Position = orvex_MatrixVP * (orvex_ObjectToWorld * _glesVertex); }\n#endif\n"
                  "#ifdef FRAGMENT\nuniform sampler2D _MainTex;\nin highp vec2 uv;\nout highp vec4 c;\nvoid main() { c = texture(_MainTex, uv) * _Tint; }\n#endif\n";
    CreateGpuProgramOutput output;
    s->program = d.CreateGpuProgram(4, source, output);
    if (s->program == nullptr || !s->program->IsSupported())
        return false;
    s->channels = output.channelMask;
    NoValues values;
    WriteParamValues(static_cast<GlslGpuProgramGLES*>(s->program)->GetParams(), values, s->params);
    // Four corners of a quad, each with three position floats and two texture coordinates: 5 * 4 =
    // 20 bytes, the stride DrawFrame sets. The six indices form two triangles that share the
    // diagonal from corner 0 to corner 2.
    const float verts[] = { -1, -1, 0, 0, 0, 1, -1, 0, 1, 0, 1, 1, 0, 1, 1, -1, 1, 0, 0, 1 };
    const uint16_t idx[] = { 0, 1, 2, 0, 2, 3 };
    BufferDesc vb;
    vb.size = sizeof(verts);
    BufferDesc ib;
    ib.size = sizeof(idx);
    ib.target = kGfxBufferTargetIndex;
    s->vertices = d.CreateBuffer(vb, verts, 0);
    s->indices = d.CreateBuffer(ib, idx, 0);
    VertexLayoutKey key;
    // Clears the channels that are not set below, so only two are described.
    std::memset(&key, 0, sizeof(key));
    key.channels[0] = ChannelInfo{ 0, 0, kChannelFormatFloat, 3 };
    // The coordinates begin after three 4-byte floats, hence offset 12.
    key.channels[3] = ChannelInfo{ 0, 12, kChannelFormatFloat, 2 };
    s->declaration = d.GetVertexDeclaration(key);
    const uint8_t texel[4] = { 255, 255, 255, 255 };
    // The four textures have the same white texel but separate IDs, so cycling through them is a
    // real change of binding.
    for (TextureID& t : s->textures)
    {
        t = d.CreateTextureID();
        d.UploadTexture2D(t, kTexDim2D, texel, 4, 1, 1, 4, 1, 0, 0, kTexColorSpaceLinear);
    }
    BlendStateDesc opaque;
    BlendStateDesc alpha;
    alpha.renderTarget[0].srcBlend = 5;
    alpha.renderTarget[0].dstBlend = 10;
    // The two states differ in their blend factors, so alternating between them in DrawFrame is a
    // real change; the raster pair differs in its cull mode likewise.
    s->blend[0] = d.CreateBlendState(opaque);
    s->blend[1] = d.CreateBlendState(alpha);
    RasterStateDesc back;
    RasterStateDesc none;
    none.cullMode = kCullOff;
    s->raster[0] = d.CreateRasterState(back);
    s->raster[1] = d.CreateRasterState(none);
    // From here on the driver does nothing.
    FillNullEntryPoints(d.GetGL().gl);
    // Published last, when the resources exist and the entry points have been replaced. Anything
    // that needs a working driver must come before that replacement.
    s_Scene = s;
    return true;
}

void DrawFrame(Scene& s)
{
    GfxDeviceGLES& d = *s.device;
    Matrix4x4f world;
    world.SetIdentity();
    VertexStreamBinding stream;
    stream.buffer = s.vertices;
    stream.stride = 20;
    DrawRange range;
    range.indexCount = 6;
    range.vertexCount = 4;
    // The one program fills two stage slots, because a GLSL program links both stages; the
    // parameter bytes go with the first of them only.
    GpuProgram* programs[kShaderTypeCount] = { nullptr, s.program, s.program, nullptr, nullptr, nullptr };
    const GpuProgramParameters* parameters[kShaderTypeCount] = {};
    const uint8_t* buffers[kShaderTypeCount] = { nullptr, s.params.data(), nullptr, nullptr, nullptr, nullptr };
    for (int i = 0; i < kDraws; ++i)
    {
        // Every interval includes i = 0, so the program, blend and raster states are set before a
        // frame's first draw.
        if (i % 100 == 0)
            d.SetShadersThreadable(programs, parameters, buffers);
        // Draws 0 to 7 use blend[0], 8 to 15 use blend[1], 16 to 23 blend[0] again. The raster
        // state alternates the same way in runs of 16.
        if (i % 8 == 0)
            d.SetBlendState(s.blend[(i / 8) & 1]);
        if (i % 16 == 0)
            d.SetRasterState(s.raster[(i / 16) & 1]);
        const GfxTextureBinding binding{ 0, 0, s.textures[i & 3] };
        d.SetTextures(kShaderFragment, 1, &binding);
        // The element cycles through 16 values from 0 to 0.15, so consecutive draws never pass the
        // same matrix.
        world.m_Data[12] = static_cast<float>(i & 15) * 0.01f;
        d.SetWorldMatrix(world);
        d.DrawBuffers(s.indices, &stream, 1, &range, 1, s.declaration, s.channels);
    }
}

void BM_DrawCalls_ours(benchmark::State& state)
{
    if (s_Scene == nullptr)
    {
        state.SkipWithError("no OpenGL ES device");
        return;
    }
    // The device's counter keeps running across calls of this function, so only the difference
    // belongs to this run.
    const uint64_t skippedBefore = s_Scene->device->GetGL().m_SkippedCalls;
    uint64_t frames = 0;
    for (auto _ : state)
    {
        DrawFrame(*s_Scene);
        ++frames;
    }
    const double skipped = static_cast<double>(s_Scene->device->GetGL().m_SkippedCalls - skippedBefore);
    // With 3 frames and 60,000 skipped calls this gives 60,000 / 30,000 = 2 a draw.
    state.counters["skipped_per_draw"] = skipped / static_cast<double>(frames * kDraws);
    state.SetItemsProcessed(static_cast<int64_t>(frames) * kDraws);
}
BENCHMARK(BM_DrawCalls_ours)->Unit(benchmark::kMicrosecond);

void BM_DrawCalls_peer(benchmark::State& state)
{
    GLFunctionsGLES table;
    FillNullEntryPoints(table);
    GLFunctionsGLES* volatile gl = &table; // keeps the calls indirect, as the device's are
    const float matrix[16] = { 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1 };
    for (auto _ : state)
    {
        // Reading the volatile pointer once a frame keeps the compiler from assuming which
        // functions the table holds.
        GLFunctionsGLES& g = *gl;
        for (int i = 0; i < kDraws; ++i)
        {
            if (i % 100 == 0)
            {
                g.glUseProgram(1);
                // Reads only the first four floats of the matrix, enough for one vec4.
                g.glUniform4fv(2, 1, matrix);
                g.glUniformMatrix4fv(1, 1, GL_FALSE, matrix);
            }
            if (i % 8 == 0)
            {
                g.glEnable(GL_BLEND);
                g.glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ZERO);
            }
            if (i % 16 == 0)
                g.glCullFace(GL_BACK);
            // Texture names 1 to 4 rotate every draw, matching DrawFrame's i & 3.
            g.glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(1 + (i & 3)));
            g.glUniformMatrix4fv(0, 1, GL_FALSE, matrix);
            g.glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 2);
            // With an element buffer bound, the null pointer means byte offset 0 in that buffer.
            g.glDrawElements(GL_TRIANGLES, 6, GL_UNSIGNED_SHORT, nullptr);
        }
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kDraws);
}
BENCHMARK(BM_DrawCalls_peer)->Unit(benchmark::kMicrosecond);

void PrintRatios(const RatioReporter& reporter)
{
    // These benchmarks are registered without Name, so the function names are the lookup keys.
    const double ours = reporter.Time("BM_DrawCalls_ours");
    const double peer = reporter.Time("BM_DrawCalls_peer");
    if (ours <= 0 || peer <= 0)
        return;
    // Times are in the benchmarks' unit (microseconds) for 10,000 draws.
    std::printf("\nour time / peer time (below 1 is faster):\n");
    // Microseconds a frame times 1000, divided by 10,000 draws, is nanoseconds a draw: 1500 us
    // gives 150 ns.
    std::printf("%-28s %8.2f  (%.0f ns a draw in the device layer, target under 200; bare GL calls %.0f ns; %.2f redundant calls skipped a draw)\n",
                "DrawCalls", ours / peer, ours * 1000.0 / kDraws, peer * 1000.0 / kDraws,
                reporter.Counter("BM_DrawCalls_ours", "skipped_per_draw"));
}

void BeforeRun()
{
    // A failed set-up does not end the program; the peer can still run and the device benchmark
    // reports its own error.
    if (!SetUpScene())
        std::printf("the device benchmark is skipped: no OpenGL ES 3 device\n");
}
} // namespace gfxdevicebenchmarks_detail

int main(int argc, char** argv)
{
    BenchmarkProgramOptions options;
    options.beforeRun = &gfxdevicebenchmarks_detail::BeforeRun;
    return RunBenchmarkProgram(argc, argv, gfxdevicebenchmarks_detail::PrintRatios, options);
}
