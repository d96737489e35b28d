#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Physics2D/BoxCollider2D.h"
#include "Runtime/Physics2D/Testing/Physics2DTestScene.h"
#include "Runtime/Physics3D/Testing/PhysicsTestScene.h"
#include "ScriptApi/Core/GameObject.h"
#include "ScriptApi/Core/Transform.h"
#include "ScriptApi/Rendering/Camera.h"
#include "UI/EventSystem/EventData.h"
#include "UI/EventSystem/PhysicsRaycaster.h"
#include "UI/EventSystem/ReflectionMethodsCache.h"
#include "UI/Testing/UITestSupport.h"

#include <cmath>
#include <limits>

using namespace uitest;
using namespace OrvexEngine::EventSystems;
namespace api = OrvexEngine;
namespace ui = OrvexEngine::UI;

namespace physicsraycastertests
{
// The engine's 3D hit array as the physics module returns it.
ScriptClass* HitClass()
{
    // Registered on the first call and kept in the static, so every array made later has the same
    // element class.
    static ScriptClass* klass = api::RegisterScriptValueTypeOf<ui::PhysicsRaycastHit>(ScriptRegisterImage("Assembly-CSharp.dll"), "UITests",
                                                                                       "PhysicsHitRecord");
    return klass;
}

// The cache's 3D cast-all replaced for the scope, answering the given hits.
struct CastAllScope
{
    // The old callback is saved in the initializer list, before the body overwrites it. The new
    // one captures this to record its calls, so the scope must stay where it was built for as long
    // as the callback is installed.
    explicit CastAllScope(std::vector<ui::PhysicsRaycastHit> hits) : saved(ui::ReflectionMethodsCache::Singleton().raycast3DAll)
    {
        ui::ReflectionMethodsCache::Singleton().raycast3DAll = [hits, this](const api::Ray&, float maxDistance, int32_t mask) {
            // Records what the raycaster asked for. The answer ignores range and mask, so a test
            // must check those through asked and not by which hits come back.
            asked.push_back({ maxDistance, mask });
            ScriptRef<ScriptArray> array = ScriptArrayNew(HitClass(), hits.size());
            for (size_t i = 0; i < hits.size(); ++i)
                array->At<ui::PhysicsRaycastHit>(i) = hits[i];
            return array;
        };
    }
    // Scopes may nest: each puts back what it found, which works because locals are destroyed in
    // the reverse order of their construction.
    ~CastAllScope() { ui::ReflectionMethodsCache::Singleton().raycast3DAll = saved; }
    ui::ReflectionMethodsCache::RaycastAllCallback saved;
    std::vector<std::pair<float, int32_t>> asked;
};

ScriptClass* Hit2DClass()
{
    static ScriptClass* klass = api::RegisterScriptValueTypeOf<ui::PhysicsRaycastHit2D>(ScriptRegisterImage("Assembly-CSharp.dll"), "UITests",
                                                                                         "PhysicsHit2DRecord");
    return klass;
}

// The cache's 2D intersection-all replaced for the scope, answering the given hits.
struct IntersectAllScope
{
    // Works like CastAllScope but keeps no record of the calls, so nothing here captures this.
    explicit IntersectAllScope(std::vector<ui::PhysicsRaycastHit2D> hits) : saved(ui::ReflectionMethodsCache::Singleton().getRayIntersectionAll)
    {
        ui::ReflectionMethodsCache::Singleton().getRayIntersectionAll = [hits](const api::Ray&, float, int32_t) {
            ScriptRef<ScriptArray> array = ScriptArrayNew(Hit2DClass(), hits.size());
            for (size_t i = 0; i < hits.size(); ++i)
                array->At<ui::PhysicsRaycastHit2D>(i) = hits[i];
            return array;
        };
    }
    ~IntersectAllScope() { ui::ReflectionMethodsCache::Singleton().getRayIntersectionAll = saved; }
    ui::ReflectionMethodsCache::GetRayIntersectionAllCallback saved;
};

// A camera of depth -1.5 culling layers 0-7, as the natives report them.
float CameraDepth(ScriptObject*) { return -1.5f; }
// 0xFF sets bits 0 to 7, so a mask of 1 << 8 has no bit in common with it.
int32_t CameraCullingMask(ScriptObject*) { return 0xFF; }
// A ray along x, parallel to the view plane.
void SidewaysRay(ScriptObject*, const api::Vector3*, api::Ray* ray)
{
    // The direction has a z of 0, so the clip range divided by the depth component has no finite
    // value.
    ray->m_Origin = api::Vector3(0.0f, 0.0f, 0.0f);
    ray->m_Direction = api::Vector3(1.0f, 0.0f, 0.0f);
}

// The physics classes the scene tests' colliders need, as the Player registers them.
void RegisterPhysicsRaycasterSceneClasses()
{
    // The last test creates a 3D box and a 2D box collider, which need these classes.
    AddClassRegistrationFunction(&RegisterPhysics3DClasses);
    AddClassRegistrationFunction(&RegisterPhysics2DClasses);
    AddClassRegistrationFunction(&RegisterMeshClasses);
}
} // namespace physicsraycastertests

