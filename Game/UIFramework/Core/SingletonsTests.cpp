// The three singleton bases against the script host: what each lookup finds, creates, names
// and logs.
#include "Game/UIFramework/Core/Singletons.h"

#include "Content/Scripts/ContentScripts.h"
#include "Game/Testing/GameTestSupport.h"
#include "Runtime/SceneManager/SceneManager.h"

#include <gtest/gtest.h>

namespace singletontests
{
using namespace gametest;

// One service class per case, so that every case starts with no stored instance.
template<int N>
struct PersistentProbe : Game::PersistentSingleton<PersistentProbe<N>>
{
    int32_t value;
};

// The base leaves the engine messages to the derived class, so the probe forwards both: without
// Awake nothing would register, and without OnDestroy the stored reference would stay on the
// destroyed component.
template<int N>
struct SceneProbe : Game::SceneSingleton<SceneProbe<N>>
{
    void Awake() { this->RegisterInstance(); }
    void OnDestroy() { this->ClearInstance(); }
};

// Counts its own constructions, so a second object made by a later lookup would show. The counter
// is static like the instance, so both carry over together when the test is repeated in one
// process.
struct LazyProbe : Game::LazySingleton<LazyProbe>
{
    static inline int constructed = 0;
    LazyProbe() { ++constructed; }
};

template<class T>
ScriptClass* ProbeClass(const char* name)
{
    // The class may already be there from an earlier run of the test in the same process, so it is
    // looked up by name and reused instead of being registered again.
    ScriptImage* image = ScriptRegisterImage(kContentAssemblyName);
    if (ScriptClass* existing = ScriptClassFromName(image, "", name))
        return existing;
    return OrvexEngine::RegisterScriptClassOf<T>(image, "", name, OrvexEngine::ScriptClassOf<OrvexEngine::MonoBehaviour>());
}

template<class T>
ScriptClass* SceneProbeClass(const char* name)
{
    ScriptImage* image = ScriptRegisterImage(kContentAssemblyName);
    if (ScriptClass* existing = ScriptClassFromName(image, "", name))
        return existing;
    ScriptClass* klass = OrvexEngine::RegisterScriptClassOf<T>(image, "", name, OrvexEngine::ScriptClassOf<OrvexEngine::MonoBehaviour>());
    // Unlike ProbeClass, binds the two messages by name. A SceneProbe whose class lacked them
    // would wake without reaching RegisterInstance.
    ScriptAddVoidMethod<T, &T::Awake>(klass, "Awake");
    ScriptAddVoidMethod<T, &T::OnDestroy>(klass, "OnDestroy");
    return klass;
}

::GameObject* NativeObjectOf(OrvexEngine::Component* component)
{
    auto* behaviour = static_cast<::MonoBehaviour*>(component->get_nativeObject());
    return behaviour != nullptr ? behaviour->GetGameObjectPtr() : nullptr;
}
} // namespace singletontests

using namespace singletontests;

// Runs the same lookup with zero, one and two objects of the type in the scene. Only the empty
// scene may lead to a new object; otherwise the result must be one that was placed.
TEST(GameSingletons, PersistentLookupAdoptsOrCreates)
{
    struct Case
    {
        const char* name;
        int placed;                // objects of T in the scene before the lookup
        bool created;              // a new persistent object carries the instance
    };
    const Case cases[] = {
        { "none in any scene", 0, true },
        { "one in the scene", 1, false },
        { "two in the scene", 2, false },
    };
    GameScope scope;
    // The probe argument is a null pointer that only carries the type into the lambda. A failed
    // ASSERT returns from the lambda, not from the test, so the remaining cases still run.
    auto run = [&](const Case& c, auto* probe, ScriptClass* klass) {
        using T = std::remove_pointer_t<decltype(probe)>;
        SCOPED_TRACE(c.name);
        std::vector<T*> placed;
        for (int i = 0; i < c.placed; ++i)
            placed.push_back(scope.AddScript<T>(klass));
        EXPECT_FALSE(T::HasInstance()) << "nothing is looked up before the first GetInstance";
        LogCapture log;
        T* first = T::GetInstance();
        ASSERT_NE(first, nullptr);
        EXPECT_TRUE(T::HasInstance());
        EXPECT_EQ(T::GetInstance(), first) << "later calls return the same instance";
        EXPECT_TRUE(log.Entries().empty()) << "nothing is logged";
        ::GameObject* go = NativeObjectOf(first);
        ASSERT_NE(go, nullptr);
        if (c.created)
        {
            // For the class PersistentProbe0 the expected name is [PersistentProbe0 Singleton]:
            // prefix, class name, suffix.
            EXPECT_EQ(std::string(go->GetName()), std::string("[") + klass->name + " Singleton]");
            EXPECT_EQ(go->QueryComponent<::MonoBehaviour>()->GetInstance(), first);
            EXPECT_EQ(GetRuntimeSceneManager().FindSceneOfRoot(*go->QueryComponent<Transform>()), &GetRuntimeSceneManager().GetDontDestroyOnLoadScene())
                << "kept across scene loads";
            // The created object sits in the scene that is kept across loads, so the case removes
            // it itself.
            DestroyObjectHighLevel(go, true);
        }
        else
        {
            // With two candidates either is accepted, because GetInstance takes whichever one
            // FindObjectOfType returns.
            EXPECT_NE(std::find(placed.begin(), placed.end(), first), placed.end());
            EXPECT_EQ(std::string(go->GetName()), "Scripted") << "an adopted instance keeps its name";
            for (T* other : placed)
                EXPECT_NE(other->get_nativeObject(), nullptr) << "the others stay alive";
        }
    };
    run(cases[0], static_cast<PersistentProbe<0>*>(nullptr), ProbeClass<PersistentProbe<0>>("PersistentProbe0"));
    run(cases[1], static_cast<PersistentProbe<1>*>(nullptr), ProbeClass<PersistentProbe<1>>("PersistentProbe1"));
    run(cases[2], static_cast<PersistentProbe<2>*>(nullptr), ProbeClass<PersistentProbe<2>>("PersistentProbe2"));
}

