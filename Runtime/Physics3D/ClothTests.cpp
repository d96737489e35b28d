#include "Runtime/Physics3D/Cloth.h"
#include "Runtime/Physics3D/CapsuleCollider.h"
#include "Runtime/Physics3D/SphereCollider.h"

#include "Runtime/GfxDevice/Testing/MainDeviceHandover.h"
#include "Runtime/Meshes/Renderers/SkinnedMeshRenderer.h"
#include "Runtime/Meshes/Renderers/SkinnedMeshRendererManager.h"
#include "Runtime/Meshes/Testing/MeshTestSupport.h"
#include "Runtime/Objects/DestroyObject.h"
#include "Runtime/Testing/LogCapture.h"
#include "Runtime/Threads/Testing/BusyWorkers.h"
#include "Runtime/Threads/Testing/JobQueueScope.h"

#include "Runtime/Physics3D/Testing/PhysicsTestScene.h"
#include "Runtime/PlayerLoop/PlayerLoop.h"
#include "Runtime/PlayerLoop/TimeManager.h"
#include "Runtime/Transform/Transform.h"

#include <cmath>
#include <cstring>
#include <memory>
#include <type_traits>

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

// A collider with a sphere shape of radius 0.5 that is not a sphere collider.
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
        // As the physics manager does once the kit has started: the kit makes no cloth before.
        Orvex::GetClothModule3D().Initialize();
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

// The grid as a triangle mesh with its points and indices.
void MakeGridMesh(Mesh& mesh, std::vector<Vector3f>& points, std::vector<uint16_t>& indices)
{
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x)
            points.push_back(Vector3f(float(x), float(-y), 0));
    for (int y = 0; y + 1 < kSide; ++y)
        for (int x = 0; x + 1 < kSide; ++x)
        {
            const uint16_t a = uint16_t(y * kSide + x), b = uint16_t(a + 1), c = uint16_t(a + kSide), d = uint16_t(c + 1);
            indices.insert(indices.end(), { a, b, c, b, d, c });
        }
    mesh.SetVertices(points.data(), points.size());
    mesh.SetSubMeshCount(1);
    mesh.SetIndices(indices.data(), uint32_t(indices.size()), 0, kPrimitiveTriangles, Mesh::kIndices16Bit);
}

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

// A mesh that cannot be read this time is no other mesh: the coefficients painted for the
// cloth's mesh survive the failed try and serve the next.
TEST(Cloth, AFailedMeshExtractionKeepsTheCoefficients)
{
    PhysicsTestScene scene;
    FakeRendererHooks hooks;
    GameObject* go = scene.Make("Draped");
    scene.Add<FakeSkinnedRenderer>(go);
    Orvex::Cloth* cloth = scene.Add<Orvex::Cloth>(go);
    ASSERT_NE(nullptr, cloth->GetKitCloth());
    cloth->m_Coefficients[3].maxDistance = 0.25f;
    cloth->ReleaseCloth();
    const Orvex::ClothRendererHooks readable = Orvex::GetClothRendererHooks();
    Orvex::ClothRendererHooks failing = readable;
    failing.weldedMesh = [](Component&, Orvex::ClothWeldedMesh&) { return false; };
    Orvex::SetClothRendererHooks(failing);
    {
        LogCapture log;
        cloth->CreateCloth();
        EXPECT_EQ(1u, log.Count("Cannot initialize Cloth: Unable to extract collision mesh"));
    }
    ASSERT_EQ(size_t(kSide * kSide), cloth->m_Coefficients.size());
    EXPECT_EQ(0.25f, cloth->m_Coefficients[3].maxDistance);
    Orvex::SetClothRendererHooks(readable);
    cloth->CreateCloth();
    ASSERT_NE(nullptr, cloth->GetKitCloth());
    EXPECT_EQ(0.25f, cloth->m_Coefficients[3].maxDistance);
}

namespace clothtests
{
int32_t s_RendererMesh = 0;
} // namespace clothtests

// Coefficients painted for a mesh that still exists go when the renderer takes another mesh
// (also when a first weld of it failed); the same mesh keeps them, and so does a change away
// from a source mesh that is gone.
TEST(Cloth, PaintedCoefficientsGoOnlyWhenTheirSourceMeshStillExistsAndIsReplaced)
{
    struct Case
    {
        const char* name;
        bool otherMesh;
        bool destroySource;
        bool failedWeldFirst;
        bool kept;
    };
    const Case cases[] = {
        { "the same mesh again", false, false, false, true },
        { "another mesh", true, false, false, false },
        { "another mesh, the source destroyed", true, true, false, true },
        // The failed weld leaves the old mesh recorded, so the new one is still seen as another.
        { "another mesh welded after a failed weld of it", true, false, true, false },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        PhysicsTestScene scene;
        FakeRendererHooks hooks;
        meshtest::MeshScope first, second;
        std::vector<Vector3f> points;
        std::vector<uint16_t> indices;
        MakeGridMesh(*first.mesh, points, indices);
        Orvex::ClothRendererHooks onMesh = Orvex::GetClothRendererHooks();
        onMesh.sharedMeshID = [](Component&) { return s_RendererMesh; };
        onMesh.weldedMesh = [](Component&, Orvex::ClothWeldedMesh& out) {
            out = Grid();
            out.meshInstanceID = s_RendererMesh;
            return true;
        };
        Orvex::SetClothRendererHooks(onMesh);
        s_RendererMesh = first->GetInstanceID();
        GameObject* go = scene.Make("Draped");
        scene.Add<FakeSkinnedRenderer>(go);
        Orvex::Cloth* cloth = scene.Add<Orvex::Cloth>(go);
        ASSERT_NE(nullptr, cloth->GetKitCloth());
        cloth->m_Coefficients[3].maxDistance = 0.25f;
        cloth->ReleaseCloth();
        if (c.otherMesh)
            s_RendererMesh = second->GetInstanceID();
        if (c.destroySource)
            DestroyObjectHighLevel(first.mesh, true);
        if (c.failedWeldFirst)
        {
            Orvex::ClothRendererHooks failing = onMesh;
            failing.weldedMesh = [](Component&, Orvex::ClothWeldedMesh&) { return false; };
            Orvex::SetClothRendererHooks(failing);
            LogCapture log;
            cloth->CreateCloth();
            EXPECT_EQ(1u, log.Count("Cannot initialize Cloth: Unable to extract collision mesh"));
            Orvex::SetClothRendererHooks(onMesh);
        }
        cloth->CreateCloth();
        ASSERT_NE(nullptr, cloth->GetKitCloth());
        ASSERT_EQ(size_t(kSide * kSide), cloth->m_Coefficients.size());
        EXPECT_EQ(c.kept ? 0.25f : 3.4028235e38f, cloth->m_Coefficients[3].maxDistance);
    }
}