using physicsraycastertests::RegisterPhysicsRaycasterSceneClasses;
ORVEX_TEST_CLASS_REGISTRATION(RegisterPhysicsRaycasterSceneClasses);

using namespace physicsraycastertests;

// Covers the missing physics module, the sort by distance, the range and mask handed to the query,
// and the place of a NaN distance.
TEST(UIPhysicsRaycaster, HitsComeNearestFirstWithinTheClipRangeAndTheCamerasLayers)
{
    UIScope scope;
    ScriptRef<api::GameObject> cameraObject = scope.MakeObject("Camera");
    ScriptRef<api::Camera> camera = cameraObject->AddComponent<api::Camera>();
    camera->set_nearClipPlane(0.3f);
    camera->set_farClipPlane(1000.0f);
    ScriptRef<PhysicsRaycaster> raycaster = cameraObject->AddComponent<PhysicsRaycaster>();
    // Both sides truncate the same float, so the check holds whatever depth a new camera starts
    // with.
    EXPECT_EQ(int32_t(camera->get_depth()), raycaster->get_depth());

    // Without the physics module: nothing, silently.
    ScriptRef<PointerEventData> data = PointerEventData::New(nullptr);
    RaycastResultList results;
    {
        const ui::ReflectionMethodsCache::RaycastAllCallback saved = ui::ReflectionMethodsCache::Singleton().raycast3DAll;
        // An empty callback is how the cache looks without a physics module, and the raycast must
        // return without calling it.
        ui::ReflectionMethodsCache::Singleton().raycast3DAll = nullptr;
        raycaster->Raycast(data.Get(), results);
        // Has to happen before the first CastAllScope below, which would otherwise save the empty
        // callback and leave it in the cache for later tests.
        ui::ReflectionMethodsCache::Singleton().raycast3DAll = saved;
    }
    EXPECT_TRUE(results.empty());

    ScriptRef<api::GameObject> far = scope.MakeObject("Far");
    ScriptRef<api::GameObject> near = scope.MakeObject("Near");
    ui::PhysicsRaycastHit farHit{};
    farHit.distance = 5.0f;
    // A transform can stand in for the collider, because the raycaster only needs a component that
    // leads to the game object.
    farHit.collider = far->get_transform().Get();
    ui::PhysicsRaycastHit nearHit{};
    nearHit.distance = 2.0f;
    nearHit.collider = near->get_transform().Get();
    // The far hit is given first, so the expected order can only come from the raycaster's sort.
    CastAllScope cast({ farHit, nearHit });
    raycaster->set_eventMask(1 << 8);
    // The centre of the view keeps the ray close to straight ahead, where the expected range is
    // near 999.7.
    data->position = api::Vector2(float(camera->get_pixelWidth()) * 0.5f, float(camera->get_pixelHeight()) * 0.5f);
    raycaster->Raycast(data.Get(), results);
    ASSERT_EQ(2u, results.size());
    EXPECT_EQ(near.Get(), results[0].m_GameObject.Get());
    // The index follows the sorted order: the near hit was second in the query's array and still
    // gets 0.
    EXPECT_EQ(0.0f, results[0].index);
    EXPECT_EQ(far.Get(), results[1].m_GameObject.Get());
    EXPECT_EQ(1.0f, results[1].index);
    ASSERT_EQ(1u, cast.asked.size());
    // The clip range over the ray's depth component: 999.7 for a ray straight ahead.
    const api::Ray ray = camera->ScreenPointToRay(api::Vector3(data->position.x, data->position.y, 0.0f));
    // A slanted ray must travel further to cross the same clip range. With a z of 0.5 the expected
    // reach would be 999.7 / 0.5 = 1999.4.
    EXPECT_NEAR(999.7f / std::fabs(ray.m_Direction.z), cast.asked[0].first, 1e-2f);
    EXPECT_EQ(camera->get_cullingMask() & (1 << 8), cast.asked[0].second);

    // A hit whose distance is not a number comes first, as the standard float order puts it,
    // and the sort stays an order (a plain less-than leaves it wherever it fell).
    ScriptRef<api::GameObject> odd = scope.MakeObject("Odd");
    ui::PhysicsRaycastHit oddHit{};
    oddHit.distance = std::numeric_limits<float>::quiet_NaN();
    oddHit.collider = odd->get_transform().Get();
    // Installed while the first scope is still alive. It ends first and puts that scope's callback
    // back, and then the first scope restores the original.
    CastAllScope withNaN({ farHit, nearHit, oddHit });
    // Raycast appends, so without this the list would hold the two earlier hits as well and the
    // count would be 5.
    results.clear();
    raycaster->Raycast(data.Get(), results);
    ASSERT_EQ(3u, results.size());
    EXPECT_EQ(odd.Get(), results[0].m_GameObject.Get());
    EXPECT_EQ(near.Get(), results[1].m_GameObject.Get());
    EXPECT_EQ(far.Get(), results[2].m_GameObject.Get());
}

