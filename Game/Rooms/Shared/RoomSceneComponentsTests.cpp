// The room screens' small scene components: the two layers' order, a particle effect kept while
// any of its systems (children included) has live particles and then removed or switched off,
// and a container removed once empty.
#include "Game/Rooms/Shared/RoomSceneComponents.h"

#include "Game/UIFramework/Components/Testing/ComponentTestSupport.h"
#include "ScriptApi/Core/GameObject.h"
#include "ScriptApi/Core/InternalCall.h"
#include "ScriptApi/Core/Transform.h"
#include "ScriptApi/Rendering/ParticleSystem.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace roomscenecomponentstests
{
namespace api = OrvexEngine;

// The particle systems' native class is registered for this test program by the pooled effects'
// tests. Which systems have live particles is the test's to say, by object name.
constexpr const char* kSystemAliveCall = "OrvexEngine.ParticleSystem::Internal_IsAlive(OrvexEngine.ParticleSystem)";
// Names of the objects whose particle systems count as alive. It sits at namespace scope because
// the fake call is a plain function pointer and can capture nothing.
inline std::set<std::string> s_LiveSystems;

// While one of these exists, the alive call answers from s_LiveSystems. Leaving the scope puts the
// real function back, so other tests in the same program are not left with the fake.
struct LiveSystemsScope
{
    // Member initialisers run before the constructor's body, so this holds the function that was
    // registered before the fake took its place.
    const void* real = ScriptResolveInternalCall(kSystemAliveCall);
    LiveSystemsScope()
    {
        s_LiveSystems.clear();
        scriptapitest::FakeNative(kSystemAliveCall, +[](ScriptObject* system) {
            // The answer goes by the name of the system's own object, so two systems on objects of
            // one name would share it.
            auto* component = static_cast<api::Component*>(system);
            return int32_t(s_LiveSystems.count(scriptapitest::Utf8(component->get_gameObject()->get_name().Get())) != 0);
        });
    }
    ~LiveSystemsScope()
    {
        // The real function is registered before the bindings are forgotten, so a call bound
        // afresh finds it and not the fake.
        RegisterInternalCall(kSystemAliveCall, real);
        api::ForgetBoundInternalCalls();
        s_LiveSystems.clear();
    }
};

// Children take their sibling indices in the order of these calls, which the layer test counts on.
ScriptRef<api::GameObject> Child(componenttest::ComponentScope& scope, const char* name, api::GameObject* parent)
{
    ScriptRef<api::GameObject> made = scope.MakeObject(name);
    made->get_transform()->SetParent(parent->get_transform().Get(), false);
    return made;
}

TEST(RoomSceneComponents, EitherLayerGoesOnTop)
{
    componenttest::ComponentScope scope;
    ScriptRef<api::GameObject> parent = scope.MakeObject("Layers");
    ScriptRef<api::GameObject> first = Child(scope, "First", parent.Get());
    ScriptRef<api::GameObject> second = Child(scope, "Second", parent.Get());
    ScriptRef<api::GameObject> third = Child(scope, "Third", parent.Get());
    ScriptRef<Game::SiblingOrderToggle> toggle = componenttest::ComponentScope::AddGameComponent<Game::SiblingOrderToggle>(parent.Get(), "SiblingOrderToggle");
    toggle->firstLayer = first->get_transform();
    toggle->secondLayer = second->get_transform();
    // The children start as First 0, Second 1, Third 2. FirstOnTop would change nothing here, so
    // the test begins with the call that has to move something.
    toggle->SecondOnTop();
    EXPECT_EQ(second->get_transform()->GetSiblingIndex(), 0);
    EXPECT_EQ(first->get_transform()->GetSiblingIndex(), 1);
    toggle->FirstOnTop();
    EXPECT_EQ(first->get_transform()->GetSiblingIndex(), 0);
    EXPECT_EQ(second->get_transform()->GetSiblingIndex(), 1);
    toggle->SecondOnTop();
    EXPECT_EQ(second->get_transform()->GetSiblingIndex(), 0) << "the second layer back at index 0";
    // The third child belongs to neither layer and must keep its place through all the swaps.
    EXPECT_EQ(third->get_transform()->GetSiblingIndex(), 2);
}

TEST(RoomSceneComponents, AParticleEffectStaysWhileAnySystemLivesThenGoesOrSwitchesOff)
{
    const struct Case
    {
        bool onlyDeactivate;
    } cases[] = { { false }, { true } };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.onlyDeactivate);
        componenttest::ComponentScope scope;
        // Declared after the component scope, so it is destroyed first and the real call is back
        // before the scope's own teardown.
        LiveSystemsScope live;
        ScriptRef<api::GameObject> effect = scope.MakeObject("Effect");
        // Inactive while it is put together, so the check starts only with the child system, the
        // flag and the live set in place.
        effect->SetActive(false);
        effect->AddComponent<api::ParticleSystem>();
        ScriptRef<api::GameObject> sparks = Child(scope, "Sparks", effect.Get());
        sparks->AddComponent<api::ParticleSystem>();
        ScriptRef<Game::ParticleAutoDestroy> check = componenttest::ComponentScope::AddGameComponent<Game::ParticleAutoDestroy>(effect.Get(), "ParticleAutoDestroy");
        check->onlyDeactivate = c.onlyDeactivate;
        s_LiveSystems = { "Sparks" }; // the effect's own system has stopped; its child's particles live on
        effect->SetActive(true);
        // 150 frames of 0.01 s make 1.5 s, long enough for several half-second checks to find the
        // child alive.
        for (int i = 0; i < 150; ++i)
            scope.Frame(0.01);
        ASSERT_TRUE(api::Object::op_Implicit(effect.Get())) << "kept while a child system lives";
        EXPECT_TRUE(effect->get_activeSelf());
        s_LiveSystems.clear();
        // 60 frames make 0.6 s, a little over one interval, so a check falls within them wherever
        // the last one stood.
        for (int i = 0; i < 60; ++i)
            scope.Frame(0.01);
        if (c.onlyDeactivate)
        {
            // An assertion and not an expectation: the next line calls into the object, which must
            // still exist.
            ASSERT_TRUE(api::Object::op_Implicit(effect.Get())) << "kept for another use";
            EXPECT_FALSE(effect->get_activeSelf());
        }
        else
            EXPECT_FALSE(api::Object::op_Implicit(effect.Get())) << "removed once no system lives";
    }
}

TEST(RoomSceneComponents, AContainerGoesOnceItsLastChildIsGone)
{
    componenttest::ComponentScope scope;
    ScriptRef<api::GameObject> container = scope.MakeObject("Chips");
    ScriptRef<api::GameObject> chip = Child(scope, "Chip", container.Get());
    componenttest::ComponentScope::AddGameComponent<Game::DestroyWhenEmpty>(container.Get(), "DestroyWhenEmpty");
    scope.Frame(0.01);
    scope.Frame(0.01);
    ASSERT_TRUE(api::Object::op_Implicit(container.Get())) << "kept with a child";
    // Two frames follow, since the chip's removal and then the container's own need not both
    // finish within one.
    api::Object::Destroy(chip.Get());
    scope.Frame(0.01);
    scope.Frame(0.01);
    EXPECT_FALSE(api::Object::op_Implicit(container.Get()));
}
} // namespace roomscenecomponentstests