// The separation spheres are limited by the source mesh's bounds as they are at the feed, not
// as they were when the cloth was made.
TEST(Cloth, TheSeparationLimitFollowsTheSourceMeshBoundsAtEachFeed)
{
    PhysicsTestScene scene;
    FakeRendererHooks hooks;
    meshtest::MeshScope source;
    std::vector<Vector3f> points;
    std::vector<uint16_t> indices;
    MakeGridMesh(*source.mesh, points, indices);
    Orvex::ClothRendererHooks onMesh = Orvex::GetClothRendererHooks();
    onMesh.sharedMeshID = [](Component&) { return s_RendererMesh; };
    onMesh.meshLocalBounds = [](Component&, AABB& out) {
        const Mesh* mesh = dynamic_pptr_cast<Mesh>(Object::IDToPointer(s_RendererMesh));
        if (mesh != nullptr)
            out = mesh->GetBounds();
        return mesh != nullptr;
    };
    onMesh.weldedMesh = [](Component&, Orvex::ClothWeldedMesh& out) {
        out = Grid(); // an extent length of 3 when made
        out.meshInstanceID = s_RendererMesh;
        return true;
    };
    Orvex::SetClothRendererHooks(onMesh);
    s_RendererMesh = source->GetInstanceID();
    GameObject* go = scene.Make("Draped");
    FakeSkinnedRenderer* renderer = scene.Add<FakeSkinnedRenderer>(go);
    Orvex::Cloth* cloth = scene.Add<Orvex::Cloth>(go);
    ASSERT_NE(nullptr, cloth->GetKitCloth());
    for (Orvex::ClothConstrainCoefficients& c : cloth->m_Coefficients)
    {
        c.maxDistance = 10.0f;
        c.collisionSphereDistance = 0.0f;
    }
    // Extents (0.6, 0.8, 0): a length of 1, below twice the max distance.
    source->SetBounds(AABB(Vector3f(0, 0, 0), Vector3f(0.6f, 0.8f, 0.0f)));
    EXPECT_FALSE(cloth->RecreateIfMeshChanged(*renderer));
    const std::vector<Vector3f> normals(points.size(), Vector3f(0, 0, 1));
    cloth->SetSkinnedVertices(points.data(), const_cast<Vector3f*>(normals.data()), int32_t(sizeof(Vector3f)));
    physx::PxCloth& kit = *cloth->GetKitCloth();
    ASSERT_EQ(kit.getNbParticles(), kit.getNbSeparationConstraints());
    std::vector<physx::PxClothParticleSeparationConstraint> separation(kit.getNbSeparationConstraints());
    ASSERT_TRUE(kit.getSeparationConstraints(separation.data()));
    for (const physx::PxClothParticleSeparationConstraint& c : separation)
    {
        EXPECT_NEAR(1.0f, c.radius, 1e-5f);
        EXPECT_NEAR(-1.0f, c.pos.z, 1e-5f) << "moved back along the normal by the limit";
    }
}

