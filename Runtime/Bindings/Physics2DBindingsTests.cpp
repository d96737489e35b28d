// The 2D physics calls as script code makes them.
#include "Runtime/Bindings/BindingsTestSupport.h"

#include "Runtime/Mono/ScriptSerializer.h"

#include "Runtime/Physics2D/BoxCollider2D.h"
#include "Runtime/Physics2D/Physics2DQueries.h"
#include "Runtime/Physics2D/Testing/Physics2DTestScene.h"

using namespace bindingstest;

namespace physics2dbindingstests
{
// Runs the 2D physics calls by their registered names, so that binding, native query and managed
// result are tested together. Each test opens a bindings scope and a physics scene, resolves a
// call to one of these signatures, and compares the native object behind the result with the one
// it placed in the scene. The signatures have to match the bound functions' parameters.
typedef ScriptObject* LookupCall(int32_t);
typedef int32_t RaycastCall(const Vector2f*, const Vector2f*, float, const ContactFilter2D*, void*);
typedef int32_t RaycastNonAllocCall(const Vector2f*, const Vector2f*, float, const ContactFilter2D*, ScriptArray*);
} // namespace physics2dbindingstests

using namespace physics2dbindingstests;

TEST(Physics2DBindings, LookupsAnswerOnlyObjectsOfTheirClass)
{
    BindingsScope host;
    physics2dtestscene::Physics2DTestScene scene;
    GameObject* go = scene.Make("Crate");
    Rigidbody2D* body = scene.Add<Rigidbody2D>(go);
    BoxCollider2D* box = scene.Add<BoxCollider2D>(go);
    auto rigidbody = Resolve<LookupCall>("OrvexEngine.Physics2D::GetRigidbodyFromInstanceID");
    auto collider = Resolve<LookupCall>("OrvexEngine.Physics2D::GetColliderFromInstanceID");
    struct Case
    {
        const char* name;
        LookupCall* call;
        int32_t id;
        Object* expected;
    };
    // Apart from 0, each ID belongs to a live object, so a null answer there can only come from
    // the class test.
    const Case cases[] = {
        { "a body as a body", rigidbody, body->GetInstanceID(), body },
        { "a collider as a body", rigidbody, box->GetInstanceID(), nullptr },
        { "a game object as a collider", collider, go->GetInstanceID(), nullptr },
        { "a collider as a collider", collider, box->GetInstanceID(), box },
        { "no object", collider, 0, nullptr },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Takes over the reference the call returned, so it is given back at the end of each pass.
        ScriptRef<ScriptObject> result = Adopt(c.call(c.id));
        EXPECT_EQ(c.expected, OptionalNative(result.Get()));
        // Asks in addition that the managed reference itself be null when no object is expected,
        // which the native pointer alone doesn't show.
        EXPECT_EQ(c.expected == nullptr, result.Get() == nullptr);
    }
}

TEST(Physics2DBindings, RaycastsFillTheScriptSidesHits)
{
    BindingsScope host;
    physics2dtestscene::Physics2DTestScene scene;
    BoxCollider2D* near = scene.Add<BoxCollider2D>(scene.Make("Near"));
    near->GetTransformPtr()->SetPosition(Vector3f(3, 0, 0));
    BoxCollider2D* far = scene.Add<BoxCollider2D>(scene.Make("Far"));
    far->GetTransformPtr()->SetPosition(Vector3f(6, 0, 0));
    // The ray runs along x through both boxes, centred at 3 and 6 and well within its length of
    // 20, so the nearer one must be the answer.
    const Vector2f origin(0, 0), direction(1, 0);
    ContactFilter2D filter;
    auto raycast = Resolve<RaycastCall>("OrvexEngine.Physics2D::INTERNAL_CALL_Internal_Raycast");
    // Raw bytes take the place of the 40-byte script hit, aligned for the pointer at 32. They must
    // start as zero, because StoreHit releases whatever reference the slot appears to hold.
    alignas(8) uint8_t hit[40] = {};
    ASSERT_EQ(1, raycast(&origin, &direction, 20.0f, &filter, hit));
    ScriptObject* managed = nullptr;
    std::memcpy(&managed, hit + 32, sizeof(managed));
    EXPECT_EQ(near, OptionalNative(managed));
    // The byte buffer owns nothing, so a temporary adopts the pointer and gives back the reference
    // StoreHit left in it.
    ScriptRef<ScriptObject>::Adopt(managed);

    ScriptClass* hitClass = EngineClass("RaycastHit2D");
    ASSERT_NE(nullptr, hitClass);
    // Room for one hit with two boxes on the ray: the count has to stop at the array's length.
    ScriptRef<ScriptArray> results = NewScriptingArray(hitClass, 1);
    auto nonAlloc = Resolve<RaycastNonAllocCall>("OrvexEngine.Physics2D::INTERNAL_CALL_Internal_RaycastNonAlloc");
    ASSERT_EQ(1, nonAlloc(&origin, &direction, 20.0f, &filter, results.Get()));
    std::memcpy(&managed, results->Elements() + 32, sizeof(managed));
    EXPECT_EQ(near, OptionalNative(managed));
}
