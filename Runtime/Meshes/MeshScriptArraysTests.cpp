// The mesh channel arrays of the script API: element classes by channel, format and dimension,
// what reaches the mesh's setters, indices as integers and the whole-mesh triangles case.
#include "Runtime/Meshes/MeshScriptArrays.h"

#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/Testing/MeshTestSupport.h"
#include "Runtime/Mono/ScriptingClassTables.h"
#include "Runtime/Mono/Testing/ScriptHostTestSupport.h"
#include "Runtime/Testing/LogCapture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

using namespace meshtest;

namespace meshscriptarraystests
{
// A quad: four vertices with two texture coordinate sets and colours, two triangles.
void MakeColouredQuad(Mesh& mesh)
{
    const Vector3f positions[] = { Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(1, 1, 0), Vector3f(0, 1, 0) };
    mesh.SetVertices(positions, 4);
    const float uv[] = { 0, 0, 1, 0, 1, 1, 0, 1 };
    mesh.SetUVs(0, uv, 2, 4);
    const ColorRGBA colours[] = { ColorRGBA(1, 0, 0, 1), ColorRGBA(0, 1, 0, 1), ColorRGBA(0, 0, 1, 1), ColorRGBA(1, 1, 1, 0) };
    mesh.SetColors(colours, 4);
    const uint32_t triangles[] = { 0, 1, 2, 0, 2, 3 };
    mesh.SetSubMeshCount(1);
    ASSERT_TRUE(mesh.SetIndices(triangles, 6, 0, kPrimitiveTriangles, 0));
}

// The values as an array of elements of perElement values each (3 floats a Vector3).
template<class T>
ScriptRef<ScriptArray> ScriptArrayOfValues(ScriptClass* klass, const std::vector<T>& values, size_t perElement = 1)
{
    ScriptRef<ScriptArray> array = ScriptArrayNew(klass, values.size() / perElement);
    std::memcpy(array->Elements(), values.data(), values.size() * sizeof(T));
    return array;
}
} // namespace meshscriptarraystests

using namespace meshscriptarraystests;

TEST(MeshScriptArrays, ReadsChannelsAsTheirElementClasses)
{
    scripthosttest::ScriptHostScope host;
    MeshDeviceScope device;
    MeshScope mesh;
    MakeColouredQuad(*mesh);
    const EngineScriptClassTable& classes = GetEngineScriptClassTable();
    struct Case
    {
        const char* name;
        int channel, format, dimension;
        ScriptClass* elementClass; // null: no array
    };
    const Case cases[] = {
        { "vertices", 0, 0, 3, classes.Vector3 },
        { "colours as Color32", 2, 1, 0, classes.Color32 },
        { "colours as Color", 2, 0, 0, classes.Color },
        { "texture coordinates as Vector2", 3, 0, 2, classes.Vector2 },
        { "texture coordinates as Vector4", 3, 0, 4, classes.Vector4 },
        { "texture coordinates of dimension 5", 3, 0, 5, nullptr },
        { "texture coordinates of dimension 1", 3, 0, 1, nullptr },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ScriptRef<ScriptArray> array = GetAllocArrayFromChannel(*mesh, c.channel, c.format, c.dimension);
        if (c.elementClass == nullptr)
        {
            EXPECT_FALSE(array);
            continue;
        }
        ASSERT_TRUE(array);
        EXPECT_EQ(ScriptArrayClassOf(c.elementClass), array->GetClass());
        EXPECT_EQ(4u, ScriptArrayLength(array.Get()));
    }
    // The values, converted to the asked form.
    ScriptRef<ScriptArray> uv = GetAllocArrayFromChannel(*mesh, 3, 0, 4);
    const float* uvs = reinterpret_cast<const float*>(uv->Elements());
    EXPECT_EQ((std::vector<float>{ 1, 1 }), std::vector<float>(uvs + 8, uvs + 10)); // vertex 2, in the first two of its four
    ScriptRef<ScriptArray> colours32 = GetAllocArrayFromChannel(*mesh, 2, 1, 0);
    const Color32 blue = colours32->At<Color32>(2);
    EXPECT_EQ(255, blue.b);
    EXPECT_EQ(0, blue.r);
    // A channel the mesh lacks reads as zeros.
    ScriptRef<ScriptArray> normals = GetAllocArrayFromChannel(*mesh, 1, 0, 3);
    ASSERT_TRUE(normals);
    EXPECT_EQ(0.0f, normals->At<Vector3f>(3).x);
}