// The particles take the root's whole world scale: a child turned under a parent stretched
// along x is sheared, which the scale's diagonal alone would lose.
TEST(Cloth, TheParticlesTakeTheRootsWholeWorldScale)
{
    PhysicsTestScene scene;
    FakeRendererHooks hooks;
    GameObject* parent = scene.Make("Stretched");
    parent->GetTransform().SetLocalScale(Vector3f(2, 1, 1));
    GameObject* go = scene.Make("Draped", Vector3f(0, 0, 0), parent);
    Transform& root = go->GetTransform();
    root.SetLocalRotation(EulerToQuaternion(Vector3f(0, 0, 0.7853982f)));
    const Matrix3x3f scale = root.GetWorldScaleMatrix();
    ASSERT_GT(std::fabs(scale.Get(0, 1)), 0.1f) << "the world scale carries shear";
    scene.Add<FakeSkinnedRenderer>(go);
    Orvex::Cloth* cloth = scene.Add<Orvex::Cloth>(go);
    ASSERT_NE(nullptr, cloth->GetKitCloth());
    const Orvex::ClothWeldedMesh grid = Grid();
    PxClothParticleData* data = cloth->GetKitCloth()->lockParticleData();
    ASSERT_NE(nullptr, data);
    ASSERT_EQ(grid.positions.size(), size_t(cloth->GetKitCloth()->getNbParticles()));
    for (size_t i = 0; i < grid.positions.size(); ++i)
    {
        const Vector3f expected = scale.MultiplyVector3(grid.positions[i]);
        const Vector3f got = FromKit(data->particles[i].pos);
        EXPECT_NEAR(expected.x, got.x, 1e-4f);
        EXPECT_NEAR(expected.y, got.y, 1e-4f);
        EXPECT_NEAR(expected.z, got.z, 1e-4f);
    }
    data->unlock();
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
    EXPECT_EQ(&physx::PxDefaultSimulationFilterShader, module.PeekScene()->getFilterShader()) << "the extensions' group filter";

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

// A frame of no time (the game paused) simulates nothing, however long the smoothed step still
// is from the frames before; the results are fetched and written back all the same.
TEST(Cloth, AFrameOfNoTimeLeavesTheClothWhereItWas)
{
    PhysicsTestScene scene;
    FakeRendererHooks hooks;
    struct PlayingClock
    {
        PlayingClock() : previous(FindGameManager(kTimeManagerSlot)), wasPlaying(IsWorldPlayingThisFrame())
        {
            time->ResetToDefaults();
            time->ResetTime(true);
            SetGameManager(kTimeManagerSlot, time);
            SetIsWorldPlayingThisFrame(true);
        }
        ~PlayingClock()
        {
            SetIsWorldPlayingThisFrame(wasPlaying);
            SetGameManager(kTimeManagerSlot, previous);
            Object::DestroyAndFree(time);
        }
        TimeManager* time = Object::Produce<TimeManager>();
        Object* previous;
        bool wasPlaying;
    } clock;
    GameObject* go = scene.Make("Draped");
    FakeSkinnedRenderer* renderer = scene.Add<FakeSkinnedRenderer>(go);
    Orvex::Cloth* cloth = scene.Add<Orvex::Cloth>(go);
    ASSERT_NE(nullptr, cloth->GetKitCloth());
    FakeRendererHooks::Listed().push_back(renderer);
    auto particles = [&] {
        std::vector<Vector3f> positions;
        PxClothParticleData* data = cloth->GetKitCloth()->lockParticleData();
        for (PxU32 i = 0; data != nullptr && i < cloth->GetKitCloth()->getNbParticles(); ++i)
            positions.push_back(FromKit(data->particles[i].pos));
        if (data != nullptr)
            data->unlock();
        return positions;
    };

    ASSERT_GT(clock.time->GetDeltaTime(), 0.0f);
    Frame(true);
    const std::vector<Vector3f> before = particles();
    Frame(true);
    ASSERT_NE(before, particles()) << "frames of time move the cloth";

    clock.time->SetTimeScale(0.0f);
    clock.time->Update();
    clock.time->Update();
    ASSERT_EQ(0.0f, clock.time->GetDeltaTime());
    const std::vector<Vector3f> paused = particles();
    renderer->vertices.clear();
    Frame(true);
    EXPECT_GT(Orvex::GetClothModule3D().GetSmoothedStep(), 0.0f);
    EXPECT_EQ(paused, particles());
    EXPECT_EQ(size_t(kSide * kSide), renderer->vertices.size()) << "written back";
}

// The sphere pairs name sphere colliders and the capsule list capsule colliders: another class of
// collider adds nothing there, even with a shape of that kind (a collider of another class with
// a sphere shape, a character controller with its capsule).
TEST(Cloth, CollisionShapesComeFromDistinctSphereCollidersAndLiveCapsuleColliders)
{
    PhysicsTestScene scene;
    FakeRendererHooks hooks;
    SphereCollider* sphere = scene.Add<SphereCollider>(scene.Make("Ball", Vector3f(1, -1, 0.5f)));
    ASSERT_NE(nullptr, sphere->GetShape());
    TestSphereCollider* round = scene.Add<TestSphereCollider>(scene.Make("Round", Vector3f(-1, -1, 0)));
    ASSERT_NE(nullptr, round->GetShape());
    CapsuleCollider* capsule = scene.Add<CapsuleCollider>(scene.Make("Pole", Vector3f(2, -2, 1)));
    ASSERT_NE(nullptr, capsule->GetShape());
    CharacterController* controller = scene.Add<CharacterController>(scene.Make("Walker", Vector3f(-2, -2, 1)));
    ASSERT_NE(nullptr, controller->GetShape());
    GameObject* go = scene.Make("Draped");
    scene.Add<FakeSkinnedRenderer>(go);
    Orvex::Cloth* cloth = scene.Add<Orvex::Cloth>(go);
    // A pair naming one collider twice, a pair whose second is gone, a pair whose first is no
    // sphere collider; a gone capsule, a live one and a character controller.
    cloth->m_SphereColliders.push_back(Orvex::ClothSphereColliderPair{ PPtr<SphereCollider>(sphere), PPtr<SphereCollider>(sphere) });
    cloth->m_SphereColliders.push_back(Orvex::ClothSphereColliderPair{ PPtr<SphereCollider>(sphere), PPtr<SphereCollider>(987654) });
    cloth->m_SphereColliders.push_back(Orvex::ClothSphereColliderPair{ PPtr<SphereCollider>(round->GetInstanceID()), PPtr<SphereCollider>(sphere) });
    cloth->m_CapsuleColliders.push_back(PPtr<CapsuleCollider>(987655));
    cloth->m_CapsuleColliders.push_back(PPtr<CapsuleCollider>(capsule));
    cloth->m_CapsuleColliders.push_back(PPtr<CapsuleCollider>(controller->GetInstanceID()));
    cloth->ReleaseCloth();
    cloth->CreateCloth();
    ASSERT_NE(nullptr, cloth->GetKitCloth());
    // One sphere for the ball, two for the capsule; one capsule, between the capsule's spheres.
    EXPECT_EQ(3u, cloth->GetKitCloth()->getNbCollisionSpheres());
    EXPECT_EQ(1u, cloth->GetKitCloth()->getNbCollisionCapsules());
}

// The spheres come from the colliders' own centre, radius and dimensions: a collider switched off,
// which has no kit shape then, still shapes the cloth.
TEST(Cloth, CollisionSpheresComeFromTheCollidersNotTheirKitShapes)
{
    PhysicsTestScene scene;
    FakeRendererHooks hooks;
    SphereCollider* sphere = scene.Add<SphereCollider>(scene.Make("Ball", Vector3f(1, -1, 0.5f)));
    CapsuleCollider* capsule = scene.Add<CapsuleCollider>(scene.Make("Pole", Vector3f(2, -2, 1)));
    sphere->SetEnabled(false);
    capsule->SetEnabled(false);
    ASSERT_EQ(nullptr, sphere->GetShape());
    ASSERT_EQ(nullptr, capsule->GetShape());
    GameObject* go = scene.Make("Draped");
    scene.Add<FakeSkinnedRenderer>(go);
    Orvex::Cloth* cloth = scene.Add<Orvex::Cloth>(go);
    cloth->m_SphereColliders.push_back(Orvex::ClothSphereColliderPair{ PPtr<SphereCollider>(sphere), PPtr<SphereCollider>(sphere) });
    cloth->m_CapsuleColliders.push_back(PPtr<CapsuleCollider>(capsule));
    cloth->ReleaseCloth();
    cloth->CreateCloth();
    ASSERT_NE(nullptr, cloth->GetKitCloth());
    EXPECT_EQ(3u, cloth->GetKitCloth()->getNbCollisionSpheres());
    EXPECT_EQ(1u, cloth->GetKitCloth()->getNbCollisionCapsules());
}

// While the frame has the renderer's transform cache, the cloth's feed takes the root's pose
// and scale from it, not from the root transform (which the frame's job must not read).
TEST(Cloth, TheFramesTransformCacheStandsInForTheRootTransform)
{
    PhysicsTestScene scene;
    FakeRendererHooks fake;
    static SkinnedClothTransformCache s_Cache;
    static bool s_Cached = false;
    s_Cache.position = Vector3f(5, 0, 0);
    s_Cache.rotation = Quaternionf::Identity();
    s_Cache.lossyScale = Vector3f(2, 2, 2);
    Orvex::ClothRendererHooks hooks = Orvex::GetClothRendererHooks();
    hooks.transformCache = [](Component&) -> const SkinnedClothTransformCache* { return s_Cached ? &s_Cache : nullptr; };
    Orvex::SetClothRendererHooks(hooks);

    GameObject* go = scene.Make("Draped");
    scene.Add<FakeSkinnedRenderer>(go);
    Orvex::Cloth* cloth = scene.Add<Orvex::Cloth>(go);
    ASSERT_NE(nullptr, cloth->GetKitCloth());
    for (Orvex::ClothConstrainCoefficients& c : cloth->m_Coefficients)
        c.maxDistance = 1.0f;
    const std::vector<Vector3f> vertices = Grid().positions;
    // The motion constraints' radii scale with the root's lossy scale.
    struct Case
    {
        const char* name;
        bool cached;
        float radius;
    };
    const Case cases[] = { { "root transform", false, 1.0f }, { "cache", true, 2.0f } };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        s_Cached = c.cached;
        GetClothModule()->SetSkinnedVertices(*cloth, const_cast<Vector3f*>(vertices.data()), nullptr, nullptr, int32_t(sizeof(Vector3f)), false);
        std::vector<PxClothParticleMotionConstraint> motion(cloth->GetKitCloth()->getNbParticles());
        ASSERT_TRUE(cloth->GetKitCloth()->getMotionConstraints(motion.data()));
        EXPECT_NEAR(c.radius, motion[0].radius, 1e-5f);
    }
    s_Cached = false;
}

