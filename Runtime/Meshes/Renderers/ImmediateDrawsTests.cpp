// The immediate draws: which submesh a draw-now takes, the world matrix around it, the procedural
// draws' refusals and counters, when a clear goes through the device and when through the clear
// shader's quad, and which pass of that shader the quad uses.
#include "Runtime/Meshes/Renderers/ImmediateDraws.h"

#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/Testing/CountingGfxDevice.h"
#include "Runtime/GfxDevice/Testing/MainDeviceHandover.h"
#include "Runtime/Meshes/Testing/MeshTestSupport.h"
#include "Runtime/Shading/Passes/ShaderProgram.h"
#include "Runtime/Shading/Testing/ShaderTestSupport.h"
#include "Runtime/Testing/LogCapture.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace immediatedrawstests
{
// The buffer device that records draws and the immediate-mode quad; it answers a viewport and a
// target size, and whether a hull program is bound.
class ImmediateDrawRecordingDevice : public meshtest::BufferDevice
{
public:
    std::vector<DrawRange> ranges;
    std::vector<std::string> events; // "clear", "procedural", "indirect", "begin", "vertex x y z", "end"
    RectInt viewport{ 0, 0, 64, 64 };
    bool hullProgram = false;
    ColorRGBA immColour;

    void DrawBuffers(GfxBuffer*, const VertexStreamBinding*, int, const DrawRange* r, int count, VertexDeclaration*, uint32_t) override
    {
        ranges.insert(ranges.end(), r, r + count);
    }
    bool HasActiveProgram(ShaderType stage) override { return hullProgram && stage == kShaderHull; }
    void DrawWithoutVertices(PrimitiveTopology, int vertexCount, int instanceCount) override
    {
        events.push_back("procedural " + std::to_string(vertexCount) + "x" + std::to_string(instanceCount));
    }
    void DrawWithoutVerticesIndirect(PrimitiveTopology, ComputeBufferID, uint32_t offset) override { events.push_back("indirect " + std::to_string(offset)); }
    void Clear(uint32_t flags, const float[4], float, int) override { events.push_back("clear " + std::to_string(flags)); }
    RectInt GetViewport() const override { return viewport; }
    int GetActiveTargetWidth() override { return 64; }
    int GetActiveTargetHeight() override { return 64; }
    void ImmBegin(PrimitiveTopology topology, uint32_t) override { events.push_back("begin " + std::to_string(int(topology))); }
    // The colour is kept apart from the events, so an expected event list names only the pass and
    // the geometry; a later call overwrites the earlier colour.
    void ImmColor(float r, float g, float b, float a) override { immColour = ColorRGBA(r, g, b, a); }
    void ImmVertex(float x, float y, float z) override
    {
        events.push_back("vertex " + std::to_string(int(x)) + " " + std::to_string(int(y)) + " " + std::to_string(int(z)));
    }
    void ImmEnd() override { events.push_back("end"); }
    void ApplyRenderTargets(const RenderTargetBinding& binding) override { applied.push_back(binding); }
    std::vector<RenderTargetBinding> applied;
    // Pass application's programs, named by their vertex program's code.
    GpuProgram* CreateGpuProgram(int, const GpuProgramSource& source, CreateGpuProgramOutput&) override
    {
        // Each program lives in its own allocation, so the raw pointer returned here, which is
        // also the key into names, stays valid when the vector grows.
        programs.push_back(std::make_unique<GpuProgram>());
        names[programs.back().get()] = source.text;
        return programs.back().get();
    }
    // The programs vector owns the programs and frees them with the device; deleting one here
    // would free it twice.
    void DestroyGpuProgram(GpuProgram*) override {}
    void SetShadersMainThread(const ShaderPass& pass, const ShaderPropertySheet*, const void*) override
    {
        if (pass.subPrograms[1] != nullptr)
            events.push_back("pass " + names[pass.subPrograms[1]->GetGpuProgram()]);
    }

private:
    std::vector<std::unique_ptr<GpuProgram>> programs;
    std::map<const GpuProgram*, std::string> names;
};

struct ImmediateDrawScope
{
    // The initialisers run before the body, so m_Previous holds the device that was current and
    // m_Caps the capabilities as they were before the switch.
    ImmediateDrawScope() : m_Previous(GetMainGfxDevice()) { SetMainGfxDevice(&device); }
    ~ImmediateDrawScope()
    {
        // The destructor body runs before the members are destroyed, so the main device is handed
        // back while this scope's device still exists.
        gfxtest::GiveBackMainDevice(&device, m_Previous);
        // GetGraphicsCapabilities returns a reference to shared state; assigning the saved copy
        // undoes the flags a test changed, so they don't carry over into the next test.
        GetGraphicsCapabilities() = m_Caps;
    }
    ImmediateDrawRecordingDevice device;

private:
    GfxDevice* m_Previous;
    GraphicsCaps m_Caps = GetGraphicsCapabilities();
};

// Four vertices; submesh 0 one triangle, submesh 1 one quad (drawn as its two triangles).
void MakeTriangleAndQuadSubmeshes(Mesh& mesh)
{
    const Vector3f positions[] = { Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(1, 1, 0), Vector3f(0, 1, 0) };
    mesh.SetVertices(positions, 4);
    mesh.SetSubMeshCount(2);
    const uint32_t triangle[] = { 0, 1, 2 };
    const uint32_t quad[] = { 0, 1, 2, 3 };
    ASSERT_TRUE(mesh.SetIndices(triangle, 3, 0, kPrimitiveTriangles, 0));
    ASSERT_TRUE(mesh.SetIndices(quad, 4, 1, kPrimitiveQuads, 0));
}

// A clear shader of passCount passes whose vertex programs are named "pass 0", "pass 1", ...
Shader* MakeClearShader(shadertest::Objects& objects, int passCount)
{
    std::vector<SerializedPass> passes;
    // All names are made before the first c_str() is taken: a push_back that reallocates moves the
    // strings and can leave earlier pointers dangling. The texts are plain "0", "1" and so on; the
    // recording device puts "pass " in front.
    std::vector<std::string> names;
    for (int i = 0; i < passCount; ++i)
        names.push_back(std::to_string(i));
    for (int i = 0; i < passCount; ++i)
        passes.push_back(shadertest::NormalPass("", { shadertest::Variant("", names[size_t(i)].c_str()) }, { shadertest::Variant("", "fragment") }));
    return objects.MakeShader(shadertest::ShaderWith("Hidden/TestClear", { passes }));
}
} // namespace immediatedrawstests

