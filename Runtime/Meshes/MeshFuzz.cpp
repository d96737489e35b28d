// Fuzz target: the first byte picks the reader, the rest is read as a stored Mesh (streamed,
// byte-swapped streamed, or name-checked under the current layout) or as stored vertex data;
// then the mesh is walked the way a load and a draw would (ranges, bounds, triangles, normals).
#include "Runtime/Meshes/Mesh.h"

#include "Runtime/Core/Logging.h"
#include "Runtime/Objects/ObjectModel.h"
#include "Runtime/Serialize/Testing/FuzzReadSupport.h"
#include "Runtime/Serialize/TransferUtility.h"

namespace meshfuzz_detail
{
bool Silence(const LogEntry&, void*) { return false; } // false: not printed

void Exercise(Mesh& mesh)
{
    mesh.RecalculateBounds();
    dynamic_array<int32_t> triangles(kMemTempAlloc);
    mesh.GetTriangles(triangles);
    mesh.RecalculateNormals();
    dynamic_array<Vector3f> positions(kMemTempAlloc);
    mesh.GetVertices(positions);
    mesh.GetCachedBoneBounds();
    mesh.GetBoneWeights(2);
}
} // namespace meshfuzz_detail

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace meshfuzz_detail;
    static TypeTree* s_MeshTree = nullptr;
    static TypeTree* s_VertexTree = nullptr;
    static const bool once = [] {
        AddLogListener(&Silence, nullptr);
        AddClassRegistrationFunction(&RegisterMeshClasses);
        InitializeObjectModel();
        RegisterBuiltinConverters();
        Mesh* mesh = Object::Produce<Mesh>();
        s_MeshTree = new TypeTree();
        GenerateTypeTree(*mesh, *s_MeshTree, 0);
        Object::DestroyAndFree(mesh);
        s_VertexTree = new TypeTree();
        VertexData vertices;
        TypeTreeTransfer generator(*s_VertexTree, 0, nullptr, 0);
        generator.BeginTransfer("Base", "VertexData", nullptr, 0);
        vertices.Transfer(generator);
        generator.EndTransfer();
        return true;
    }();
    (void)once;
    if (size < 1)
        return 0;
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    bytes.assign(data + 1, data + size);
    const int mode = data[0] % 5;
    if (mode >= 3)
    {
        // Vertex data alone, then re-laid out as a mesh would.
        VertexData vertices;
        MemoryCacheReader reader(bytes);
        if (mode == 3)
        {
            StreamedReadTransfer transfer(0, kMemTempAlloc);
            transfer.GetStream().Init(reader, 0, bytes.size());
            vertices.Transfer(transfer);
            transfer.GetStream().End();
        }
        else
        {
            SafeReadTransfer transfer;
            transfer.SetupRead(s_VertexTree->Root(), 0, bytes.size(), 0, kMemTempAlloc).Init(reader, 0, bytes.size());
            if (transfer.BeginTransfer("Base", "VertexData", nullptr, true) != 0)
            {
                vertices.Transfer(transfer);
                transfer.EndTransfer();
            }
            transfer.GetStream().End();
        }
        vertices.SwapEndianess();
        VertexData copy(vertices, 0xFF, kMemTempAlloc);
        copy.Resize(copy.GetVertexCount(), 0, 0, kSplitStreamLayout, GetDefaultChannelFormats());
        return 0;
    }
    Mesh* mesh = Object::Produce<Mesh>();
    ReadObjectWithFuzzedReader(*mesh, bytes, mode, *s_MeshTree);
    Exercise(*mesh);
    Object::DestroyAndFree(mesh);
    return 0;
}