// Through the skinned mesh renderer's own hooks: the cloth finds the renderer, links itself,
// welds the renderer's mesh, and each rendered frame lists the renderer with its transform cache
// filled for the frame, skins it on the frame's job into its cloth stream in the cloth frame (the
// root's scale applied once, its position and rotation not at all), has the cloth write back into
// that stream, uploads it and bounds the renderer by the cloth; removing the cloth unlinks it.
// The skinned renderers' cloth path over a buffer device: the renderer hooks installed, the
// cloth module in place and started (the kit makes no cloth before the module has registered the
// feature, which the physics manager does once the kit starts, whatever ran before the test),
// a renderer manager if none runs; all given back as the scope ends.
struct SkinnedClothScope
{
    meshtest::BufferDevice device;
    GfxDevice* previousDevice = GetMainGfxDevice();
    bool ownManager = false;

    SkinnedClothScope()
    {
        SetMainGfxDevice(&device);
        Orvex::InstallSkinnedMeshRendererClothHooks();
        SetClothModule(&Orvex::GetClothModule3D());
        Orvex::GetClothModule3D().Initialize();
        ownManager = GetSkinnedMeshRendererManager() == nullptr;
        if (ownManager)
            CreateSkinnedMeshRendererManager();
    }
    ~SkinnedClothScope()
    {
        Orvex::GetClothModule3D().ReleaseScene();
        Orvex::SetClothRendererHooks(Orvex::ClothRendererHooks());
        SetClothModule(nullptr);
        if (ownManager)
            DestroySkinnedMeshRendererManager();
        gfxtest::GiveBackMainDevice(&device, previousDevice);
    }
    SkinnedClothScope(const SkinnedClothScope&) = delete;
    SkinnedClothScope& operator=(const SkinnedClothScope&) = delete;
};

