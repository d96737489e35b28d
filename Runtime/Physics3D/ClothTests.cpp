#include "Runtime/Physics3D/Cloth.h"

#include "Runtime/Physics3D/Testing/PhysicsTestScene.h"
#include "Runtime/PlayerLoop/PlayerLoop.h"

namespace clothtests
{
using namespace physicstestscene;
using namespace physx;

// Stands in for the skinned renderer: its welded mesh is a grid, its frame duties are recorded.
class FakeSkinnedRenderer : public Component
{
    ORVEX_DECLARE_OBJECT_CLASS(FakeSkinnedRenderer, Component)
public:
    explicit FakeSkinnedRenderer(MemLabelIdentifier label, ObjectCreationMode mode = kCreateObjectDefault) : Component(label, mode) {}
    Orvex::Cloth* cloth = nullptr;
    std::vector<Vector3f> vertices; // the skinned stream the cloth writes back into
};
ORVEX_DEFINE_OBJECT_CLASS(FakeSkinnedRenderer)

// A collider with a sphere shape of radius 0.5 (the sphere collider comes with the primitive
// colliders).
class TestSphereCollider : public Collider
{
    ORVEX_DECLARE_OBJECT_CLASS(TestSphereCollider, Collider)
public:
    explicit TestSphereCollider(MemLabelIdentifier label, ObjectCreationMode mode = kCreateObjectDefault) : Collider(label, mode) {}
    void Create(const Rigidbody* ignoreBody) override
    {
        if (m_Shape != nullptr)
            Cleanup();
        if (GetPhysicsObject() != nullptr)
            CreateWithGeometry(PxSphereGeometry(0.5f), ignoreBody);
    }
    void ScaleChanged() override {}
};
ORVEX_DEFINE_OBJECT_CLASS(TestSphereCollider)

void RegisterClothTestClasses()
{
    RegisterObjectClass<FakeSkinnedRenderer>("FakeSkinnedRenderer", 99380);
    RegisterObjectClass<TestSphereCollider>("TestSphereCollider", 99381);
}
ORVEX_TEST_CLASS_REGISTRATION(RegisterClothTestClasses);

constexpr int kSide = 4;

Orvex::ClothWeldedMesh Grid()
{
    Orvex::ClothWeldedMesh mesh;
    mesh.meshInstanceID = 7;
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x)
        {
            mesh.positions.push_back(Vector3f(float(x), float(-y), 0));
            mesh.vertexMap.push_back(uint16_t(mesh.vertexMap.size()));
        }
    for (int y = 0; y + 1 < kSide; ++y)
        for (int x = 0; x + 1 < kSide; ++x)
        {
            const uint16_t a = uint16_t(y * kSide + x), b = uint16_t(a + 1), c = uint16_t(a + kSide), d = uint16_t(c + 1);
            mesh.triangles.insert(mesh.triangles.end(), { a, b, c, b, d, c });
        }
    // One degenerate triangle, which the cloth drops.
    mesh.triangles.insert(mesh.triangles.end(), { 0, 0, 1 });
    mesh.meshVertexCount = uint32_t(mesh.vertexMap.size());
    mesh.boundsExtentLength = 3.0f;
    return mesh;
}

// The renderer hooks over the fake renderer, installed for a test's life.
struct FakeRendererHooks
{
    FakeRendererHooks()
    {
        Orvex::ClothRendererHooks hooks;
        hooks.findRenderer = [](GameObject& go) -> Component* { return go.QueryComponent<FakeSkinnedRenderer>(); };
        hooks.setCloth = [](Component& r, Orvex::Cloth* c) { static_cast<FakeSkinnedRenderer&>(r).cloth = c; };
        hooks.sharedMeshID = [](Component&) { return int32_t(7); };
        hooks.meshVertexCount = [](Component&) { return uint32_t(kSide * kSide); };
        hooks.weldedMesh = [](Component&, Orvex::ClothWeldedMesh& out) {
            out = Grid();
            return true;
        };
        hooks.collectFrameList = [](std::vector<Component*>& list) {
            for (FakeSkinnedRenderer* r : Listed())
                list.push_back(r);
        };
        hooks.skinFrameList = [](const std::vector<Component*>& list) {
            for (Component* c : list)
            {
                FakeSkinnedRenderer& r = static_cast<FakeSkinnedRenderer&>(*c);
                r.vertices = Grid().positions;
                if (r.cloth != nullptr)
                    GetClothModule()->SetSkinnedVertices(*r.cloth, r.vertices.data(), nullptr, nullptr, int32_t(sizeof(Vector3f)), false);
            }
        };
        Orvex::SetClothRendererHooks(hooks);
        SetClothModule(&Orvex::GetClothModule3D());
    }
    ~FakeRendererHooks()
    {
        Orvex::GetClothModule3D().ReleaseScene();
        Orvex::SetClothRendererHooks(Orvex::ClothRendererHooks());
        SetClothModule(nullptr);
        Listed().clear();
    }
    static std::vector<FakeSkinnedRenderer*>& Listed()
    {
        static std::vector<FakeSkinnedRenderer*> s_Listed;
        return s_Listed;
    }
};

void Frame(bool rendering)
{
    SetIsRenderingFrame(rendering);
    Orvex::GetClothModule3D().BeginClothFrame();
    Orvex::GetClothModule3D().EndClothFrameIfRendering();
}
} // namespace clothtests