using namespace immediatedrawstests;

TEST(ImmediateDraws, DrawMeshNowClampsTheSubmesh)
{
    ImmediateDrawScope scope;
    meshtest::MeshScope mesh;
    MakeTriangleAndQuadSubmeshes(*mesh);
    struct Case
    {
        int32_t subMesh;
        int32_t indexCount; // of the range drawn
    };
    // Submesh 1's quad is drawn as its six triangle indices.
    const Case cases[] = { { 0, 3 }, { 1, 6 }, { 5, 6 }, { -1, 6 } };
    // Index 5 is past the last submesh, 1, and gives its 6 indices; -1 also ends at the last
    // submesh, not at the first, which would give 3.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.subMesh);
        scope.device.ranges.clear();
        DrawMeshNow(scope.device, 1, *mesh, c.subMesh);
        ASSERT_EQ(1u, scope.device.ranges.size());
        EXPECT_EQ(c.indexCount, scope.device.ranges[0].indexCount);
        EXPECT_EQ(kPrimitiveTriangles, scope.device.ranges[0].topology);
    }
    // With a hull program the quad keeps its own topology.
    scope.device.hullProgram = true;
    scope.device.ranges.clear();
    DrawMeshNow(scope.device, 1, *mesh, 1);
    ASSERT_EQ(1u, scope.device.ranges.size());
    EXPECT_EQ(kPrimitiveQuads, scope.device.ranges[0].topology);

    // No submeshes: nothing to draw.
    mesh->SetSubMeshCount(0);
    // With a count of zero there is no last submesh to clamp to, so even index 0 must draw nothing
    // rather than be moved into range.
    scope.device.ranges.clear();
    DrawMeshNow(scope.device, 1, *mesh, 0);
    EXPECT_TRUE(scope.device.ranges.empty());
}