TEST(Cloth, ASkinnedMeshRendererCarriesItsClothThroughTheFrame)
{
    PhysicsTestScene scene;
    SkinnedClothScope skinned;
    {
        meshtest::MeshScope mesh;
        std::vector<Vector3f> points;
        std::vector<uint16_t> indices;
        MakeGridMesh(*mesh.mesh, points, indices);

        GameObject* go = scene.Make("Draped", Vector3f(5, 0, 0));
        Transform& root = *go->QueryComponent<Transform>();
        // A quarter turn about y: the cloth frame's x runs along the world's -z.
        root.SetLocalPositionRotationScale(Vector3f(5, 0, 0), EulerToQuaternion(Vector3f(0, 1.5707964f, 0)), Vector3f(2, 2, 2));
        SkinnedMeshRenderer* renderer = scene.Add<SkinnedMeshRenderer>(go);
        renderer->SetMesh(mesh.mesh);
        renderer->SetUpdateWhenOffscreen(true);
        LogCapture log;
        Orvex::Cloth* cloth = scene.Add<Orvex::Cloth>(go);
        EXPECT_EQ(0u, log.Count("Cannot initialize Cloth: Missing SkinnedMeshRenderer component"));
        ASSERT_NE(nullptr, cloth->GetKitCloth());
        EXPECT_EQ(cloth, renderer->GetCloth());
        EXPECT_EQ(uint32_t(kSide * kSide), cloth->GetKitCloth()->getNbParticles());

        SetIsRenderingFrame(true);
        Orvex::ClothModule3D& module = Orvex::GetClothModule3D();
        module.BeginClothFrame();
        EXPECT_NE(nullptr, renderer->GetClothTransformCache());
        // The frame's skinning batch leaves a renderer the cloth job skins alone.
        const int writesBefore = skinned.device.written;
        SkinnedMeshRenderer::UpdateAllSkinnedMeshes();
        module.EndClothFrameIfRendering();
        EXPECT_EQ(nullptr, renderer->GetClothTransformCache());

        // The stream holds the cloth's written-back particles: outside play no step runs, so they
        // are the skinned vertices, the mesh scaled by 2 in the cloth frame.
        const dynamic_array<uint8_t>& stream = renderer->GetClothVertices();
        ASSERT_EQ(points.size() * sizeof(Vector3f), stream.size());
        PxClothParticleData* data = cloth->GetKitCloth()->lockParticleData();
        ASSERT_NE(nullptr, data);
        for (size_t i = 0; i < points.size(); ++i)
        {
            Vector3f p;
            std::memcpy(&p, stream.data() + i * sizeof(Vector3f), sizeof(p));
            EXPECT_NEAR(2.0f * points[i].x, p.x, 1e-4f) << i;
            EXPECT_NEAR(2.0f * points[i].y, p.y, 1e-4f) << i;
            EXPECT_NEAR(data->particles[i].pos.x, p.x, 1e-5f) << i;
            EXPECT_NEAR(data->particles[i].pos.y, p.y, 1e-5f) << i;
        }
        data->unlock();
        // Uploaded once, to the renderer's output (the buffer drawn this frame: with skinned
        // motion vectors the two outputs trade places as frames move on).
        EXPECT_EQ(writesBefore + 1, skinned.device.written);
        const auto uploaded = [&]() {
            const auto* output = static_cast<const meshtest::BufferDevice::Buffer*>(renderer->GetCurrentOutput());
            return output != nullptr && output->bytes.size() == stream.size() && std::memcmp(output->bytes.data(), stream.data(), stream.size()) == 0;
        };
        EXPECT_TRUE(uploaded());
        // Bounded by the cloth: x 0..6, y -6..0 in the cloth frame, turned and moved to x 5,
        // y -6..0, z -6..0 in the world.
        const AABB world = renderer->GetWorldBounds();
        const AABB expected = cloth->GetBounds();
        EXPECT_NEAR(5.0f, expected.m_Center.x, 1e-4f);
        EXPECT_NEAR(-3.0f, expected.m_Center.z, 1e-4f);
        for (int k = 0; k < 3; ++k)
        {
            EXPECT_NEAR(expected.m_Center[k], world.m_Center[k], 1e-3f) << k;
            EXPECT_NEAR(expected.m_Extent[k], world.m_Extent[k], 1e-3f) << k;
        }
        // The stored bounds are the cloth's, in the root's whole local space (its scale of 2
        // taken out): x 0..3, y -3..0 on the grid's plane; they are no longer to be worked out.
        const AABB stored = renderer->GetStoredAABB();
        const AABB storedExpected(Vector3f(1.5f, -1.5f, 0.0f), Vector3f(1.5f, 1.5f, 0.0f));
        for (int k = 0; k < 3; ++k)
        {
            EXPECT_NEAR(storedExpected.m_Center[k], stored.m_Center[k], 1e-3f) << k;
            EXPECT_NEAR(storedExpected.m_Extent[k], stored.m_Extent[k], 1e-3f) << k;
        }
        EXPECT_FALSE(renderer->IsStoredAABBDirty());

        // In play, once faded in, what reaches the stream and the bounds is the simulation's:
        // particles moved off the skinned pose by 1 along the cloth frame's z (the world's x).
        TimeManager* time = Object::Produce<TimeManager>();
        time->ResetToDefaults();
        time->ResetTime(true);
        Object* previousTime = FindGameManager(kTimeManagerSlot);
        SetGameManager(kTimeManagerSlot, time);
        const bool wasPlaying = IsWorldPlayingThisFrame();
        SetIsWorldPlayingThisFrame(true);
        ASSERT_GT(time->GetDeltaTime(), 0.0f);
        for (int i = 0; i < 100 && cloth->GetBlend() < 1.0f; ++i)
            cloth->LateUpdate();
        ASSERT_EQ(1.0f, cloth->GetBlend());
        std::vector<PxClothParticle> moved(cloth->GetKitCloth()->getNbParticles());
        data = cloth->GetKitCloth()->lockParticleData();
        ASSERT_NE(nullptr, data);
        std::copy(data->particles, data->particles + moved.size(), moved.begin());
        data->unlock();
        for (PxClothParticle& particle : moved)
            particle.pos.z += 1.0f;
        cloth->GetKitCloth()->setParticles(moved.data(), moved.data());
        module.BeginClothFrame();
        module.EndClothFrameIfRendering();
        data = cloth->GetKitCloth()->lockParticleData();
        ASSERT_NE(nullptr, data);
        for (size_t i = 0; i < points.size(); ++i)
        {
            Vector3f p;
            std::memcpy(&p, stream.data() + i * sizeof(Vector3f), sizeof(p));
            EXPECT_NEAR(1.0f, p.z, 1e-3f) << i;
            EXPECT_NEAR(data->particles[i].pos.y, p.y, 1e-5f) << i;
        }
        data->unlock();
        EXPECT_EQ(writesBefore + 2, skinned.device.written);
        EXPECT_TRUE(uploaded());
        const AABB simulated = renderer->GetWorldBounds();
        EXPECT_NEAR(6.0f, simulated.m_Center.x, 1e-3f);
        for (int k = 0; k < 3; ++k)
        {
            EXPECT_NEAR(cloth->GetBounds().m_Center[k], simulated.m_Center[k], 1e-3f) << k;
            EXPECT_NEAR(cloth->GetBounds().m_Extent[k], simulated.m_Extent[k], 1e-3f) << k;
        }
        // The stored bounds follow the simulation: 1 along the world's x is 0.5 along the root's z.
        EXPECT_NEAR(0.5f, renderer->GetStoredAABB().m_Center.z, 1e-3f);
        EXPECT_NEAR(1.5f, renderer->GetStoredAABB().m_Center.x, 1e-3f);
        EXPECT_FALSE(renderer->IsStoredAABBDirty());

        // A mesh change with another vertex count rebuilds the cloth, writes it back, uploads
        // and bounds the renderer by the new cloth at once, before any frame: the simulated
        // bounds (centre x 6) give way to the skinned pose's, one row longer (y -8..0).
        std::vector<Vector3f> longer = points;
        for (int x = 0; x < kSide; ++x)
            longer.push_back(Vector3f(float(x), float(-kSide), 0));
        mesh->SetVertices(longer.data(), longer.size());
        EXPECT_EQ(writesBefore + 3, skinned.device.written);
        ASSERT_EQ(longer.size() * sizeof(Vector3f), stream.size());
        ASSERT_NE(nullptr, cloth->GetKitCloth());
        Vector3f first;
        std::memcpy(&first, stream.data(), sizeof(first));
        EXPECT_NEAR(0.0f, first.z, 1e-4f); // the new cloth starts on the skinned pose
        EXPECT_TRUE(uploaded());
        EXPECT_EQ(nullptr, renderer->GetClothTransformCache());
        const AABB rebuilt = renderer->GetWorldBounds();
        const AABB rebuiltExpected(Vector3f(5.0f, -float(kSide), -float(kSide - 1)), Vector3f(0.0f, float(kSide), float(kSide - 1)));
        for (int k = 0; k < 3; ++k)
        {
            EXPECT_NEAR(rebuiltExpected.m_Center[k], cloth->GetBounds().m_Center[k], 1e-3f) << k;
            EXPECT_NEAR(rebuiltExpected.m_Extent[k], cloth->GetBounds().m_Extent[k], 1e-3f) << k;
            EXPECT_NEAR(rebuiltExpected.m_Center[k], rebuilt.m_Center[k], 1e-3f) << k;
            EXPECT_NEAR(rebuiltExpected.m_Extent[k], rebuilt.m_Extent[k], 1e-3f) << k;
        }

        // A cloth that cannot be made again leaves the renderer bounded as without one. Moved
        // off its pose again (to world x 6) and drawn as lines of the same count (the cloth is
        // kept), then back to the shorter mesh, which a cloth cannot be made from as lines: no
        // kit cloth, and the bounds are the mesh's at x 5, not the last cloth's box.
        for (int i = 0; i < 100 && cloth->GetBlend() < 1.0f; ++i)
            cloth->LateUpdate();
        moved.resize(cloth->GetKitCloth()->getNbParticles());
        data = cloth->GetKitCloth()->lockParticleData();
        ASSERT_NE(nullptr, data);
        std::copy(data->particles, data->particles + moved.size(), moved.begin());
        data->unlock();
        for (PxClothParticle& particle : moved)
            particle.pos.z += 1.0f;
        cloth->GetKitCloth()->setParticles(moved.data(), moved.data());
        module.BeginClothFrame();
        module.EndClothFrameIfRendering();
        ASSERT_NEAR(6.0f, renderer->GetWorldBounds().m_Center.x, 1e-3f);
        mesh->SetIndices(indices.data(), uint32_t(indices.size()), 0, kPrimitiveLines, Mesh::kIndices16Bit);
        ASSERT_NE(nullptr, cloth->GetKitCloth());
        EXPECT_NEAR(6.0f, renderer->GetWorldBounds().m_Center.x, 1e-3f) << "the kept cloth still bounds it";
        mesh->SetVertices(points.data(), points.size());
        EXPECT_EQ(nullptr, cloth->GetKitCloth());
        EXPECT_EQ(1u, log.Count("Cannot initialize Cloth: Unable to extract collision mesh"));
        const AABB unclothed = renderer->GetWorldBounds();
        EXPECT_NEAR(5.0f, unclothed.m_Center.x, 1e-3f);
        EXPECT_NEAR(0.0f, unclothed.m_Extent.x, 1e-3f);
        EXPECT_NEAR(-3.0f, unclothed.m_Center.z, 1e-3f);

        // Another mesh set on the renderer is a mesh change too: the cloth is made from it at
        // once and bounds the renderer before any frame (the grid at half size: y -3..0).
        meshtest::MeshScope half;
        std::vector<Vector3f> halved;
        for (const Vector3f& p : points)
            halved.push_back(p * 0.5f);
        half->SetVertices(halved.data(), halved.size());
        half->SetSubMeshCount(1);
        half->SetIndices(indices.data(), uint32_t(indices.size()), 0, kPrimitiveTriangles, Mesh::kIndices16Bit);
        renderer->SetMesh(half.mesh);
        ASSERT_NE(nullptr, cloth->GetKitCloth());
        EXPECT_EQ(uint32_t(kSide * kSide), cloth->GetKitCloth()->getNbParticles());
        ASSERT_EQ(halved.size() * sizeof(Vector3f), stream.size());
        const AABB switchedBounds = renderer->GetWorldBounds();
        const AABB switchedExpected(Vector3f(5.0f, -1.5f, -1.5f), Vector3f(0.0f, 1.5f, 1.5f));
        for (int k = 0; k < 3; ++k)
        {
            EXPECT_NEAR(switchedExpected.m_Center[k], switchedBounds.m_Center[k], 1e-3f) << k;
            EXPECT_NEAR(switchedExpected.m_Extent[k], switchedBounds.m_Extent[k], 1e-3f) << k;
        }

        SetIsWorldPlayingThisFrame(wasPlaying);
        SetGameManager(kTimeManagerSlot, previousTime);
        Object::DestroyAndFree(time);

        DestroyObjectHighLevel(cloth, true);
        EXPECT_EQ(nullptr, renderer->GetCloth());
        DestroyObjectHighLevel(go, true);
    }
}