// An adopted instance is not marked to survive scene loads, so it can be destroyed while the
// static reference still points to it. The next lookup must then create a new one, as it would in
// an empty scene.
TEST(GameSingletons, PersistentLookupReplacesAnInstanceDestroyedWithItsScene)
{
    GameScope scope;
    ScriptClass* klass = ProbeClass<PersistentProbe<3>>("PersistentProbe3");
    ::GameObject* placedObject = nullptr;
    auto* placed = scope.AddScript<PersistentProbe<3>>(klass, true, &placedObject);
    EXPECT_EQ(PersistentProbe<3>::GetInstance(), placed);
    DestroyObjectHighLevel(placedObject, true);
    EXPECT_FALSE(PersistentProbe<3>::HasInstance()) << "a destroyed instance counts as absent";
    PersistentProbe<3>* replacement = PersistentProbe<3>::GetInstance();
    ASSERT_NE(replacement, nullptr);
    EXPECT_NE(replacement, placed);
    DestroyObjectHighLevel(NativeObjectOf(replacement), true);
}

// Covers both lookups that log: two GetInstance calls give two lines with the class name, and
// HasInstance adds the third, so later calls are not silenced by the first.
TEST(GameSingletons, SceneLookupBeforeAnyWakesLogsOneErrorPerCall)
{
    GameScope scope;
    SceneProbeClass<SceneProbe<0>>("SceneProbe0");
    LogCapture log;
    EXPECT_EQ(SceneProbe<0>::GetInstance(), nullptr);
    EXPECT_EQ(SceneProbe<0>::GetInstance(), nullptr);
    EXPECT_EQ(log.Count("SceneProbe0"), 2u);
    EXPECT_FALSE(SceneProbe<0>::HasInstance());
    EXPECT_EQ(log.Count("SceneProbe0"), 3u);
}

TEST(GameSingletons, SceneRegistrationKeepsTheFirstThatWoke)
{
    GameScope scope;
    ScriptClass* klass = SceneProbeClass<SceneProbe<1>>("SceneProbe1");
    ::GameObject* firstObject = nullptr;
    ::GameObject* secondObject = nullptr;
    auto* first = scope.AddScript<SceneProbe<1>>(klass, true, &firstObject);
    scope.AddScript<SceneProbe<1>>(klass, true, &secondObject);
    EXPECT_EQ(SceneProbe<1>::GetInstance(), first);
    // The ignored one goes first: its OnDestroy also runs ClearInstance, and only the comparison
    // with the stored instance keeps the registration. Destroying the first one afterwards does
    // clear it.
    DestroyObjectHighLevel(secondObject, true);
    EXPECT_EQ(SceneProbe<1>::GetInstance(), first) << "destroying the ignored one leaves the registration";
    DestroyObjectHighLevel(firstObject, true);
    // Opened before HasInstance, because that call writes an error line when nothing is
    // registered.
    LogCapture log;
    EXPECT_FALSE(SceneProbe<1>::HasInstance());
}

// Once for the run, whatever ran before in the process: the instance lives for the run, so a
// second run of the test in one process (a repeat) finds it made already.
TEST(GameSingletons, LazyLookupConstructsOnce)
{
    LazyProbe* first = LazyProbe::GetInstance();
    EXPECT_EQ(LazyProbe::GetInstance(), first);
    EXPECT_EQ(LazyProbe::constructed, 1);
}
