// VertexHelper: the buffer a canvas graphic fills when its mesh is rebuilt, one list per vertex
// channel (positions, colours, four texture channels, normals, tangents) and one of triangle
// indices, copied into an engine mesh by FillMesh. Made empty or from a mesh's channels and its
// first sub-mesh; the lists are borrowed from the shared list pools and returned by Dispose,
// after which every use raises NullReferenceException. Main thread.
#pragma once

#include "ScriptApi/Rendering/Canvas.h"
#include "ScriptApi/Rendering/Material.h"

#include <array>

namespace OrvexEngine::UI
{
struct VertexHelper : ScriptObject
{
    ScriptRef<ScriptList> m_Positions; // Vector3
    ScriptRef<ScriptList> m_Colors;    // Color32
    ScriptRef<ScriptList> m_Uv0S;      // Vector2
    ScriptRef<ScriptList> m_Uv1S;
    ScriptRef<ScriptList> m_Uv2S;
    ScriptRef<ScriptList> m_Uv3S;
    ScriptRef<ScriptList> m_Normals;  // Vector3
    ScriptRef<ScriptList> m_Tangents; // Vector4
    ScriptRef<ScriptList> m_Indices;  // Int32

    static ScriptRef<VertexHelper> New();
    // The mesh's channels and the indices of its sub-mesh 0; a null mesh raises.
    static ScriptRef<VertexHelper> New(Mesh* m);

    void Clear();
    void Dispose();
    int32_t get_currentVertCount();
    int32_t get_currentIndexCount();
    void PopulateUIVertex(UIVertex& vertex, int32_t i);
    void SetUIVertex(const UIVertex& vertex, int32_t i);
    void AddVert(Vector3 position, Color32 color, Vector2 uv0, Vector2 uv1, Vector3 normal, Vector4 tangent);
    // uv1 zero, the default normal (0, 0, -1) and tangent (1, 0, 0, -1).
    void AddVert(Vector3 position, Color32 color, Vector2 uv0);
    void AddVert(const UIVertex& v) { AddVert(v.position, v.color, v.uv0, v.uv1, v.normal, v.tangent); }
    void AddTriangle(int32_t idx0, int32_t idx1, int32_t idx2);
    // Records 0..3 of the array (uv2 and uv3 stored as zero) and the quad's two triangles
    // (0, 1, 2), (2, 3, 0) from the first added vertex; a null array raises.
    void AddUIVertexQuad(ScriptArray* verts);
    // The canvas renderer replaces positions, colours, uv0, uv1, normals and tangents with the
    // records' channels (uv2 and uv3 keep theirs); the indices, when given, are appended as they
    // are. Either list may be null.
    void AddUIVertexStream(ScriptList* verts, ScriptList* indices);
    // As above, and the indices become 0..n-1: the records are a flat triangle list. Nothing for
    // a null list.
    void AddUIVertexTriangleStream(ScriptList* verts);
    // The flat triangle list: one record per index (uv2 and uv3 zero). Nothing for a null list.
    void GetUIVertexStream(ScriptList* stream);
    // Clears the mesh (keeping its layout) and writes every channel and sub-mesh 0 into it;
    // 65000 vertices or more raise ArgumentException with the mesh left cleared.
    void FillMesh(Mesh* mesh);

private:
    static constexpr size_t kListCount = 9;
    // The element class of each list, in field order.
    static std::array<ScriptClass*, kListCount> ListClasses();
    std::array<ScriptRef<ScriptList>*, kListCount> Lists();
    void Init();
    void RequireLists();
};

void RegisterVertexHelperClass();
} // namespace OrvexEngine::UI