// The first half runs without any camera, and the second with a camera whose native answers are
// replaced.
TEST(UIPhysicsRaycaster, DepthMaskAndRangeFollowTheEventCamera)
{
    UIScope scope;
    ScriptRef<api::GameObject> lone = scope.MakeObject("No camera");
    ScriptRef<PhysicsRaycaster> orphan = lone->AddComponent<PhysicsRaycaster>();
    EXPECT_EQ(16777215, orphan->get_depth()) << "no camera here and no main camera";
    EXPECT_EQ(-1, orphan->get_finalEventMask());
    {
        // The scope answers no hits but still records calls, so an empty asked proves that the
        // query was not made, not merely that it found nothing.
        CastAllScope cast({});
        RaycastResultList results;
        orphan->Raycast(PointerEventData::New(nullptr).Get(), results);
        EXPECT_TRUE(cast.asked.empty()) << "nothing is cast without a camera";
    }

    ScriptRef<api::GameObject> cameraObject = scope.MakeObject("Camera");
    ScriptRef<api::Camera> camera = cameraObject->AddComponent<api::Camera>();
    ScriptRef<PhysicsRaycaster> raycaster = cameraObject->AddComponent<PhysicsRaycaster>();
    // From here the camera's depth is -1.5 and its culling mask 0xFF, since the fakes ignore which
    // object asks.
    scriptapitest::FakeNative("OrvexEngine.Camera::get_depth", &CameraDepth);
    scriptapitest::FakeNative("OrvexEngine.Camera::get_cullingMask", &CameraCullingMask);
    // Truncating -1.5 gives -1, where rounding down would give -2.
    EXPECT_EQ(-1, raycaster->get_depth()) << "truncated toward zero";
    raycaster->set_eventMask(1 << 8);
    // 0xFF & 0x100 is 0: the camera culls away the one layer the event mask allows.
    EXPECT_EQ(0, raycaster->get_finalEventMask());

    // A ray without a depth component casts without limit.
    scriptapitest::FakeNative("OrvexEngine.Camera::INTERNAL_CALL_ScreenPointToRay", &SidewaysRay);
    ScriptRef<PointerEventData> data = PointerEventData::New(nullptr);
    api::Ray ray{};
    // Starts at 0 so that a call which leaves the distance untouched fails the check for infinity.
    float distance = 0.0f;
    raycaster->ComputeRayAndDistance(data.Get(), ray, distance);
    EXPECT_TRUE(std::isinf(distance)) << distance;
}