// Through the dynamic buffer: on the kinds that copy meshes, submesh 0's indices and every vertex
// with the requested channels the mesh has (packed) go into one chunk, which is drawn; other
// kinds draw the submesh from the mesh's own buffers.
TEST(ImmediateDraws, DrawMeshThroughDynamicBufferCopiesTheMeshOnMetalAndDrawsItElsewhere)
{
    // Plays a renderer of the given kind and lends out its own recording buffer as the device's
    // dynamic buffer, so the test sees either a filled chunk in vbo or a plain draw in ranges.
    class ChunkDevice : public ImmediateDrawRecordingDevice
    {
    public:
        explicit ChunkDevice(RendererKind kind) { m_Renderer = kind; }
        // vbo is a member and is destroyed before the base class destructor runs, so the base
        // pointer is cleared first and can't be left pointing at a dead object. The comparison
        // leaves a pointer to some other buffer alone.
        ~ChunkDevice() override
        {
            if (m_DynamicVBO == &vbo)
                m_DynamicVBO = nullptr;
        }
        DynamicVBO* CreateDynamicVBO() override { return &vbo; }
        gfxtest::RecordingDynamicVBO vbo;
    };
    meshtest::MeshScope mesh;
    MakeTriangleAndQuadSubmeshes(*mesh);
    const Vector3f positions[] = { Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(1, 1, 0), Vector3f(0, 1, 0) };
    struct Case
    {
        RendererKind kind;
        bool throughChunk;
    };
    for (const Case& c : { Case{ kRendererMetal, true }, Case{ kRendererOpenGLES3x, false }, Case{ kRendererNone, false } })
    {
        SCOPED_TRACE(int(c.kind));
        ChunkDevice device(c.kind);
        GfxDevice* previous = GetMainGfxDevice();
        SetMainGfxDevice(&device);
        // Colours are asked for but the mesh has none: the chunk holds the positions alone.
        DrawMeshThroughDynamicBuffer(device, (1u << kShaderChannelVertex) | (1u << kShaderChannelColor), *mesh);
        if (c.throughChunk)
        {
            EXPECT_TRUE(device.ranges.empty());
            ASSERT_EQ(1u, device.vbo.reserved.size());
            const gfxtest::RecordingDynamicVBO::Chunk& chunk = device.vbo.reserved[0];
            // Four positions of three floats make 48 bytes; a slot kept for the missing colours
            // would make the chunk larger.
            ASSERT_EQ(sizeof(positions), chunk.vertices.size());
            EXPECT_EQ(0, std::memcmp(positions, chunk.vertices.data(), sizeof(positions)));
            // Only the triangle's indices are copied, as 16-bit values although the mesh was given
            // 32-bit ones; the quad's 0, 1, 2, 3 must not follow.
            EXPECT_EQ((std::vector<uint16_t>{ 0, 1, 2 }), chunk.indices);
            // One entry with the reserved chunk's own index: the chunk was drawn once, and no
            // other was.
            EXPECT_EQ((std::vector<uint32_t>{ chunk.chunkIndex }), device.vbo.drawnIdentities);
        }
        else
        {
            EXPECT_TRUE(device.vbo.reserved.empty());
            ASSERT_EQ(1u, device.ranges.size());
            EXPECT_EQ(3, device.ranges[0].indexCount);
        }
        gfxtest::GiveBackMainDevice(&device, previous);
    }
    // A mesh without indices draws nothing.
    meshtest::MeshScope empty;
    empty->SetVertices(positions, 4);
    ChunkDevice device(kRendererMetal);
    DrawMeshThroughDynamicBuffer(device, 1u << kShaderChannelVertex, *empty);
    EXPECT_TRUE(device.vbo.reserved.empty());
    EXPECT_TRUE(device.ranges.empty());
}

// Here -1 stands for all submeshes, unlike in DrawMeshNow, where it ends at the last one: the mesh
// gives two ranges, 3 indices and then 6.
TEST(ImmediateDraws, DrawMeshNowWithMatrixDrawsEverySubmeshAndRestoresTheWorld)
{
    ImmediateDrawScope scope;
    meshtest::MeshScope mesh;
    MakeTriangleAndQuadSubmeshes(*mesh);
    Matrix4x4f before, moved;
    before.SetTranslate(Vector3f(1, 2, 3));
    moved.SetTranslate(Vector3f(5, 0, 0));
    // A world matrix that is neither identity nor the one passed in, so the check at the end can
    // tell the outcomes apart: x is 1 when restored, 5 when the draw's matrix stayed and 0 after a
    // reset to identity.
    scope.device.SetWorldMatrix(before);
    DrawMeshNowWithMatrix(scope.device, 1, *mesh, moved, -1);
    ASSERT_EQ(2u, scope.device.ranges.size());
    EXPECT_EQ(3, scope.device.ranges[0].indexCount);
    EXPECT_EQ(6, scope.device.ranges[1].indexCount);
    EXPECT_EQ(before.GetPosition().x, scope.device.GetWorldMatrix().GetPosition().x);
}

