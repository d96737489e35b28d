// The physics queries are found by name and exact parameter types, and called with what the
// raycasters pass; the engine's physics classes offer all four, and without physics classes
// every entry is empty.
#include "UI/EventSystem/ReflectionMethodsCache.h"

#include "ScriptApi/Core/ScriptBinding.h"
#include "UI/Testing/UITestSupport.h"

#include <cstring>
#include <string>
#include <vector>

namespace reflectionmethodscachetests
{
namespace api = OrvexEngine;

// The log of the physics methods below, in call order. It lives as long as the process, so a test
// that compares it has to clear it first.
std::vector<std::string>& Calls()
{
    static std::vector<std::string> calls;
    return calls;
}

// Numbers are cut to whole ones, so 100.0f reads as 100 and 1.9f would read as 1; the tests pass
// whole values for that reason.
std::string Describe(const api::Ray& ray, float distance, int32_t mask)
{
    return "origin.x " + std::to_string(int(ray.m_Origin.x)) + " distance " + std::to_string(int(distance)) + " mask " +
           std::to_string(mask);
}

// An image with the physics classes of a player: the right queries, each beside a decoy of the
// same name and parameter count (other parameter types, or an instance method) that must never
// be bound.
ScriptImage* PhysicsImage()
{
    // Built on the first call and kept, so later calls return the same image and do not register
    // its classes and methods twice.
    static ScriptImage* image = [] {
        ScriptImage* made = ScriptRegisterImage("PhysicsQueries.dll");
        const ScriptCorlibClasses& c = ScriptGetCorlibClasses();
        const ScriptType single{ kScriptTypeR4, c.single };
        const ScriptType int32{ kScriptTypeI4, c.int32 };
        const ScriptType ray = ScriptTypeOf(OrvexEngine::ScriptClassOf<api::Ray>());
        const ScriptType vector2 = ScriptTypeOf(OrvexEngine::ScriptClassOf<OrvexEngine::Vector2>());
        const ScriptType vector3 = ScriptTypeOf(OrvexEngine::ScriptClassOf<api::Vector3>());
        // The sizes are those of the native hit records, which the cache's header asserts as 48
        // and 40 bytes.
        ScriptClass* hit = ScriptRegisterValueType(made, "OrvexEngine", "RaycastHit", 48);
        ScriptClass* hit2D = ScriptRegisterValueType(made, "OrvexEngine", "RaycastHit2D", 40);
        ScriptClass* physics = ScriptRegisterClass(made, "OrvexEngine", "Physics", nullptr, int32_t(sizeof(ScriptObject)));
        ScriptClass* physics2D = ScriptRegisterClass(made, "OrvexEngine", "Physics2D", nullptr, int32_t(sizeof(ScriptObject)));
        const ScriptType boolean{ kScriptTypeBoolean, c.boolean };
        const ScriptType hits{ kScriptTypeSzArray, hit };
        const ScriptType hits2D{ kScriptTypeSzArray, hit2D };

        // Makes a method that only logs its name, so a wrong binding shows up as an extra line in
        // the call list. The name is captured as a pointer and has to outlive the method, which
        // string literals do.
        auto decoy = [](const char* name) {
            return [name](void*, void**) -> ScriptRef<ScriptObject> {
                Calls().push_back(std::string("decoy ") + name);
                return nullptr;
            };
        };
        // Differs from the right query in its first parameter alone and is added before it, so a
        // search by name and parameter count would meet this one first.
        ScriptAddMethod(physics, "Raycast", { vector3, ScriptType{ kScriptTypeByRef, hit }, single, int32 }, boolean, kScriptMethodStatic,
                        decoy("Raycast(Vector3)"));
        // Each entry of args points to an argument: a value is read through its pointer, and for
        // the parameter passed by reference the pointer leads to the caller's record.
        ScriptAddMethod(physics, "Raycast", { ray, ScriptType{ kScriptTypeByRef, hit }, single, int32 }, boolean, kScriptMethodStatic,
                        [](void*, void** args) -> ScriptRef<ScriptObject> {
                            const api::Ray& r = *static_cast<const api::Ray*>(args[0]);
                            Calls().push_back("Raycast " + Describe(r, *static_cast<float*>(args[2]), *static_cast<int32_t*>(args[3])));
                            const float distance = 7.0f;
                            std::memcpy(static_cast<char*>(args[1]) + 24, &distance, sizeof(distance)); // the hit's distance
                            const bool hitSomething = true;
                            return ScriptValueBox(ScriptGetCorlibClasses().boolean, &hitSomething);
                        });
        // Has the very parameters of the static query, so only the missing static flag tells them
        // apart.
        ScriptAddMethod(physics, "RaycastAll", { ray, single, int32 }, hits, 0, decoy("instance RaycastAll"));
        // Returns two elements, while the ray intersection query returns three, so the length
        // shows which of them answered.
        ScriptAddMethod(physics, "RaycastAll", { ray, single, int32 }, hits, kScriptMethodStatic,
                        [hit](void*, void** args) -> ScriptRef<ScriptObject> {
                            const api::Ray& r = *static_cast<const api::Ray*>(args[0]);
                            Calls().push_back("RaycastAll " + Describe(r, *static_cast<float*>(args[1]), *static_cast<int32_t*>(args[2])));
                            return ScriptRef<ScriptObject>(ScriptArrayNew(hit, 2).Get());
                        });
        // Logs the origin and the mask only and returns null, so this query is checked by its call
        // and not by a result.
        ScriptAddMethod(physics2D, "Raycast", { vector2, vector2, single, int32 }, ScriptTypeOf(hit2D), kScriptMethodStatic,
                        [](void*, void** args) -> ScriptRef<ScriptObject> {
                            const auto& origin = *static_cast<const OrvexEngine::Vector2*>(args[0]);
                            Calls().push_back("Raycast2D origin.x " + std::to_string(int(origin.x)) + " mask " +
                                              std::to_string(*static_cast<int32_t*>(args[3])));
                            return nullptr;
                        });
        // Takes a Vector3 where the query takes a Ray; name, count and the remaining parameters
        // agree.
        ScriptAddMethod(physics2D, "GetRayIntersectionAll", { vector3, single, int32 }, hits2D, kScriptMethodStatic,
                        decoy("GetRayIntersectionAll(Vector3)"));
        ScriptAddMethod(physics2D, "GetRayIntersectionAll", { ray, single, int32 }, hits2D, kScriptMethodStatic,
                        [hit2D](void*, void** args) -> ScriptRef<ScriptObject> {
                            const api::Ray& r = *static_cast<const api::Ray*>(args[0]);
                            Calls().push_back("GetRayIntersectionAll " +
                                              Describe(r, *static_cast<float*>(args[1]), *static_cast<int32_t*>(args[2])));
                            return ScriptRef<ScriptObject>(ScriptArrayNew(hit2D, 3).Get());
                        });
        return made;
    }();
    return image;
}
} // namespace reflectionmethodscachetests

