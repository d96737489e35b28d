// The canvas renderer's vertex stream calls as the canvas library makes them every rebuild:
// 4,096 vertices gathered from six separate streams by an index list into the UIVertex list,
// and a UIVertex list split back into the six streams, through the bound internal calls with
// the script lists reused from call to call. The peer builds and splits the same records in a
// plain loop over std::vectors kept at their size.
#include "Benchmarks/Common/RatioReporter.h"
#include "Runtime/Bindings/BindingsCommon.h"
#include "Runtime/Bindings/EngineBindings.h"
#include "Runtime/Mono/EngineScriptClasses.h"
#include "Runtime/Mono/ScriptingClassTables.h"
#include "Runtime/Mono/ScriptingManager.h"
#include "Runtime/TextRendering/TextMeshGenerator.h"

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace canvasstreambenchmarks_detail
{
// A canvas of a few hundred quads of text and images.
constexpr int kVertices = 4096;

using CreateStream = void(ScriptObject*, ScriptObject*, ScriptObject*, ScriptObject*, ScriptObject*, ScriptObject*, ScriptObject*, ScriptObject*);
using SplitStreams = void(ScriptObject*, ScriptObject*, ScriptObject*, ScriptObject*, ScriptObject*, ScriptObject*, ScriptObject*);

// Looks up a bound internal call by its full managed signature and hands it back typed as
// Signature. The cast is unchecked, so Signature must agree with the bound function in parameter
// count and types; a mismatch would compile and only go wrong when called.
template<class Signature>
Signature* Call(const char* name)
{
    const void* function = ResolveInternalCall(name);
    // Stops here, with the name printed, because the benchmarks call the returned pointer without
    // testing it.
    if (function == nullptr)
    {
        std::fprintf(stderr, "%s is not bound\n", name);
        std::abort();
    }
    return reinterpret_cast<Signature*>(const_cast<void*>(function));
}

// The six vertex streams run in parallel: element e of each describes the same source vertex. The
// index list is separate, and its values are used as e, so each must be below the length of all
// six.
struct Streams
{
    std::vector<Vector3f> positions;
    std::vector<Color32> colors;
    std::vector<Vector2f> uv0;
    std::vector<Vector2f> uv1;
    std::vector<Vector3f> normals;
    std::vector<Vector4f> tangents;
    std::vector<int32_t> indices;
};

// The script side's lists, created once as the canvas library keeps its own.
struct ScriptLists
{
    // The same six stream lists are the gather's input and the split's output, so a split
    // overwrites what SetUp filled in. The vertices list goes the other way: written by the
    // gather, read by the split.
    ScriptRef<ScriptObject> vertices, positions, colors, uv0, uv1, normals, tangents, indices;
};

Streams s_Streams;
ScriptLists s_Lists;
// Both pointers stay null until SetUp has run, and the benchmarks call them unchecked.
CreateStream* s_Create = nullptr;
SplitStreams* s_Split = nullptr;

// Makes a list of the given element type by inflating the core library's generic list class with
// that one type argument, so the runtime must be started first.
ScriptRef<ScriptObject> NewList(ScriptClass* element)
{
    return ScriptObjectNew(ScriptClassInflate(ScriptGetCorlibClasses().list, { element }));
}
// The element class and T must describe the same bytes, as the 12-byte Vector3 does for Vector3f.
// The downcast is unchecked, so the reference has to hold a list made by NewList.
template<class T>
void Fill(const ScriptRef<ScriptObject>& list, ScriptClass* element, const std::vector<T>& values)
{
    FillScriptingList(static_cast<ScriptList*>(list.Get()), element, values.data(), values.size());
}

void SetUp()
{
    // The bindings are registered before Call resolves any name below, since an unresolved name
    // aborts the program.
    RegisterEngineBindings();
    InstallScriptingObjectInterface();
    StartScriptRuntime("Managed", "Managed", 0, nullptr);
    s_Create = Call<CreateStream>(
        "OrvexEngine.CanvasRenderer::CreateUIVertexStreamInternal(System.Object,System.Object,System.Object,System.Object,System.Object,"
        "System.Object,System.Object,System.Object)");
    // Seven parameters against the gather's eight: splitting takes no index list.
    s_Split = Call<SplitStreams>(
        "OrvexEngine.CanvasRenderer::SplitUIVertexStreamsInternal(System.Object,System.Object,System.Object,System.Object,System.Object,"
        "System.Object,System.Object)");

    Streams& s = s_Streams;
    for (int i = 0; i < kVertices; ++i)
    {
        const float f = float(i);
        // Vertex 300, for example, gets position (300, 150, 0), and every value here is exact in a
        // float.
        s.positions.emplace_back(f, f * 0.5f, 0.0f);
        // Red wraps every 256 vertices while green rises once every 16 and ends at 4095 >> 4 =
        // 255. Vertex 300 gets red 44 and green 18.
        s.colors.emplace_back(uint8_t(i), uint8_t(i >> 4), 255, 255);
        s.uv0.emplace_back(f / kVertices, 1.0f - f / kVertices);
        s.uv1.emplace_back(0.0f, f);
        s.normals.emplace_back(0.0f, 0.0f, -1.0f);
        s.tangents.emplace_back(1.0f, 0.0f, 0.0f, -1.0f);
    }
    // Quads as the canvas library indexes them: two triangles over four vertices, each vertex
    // of the quad's corners reused, so the gather reads the streams out of order.
    for (int q = 0; q + 3 < kVertices && int(s.indices.size()) < kVertices; q += 4)
        for (int corner : { 0, 1, 2, 2, 3, 0 })
            if (int(s.indices.size()) < kVertices)
                s.indices.push_back(q + corner);

    ScriptImage* image = GetEngineScriptImage();
    // The size comes from the native struct, so the script list's element stride follows UIVertex
    // if its layout changes. The literal sizes below have to be kept in step by hand.
    ScriptClass* vertex = ScriptRegisterValueType(image, "OrvexEngine", "UIVertex", int32_t(sizeof(UIVertex)));
    ScriptClass* vector2 = ScriptRegisterValueType(image, "OrvexEngine", "Vector2", 8);
    ScriptClass* vector3 = ScriptRegisterValueType(image, "OrvexEngine", "Vector3", 12);
    ScriptClass* vector4 = ScriptRegisterValueType(image, "OrvexEngine", "Vector4", 16);
    ScriptClass* color32 = ScriptRegisterValueType(image, "OrvexEngine", "Color32", 4);
    ScriptLists& l = s_Lists;
    // Left unfilled, as the gather produces its contents; the element classes must be registered
    // before their lists can be made.
    l.vertices = NewList(vertex);
    l.positions = NewList(vector3);
    l.colors = NewList(color32);
    l.uv0 = NewList(vector2);
    l.uv1 = NewList(vector2);
    l.normals = NewList(vector3);
    l.tangents = NewList(vector4);
    l.indices = NewList(ScriptGetCorlibClasses().int32);
    Fill(l.positions, vector3, s.positions);
    Fill(l.colors, color32, s.colors);
    Fill(l.uv0, vector2, s.uv0);
    Fill(l.uv1, vector2, s.uv1);
    Fill(l.normals, vector3, s.normals);
    Fill(l.tangents, vector4, s.tangents);
    Fill(l.indices, ScriptGetCorlibClasses().int32, s.indices);
}

void BM_CreateVertexStream_ours(benchmark::State& state)
{
    const ScriptLists& l = s_Lists;
    for (auto _ : state)
    {
        s_Create(l.vertices.Get(), l.positions.Get(), l.colors.Get(), l.uv0.Get(), l.uv1.Get(), l.normals.Get(), l.tangents.Get(), l.indices.Get());
        benchmark::ClobberMemory();
    }
    // One vertex comes out per index, so items are output vertices: 4,096 an iteration. The index
    // loop in SetUp fills 682 whole quads (4,092 indices) and takes four more from the next, the
    // highest index being 2,730.
    state.SetItemsProcessed(state.iterations() * int64_t(s_Streams.indices.size()));
}
BENCHMARK(BM_CreateVertexStream_ours);

void BM_CreateVertexStream_peer(benchmark::State& state)
{
    const Streams& s = s_Streams;
    std::vector<UIVertex> vertices;
    for (auto _ : state)
    {
        // Allocates in the first iteration only; later ones find the size already right.
        vertices.resize(s.indices.size());
        for (size_t j = 0; j < s.indices.size(); ++j)
        {
            const int32_t e = s.indices[j];
            UIVertex& v = vertices[j];
            v.position = s.positions[e];
            v.normal = s.normals[e];
            v.color = s.colors[e];
            v.uv0 = s.uv0[e];
            v.uv1 = s.uv1[e];
            // The streams carry no third or fourth UV set, so these are written as zero on each
            // pass.
            v.uv2 = Vector2f(0.0f, 0.0f);
            v.uv3 = Vector2f(0.0f, 0.0f);
            v.tangent = s.tangents[e];
        }
        // Lets the buffer's address escape, so that the memory clobber after it covers the
        // vertices and the compiler can't drop the stores.
        benchmark::DoNotOptimize(vertices.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * int64_t(s.indices.size()));
}
BENCHMARK(BM_CreateVertexStream_peer);

// The gather runs once, outside the timed loop. If the library calls this function again to settle
// its iteration count, the gather reads streams that an earlier split has rewritten, so the values
// differ from SetUp's but the vertex count is the same.
void BM_SplitVertexStreams_ours(benchmark::State& state)
{
    const ScriptLists& l = s_Lists;
    // The vertex list as the gather leaves it.
    s_Create(l.vertices.Get(), l.positions.Get(), l.colors.Get(), l.uv0.Get(), l.uv1.Get(), l.normals.Get(), l.tangents.Get(), l.indices.Get());
    for (auto _ : state)
    {
        s_Split(l.vertices.Get(), l.positions.Get(), l.colors.Get(), l.uv0.Get(), l.uv1.Get(), l.normals.Get(), l.tangents.Get());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * int64_t(s_Streams.indices.size()));
}
BENCHMARK(BM_SplitVertexStreams_ours);

void BM_SplitVertexStreams_peer(benchmark::State& state)
{
    // A copy, because the timed loop overwrites the streams and the other benchmarks read the
    // shared ones.
    Streams s = s_Streams;
    std::vector<UIVertex> vertices(s.indices.size());
    for (size_t j = 0; j < s.indices.size(); ++j)
    {
        const int32_t e = s.indices[j];
        vertices[j].position = s.positions[e];
        vertices[j].normal = s.normals[e];
        vertices[j].color = s.colors[e];
        vertices[j].uv0 = s.uv0[e];
        vertices[j].uv1 = s.uv1[e];
        vertices[j].tangent = s.tangents[e];
    }
    for (auto _ : state)
    {
        const size_t count = vertices.size();
        // The index count equals the stream length, 4,096, so these resizes change nothing and
        // cost only their size checks.
        s.positions.resize(count);
        s.normals.resize(count);
        s.colors.resize(count);
        s.uv0.resize(count);
        s.uv1.resize(count);
        s.tangents.resize(count);
        for (size_t i = 0; i < count; ++i)
        {
            s.positions[i] = vertices[i].position;
            s.normals[i] = vertices[i].normal;
            s.colors[i] = vertices[i].color;
            s.uv0[i] = vertices[i].uv0;
            s.uv1[i] = vertices[i].uv1;
            s.tangents[i] = vertices[i].tangent;
        }
        benchmark::DoNotOptimize(s.positions.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * int64_t(vertices.size()));
}
BENCHMARK(BM_SplitVertexStreams_peer);

void PrintRatios(const RatioReporter& reporter)
{
    std::printf("\nour time / peer time (below 1 is faster; target within 1.5x):\n");
    for (const char* name : { "CreateVertexStream", "SplitVertexStreams" })
    {
        // Each name is the middle of a registered benchmark's name: "CreateVertexStream" becomes
        // BM_CreateVertexStream_ours and BM_CreateVertexStream_peer. Renaming a benchmark function
        // means changing it here too.
        const std::string base(name);
        const double ours = reporter.Time("BM_" + base + "_ours");
        const double peer = reporter.Time("BM_" + base + "_peer");
        const double oursRate = reporter.Counter("BM_" + base + "_ours", "items_per_second");
        const double peerRate = reporter.Counter("BM_" + base + "_peer", "items_per_second");
        // Both times must be above zero, which also guards the division. Times of 6 and 4
        // microseconds would print 1.50, and 4,096 vertices in 4 microseconds 1024.0 M vertices/s.
        if (ours > 0 && peer > 0)
            std::printf("%-20s %8.2f  (%.1f M vertices/s; plain loop %.1f M vertices/s)\n", name, ours / peer, oursRate / 1e6, peerRate / 1e6);
    }
}
} // namespace canvasstreambenchmarks_detail

int main(int argc, char** argv)
{
    BenchmarkProgramOptions options;
    // SetUp fills the streams, lists and call pointers that the benchmark bodies use without
    // checking, so it has to finish before the first of them starts.
    options.beforeRun = &canvasstreambenchmarks_detail::SetUp;
    return RunBenchmarkProgram(argc, argv, canvasstreambenchmarks_detail::PrintRatios, options);
}
