#include "ScriptApi/Core/GameObject.h"
#include "ScriptApi/Rendering/Camera.h"
#include "UI/EventSystem/EventData.h"
#include "UI/EventSystem/PhysicsRaycaster.h"
#include "UI/EventSystem/ReflectionMethodsCache.h"
#include "UI/Testing/UITestSupport.h"

#include <cmath>

using namespace uitest;
using namespace OrvexEngine::EventSystems;
namespace api = OrvexEngine;
namespace ui = OrvexEngine::UI;

namespace physicsraycastertests
{
// The engine's 3D hit array as the physics module returns it.
ScriptClass* HitClass()
{
    static ScriptClass* klass = api::RegisterScriptValueTypeOf<ui::PhysicsRaycastHit>(ScriptRegisterImage("Assembly-CSharp.dll"), "UITests",
                                                                                       "PhysicsHitRecord");
    return klass;
}

// The cache's 3D cast-all replaced for the scope, answering the given hits.
struct CastAllScope
{
    explicit CastAllScope(std::vector<ui::PhysicsRaycastHit> hits) : saved(ui::ReflectionMethodsCache::Singleton().raycast3DAll)
    {
        ui::ReflectionMethodsCache::Singleton().raycast3DAll = [hits, this](const api::Ray&, float maxDistance, int32_t mask) {
            asked.push_back({ maxDistance, mask });
            ScriptRef<ScriptArray> array = ScriptArrayNew(HitClass(), hits.size());
            for (size_t i = 0; i < hits.size(); ++i)
                array->At<ui::PhysicsRaycastHit>(i) = hits[i];
            return array;
        };
    }
    ~CastAllScope() { ui::ReflectionMethodsCache::Singleton().raycast3DAll = saved; }
    ui::ReflectionMethodsCache::RaycastAllCallback saved;
    std::vector<std::pair<float, int32_t>> asked;
};
} // namespace physicsraycastertests

using namespace physicsraycastertests;

TEST(UIPhysicsRaycaster, HitsComeNearestFirstWithinTheClipRangeAndTheCamerasLayers)
{
    UIScope scope;
    ScriptRef<api::GameObject> cameraObject = scope.MakeObject("Camera");
    ScriptRef<api::Camera> camera = cameraObject->AddComponent<api::Camera>();
    camera->set_nearClipPlane(0.3f);
    camera->set_farClipPlane(1000.0f);
    ScriptRef<PhysicsRaycaster> raycaster = cameraObject->AddComponent<PhysicsRaycaster>();
    EXPECT_EQ(int32_t(camera->get_depth()), raycaster->get_depth());

    // Without the physics module: nothing, silently.
    ScriptRef<PointerEventData> data = PointerEventData::New(nullptr);
    RaycastResultList results;
    {
        const ui::ReflectionMethodsCache::RaycastAllCallback saved = ui::ReflectionMethodsCache::Singleton().raycast3DAll;
        ui::ReflectionMethodsCache::Singleton().raycast3DAll = nullptr;
        raycaster->Raycast(data.Get(), results);
        ui::ReflectionMethodsCache::Singleton().raycast3DAll = saved;
    }
    EXPECT_TRUE(results.empty());

    ScriptRef<api::GameObject> far = scope.MakeObject("Far");
    ScriptRef<api::GameObject> near = scope.MakeObject("Near");
    ui::PhysicsRaycastHit farHit{};
    farHit.distance = 5.0f;
    farHit.collider = far->get_transform().Get();
    ui::PhysicsRaycastHit nearHit{};
    nearHit.distance = 2.0f;
    nearHit.collider = near->get_transform().Get();
    CastAllScope cast({ farHit, nearHit });
    raycaster->set_eventMask(1 << 8);
    data->position = api::Vector2(float(camera->get_pixelWidth()) * 0.5f, float(camera->get_pixelHeight()) * 0.5f);
    raycaster->Raycast(data.Get(), results);
    ASSERT_EQ(2u, results.size());
    EXPECT_EQ(near.Get(), results[0].m_GameObject.Get());
    EXPECT_EQ(0.0f, results[0].index);
    EXPECT_EQ(far.Get(), results[1].m_GameObject.Get());
    EXPECT_EQ(1.0f, results[1].index);
    ASSERT_EQ(1u, cast.asked.size());
    // The clip range over the ray's depth component: 999.7 for a ray straight ahead.
    const api::Ray ray = camera->ScreenPointToRay(api::Vector3(data->position.x, data->position.y, 0.0f));
    EXPECT_NEAR(999.7f / std::fabs(ray.m_Direction.z), cast.asked[0].first, 1e-2f);
    EXPECT_EQ(camera->get_cullingMask() & (1 << 8), cast.asked[0].second);
}