TEST(ImmediateDraws, ProceduralDrawsNeedTheirCapabilities)
{
    ImmediateDrawScope scope;
    GraphicsCaps& caps = GetGraphicsCapabilities();
    struct Case
    {
        const char* name;
        bool instancing, indirect;
        bool indirectDraw;
        int32_t instances;
        ComputeBufferID buffer;
        std::string event;   // empty: nothing drawn
        std::string message; // empty: nothing logged
    };
    // A single instance passes without instancing; the refusal starts at two. The indirect draw
    // needs both capabilities, so each is switched off in turn, and only with both on does buffer
    // 0 get its own message.
    const Case cases[] = {
        { "one instance without instancing", false, false, false, 1, 0, "procedural 6x1", "" },
        { "instances without instancing", false, false, false, 2, 0, "", "Can't do instanced Graphics.DrawProcedural" },
        { "instances", true, false, false, 2, 0, "procedural 6x2", "" },
        { "indirect without indirect draws", true, false, true, 0, 3, "", "Can't do indirect Graphics.DrawProcedural" },
        { "indirect without instancing", false, true, true, 0, 3, "", "Can't do indirect Graphics.DrawProcedural" },
        { "indirect without a buffer", true, true, true, 0, 0, "", "Graphics.DrawProceduralIndirect with invalid buffer" },
        { "indirect", true, true, true, 0, 3, "indirect 16", "" },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        caps.hasInstancing = c.instancing;
        caps.hasDrawIndirect = c.indirect;
        scope.device.events.clear();
        scope.device.ResetFrameStats();
        LogCapture log;
        if (c.indirectDraw)
            DrawProceduralIndirect(scope.device, kPrimitiveTriangles, c.buffer, 16);
        else
            DrawProcedural(scope.device, kPrimitiveTriangles, 6, c.instances);
        EXPECT_EQ(c.event.empty() ? std::vector<std::string>{} : std::vector<std::string>{ c.event }, scope.device.events);
        EXPECT_EQ(c.message.empty() ? 0u : 1u, log.Count(c.message.empty() ? "\x01" : c.message));
        // Count looks for one text only; this line also fails when anything else was logged in a
        // row that expects silence.
        EXPECT_EQ(c.message.empty(), log.Entries().empty());
        const GfxDeviceStats::Counters& counters = scope.device.GetFrameStats().m_Counters;
        // A refused draw counts 0 vertices, a direct one vertices times instances (6 * 2 = 12).
        // The indirect draw's arguments sit in a buffer, so its vertex count is not known here and
        // 1 is expected.
        const int32_t vertices = c.event.empty() ? 0 : c.indirectDraw ? 1 : 6 * c.instances;
        EXPECT_EQ(c.event.empty() ? 0 : 1, counters.calls);
        EXPECT_EQ(vertices, counters.vertices);
        EXPECT_EQ(vertices, counters.triangles);
    }
}

TEST(ImmediateDraws, ClearRenderTargetPicksTheDeviceOrTheQuad)
{
    ImmediateDrawScope scope;
    shadertest::Objects objects;
    // The built-in clear shader is not loaded here: the quad path draws nothing, so "quad" shows
    // as no device clear.
    struct Case
    {
        const char* name;
        RectInt viewport;
        bool honoursViewport, quadClears;
        bool deviceClear;
    };
    // The target is 64 by 64. The offset row has the full size but starts at x = 1, so position
    // counts as well as size. clearHonoursViewport lets a partial viewport use the device;
    // needsQuadClears wins over it, even for the whole target.
    const Case cases[] = {
        { "whole target", { 0, 0, 64, 64 }, false, false, true },
        { "a quarter", { 0, 0, 32, 32 }, false, false, false },
        { "offset", { 1, 0, 64, 64 }, false, false, false },
        { "a quarter with viewport clears", { 0, 0, 32, 32 }, true, false, true },
        { "quad clears", { 0, 0, 64, 64 }, true, true, false },
    };
    GraphicsCaps& caps = GetGraphicsCapabilities();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        caps.clearHonoursViewport = c.honoursViewport;
        caps.needsQuadClears = c.quadClears;
        scope.device.viewport = c.viewport;
        scope.device.events.clear();
        ClearRenderTarget(scope.device, 3, ColorRGBA(1, 0, 0, 1), 1.0f, 0);
        EXPECT_EQ(c.deviceClear ? std::vector<std::string>{ "clear 3" } : std::vector<std::string>{}, scope.device.events);
    }
}