using namespace reflectionmethodscachetests;
using uitest::UIScope;
using OrvexEngine::UI::ReflectionMethodsCache;

TEST(UIReflectionMethodsCache, TheEnginesPhysicsClassesOfferEveryQueryAndWithoutThemEveryQueryIsEmpty)
{
    UIScope scope;
    ReflectionMethodsCache& cache = ReflectionMethodsCache::Singleton();
    // The same address twice shows that one instance is shared and not built again for each
    // caller.
    EXPECT_EQ(&cache, &ReflectionMethodsCache::Singleton());
    EXPECT_TRUE(cache.raycast3D);
    EXPECT_TRUE(cache.raycast3DAll);
    EXPECT_TRUE(cache.raycast2D);
    EXPECT_TRUE(cache.getRayIntersectionAll);
    // The image has neither class, so each lookup ends at the class and the callbacks stay
    // default-constructed. Such a callback tests false, and calling it would throw, so a caller
    // has to test it first.
    ReflectionMethodsCache none(ScriptRegisterImage("NoPhysics.dll"));
    EXPECT_FALSE(none.raycast3D || none.raycast3DAll || none.raycast2D || none.getRayIntersectionAll);
}

TEST(UIReflectionMethodsCache, EachQueryReachesTheMethodOfItsExactParametersWithTheRaycastersArguments)
{
    UIScope scope;
    // Removes what earlier calls left in the log, for example when the test is repeated in one
    // process.
    Calls().clear();
    ReflectionMethodsCache cache(PhysicsImage());
    // Stops the test here if a query was not found, because calling an empty std::function throws.
    ASSERT_TRUE(cache.raycast3D && cache.raycast3DAll && cache.raycast2D && cache.getRayIntersectionAll);
    // The 4 in the origin is the mark that shows up in the log when the ray arrives unchanged.
    const api::Ray ray(api::Vector3(4, 0, 0), api::Vector3(0, 0, 1));

    // The engine's 48-byte record, its collider slot empty.
    alignas(8) unsigned char hit[48] = {};
    // After the query the wrapper looks at the record's collider and drops the reference it finds
    // there. The buffer has to start zeroed, or leftover bytes would be taken for an object; its
    // alignment suits the pointer in that slot.
    EXPECT_TRUE(cache.raycast3D(ray, hit, 100.0f, 5));
    float distance = 0;
    std::memcpy(&distance, hit + 24, sizeof(distance));
    EXPECT_EQ(7.0f, distance) << "the query fills the caller's hit record";
    // A mask of -1 has every bit set and has to arrive as a signed number, not as a large positive
    // one.
    ScriptRef<ScriptArray> all = cache.raycast3DAll(ray, 50.0f, -1);
    ASSERT_TRUE(all);
    EXPECT_EQ(2, int(ScriptArrayLength(all.Get())));
    cache.raycast2D(OrvexEngine::Vector2(9, 1), OrvexEngine::Vector2(0, 1), 10.0f, 3);
    // The shifted mask is layer 8 alone and appears in the log as 256.
    ScriptRef<ScriptArray> intersections = cache.getRayIntersectionAll(ray, 20.0f, 1 << 8);
    ASSERT_TRUE(intersections);
    EXPECT_EQ(3, int(ScriptArrayLength(intersections.Get())));

    // One line for each query, in the order called. A decoy that had been bound would replace one
    // of them with a line of its own.
    const std::vector<std::string> expected = {
        "Raycast origin.x 4 distance 100 mask 5",
        "RaycastAll origin.x 4 distance 50 mask -1",
        "Raycast2D origin.x 9 mask 3",
        "GetRayIntersectionAll origin.x 4 distance 20 mask 256",
    };
    EXPECT_EQ(expected, Calls());
}
