// Materials and meshes from the script side over the engine's own natives: a property set by
// name reads back by name and by ID alike, a bad sub-mesh or uv index is logged and gives
// nothing, and a list whose count claims more elements than its items hold is refused by the
// engine before anything is copied.
#include "ScriptApi/Rendering/Material.h"

#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Objects/DestroyObject.h"
#include "Runtime/Shading/Material.h"
#include "Runtime/Testing/LogCapture.h"
#include "ScriptApi/Testing/ScriptApiTestSupport.h"

#include <functional>

namespace materialmeshtests
{
using namespace scriptapitest;
namespace api = OrvexEngine;

// A native object destroyed with the scope.
class Destroyed
{
public:
    // Keeps the instance ID rather than the pointer, so the destructor can ask whether the object
    // still exists; one already destroyed looks up as null and is not destroyed twice. The object
    // must not be null, since its ID is read here.
    explicit Destroyed(::Object* object) : m_ID(object->GetInstanceID()) {}
    ~Destroyed()
    {
        if (::Object* live = ::Object::IDToPointer(m_ID))
            DestroyObjectHighLevel(live, true);
    }

private:
    int32_t m_ID;
};

// Makes the native material first and then fetches its script wrapper, so the caller holds only
// the wrapper. The native has to be destroyed separately, which is why the test pairs this with a
// Destroyed.
ScriptRef<api::Material> NewMaterial()
{
    ::Material* native = ::Material::CreateMaterial(nullptr, 0);
    return ScriptRef<api::Material>(static_cast<api::Material*>(GetOrCreateScriptingWrapper(native)));
}

::Mesh* NativeOf(api::Mesh* mesh) { return static_cast<::Mesh*>(GetNativeObjectOfWrapper(mesh)); }

} // namespace materialmeshtests

using namespace materialmeshtests;

TEST(ScriptApiMaterial, APropertyReadsBackByNameAndByIDAlike)
{
    ApiScope scope;
    ScriptRef<api::Material> material = NewMaterial();
    // Declared after the scope and the wrapper reference. Locals are destroyed in reverse order,
    // so the native object goes while both are still there.
    Destroyed owner(static_cast<::Object*>(GetNativeObjectOfWrapper(material.Get())));
    const ScriptRef<ScriptString> blinds = Text("_Blinds");
    const int32_t blindsID = api::Shader::PropertyToID(blinds.Get());
    EXPECT_EQ(blindsID, api::Shader::PropertyToID(Text("_Blinds").Get())) << "equal names, equal IDs";
    EXPECT_EQ(-1, api::Shader::PropertyToID(nullptr));

    material->SetInt(blinds.Get(), 3);
    EXPECT_EQ(3.0f, material->GetFloat(blinds.Get())) << "an integer is stored as a float";
    EXPECT_EQ(3.0f, material->GetFloat(blindsID));
    EXPECT_TRUE(material->HasProperty(blindsID));

    // The components map in order, r g b a to x y z w, so the green value 0.5 must come back as y.
    material->SetColor(Text("_Tint").Get(), api::Color(0.25f, 0.5f, 0.75f, 1.0f));
    const api::Vector4 asVector = material->GetVector(Text("_Tint").Get());
    EXPECT_EQ(0.5f, asVector.y) << "colours and vectors share a store";

    // The scale is written by name and the offset through the main-texture property, so both must
    // reach the same vector: (2, 3) in x and y first, then (0.5, 0.25) in z and w.
    material->SetTextureScale(Text("_MainTex").Get(), api::Vector2(2.0f, 3.0f));
    material->set_mainTextureOffset(api::Vector2(0.5f, 0.25f));
    EXPECT_EQ(2.0f, material->get_mainTextureScale().x) << "the offset keeps the scale";
    EXPECT_EQ(3.0f, material->get_mainTextureScale().y);
    EXPECT_EQ(0.25f, material->GetTextureOffset(Text("_MainTex").Get()).y);
}