using namespace clothtests;

TEST(Cloth, WithoutASkinnedRendererOrWithEveryParticleFixedThereIsNoKitCloth)
{
    PhysicsTestScene scene;
    {
        LogCapture log;
        GameObject* bare = scene.Make("Bare");
        Orvex::Cloth* cloth = scene.Add<Orvex::Cloth>(bare);
        EXPECT_LE(1u, log.Count("Cannot initialize Cloth: Missing SkinnedMeshRenderer component"));
        EXPECT_EQ(nullptr, cloth->GetKitCloth());
    }
    FakeRendererHooks hooks;
    GameObject* go = scene.Make("Draped");
    scene.Add<FakeSkinnedRenderer>(go);
    Orvex::Cloth* cloth = scene.Add<Orvex::Cloth>(go);
    ASSERT_NE(nullptr, cloth->GetKitCloth());
    EXPECT_EQ(uint32_t(kSide * kSide), cloth->GetParticleCount());
    EXPECT_FALSE(cloth->HasFixedParticles());
    EXPECT_EQ(3.4028235e38f, cloth->m_Coefficients[0].maxDistance);
    // The degenerate triangle left no trace in the normals: the grid faces -z everywhere.
    for (const Vector3f& n : cloth->GetParticleNormals())
        EXPECT_NEAR(-1.0f, n.z, 1e-5f);

    for (Orvex::ClothConstrainCoefficients& c : cloth->m_Coefficients)
        c.maxDistance = 0.0f;
    cloth->ReleaseCloth();
    LogCapture log;
    cloth->CreateCloth();
    EXPECT_EQ(1u, log.Count("All cloth particles are fixed so the Cloth component is not initialized"));
    EXPECT_EQ(nullptr, cloth->GetKitCloth());
    EXPECT_TRUE(cloth->HasFixedParticles());
}

TEST(Cloth, TheFramePipelineRunsOnlyOnRenderedFramesAndDropsAnEmptyScene)
{
    PhysicsTestScene scene;
    FakeRendererHooks hooks;
    GameObject* go = scene.Make("Draped");
    FakeSkinnedRenderer* renderer = scene.Add<FakeSkinnedRenderer>(go);
    Orvex::Cloth* cloth = scene.Add<Orvex::Cloth>(go);
    ASSERT_NE(nullptr, cloth->GetKitCloth());
    FakeRendererHooks::Listed().push_back(renderer);
    Orvex::ClothModule3D& module = Orvex::GetClothModule3D();
    ASSERT_NE(nullptr, module.PeekScene());

    // A frame that does not render runs neither hook.
    const float before = module.GetSmoothedStep();
    Frame(false);
    EXPECT_EQ(before, module.GetSmoothedStep());
    EXPECT_TRUE(renderer->vertices.empty());

    // A rendered frame skins, steps and writes back into the renderer's stream.
    Frame(true);
    EXPECT_EQ(size_t(kSide * kSide), renderer->vertices.size());

    // The last cloth gone, the next frame's job releases the cloth scene.
    cloth->SetEnabled(false);
    EXPECT_EQ(nullptr, cloth->GetKitCloth());
    EXPECT_EQ(1, cloth->GetSleepRequests());
    Frame(true);
    EXPECT_EQ(nullptr, module.PeekScene());
    cloth->SetEnabled(true);
    EXPECT_NE(nullptr, cloth->GetKitCloth());
    EXPECT_NE(nullptr, module.PeekScene());
    SetIsRenderingFrame(true);
}

TEST(Cloth, CollisionShapesComeFromDistinctSpheresAndLiveCapsules)
{
    PhysicsTestScene scene;
    FakeRendererHooks hooks;
    GameObject* ball = scene.Make("Ball", Vector3f(1, -1, 0.5f));
    TestSphereCollider* sphere = scene.Add<TestSphereCollider>(ball);
    ASSERT_NE(nullptr, sphere->GetShape());
    GameObject* pole = scene.Make("Pole", Vector3f(2, -2, 1));
    CharacterController* capsule = scene.Add<CharacterController>(pole);
    ASSERT_NE(nullptr, capsule->GetShape());
    GameObject* go = scene.Make("Draped");
    scene.Add<FakeSkinnedRenderer>(go);
    Orvex::Cloth* cloth = scene.Add<Orvex::Cloth>(go);
    // A pair naming one collider twice, a pair whose second is gone, a live and a gone capsule.
    cloth->m_SphereColliders.push_back(Orvex::ClothSphereColliderPair{ PPtr<Collider>(sphere), PPtr<Collider>(sphere) });
    cloth->m_SphereColliders.push_back(Orvex::ClothSphereColliderPair{ PPtr<Collider>(sphere), PPtr<Collider>(987654) });
    cloth->m_CapsuleColliders.push_back(PPtr<Collider>(987655));
    cloth->m_CapsuleColliders.push_back(PPtr<Collider>(capsule));
    cloth->ReleaseCloth();
    cloth->CreateCloth();
    ASSERT_NE(nullptr, cloth->GetKitCloth());
    // One sphere for the ball, two for the capsule; one capsule, between the capsule's spheres.
    EXPECT_EQ(3u, cloth->GetKitCloth()->getNbCollisionSpheres());
    EXPECT_EQ(1u, cloth->GetKitCloth()->getNbCollisionCapsules());
}
