// The two marker behaviours: component types a scene names and attaches, with nothing of their
// own, that tell the objects carrying them apart.
#include "Game/Helpers/MarkerBehaviours.h"

#include "Game/Testing/GameTestSupport.h"
#include "ScriptApi/Core/GameObject.h"

#include <gtest/gtest.h>

namespace markerbehaviourstests
{
namespace api = OrvexEngine;

TEST(MarkerBehaviours, ASceneAttachesEitherMarkerByNameAndFindsItsObjectsByIt)
{
    gametest::GameScope scope;
    ScriptClass* markerA = gametest::GameClass("MarkerBehaviourA");
    ScriptClass* markerB = gametest::GameClass("MarkerBehaviourB");
    // Asserted rather than expected: a null class would go on into the subclass check and the type
    // lookups below.
    ASSERT_NE(markerA, nullptr);
    ASSERT_NE(markerB, nullptr);
    for (ScriptClass* marker : { markerA, markerB })
        EXPECT_TRUE(ScriptClassIsSubclassOf(marker, api::ScriptClassOf<api::MonoBehaviour>(), false));

    ScriptRef<api::GameObject> first = scope.MakeObject("First");
    ScriptRef<api::GameObject> second = scope.MakeObject("Second");
    // Attached through the class found by name, with no C++ type involved.
    ASSERT_TRUE(first->AddComponent(ScriptClassGetTypeObject(markerA)));
    ASSERT_TRUE(second->AddComponent(ScriptClassGetTypeObject(markerB)));
    EXPECT_TRUE(first->GetComponent(ScriptClassGetTypeObject(markerA)));
    // The crossed lookups carry the weight here: both types are empty and share a base, so a
    // lookup that matched on the base alone would still pass the two positive checks.
    EXPECT_FALSE(first->GetComponent(ScriptClassGetTypeObject(markerB)));
    EXPECT_TRUE(second->GetComponent(ScriptClassGetTypeObject(markerB)));
    EXPECT_FALSE(second->GetComponent(ScriptClassGetTypeObject(markerA)));
    // The lookup by C++ type has to find the component that was added by name, which ties the two
    // registrations together.
    EXPECT_TRUE(first->GetComponent<Game::MarkerBehaviourA>());
    EXPECT_TRUE(second->GetComponent<Game::MarkerBehaviourB>());
}
} // namespace markerbehaviourstests
