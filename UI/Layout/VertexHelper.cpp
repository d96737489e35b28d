/*
 * Collects vertices and triangle indices in parallel lists, where one index across the eight
 * channel lists describes one vertex, and then writes them to a mesh. Init borrows the lists when
 * a helper is made, the Add methods append to them, FillMesh copies them out without emptying
 * them, and Dispose hands them back. Clear lets the same helper be filled again without a new trip
 * to the pools. The stream methods leave the conversion between whole vertex records and separate
 * channels to CanvasRenderer.
 */
#include "UI/Layout/VertexHelper.h"

#include "ScriptApi/Core/ScriptCollections.h"
#include "UI/EventSystem/ObjectPool.h"
#include "UI/EventSystem/UIClassRegistration.h"

namespace OrvexEngine::UI
{
namespace vertexhelper_detail
{
template<class T>
void AppendArray(ScriptList* list, ScriptArray* values)
{
    // A null array counts as empty, so a channel the mesh does not supply adds nothing.
    const size_t count = values != nullptr ? ScriptArrayLength(values) : 0;
    for (size_t i = 0; i < count; ++i)
        ValueListAdd(list, values->At<T>(i));
}
} // namespace vertexhelper_detail

using namespace vertexhelper_detail;

// The nine lists come from the shared list pools (in field order) and go back there on Dispose,
// so that rebuilding meshes allocates nothing once the pools are warm.
std::array<ScriptClass*, VertexHelper::kListCount> VertexHelper::ListClasses()
{
    // This order must match Lists() entry for entry. Init and Dispose pair the two arrays by index
    // to choose a pool, so a mismatch would borrow a list of the wrong element type or return one
    // to the wrong pool.
    return { ScriptClassOf<Vector3>(), ScriptClassOf<Color32>(), ScriptClassOf<Vector2>(), ScriptClassOf<Vector2>(), ScriptClassOf<Vector2>(),
             ScriptClassOf<Vector2>(), ScriptClassOf<Vector3>(), ScriptClassOf<Vector4>(), ScriptGetCorlibClasses().int32 };
}

std::array<ScriptRef<ScriptList>*, VertexHelper::kListCount> VertexHelper::Lists()
{
    return { &m_Positions, &m_Colors, &m_Uv0S, &m_Uv1S, &m_Uv2S, &m_Uv3S, &m_Normals, &m_Tangents, &m_Indices };
}

void VertexHelper::Init()
{
    const std::array<ScriptRef<ScriptList>*, kListCount> lists = Lists();
    const std::array<ScriptClass*, kListCount> classes = ListClasses();
    // Each list is taken from the pool of its own element class; the four texture channels
    // therefore draw on the same Vector2 pool.
    for (size_t i = 0; i < kListCount; ++i)
        *lists[i] = EventSystems::objectpool_detail::ListPoolFor(classes[i]).Get();
}

ScriptRef<VertexHelper> VertexHelper::New()
{
    ScriptRef<VertexHelper> helper = NewScriptObject<VertexHelper>();
    helper->Init();
    return helper;
}

ScriptRef<VertexHelper> VertexHelper::New(Mesh* m)
{
    // The null test runs before New(), so a failed call has borrowed no lists.
    if (m == nullptr)
        ScriptRaiseNullReference();
    ScriptRef<VertexHelper> helper = New();
    // Each channel is copied on its own, so the lists end up with different lengths when the mesh
    // has only some of the channels.
    AppendArray<Vector3>(helper->m_Positions.Get(), m->get_vertices().Get());
    AppendArray<Color32>(helper->m_Colors.Get(), m->get_colors32().Get());
    AppendArray<Vector2>(helper->m_Uv0S.Get(), m->get_uv().Get());
    AppendArray<Vector2>(helper->m_Uv1S.Get(), m->get_uv2().Get());
    AppendArray<Vector2>(helper->m_Uv2S.Get(), m->get_uv3().Get());
    AppendArray<Vector2>(helper->m_Uv3S.Get(), m->get_uv4().Get());
    AppendArray<Vector3>(helper->m_Normals.Get(), m->get_normals().Get());
    AppendArray<Vector4>(helper->m_Tangents.Get(), m->get_tangents().Get());
    AppendArray<int32_t>(helper->m_Indices.Get(), m->GetIndices(0).Get());
    return helper;
}

void VertexHelper::RequireLists()
{
    // Positions stand in for all nine lists, because Init sets them together and Dispose empties
    // them together.
    if (!m_Positions)
        ScriptRaiseNullReference();
}

void VertexHelper::Clear()
{
    RequireLists();
    // Only the contents go; the lists stay borrowed until Dispose.
    for (ScriptRef<ScriptList>* list : { &m_Positions, &m_Colors, &m_Uv0S, &m_Uv1S, &m_Uv2S, &m_Uv3S, &m_Normals, &m_Tangents, &m_Indices })
        ValueListClear(list->Get());
}

void VertexHelper::Dispose()
{
    const std::array<ScriptRef<ScriptList>*, kListCount> lists = Lists();
    const std::array<ScriptClass*, kListCount> classes = ListClasses();
    for (size_t i = 0; i < kListCount; ++i)
    {
        // A list that is already gone is skipped, so a second Dispose releases nothing twice.
        if (*lists[i])
            EventSystems::objectpool_detail::ListPoolFor(classes[i]).Release(std::move(*lists[i]));
        // The emptied field is what RequireLists looks for afterwards, and it keeps this helper
        // from touching a list that another user may since have taken from the pool.
        lists[i]->Reset();
    }
}

int32_t VertexHelper::get_currentVertCount()
{
    RequireLists();
    // The vertex count is the length of the positions list alone; the other channels are not
    // compared with it.
    return m_Positions->m_Size;
}

int32_t VertexHelper::get_currentIndexCount()
{
    RequireLists();
    return m_Indices->m_Size;
}

void VertexHelper::PopulateUIVertex(UIVertex& vertex, int32_t i)
{
    RequireLists();
    // Going through uint32_t turns a negative index into a large positive one: -1 becomes
    // 4294967295, which is past the end of any list whose size is an int32_t.
    const size_t at = size_t(uint32_t(i));
    vertex.position = ValueListAt<Vector3>(m_Positions.Get(), at);
    vertex.color = ValueListAt<Color32>(m_Colors.Get(), at);
    vertex.uv0 = ValueListAt<Vector2>(m_Uv0S.Get(), at);
    vertex.uv1 = ValueListAt<Vector2>(m_Uv1S.Get(), at);
    vertex.uv2 = ValueListAt<Vector2>(m_Uv2S.Get(), at);
    vertex.uv3 = ValueListAt<Vector2>(m_Uv3S.Get(), at);
    vertex.normal = ValueListAt<Vector3>(m_Normals.Get(), at);
    vertex.tangent = ValueListAt<Vector4>(m_Tangents.Get(), at);
}

void VertexHelper::SetUIVertex(const UIVertex& vertex, int32_t i)
{
    RequireLists();
    const size_t at = size_t(uint32_t(i));
    // The elements are overwritten in place through references, so the vertex must already exist
    // and the counts do not change.
    ValueListAt<Vector3>(m_Positions.Get(), at) = vertex.position;
    ValueListAt<Color32>(m_Colors.Get(), at) = vertex.color;
    ValueListAt<Vector2>(m_Uv0S.Get(), at) = vertex.uv0;
    ValueListAt<Vector2>(m_Uv1S.Get(), at) = vertex.uv1;
    ValueListAt<Vector2>(m_Uv2S.Get(), at) = vertex.uv2;
    ValueListAt<Vector2>(m_Uv3S.Get(), at) = vertex.uv3;
    ValueListAt<Vector3>(m_Normals.Get(), at) = vertex.normal;
    ValueListAt<Vector4>(m_Tangents.Get(), at) = vertex.tangent;
}

void VertexHelper::AddVert(Vector3 position, Color32 color, Vector2 uv0, Vector2 uv1, Vector3 normal, Vector4 tangent)
{
    RequireLists();
    ValueListAdd(m_Positions.Get(), position);
    ValueListAdd(m_Colors.Get(), color);
    ValueListAdd(m_Uv0S.Get(), uv0);
    ValueListAdd(m_Uv1S.Get(), uv1);
    // These two channels get a zero although the caller passes no value for them, so that every
    // channel list grows by one and an index keeps meaning the same vertex in all of them.
    ValueListAdd(m_Uv2S.Get(), Vector2(0.0f, 0.0f));
    ValueListAdd(m_Uv3S.Get(), Vector2(0.0f, 0.0f));
    ValueListAdd(m_Normals.Get(), normal);
    ValueListAdd(m_Tangents.Get(), tangent);
}

void VertexHelper::AddVert(Vector3 position, Color32 color, Vector2 uv0)
{
    AddVert(position, color, uv0, Vector2(0.0f, 0.0f), Vector3(0.0f, 0.0f, -1.0f), Vector4(1.0f, 0.0f, 0.0f, -1.0f));
}

void VertexHelper::AddTriangle(int32_t idx0, int32_t idx1, int32_t idx2)
{
    RequireLists();
    // The indices are stored as given, without a comparison with the vertex count, so a triangle
    // may be added before its vertices.
    ValueListAdd(m_Indices.Get(), idx0);
    ValueListAdd(m_Indices.Get(), idx1);
    ValueListAdd(m_Indices.Get(), idx2);
}

void VertexHelper::AddUIVertexQuad(ScriptArray* verts)
{
    RequireLists();
    if (verts == nullptr)
        ScriptRaiseNullReference();
    // The count is read before the vertices are added, because it becomes the index of the quad's
    // first corner. With 8 vertices present, the triangles are (8, 9, 10) and (10, 11, 8), which
    // share the diagonal from 8 to 10.
    const int32_t start = get_currentVertCount();
    for (size_t i = 0; i < 4; ++i)
    {
        // The length is tested at each record, so an array of three adds three vertices and then
        // raises before any triangle is added. Records after the fourth are ignored.
        if (i >= ScriptArrayLength(verts))
            ScriptRaise(ScriptExceptionNew(ScriptGetCorlibClasses().indexOutOfRangeException, "Index was outside the bounds of the array.",
                                           nullptr));
        AddVert(verts->At<UIVertex>(i));
    }
    AddTriangle(start, start + 1, start + 2);
    AddTriangle(start + 2, start + 3, start);
}

void VertexHelper::AddUIVertexStream(ScriptList* verts, ScriptList* indices)
{
    RequireLists();
    if (verts != nullptr)
        CanvasRenderer::AddUIVertexStream(verts, m_Positions.Get(), m_Colors.Get(), m_Uv0S.Get(), m_Uv1S.Get(), m_Normals.Get(),
                                          m_Tangents.Get());
    // These values are not shifted by the vertices already held, so they must be numbered for the
    // final positions list.
    if (indices != nullptr)
        for (int32_t i = 0; i < indices->m_Size; ++i)
            ValueListAdd(m_Indices.Get(), ValueListAt<int32_t>(indices, size_t(i)));
}

void VertexHelper::AddUIVertexTriangleStream(ScriptList* verts)
{
    RequireLists();
    if (verts == nullptr)
        return;
    // The index list is handed over as well, unlike in AddUIVertexStream, because here the
    // renderer produces the indices.
    CanvasRenderer::SplitUIVertexStreams(verts, m_Positions.Get(), m_Colors.Get(), m_Uv0S.Get(), m_Uv1S.Get(), m_Normals.Get(),
                                         m_Tangents.Get(), m_Indices.Get());
}

void VertexHelper::GetUIVertexStream(ScriptList* stream)
{
    RequireLists();
    if (stream == nullptr)
        return;
    // Here the data runs the other way: the helper's lists are the input and the caller's stream
    // receives the records.
    CanvasRenderer::CreateUIVertexStream(stream, m_Positions.Get(), m_Colors.Get(), m_Uv0S.Get(), m_Uv1S.Get(), m_Normals.Get(),
                                         m_Tangents.Get(), m_Indices.Get());
}

void VertexHelper::FillMesh(Mesh* mesh)
{
    RequireLists();
    if (mesh == nullptr)
        ScriptRaiseNullReference();
    mesh->Clear(true);
    // The limit itself is refused, so 64999 vertices is the largest count that gets through.
    if (m_Positions->m_Size >= 65000)
        ScriptRaise(ScriptExceptionNew(ScriptGetCorlibClasses().argumentException,
                                       "Mesh can not have more than 65000 vertices", nullptr));
    mesh->SetVertices(m_Positions.Get());
    mesh->SetColors(m_Colors.Get());
    mesh->SetUVs(0, m_Uv0S.Get());
    mesh->SetUVs(1, m_Uv1S.Get());
    mesh->SetUVs(2, m_Uv2S.Get());
    mesh->SetUVs(3, m_Uv3S.Get());
    mesh->SetNormals(m_Normals.Get());
    mesh->SetTangents(m_Tangents.Get());
    // The triangles follow the vertices they refer to, and the bounds are computed last because
    // they depend on the positions just set.
    mesh->SetTriangles(m_Indices.Get(), 0);
    mesh->RecalculateBounds();
}

void RegisterVertexHelperClass()
{
    using namespace EventSystems;
    ScriptClass* helper = RegisterScriptClassOf<VertexHelper>(GetUIScriptImage(), "OrvexEngine.UI", "VertexHelper", nullptr);
    const ScriptType list = ScriptTypeOf(ScriptGetCorlibClasses().list);
    const char* names[] = { "m_Positions", "m_Colors", "m_Uv0S", "m_Uv1S", "m_Uv2S", "m_Uv3S", "m_Normals", "m_Tangents", "m_Indices" };
    // The offset assumes that the nine references are the first fields after the ScriptObject
    // base, each one pointer wide and in the order of the names. m_Uv0S, at i = 2, lies two
    // pointers past the base. A field inserted before or between them, or a changed order, would
    // make the registered offsets point at the wrong list.
    for (size_t i = 0; i < 9; ++i)
        AddUIField(helper, names[i], list, FieldStorage::kNotSerialized, int32_t(sizeof(ScriptObject) + i * sizeof(void*)));
}
} // namespace OrvexEngine::UI
