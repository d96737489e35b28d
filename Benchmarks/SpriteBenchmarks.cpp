// Sprites: one dynamic batch of 1,000 four-vertex sprite nodes (each with its own world matrix,
// colour and flip) through the sprite batch draw and the device's dynamic batch, beside a
// plain loop that transforms the same positions by the same matrices and copies texture
// coordinates, colours and rebased indices into the same buffers (target within 1.5x).
#include "Benchmarks/Common/RatioReporter.h"

#include "Runtime/GfxDevice/DrawBatching.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/Testing/NullGfxDeviceBase.h"
#include "Runtime/Renderers/Sprites/SpriteDrawing.h"
#include "Runtime/Renderers/Sprites/SpriteRenderData.h"

#include <cstdio>
#include <cstring>
#include <vector>

namespace spritebench
{
// Times a thousand sprites going through the batch draw against a hand-written loop that fills the
// same memory. The scene holds the nodes, their sprite records and a device whose dynamic buffer
// is a pair of fixed blocks, so both benchmarks write from the start of the same storage on each
// pass. The scene must exist before either benchmark runs, since both follow its global pointer
// and the device's buffer pointer without checking them. It is deleted after the run, when the
// mesh references go back first.
constexpr int kSprites = 1000;

// A dynamic vertex buffer over two fixed blocks: the measured cost is the writing, not the
// buffer.
class FixedVBO : public DynamicVBO
{
public:
    // The batch needs 1,000 x 4 vertices x 24 bytes = 96,000 bytes of this 1 MiB block. The plain
    // loop writes without a bounds check, so more sprites or a wider vertex must still fit.
    std::vector<uint8_t> vertices = std::vector<uint8_t>(1u << 20);
    std::vector<uint16_t> indices = std::vector<uint16_t>(1u << 16);
    bool GetChunk(uint32_t stride, uint32_t maxVertices, uint32_t maxIndices, uint32_t, DynamicVBOChunkHandle* handle) override
    {
        // The product is taken in size_t so that a large stride and count cannot wrap in 32 bits
        // and pass the test. On failure the handle is left untouched.
        if (static_cast<size_t>(stride) * maxVertices > vertices.size() || maxIndices > indices.size())
            return false;
        // Every chunk starts at the front of the blocks, so a new chunk overwrites the one before.
        handle->vertexData = vertices.data();
        handle->indexData = indices.data();
        return true;
    }
    void ReleaseChunk(DynamicVBOChunkHandle*, uint32_t, uint32_t) override {}
    void DrawChunk(const DynamicVBOChunkHandle&, uint32_t, uint32_t, VertexDeclaration*, const DynamicVBODrawRange*, int) override {}
};

class Device : public gfxtest::NullGfxDeviceBase
{
public:
    // Null until CreateDynamicVBO has run; kept so that the benchmarks can reach the blocks
    // directly.
    FixedVBO* vbo = nullptr;
    DynamicVBO* CreateDynamicVBO() override
    {
        vbo = new FixedVBO();
        return vbo;
    }
};

struct Scene
{
    Device device;
    SpriteRenderData data;
    std::vector<RenderNode> nodes = std::vector<RenderNode>(kSprites);
    std::vector<SpriteRenderNodeRecord> records = std::vector<SpriteRenderNodeRecord>(kSprites);
    std::vector<BatchPair> pairs;