TEST(ImmediateDraws, ClearWithQuadDrawsThePassOfTheFlags)
{
    ImmediateDrawScope scope;
    shadertest::Objects objects;
    // Eight passes: one for each value, 0 to 7, that three flag bits can take.
    Shader* clear = MakeClearShader(objects, 8);
    scope.device.events.clear();
    Matrix4x4f projection;
    // The translation is only a marker: its x of 7 is read back after the clear to show that the
    // quad's own projection was not left in place.
    projection.SetTranslate(Vector3f(7, 0, 0));
    scope.device.SetProjectionMatrix(projection);
    ClearWithQuad(scope.device, 5, ColorRGBA(0.25f, 0.5f, 0.75f, 1.0f), 0, clear);
    // The whole list is compared, so the order counts too: the pass is applied before the quad
    // begins, and the corners go round the unit square from 0 0 by 0 1 and 1 1 to 1 0.
    EXPECT_EQ((std::vector<std::string>{ "pass 5", "begin 2", "vertex 0 0 -100", "vertex 0 1 -100", "vertex 1 1 -100", "vertex 1 0 -100", "end" }),
              scope.device.events);
    EXPECT_EQ(0.75f, scope.device.immColour.b);
    EXPECT_EQ(7.0f, scope.device.GetProjectionMatrix().GetPosition().x); // the matrices are put back

    // Flags past 7 keep their low three bits; a shader of 7 passes is not the clear shader.
    scope.device.events.clear();
    // 8 | 2 is 10, binary 1010; the low three bits are 010, so pass 2 is expected.
    ClearWithQuad(scope.device, 8 | 2, ColorRGBA(), 0, clear);
    ASSERT_FALSE(scope.device.events.empty());
    EXPECT_EQ("pass 2", scope.device.events[0]);
    scope.device.events.clear();
    // Flag 1 would have a pass even among seven, so it is the pass count that stops the clear, not
    // a missing pass.
    ClearWithQuad(scope.device, 1, ColorRGBA(), 0, MakeClearShader(objects, 7));
    EXPECT_TRUE(scope.device.events.empty());
}

TEST(ImmediateDraws, SurfacesHandTheirActionsToOneBinding)
{
    ImmediateDrawScope scope;
    RenderSurfaceBase colours[2] = {}, depth = {};
    colours[0].colorSurface = colours[1].colorSurface = 1;
    // Each colour surface gets just one action, a different one, and its other stays 0, so actions
    // swapped between these surfaces or between load and store would change the list compared
    // below.
    colours[0].loadAction = 2;
    colours[1].storeAction = 1;
    depth.loadAction = 2;
    depth.storeAction = 1;
    RenderSurfaceBase* list[2] = { &colours[0], &colours[1] };
    SetRenderTargetsFromSurfaces(scope.device, 2, list, &depth, 1, 3, 0, 0x10);
    ASSERT_EQ(1u, scope.device.applied.size());
    const RenderTargetBinding& b = scope.device.applied[0];
    EXPECT_EQ(2, b.colorCount);
    EXPECT_EQ(&colours[1], b.color[1]);
    EXPECT_EQ((std::vector<int>{ 2, 0, 0, 1, 2, 1 }),
              (std::vector<int>{ b.colorLoadAction[0], b.colorStoreAction[0], b.colorLoadAction[1], b.colorStoreAction[1], b.depthLoadAction, b.depthStoreAction }));
    EXPECT_EQ((std::vector<int>{ 1, 3, 0x10 }), (std::vector<int>{ b.mipLevel, b.cubemapFace, int(b.flags) }));
    // The surfaces end with both actions back at 0, so an action holds for one binding; the
    // binding's own copies above keep the values.
    for (const RenderSurfaceBase* s : { &colours[0], &colours[1], &depth })
        EXPECT_EQ((std::vector<int>{ 0, 0 }), (std::vector<int>{ s->loadAction, s->storeAction }));
}