TEST(MeshScriptArrays, WritesChannelsThroughTheMesh)
{
    scripthosttest::ScriptHostScope host;
    MeshDeviceScope device;
    MeshScope mesh;
    MakeColouredQuad(*mesh);
    const EngineScriptClassTable& classes = GetEngineScriptClassTable();

    // Texture coordinate set 2 as Vector3 elements, then removed with a null array.
    std::vector<float> uvw = { 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12 };
    SetArrayForChannel(*mesh, 5, 0, 3, ScriptArrayOfValues(classes.Vector3, uvw, 3).Get(), 4);
    dynamic_array<float> read(kMemTempAlloc);
    mesh->GetUVs(2, 3, read);
    EXPECT_EQ(uvw, std::vector<float>(read.begin(), read.end()));
    SetArrayForChannel(*mesh, 5, 0, 2, nullptr, 0);
    EXPECT_EQ(0u, mesh->GetAvailableChannels() & (1u << 5));

    // Colours as Color32 when the format is non-zero.
    std::vector<Color32> colours(4, Color32(10, 20, 30, 40));
    SetArrayForChannel(*mesh, 2, 1, 0, ScriptArrayOfValues(classes.Color32, colours).Get(), 4);
    dynamic_array<Color32> colours32(kMemTempAlloc);
    mesh->GetColors32(colours32);
    ASSERT_EQ(4u, colours32.size());
    EXPECT_EQ(30, colours32[3].b);

    // Another dimension or channel does nothing; neither does a count past the array's end.
    SetArrayForChannel(*mesh, 4, 0, 5, ScriptArrayOfValues(classes.Vector3, uvw, 3).Get(), 4);
    SetArrayForChannel(*mesh, 9, 0, 3, ScriptArrayOfValues(classes.Vector3, uvw, 3).Get(), 4);
    EXPECT_EQ(0u, mesh->GetAvailableChannels() & (1u << 4));
    LogCapture log;
    SetArrayForChannel(*mesh, 4, 0, 3, ScriptArrayOfValues(classes.Vector3, std::vector<float>(6, 1.0f), 3).Get(), 4);
    EXPECT_TRUE(log.Contains("Mesh: element count 4 does not fit the array of 2 elements"));
    EXPECT_EQ(0u, mesh->GetAvailableChannels() & (1u << 4));
}

TEST(MeshScriptArrays, IndicesAndTriangles)
{
    scripthosttest::ScriptHostScope host;
    MeshDeviceScope device;
    MeshScope mesh;
    MakeColouredQuad(*mesh);
    const ScriptCorlibClasses& corlib = ScriptGetCorlibClasses();

    ScriptRef<ScriptArray> indices = GetIndicesArray(*mesh, 0);
    ASSERT_TRUE(indices);
    EXPECT_EQ(ScriptArrayClassOf(corlib.int32), indices->GetClass());
    ASSERT_EQ(6u, ScriptArrayLength(indices.Get()));
    EXPECT_EQ(3, indices->At<int32_t>(5));

    // Submesh -1: the mesh becomes one submesh holding the triangles.
    mesh->SetSubMeshCount(3);
    EXPECT_TRUE(SetTrianglesArray(*mesh, -1, ScriptArrayOfValues(corlib.int32, std::vector<int32_t>{ 2, 1, 0 }).Get(), 3, true));
    EXPECT_EQ(1u, mesh->GetSubMeshCount());
    dynamic_array<int32_t> triangles(kMemTempAlloc);
    mesh->GetTriangles(triangles, 0);
    EXPECT_EQ((std::vector<int32_t>{ 2, 1, 0 }), std::vector<int32_t>(triangles.begin(), triangles.end()));

    // The mesh's own refusals come back as false.
    LogCapture log;
    EXPECT_FALSE(SetTrianglesArray(*mesh, 0, ScriptArrayOfValues(corlib.int32, std::vector<int32_t>{ 0, 1, 9 }).Get(), 3, false));
    EXPECT_FALSE(SetTrianglesArray(*mesh, 0, ScriptArrayOfValues(corlib.int32, std::vector<int32_t>{ 0, 1, 2 }).Get(), 4, false));
    EXPECT_TRUE(log.Contains("Mesh: element count 4 does not fit the array of 3 elements"));
}