    Scene()
    {
        data.GenerateQuadMesh(Rectf(0, 0, 32, 32), Vector2f(0, 0), 32);
        for (int i = 0; i < kSprites; ++i)
        {
            RenderNode& n = nodes[static_cast<size_t>(i)];
            // Clears the whole node, so it has to come before the fields set below.
            std::memset(static_cast<void*>(&n), 0, sizeof(n));
            // Lays the sprites out 40 to a row: sprite 85 goes to x = 5, y = 2.
            n.worldMatrix.SetTranslate(Vector3f(static_cast<float>(i % 40), static_cast<float>(i / 40), 0));
            SpriteRenderNodeRecord& r = records[static_cast<size_t>(i)];
            // Each record holds its own mesh reference, which the destructor gives back once.
            r.mesh = data.AcquireReadOnly();
            r.head.meshKey = r.mesh;
            r.head.color[0] = static_cast<float>(i % 7) / 7.0f;
            r.head.flipX = static_cast<uint8_t>(i & 1);
            // Packs the colour just set, so any change to head.color must come before this line.
            r.packedColor = PackSpriteVertexColor(r.head.color);
            // The node points into the records vector, which was sized up front; growing it later
            // would leave these pointers dangling.
            n.customData = &r;
            pairs.push_back(BatchPair{ i, 0 });
        }
        (void)device.TryGetDynamicVBO();
    }
    ~Scene()
    {
        // This body runs before the members are destroyed, so the references are released while
        // data still exists.
        for (SpriteRenderNodeRecord& r : records)
            r.mesh->Release();
        if (device.vbo != nullptr)
            device.DeleteDynamicVBO();
    }
};
Scene* s_Scene = nullptr;

// Position, colour and texture coordinates take 12 + 4 + 8 = 24 bytes, the layout the plain loop
// writes by hand.
constexpr uint32_t kChannels = (1u << kShaderChannelVertex) | (1u << kShaderChannelColor) | (1u << kShaderChannelTexCoord0);

void BatchEngine(benchmark::State& state)
{
    Scene& s = *s_Scene;
    // The context and run only point into the scene and are filled once, outside the timed loop.
    BatchRunContext context;
    context.device = &s.device;
    context.nodes = s.nodes.data();
    BatchRun run;
    run.pairs = s.pairs.data();
    run.count = kSprites;
    for (auto _ : state)
    {
        DrawSpriteRenderNodeBatch(context, run, kChannels);
        benchmark::DoNotOptimize(s.device.vbo->vertices.data());
    }
    state.SetItemsProcessed(state.iterations() * kSprites);
}

// What the batch must do, written as one plain loop: position by the world matrix (mirrored
// on x when flipped), the colour, the texture coordinates, the indices offset.
void BatchPeer(benchmark::State& state)
{
    Scene& s = *s_Scene;
    for (auto _ : state)
    {
        // The write pointers and the index base start over on each pass, so the output never grows
        // past one batch.
        uint8_t* out = s.device.vbo->vertices.data();
        uint16_t* indices = s.device.vbo->indices.data();
        uint32_t base = 0;
        for (int i = 0; i < kSprites; ++i)
        {
            const RenderNode& n = s.nodes[static_cast<size_t>(i)];
            const SpriteRenderNodeRecord& r = s.records[static_cast<size_t>(i)];
            const SharedMeshData& mesh = *r.mesh;
            uint32_t stride = 0;
            const uint8_t* in = mesh.m_VertexData.GetChannelPointer(kShaderChannelVertex, 0, &stride);
            const uint32_t colour = r.packedColor;
            const float sign = r.head.flipX ? -1.0f : 1.0f;
            const float* m = n.worldMatrix.GetPtr();
            for (uint32_t v = 0; v < mesh.GetVertexCount(); ++v)
            {
                float p[5];
                // Reads five floats in one go, which relies on the two texture coordinates lying
                // directly after the position in the mesh's vertex stream.
                std::memcpy(p, in + static_cast<size_t>(v) * stride, sizeof(p));
                // The mirror comes before the world matrix, so a sprite flips about its own
                // origin: with the node at x = 1, a corner at 0.5 lands at 0.5 and not at 1.5.
                const float x = p[0] * sign, y = p[1], z = p[2];
                const float o[3] = { m[0] * x + m[4] * y + m[8] * z + m[12], m[1] * x + m[5] * y + m[9] * z + m[13], m[2] * x + m[6] * y + m[10] * z + m[14] };
                std::memcpy(out, o, 12);
                std::memcpy(out + 12, &colour, 4);
                std::memcpy(out + 16, p + 3, 8);
                out += 24;
            }
            const uint16_t* source = mesh.GetIndexData();
            // Indices are relative to their own mesh. For the third sprite base is 8, so index 3
            // becomes 11; the highest, 3,999, still fits 16 bits.
            for (uint32_t k = 0; k < mesh.GetIndexCount(); ++k)
                *indices++ = static_cast<uint16_t>(source[k] + base);
            // Advanced only after the indices are written, or they would refer to the next
            // sprite's vertices.
            base += mesh.GetVertexCount();
        }
        benchmark::DoNotOptimize(s.device.vbo->vertices.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kSprites);
}

void PrintRatios(const RatioReporter& reporter)
{
    std::printf("\nengine time / peer time (fastest repetition)\n");
    const double engine = reporter.Time("Batch/SpriteDynamicBatch"), peer = reporter.Time("Batch/TransformAndCopyLoop");
    // The engine's time is on top here, so lower is better: 30 us against 25 prints 1.20 and meets
    // the target.
    if (engine > 0 && peer > 0)
    {
        std::printf("%-44s %8.2f (target within 1.5x)\n", "1,000-sprite dynamic batch vs plain loop", engine / peer);
        PrintTarget("1,000-sprite dynamic batch against a plain loop", engine / peer, TargetSense::kAtMost, 1.5);
    }
}

void SetUp()
{
    s_Scene = new Scene();
    benchmark::RegisterBenchmark("Batch/SpriteDynamicBatch", BatchEngine)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("Batch/TransformAndCopyLoop", BatchPeer)->Unit(benchmark::kMicrosecond);
}

void TearDown()
{
    delete s_Scene;
    s_Scene = nullptr;
}
} // namespace spritebench

int main(int argc, char** argv)
{
    BenchmarkProgramOptions options;
    options.defaultRepetitions = 3;
    options.beforeRun = &spritebench::SetUp;
    options.afterRun = &spritebench::TearDown;
    return RunBenchmarkProgram(argc, argv, &spritebench::PrintRatios, options);
}