TEST(ScriptApiMesh, BadSubMeshAndUvIndicesAreLoggedAndGiveNothing)
{
    ApiScope scope;
    ScriptRef<api::Mesh> mesh = api::Mesh::New();
    Destroyed owner(NativeOf(mesh.Get()));
    mesh->SetVertices(ListOf<api::Vector3>(3).Get());
    ScriptRef<ScriptList> triangle = ListOf<int32_t>(3);
    for (int32_t i = 0; i < 3; ++i)
        api::ValueListAt<int32_t>(triangle.Get(), size_t(i)) = i;
    mesh->SetTriangles(triangle.Get(), 0);
    // An ASSERT, because the sub-mesh 5 case below subtracts this length of 3 and means nothing
    // without it.
    ASSERT_EQ(3u, ScriptArrayLength(mesh->GetIndices(0).Get()));

    struct Case
    {
        const char* name;
        std::function<size_t()> run; // the length of what the call gave
        const char* logged;
    };
    const Case cases[] = {
        { "indices of sub-mesh -1", [&] { return ScriptArrayLength(mesh->GetIndices(-1).Get()); }, "Failed getting indices. Submesh index is out of bounds." },
        { "indices past the last sub-mesh", [&] { return ScriptArrayLength(mesh->GetIndices(mesh->get_subMeshCount()).Get()); },
          "Failed getting indices. Submesh index is out of bounds." },
        { "triangles into sub-mesh 5",
          [&] {
              mesh->SetTriangles(triangle.Get(), 5);
              // Zero only if sub-mesh 0 still has its three indices. The subtraction is unsigned,
              // so a lost index wraps to a huge value and fails the check as well.
              return ScriptArrayLength(mesh->GetIndices(0).Get()) - 3;
          },
          "Failed getting triangles. Submesh index is out of bounds." },
        { "uv channel 4",
          [&] {
              mesh->SetUVs(4, ListOf<api::Vector2>(3).Get());
              // Channel 0 was never written, so an empty result shows that the bad index was not
              // redirected to it.
              return ScriptArrayLength(mesh->get_uv().Get());
          },
          "The uv index is invalid" },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A new capture for each case, so the count of one below cannot include a message logged
        // by an earlier case.
        LogCapture log;
        EXPECT_EQ(0u, c.run());
        EXPECT_EQ(1u, log.Count(c.logged));
    }
}

TEST(ScriptApiMesh, AListClaimingMoreElementsThanItHoldsIsRefusedBeforeAnyCopy)
{
    ApiScope scope;
    ScriptRef<api::Mesh> mesh = api::Mesh::New();
    Destroyed owner(NativeOf(mesh.Get()));
    mesh->SetVertices(ListOf<api::Vector3>(3).Get());
    struct Case
    {
        const char* name;
        std::function<void()> run;
    };
    // Each list's count runs past its items, as a list another thread is changing can.
    ScriptRef<ScriptList> vertices = ListOf<api::Vector3>(4);
    // Measured from the items array and not from the 4 asked for, so the count is past the end
    // whatever capacity the list has; with 4 items it claims 5. A write that got through would
    // also move the mesh off its 3 vertices.
    vertices->m_Size = int32_t(ScriptArrayLength(vertices->m_Items.Get())) + 1;
    ScriptRef<ScriptList> normals = ListOf<api::Vector3>(3);
    normals->m_Size = int32_t(ScriptArrayLength(normals->m_Items.Get())) + 2;
    ScriptRef<ScriptList> triangles = ListOf<int32_t>(3);
    triangles->m_Size = int32_t(ScriptArrayLength(triangles->m_Items.Get())) + 3;
    const Case cases[] = {
        { "vertices", [&] { mesh->SetVertices(vertices.Get()); } },
        { "normals", [&] { mesh->SetNormals(normals.Get()); } },
        { "triangles", [&] { mesh->SetTriangles(triangles.Get(), 0); } },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // All cases share one mesh and the full state is checked after each, so a partial write
        // shows up under the case that made it.
        const Raised raised = Catch(c.run);
        EXPECT_EQ("System.ArgumentException", raised.className);
        EXPECT_EQ(3u, NativeOf(mesh.Get())->GetVertexCount()) << "the mesh keeps its vertices";
        // No normals or triangles were ever accepted, so both must still be empty.
        EXPECT_EQ(0u, ScriptArrayLength(mesh->get_normals().Get()));
        EXPECT_EQ(0u, ScriptArrayLength(mesh->GetIndices(0).Get()));
    }
}