TEST(UIPhysicsRaycaster, TwoDimensionalHitsKeepTheirOrderAndMeasureFromTheCamera)
{
    UIScope scope;
    ScriptRef<api::GameObject> cameraObject = scope.MakeObject("Camera");
    ScriptRef<api::Camera> camera = cameraObject->AddComponent<api::Camera>();
    // The camera sits 10 in front of the plane z = 0, which is where the 2D hit points are placed.
    cameraObject->get_transform()->set_position(api::Vector3(0.0f, 0.0f, -10.0f));
    ScriptRef<Physics2DRaycaster> raycaster = cameraObject->AddComponent<Physics2DRaycaster>();
    ScriptRef<api::GameObject> first = scope.MakeObject("First");
    ScriptRef<api::GameObject> second = scope.MakeObject("Second");
    ui::PhysicsRaycastHit2D a{};
    a.point = api::Vector2(3.0f, 4.0f);
    a.normal = api::Vector2(0.0f, 1.0f);
    // The first hit reports the larger distance, 9 against 1, so a sort by the query's distances
    // would swap the two results.
    a.distance = 9.0f;
    a.collider = first->get_transform().Get();
    ui::PhysicsRaycastHit2D b{};
    b.point = api::Vector2(0.0f, 0.0f);
    b.distance = 1.0f;
    b.collider = second->get_transform().Get();
    IntersectAllScope intersect({ a, b });
    ScriptRef<PointerEventData> data = PointerEventData::New(nullptr);
    RaycastResultList results;
    raycaster->Raycast(data.Get(), results);
    ASSERT_EQ(2u, results.size());
    EXPECT_EQ(first.Get(), results[0].m_GameObject.Get()) << "as the query gave them, not sorted";
    // The distance is measured from the camera to the hit point: from (0, 0, -10) to (3, 4, 0) is
    // the root of 9 + 16 + 100, about 11.18, and not the 9 in the hit.
    EXPECT_NEAR(std::sqrt(125.0f), results[0].distance, 1e-4f);
    EXPECT_EQ(0.0f, results[0].worldPosition.z);
    EXPECT_EQ(1.0f, results[0].worldNormal.y);
    EXPECT_EQ(0, results[0].sortingLayer) << "no sprite renderer";
    EXPECT_EQ(0, results[0].sortingOrder);
    EXPECT_EQ(second.Get(), results[1].m_GameObject.Get());
    // The second point lies straight ahead of the camera at 10, although its hit says 1.
    EXPECT_NEAR(10.0f, results[1].distance, 1e-4f);
    EXPECT_EQ(1.0f, results[1].index);
}