// A renderer updated off screen with bones is bounded by its cloth's particles, not by its
// bones' boxes: the simulated vertices it draws leave the bones' reach.
TEST(Cloth, ABonedRendererUpdatedOffScreenIsBoundedByItsClothNotItsBones)
{
    PhysicsTestScene scene;
    SkinnedClothScope skinned;
    {
        meshtest::MeshScope mesh;
        std::vector<Vector3f> points;
        std::vector<uint16_t> indices;
        MakeGridMesh(*mesh.mesh, points, indices);
        // Every vertex follows bone 0, whose bind pose is the identity.
        std::vector<BoneInfluence> weights(points.size(), BoneInfluence{ { 1, 0, 0, 0 }, { 0, 0, 0, 0 } });
        mesh->SetBoneWeights(weights.data(), weights.size());
        mesh->GetBindPosesForWrite().resize_initialized(1, Matrix4x4f::identity);

        GameObject* go = scene.Make("Draped", Vector3f(5, 0, 0));
        GameObject* bone = scene.Make("Bone", Vector3f(5, 0, 0), go);
        SkinnedMeshRenderer* renderer = scene.Add<SkinnedMeshRenderer>(go);
        dynamic_array<PPtr<Transform>> bones(kMemTempAlloc);
        bones.push_back(PPtr<Transform>(bone->QueryComponent<Transform>()));
        renderer->SetBones(bones);
        renderer->SetMesh(mesh.mesh);
        renderer->SetUpdateWhenOffscreen(true);
        Orvex::Cloth* cloth = scene.Add<Orvex::Cloth>(go);
        ASSERT_NE(nullptr, cloth->GetKitCloth());

        SetIsRenderingFrame(true);
        Orvex::ClothModule3D& module = Orvex::GetClothModule3D();
        module.BeginClothFrame();
        SkinnedMeshRenderer::UpdateAllSkinnedMeshes();
        module.EndClothFrameIfRendering();

        TimeManager* time = Object::Produce<TimeManager>();
        time->ResetToDefaults();
        time->ResetTime(true);
        Object* previousTime = FindGameManager(kTimeManagerSlot);
        SetGameManager(kTimeManagerSlot, time);
        const bool wasPlaying = IsWorldPlayingThisFrame();
        SetIsWorldPlayingThisFrame(true);
        for (int i = 0; i < 100 && cloth->GetBlend() < 1.0f; ++i)
            cloth->LateUpdate();
        ASSERT_EQ(1.0f, cloth->GetBlend());
        // The particles move 1 off the skinned pose along z; the bones stay where they were.
        std::vector<PxClothParticle> moved(cloth->GetKitCloth()->getNbParticles());
        PxClothParticleData* data = cloth->GetKitCloth()->lockParticleData();
        ASSERT_NE(nullptr, data);
        std::copy(data->particles, data->particles + moved.size(), moved.begin());
        data->unlock();
        for (PxClothParticle& particle : moved)
            particle.pos.z += 1.0f;
        cloth->GetKitCloth()->setParticles(moved.data(), moved.data());
        module.BeginClothFrame();
        SkinnedMeshRenderer::UpdateAllSkinnedMeshes();
        module.EndClothFrameIfRendering();

        const AABB world = renderer->GetWorldBounds();
        EXPECT_NEAR(1.0f, cloth->GetBounds().m_Center.z, 1e-3f);
        for (int k = 0; k < 3; ++k)
        {
            EXPECT_NEAR(cloth->GetBounds().m_Center[k], world.m_Center[k], 1e-3f) << k;
            EXPECT_NEAR(cloth->GetBounds().m_Extent[k], world.m_Extent[k], 1e-3f) << k;
        }

        SetIsWorldPlayingThisFrame(wasPlaying);
        SetGameManager(kTimeManagerSlot, previousTime);
        Object::DestroyAndFree(time);
        DestroyObjectHighLevel(cloth, true);
        DestroyObjectHighLevel(go, true);
    }
}

