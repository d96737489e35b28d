// The canvas renderer's vertex streams from the script side over the engine's natives: split
// and rebuilt vertices round-trip, and an index naming an element some channel lacks is refused
// before any list changes, whichever channel is the short one.
#include "ScriptApi/Rendering/Canvas.h"

#include "ScriptApi/Testing/ScriptApiTestSupport.h"

#include <functional>

namespace canvasrendererstreamtests
{
using namespace scriptapitest;
namespace api = OrvexEngine;

// Three vertices split into their channels, and the indices of one triangle.
struct Streams
{
    // The output list starts empty, while the lists below start with three elements each, so the
    // size after Create is the number of vertices it built.
    ScriptRef<ScriptList> verts = ListOf<api::UIVertex>(0);
    ScriptRef<ScriptList> positions = ListOf<api::Vector3>(3);
    ScriptRef<ScriptList> colors = ListOf<api::Color32>(3);
    ScriptRef<ScriptList> uv0 = ListOf<api::Vector2>(3);
    ScriptRef<ScriptList> uv1 = ListOf<api::Vector2>(3);
    ScriptRef<ScriptList> normals = ListOf<api::Vector3>(3);
    ScriptRef<ScriptList> tangents = ListOf<api::Vector4>(3);
    ScriptRef<ScriptList> indices = ListOf<int32_t>(3);

    Streams()
    {
        for (int32_t i = 0; i < 3; ++i)
        {
            // Element i gets x = i and y = 2i, so element 2 is (2, 4, 0) and a vertex built from
            // the wrong element shows in its values.
            api::ValueListAt<api::Vector3>(positions.Get(), size_t(i)) = api::Vector3(float(i), 2.0f * float(i), 0.0f);
            api::ValueListAt<api::Color32>(colors.Get(), size_t(i)) = api::Color32(uint8_t(10 * i), 0, 0, 255);
            // The indices run backwards (2, 1, 0), so vertex j must come from element 2 - j. With
            // 0, 1, 2 a stream that ignored the indices would pass as well.
            api::ValueListAt<int32_t>(indices.Get(), size_t(i)) = 2 - i;
        }
    }
    void Create()
    {
        api::CanvasRenderer::CreateUIVertexStream(verts.Get(), positions.Get(), colors.Get(), uv0.Get(), uv1.Get(), normals.Get(),
                                                  tangents.Get(), indices.Get());
    }
};
} // namespace canvasrendererstreamtests

using namespace canvasrendererstreamtests;

TEST(ScriptApiCanvasRenderer, CreatedVerticesTakeEveryChannelFromTheirIndex)
{
    ApiScope scope;
    Streams s;
    s.Create();
    ASSERT_EQ(3, s.verts->m_Size);
    for (int32_t j = 0; j < 3; ++j)
    {
        const api::UIVertex& v = api::ValueListAt<api::UIVertex>(s.verts.Get(), size_t(j));
        // Vertex 0 expects x 2 and red 20, vertex 2 expects x 0 and red 0.
        EXPECT_EQ(float(2 - j), v.position.x);
        EXPECT_EQ(uint8_t(10 * (2 - j)), v.color.r);
    }
    // Split again, the channels come back in vertex order.
    Streams split;
    ScriptRef<ScriptList> indices = ListOf<int32_t>(0);
    api::CanvasRenderer::SplitUIVertexStreams(s.verts.Get(), split.positions.Get(), split.colors.Get(), split.uv0.Get(), split.uv1.Get(),
                                              split.normals.Get(), split.tangents.Get(), indices.Get());
    // The target lists already held three elements, so a size of 3 means that the split replaces
    // their content instead of adding to it.
    ASSERT_EQ(3, split.positions->m_Size);
    // Vertex 0 was built from element 2, whose y is 2 * 2 = 4.
    EXPECT_EQ(4.0f, api::ValueListAt<api::Vector3>(split.positions.Get(), 0).y);
    ASSERT_EQ(3, indices->m_Size);
    // The split numbers the vertices in order (0, 1, 2), so the last index is 2, where the list
    // used for building had 0.
    EXPECT_EQ(2, api::ValueListAt<int32_t>(indices.Get(), 2));
}

TEST(ScriptApiCanvasRenderer, AnIndexOutsideAnyChannelIsRefusedAndNoListChanges)
{
    struct Case
    {
        const char* name;
        std::function<void(Streams&)> spoil;
    };
    // The unspoiled indices are 2, 1, 0, so a channel cut to two elements already fails on index
    // 2. Writing m_Size leaves the backing array at its old length, so the refusal must come from
    // the list's size.
    const Case cases[] = {
        { "an index past every channel", [](Streams& s) { api::ValueListAt<int32_t>(s.indices.Get(), 1) = 3; } },
        { "a negative index", [](Streams& s) { api::ValueListAt<int32_t>(s.indices.Get(), 2) = -1; } },
        { "short colours", [](Streams& s) { s.colors->m_Size = 2; } },
        { "short second coordinates", [](Streams& s) { s.uv1->m_Size = 1; } },
        { "short normals", [](Streams& s) { s.normals->m_Size = 2; } },
        { "no tangents", [](Streams& s) { s.tangents->m_Size = 0; } },
    };
    ApiScope scope;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Streams s;
        // With one vertex already present, a call that cleared the list before checking the
        // indices would be noticed.
        api::ValueListAdd(s.verts.Get(), api::UIVertex::defaultVertex);
        ScriptArray* items = s.verts->m_Items.Get();
        const int32_t version = s.verts->m_Version;
        c.spoil(s);
        const Raised raised = Catch([&] { s.Create(); });
        EXPECT_EQ("System.ArgumentException", raised.className);
        EXPECT_EQ(1, s.verts->m_Size);
        // The same array and version as before show that the list was neither reallocated nor
        // changed and then put back.
        EXPECT_EQ(items, s.verts->m_Items.Get());
        EXPECT_EQ(version, s.verts->m_Version);
    }
    // A null channel is a case of its own: it raises NullReferenceException, not the
    // ArgumentException of a short channel.
    Streams s;
    const Raised missing = Catch([&] {
        api::CanvasRenderer::CreateUIVertexStream(s.verts.Get(), s.positions.Get(), nullptr, s.uv0.Get(), s.uv1.Get(), s.normals.Get(),
                                                  s.tangents.Get(), s.indices.Get());
    });
    EXPECT_EQ("System.NullReferenceException", missing.className);
}