// The pointer's ray reaches real colliders: the raycasters find the physics queries on the
// engine's physics classes, as the running Player has them, with nothing replaced.
TEST(UIPhysicsRaycaster, PointerRaysReachTheScenesColliders)
{
    UIScope scope;
    ScriptRef<api::GameObject> cameraObject = scope.MakeObject("Camera");
    ScriptRef<api::Camera> camera = cameraObject->AddComponent<api::Camera>();
    ScriptRef<PointerEventData> data = PointerEventData::New(nullptr);
    // Built from the same camera and pointer position that the raycasters use, so whatever is
    // placed along it lies under the pointer.
    const api::Ray ray = camera->ScreenPointToRay(api::Vector3(data->position.x, data->position.y, 0.0f));
    // Gives the point at a distance along the ray in the engine's own vector type, which the
    // scenes take.
    const auto along = [&](float distance) {
        const api::Vector3 p = ray.m_Origin + ray.m_Direction * distance;
        return Vector3f(p.x, p.y, p.z);
    };
    {
        SCOPED_TRACE("3D");
        physicstestscene::PhysicsTestScene scene;
        ::GameObject* box = nullptr;
        scene.StaticBox("Box", along(10.0f), Vector3f(2, 2, 2), &box);
        ScriptRef<PhysicsRaycaster> raycaster = cameraObject->AddComponent<PhysicsRaycaster>();
        RaycastResultList results;
        raycaster->Raycast(data.Get(), results);
        ASSERT_EQ(1u, results.size());
        EXPECT_EQ(GetOrCreateScriptingWrapper(box), static_cast<ScriptObject*>(results[0].m_GameObject.Get()));
        // The box is centred 10 along the ray and its surface is met before the centre, so the hit
        // must be nearer than 10.
        EXPECT_GT(10.0f, results[0].distance);
        // The nearest-hit query the graphic raycaster's blocking objects use.
        const ui::ReflectionMethodsCache& physics = ui::ReflectionMethodsCache::Singleton();
        ASSERT_TRUE(bool(physics.raycast3D));
        ui::PhysicsRaycastHit hit{};
        // The same ray with a reach of 100 and all layers must find the same box at the same
        // distance as the cast-all query.
        EXPECT_TRUE(physics.raycast3D(ray, &hit, 100.0f, -1));
        EXPECT_NEAR(results[0].distance, hit.distance, 1e-4f);
        EXPECT_EQ(results[0].m_GameObject.Get(), hit.collider->get_gameObject().Get());
        // The 3D raycaster is removed before the 2D one is added to the same camera object.
        api::Object::DestroyImmediate(raycaster.Get());
    }
    {
        SCOPED_TRACE("2D");
        physics2dtestscene::Physics2DTestScene scene;
        ::GameObject* crate = scene.Make("Crate", along(5.0f));
        scene.Add<BoxCollider2D>(crate);
        ScriptRef<Physics2DRaycaster> raycaster = cameraObject->AddComponent<Physics2DRaycaster>();
        RaycastResultList results;
        raycaster->Raycast(data.Get(), results);
        ASSERT_EQ(1u, results.size());
        EXPECT_EQ(GetOrCreateScriptingWrapper(crate), static_cast<ScriptObject*>(results[0].m_GameObject.Get()));
        const ui::ReflectionMethodsCache& physics = ui::ReflectionMethodsCache::Singleton();
        ASSERT_TRUE(bool(physics.raycast2D));
        const Vector3f centre = along(5.0f);
        // Starts 3 to the left of the crate's centre and goes right. The box's side is 0.5 from
        // the centre, so the hit is expected at 3 - 0.5 = 2.5.
        ScriptRef<ScriptObject> boxed = physics.raycast2D(Vector2(centre.x - 3.0f, centre.y), Vector2(1.0f, 0.0f), 10.0f, -1);
        ASSERT_TRUE(boxed);
        // The pointer comes from the boxed object, so boxed has to stay in scope while hit2D is
        // read.
        const auto* hit2D = static_cast<const ui::PhysicsRaycastHit2D*>(ScriptObjectUnbox(boxed.Get()));
        EXPECT_NEAR(2.5f, hit2D->distance, 1e-3f);
        api::Object::DestroyImmediate(raycaster.Get());
    }
}