// The frame's renderers are skinned into their streams as the frame begins, on the main thread
// (their skin jobs waited for), not by the frame's simulation job: with every job worker held,
// the simulation cannot have run when the frame's begin returns, and the stream is there.
TEST(Cloth, TheFramesRenderersAreSkinnedAsItBegins)
{
    std::unique_ptr<jobtest::JobQueueScope> queue;
    if (!HasJobQueue())
        queue = std::make_unique<jobtest::JobQueueScope>(2);
    PhysicsTestScene scene;
    SkinnedClothScope skinned;
    {
        meshtest::MeshScope mesh;
        std::vector<Vector3f> points;
        std::vector<uint16_t> indices;
        MakeGridMesh(*mesh.mesh, points, indices);
        GameObject* go = scene.Make("Draped", Vector3f(0, 0, 0));
        SkinnedMeshRenderer* renderer = scene.Add<SkinnedMeshRenderer>(go);
        renderer->SetMesh(mesh.mesh);
        renderer->SetUpdateWhenOffscreen(true);
        Orvex::Cloth* cloth = scene.Add<Orvex::Cloth>(go);
        ASSERT_NE(nullptr, cloth->GetKitCloth());
        // The cloth's making skinned the stream at scale 1; the frame skins it at scale 2.
        go->QueryComponent<Transform>()->SetLocalScale(Vector3f(2, 2, 2));

        SetIsRenderingFrame(true);
        Orvex::ClothModule3D& module = Orvex::GetClothModule3D();
        {
            jobtest::BusyWorkers busy;
            ASSERT_TRUE(busy.AllHeld());
            module.BeginClothFrame();
            const dynamic_array<uint8_t>& stream = renderer->GetClothVertices();
            ASSERT_EQ(points.size() * sizeof(Vector3f), stream.size());
            for (size_t i = 0; i < points.size(); ++i)
            {
                Vector3f p;
                std::memcpy(&p, stream.data() + i * sizeof(Vector3f), sizeof(p));
                EXPECT_NEAR(2.0f * points[i].x, p.x, 1e-5f) << i;
                EXPECT_NEAR(2.0f * points[i].y, p.y, 1e-5f) << i;
            }
        }
        module.EndClothFrameIfRendering();
        const auto* output = static_cast<const meshtest::BufferDevice::Buffer*>(renderer->GetCurrentOutput());
        ASSERT_NE(nullptr, output);
        const dynamic_array<uint8_t>& stream = renderer->GetClothVertices();
        EXPECT_TRUE(output->bytes.size() == stream.size() && std::memcmp(output->bytes.data(), stream.data(), stream.size()) == 0);

        DestroyObjectHighLevel(cloth, true);
        DestroyObjectHighLevel(go, true);
    }
}

TEST(Cloth, ARendererDeactivatedInTheMiddleOfAFrameEndsItFirst)
{
    PhysicsTestScene scene;
    SkinnedClothScope skinned;
    {
        meshtest::MeshScope mesh;
        std::vector<Vector3f> points;
        std::vector<uint16_t> indices;
        MakeGridMesh(*mesh.mesh, points, indices);
        GameObject* go = scene.Make("Draped", Vector3f(0, 0, 0));
        SkinnedMeshRenderer* renderer = scene.Add<SkinnedMeshRenderer>(go);
        renderer->SetMesh(mesh.mesh);
        renderer->SetUpdateWhenOffscreen(true);
        Orvex::Cloth* cloth = scene.Add<Orvex::Cloth>(go);
        ASSERT_NE(nullptr, cloth->GetKitCloth());

        SetIsRenderingFrame(true);
        Orvex::ClothModule3D& module = Orvex::GetClothModule3D();
        module.BeginClothFrame();
        ASSERT_NE(nullptr, renderer->GetClothTransformCache());
        SkinnedMeshRenderer::UpdateAllSkinnedMeshes();
        const int writesBefore = skinned.device.written;
        // The cloth job may still write into the renderer's vertices: deactivating the renderer
        // waits for it and finishes the frame, uploading what the cloth wrote back.
        go->Deactivate();
        EXPECT_EQ(nullptr, renderer->GetClothTransformCache());
        EXPECT_EQ(writesBefore + 1, skinned.device.written);
        const dynamic_array<uint8_t>& stream = renderer->GetClothVertices();
        ASSERT_EQ(points.size() * sizeof(Vector3f), stream.size());
        ASSERT_NE(nullptr, renderer->GetCurrentOutput());
        const auto* output = static_cast<const meshtest::BufferDevice::Buffer*>(renderer->GetCurrentOutput());
        EXPECT_TRUE(output->bytes.size() == stream.size() && std::memcmp(output->bytes.data(), stream.data(), stream.size()) == 0);
        Vector3f last;
        std::memcpy(&last, stream.data() + (points.size() - 1) * sizeof(Vector3f), sizeof(last));
        EXPECT_NEAR(points.back().x, last.x, 1e-4f);
        EXPECT_NEAR(points.back().y, last.y, 1e-4f);
        // The frame is over: its end finds nothing more to do.
        module.EndClothFrameIfRendering();
        EXPECT_EQ(writesBefore + 1, skinned.device.written);

        DestroyObjectHighLevel(go, true);
    }
}

// The separation limit of a real renderer's cloth reads its mesh's local bounds as they are now,
// through the renderer; a renderer without a mesh answers none.
TEST(Cloth, TheSkinnedRendererAnswersItsMeshsLocalBounds)
{
    PhysicsTestScene scene;
    meshtest::BufferDevice device;
    GfxDevice* previousDevice = GetMainGfxDevice();
    SetMainGfxDevice(&device);
    Orvex::InstallSkinnedMeshRendererClothHooks();
    const bool ownManager = GetSkinnedMeshRendererManager() == nullptr;
    if (ownManager)
        CreateSkinnedMeshRendererManager();
    {
        meshtest::MeshScope mesh;
        std::vector<Vector3f> points;
        std::vector<uint16_t> indices;
        MakeGridMesh(*mesh.mesh, points, indices);
        GameObject* go = scene.Make("Draped", Vector3f(0, 0, 0));
        SkinnedMeshRenderer* renderer = scene.Add<SkinnedMeshRenderer>(go);
        const auto query = Orvex::GetClothRendererHooks().meshLocalBounds;
        ASSERT_NE(nullptr, query);
        struct Case
        {
            const char* name;
            bool withMesh;
            AABB bounds;
        };
        const Case cases[] = { { "no mesh", false, AABB() },
                               { "a mesh", true, AABB(Vector3f(1, 2, 3), Vector3f(0.5f, 0.25f, 2)) },
                               { "its bounds set again", true, AABB(Vector3f(-1, 0, 0), Vector3f(4, 0, 1)) } };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.name);
            renderer->SetMesh(c.withMesh ? mesh.mesh : nullptr);
            if (c.withMesh)
                mesh->SetBounds(c.bounds);
            AABB got(Vector3f(9, 9, 9), Vector3f(9, 9, 9));
            EXPECT_EQ(c.withMesh, query(*renderer, got));
            if (!c.withMesh)
                continue;
            EXPECT_EQ(c.bounds.m_Center, got.m_Center);
            EXPECT_EQ(c.bounds.m_Extent, got.m_Extent);
            EXPECT_EQ(c.bounds.m_Extent, renderer->GetMeshLocalBounds().m_Extent);
        }
        DestroyObjectHighLevel(go, true);
    }
    Orvex::SetClothRendererHooks(Orvex::ClothRendererHooks());
    if (ownManager)
        DestroySkinnedMeshRendererManager();
    gfxtest::GiveBackMainDevice(&device, previousDevice);
}

// A new cloth stands at its root from the start (its first bounds are where it is, not at the
// world origin), and a write-back goes only into the stream its own frame handed over: once
// written, that stream is the renderer's again and a later write-back leaves it alone.
TEST(Cloth, ANewClothStandsAtItsRootAndWritesBackOnlyIntoItsFramesStream)
{
    PhysicsTestScene scene;
    FakeRendererHooks hooks;
    GameObject* go = scene.Make("Draped", Vector3f(10, 5, 0));
    FakeSkinnedRenderer* renderer = scene.Add<FakeSkinnedRenderer>(go);
    Orvex::Cloth* cloth = scene.Add<Orvex::Cloth>(go);
    ASSERT_NE(nullptr, cloth->GetKitCloth());
    const PxTransform pose = cloth->GetKitCloth()->getGlobalPose();
    EXPECT_NEAR(10.0f, pose.p.x, 1e-5f);
    EXPECT_NEAR(5.0f, pose.p.y, 1e-5f);
    // The grid spans (0..3, -3..0) in the cloth frame.
    const Vector3f centre = cloth->GetBounds().m_Center;
    EXPECT_NEAR(11.5f, centre.x, 1e-3f);
    EXPECT_NEAR(3.5f, centre.y, 1e-3f);

    FakeRendererHooks::Listed().push_back(renderer);
    Frame(true);
    ASSERT_EQ(size_t(kSide * kSide), renderer->vertices.size());
    const Vector3f mark(99, 99, 99);
    for (Vector3f& v : renderer->vertices)
        v = mark;
    cloth->WriteBackVertices();
    for (const Vector3f& v : renderer->vertices)
        EXPECT_EQ(mark, v) << "the stream went back to the renderer with the frame's write-back";
    SetIsRenderingFrame(true);
}

// The cloth module's interface is its nine operations and nothing else: no destructor slot
// comes before GetScene, and the interface object is its table pointer alone.
TEST(ClothModuleInterface, IsTheOperationTableAlone)
{
    static_assert(std::is_polymorphic_v<ClothModule>);
    EXPECT_FALSE(std::has_virtual_destructor_v<ClothModule>);
    EXPECT_FALSE(std::is_destructible_v<ClothModule>) << "never destroyed through the interface";
    EXPECT_EQ(sizeof(void*), sizeof(ClothModule));
}
