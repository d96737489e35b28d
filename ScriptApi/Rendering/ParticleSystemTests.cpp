// The particle walk over a scene of systems whose natives record what they are asked: which
// systems each operation reaches, in which order, and where it stops.
#include "ScriptApi/Rendering/ParticleSystem.h"

#include "Runtime/Objects/AddComponent.h"
#include "Runtime/ParticleSystem/ParticleStorage.h"
#include "Runtime/ParticleSystem/ParticleSystem.h"
#include "Runtime/Renderers/Renderer.h"
#include "ScriptApi/Core/ScriptBinding.h"
#include "ScriptApi/Testing/ScriptApiTestSupport.h"

#include <map>
#include <string>
#include <vector>

#pragma GCC diagnostic ignored "-Wdeprecated-declarations"

namespace particlesystemtests
{
using namespace scriptapitest;
namespace api = OrvexEngine;

ORVEX_TEST_CLASS_REGISTRATION(RegisterRendererClasses);
ORVEX_TEST_CLASS_REGISTRATION(RegisterParticleSystemClasses);

// A system that has one particle (the scope's systems start stopped and empty).
void GiveParticle(::ParticleSystem& system)
{
    // The one particle makes the real IsAlive answer true for a stopped system, which the alive
    // walk's test builds on.
    system.GetStorage().Reserve(1);
    system.GetStorage().Resize(1);
}

// One log shared by the fakes below and by the game's visitor, so entries from different systems
// keep their order. It outlives each test, so it has to be cleared before the call under test.
std::vector<std::string>& Asked()
{
    static std::vector<std::string> log;
    return log;
}

::ParticleSystem& Native(ScriptObject* system)
{
    // The script object is read as an api::Object, whose m_CachedPtr leads to the native
    // component. Nothing is checked here: the argument must be a live particle system wrapper.
    return *static_cast<::ParticleSystem*>(static_cast<api::Object*>(system)->m_CachedPtr);
}

// Log entries carry the game object's name, so systems can be told apart only while the names in a
// scene differ.
std::string NameOf(ScriptObject* system) { return Native(system).GetGameObjectPtr()->GetName(); }

// Only logs. The native system is not started, so a walk that plays changes nothing that IsAlive
// would see.
int32_t RecordPlay(ScriptObject* system)
{
    Asked().push_back("play " + NameOf(system));
    return 0;
}
int32_t RecordClear(ScriptObject* system)
{
    Asked().push_back("clear " + NameOf(system));
    return 0;
}
// The behaviour is logged as its raw number, which lets a test tell the default (1) from
// StopAndClear (0).
int32_t RecordStop(ScriptObject* system, int32_t behaviour)
{
    Asked().push_back("stop " + NameOf(system) + " " + std::to_string(behaviour));
    return 0;
}
// Unlike the other fakes this one passes the question on to the native system, because the answer
// decides how far the walk goes.
int32_t RecordIsAlive(ScriptObject* system)
{
    Asked().push_back("alive? " + NameOf(system));
    return Native(system).IsAlive() ? 1 : 0;
}
// The native gets the system that owns the module, so the entry names that system: "emission Table
// 0".
void RecordSetEnabled(ScriptObject* system, int32_t enabled) { Asked().push_back("emission " + NameOf(system) + " " + std::to_string(enabled)); }

// Table
//  ├ Felt            system
//  │  └ Chips        system
//  ├ Rail            (no system)
//  │  └ Sparks       system, never reached by a walk from Table
//  └ Dealer          system
class ParticleScope : public ApiScope
{
public:
    ParticleScope()
    {
        FakeNative("OrvexEngine.ParticleSystem::Internal_Play", &RecordPlay);
        FakeNative("OrvexEngine.ParticleSystem::Internal_Clear", &RecordClear);
        FakeNative("OrvexEngine.ParticleSystem::Internal_Stop", &RecordStop);
        FakeNative("OrvexEngine.ParticleSystem::Internal_IsAlive", &RecordIsAlive);
        // The slash marks EmissionModule as a type nested in ParticleSystem.
        FakeNative("OrvexEngine.ParticleSystem/EmissionModule::SetEnabled", &RecordSetEnabled);
        ::GameObject* table = WithSystem(Make("Table"));
        ::GameObject* felt = WithSystem(Make("Felt", table));
        WithSystem(Make("Chips", felt));
        ::GameObject* rail = Make("Rail", table);
        // Sparks has a system but its parent has none. A walk that searched all descendants would
        // log it, so its absence shows that the descent ends at Rail.
        WithSystem(Make("Sparks", rail));
        // Dealer comes after Rail, so a walk that gave up at the first child without a system
        // would miss it.
        WithSystem(Make("Dealer", table));
        // This must follow WithSystem(table), since System looks the component up in the map that
        // WithSystem fills.
        root = System(table);
        // Whatever the setup recorded is dropped here, so a test may read the log after its first
        // call without clearing it.
        Asked().clear();
    }

    ::GameObject* WithSystem(::GameObject* go)
    {
        ::ParticleSystem* system = static_cast<::ParticleSystem*>(AddComponent(*go, ::ParticleSystem::GetTypeStatic()));
        // It played on awake: stopped and cleared, it is not alive.
        system->Stop(kParticleStopAndClear);
        // A second object of the same name would replace the first in the map.
        systems[go->GetName()] = system;
        return go;
    }
    // The object must have gone through WithSystem first: for an unknown name operator[] would
    // insert a null pointer and pass it on to the wrapper call.
    ScriptRef<api::ParticleSystem> System(::GameObject* go)
    {
        return ScriptRef<api::ParticleSystem>(static_cast<api::ParticleSystem*>(GetOrCreateScriptingWrapper(systems[go->GetName()])));
    }

    // Plain pointers that own nothing; the components sit on their game objects.
    std::map<std::string, ::ParticleSystem*> systems;
    ScriptRef<api::ParticleSystem> root;
};
} // namespace particlesystemtests

using namespace particlesystemtests;

// Every case compares the whole log, so a missing, extra or misplaced system fails it. The
// expected order is depth first with the parent ahead of its children: Chips, below Felt, comes
// before Felt's sibling Dealer.
TEST(ScriptApiParticleSystem, WalksDescendOnlyThroughChildrenWithASystem)
{
    ParticleScope host;
    ASSERT_TRUE(host.root);
    using Log = std::vector<std::string>;
    struct Case
    {
        const char* what;
        // A plain function pointer is enough because the lambdas in the table capture nothing.
        void (*run)(api::ParticleSystem*);
        Log asked;
    };
    // The calls without arguments pin the defaults: Play() and Stop() include the children, and
    // Stop() sends behaviour 1.
    const Case cases[] = {
        { "play with children", [](api::ParticleSystem* s) { s->Play(); }, { "play Table", "play Felt", "play Chips", "play Dealer" } },
        { "play alone", [](api::ParticleSystem* s) { s->Play(false); }, { "play Table" } },
        { "clear with children", [](api::ParticleSystem* s) { s->Clear(true); }, { "clear Table", "clear Felt", "clear Chips", "clear Dealer" } },
        { "stop emitting by default", [](api::ParticleSystem* s) { s->Stop(); }, { "stop Table 1", "stop Felt 1", "stop Chips 1", "stop Dealer 1" } },
        { "stop and clear", [](api::ParticleSystem* s) { s->Stop(true, api::ParticleSystemStopBehavior::StopAndClear); },
          { "stop Table 0", "stop Felt 0", "stop Chips 0", "stop Dealer 0" } },
        { "stop alone", [](api::ParticleSystem* s) { s->Stop(false); }, { "stop Table 1" } },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Asked().clear();
        c.run(host.root.Get());
        EXPECT_EQ(c.asked, Asked());
    }
}

// The steps build on each other: a system given a particle keeps it, so Chips is still alive when
// Table gets its own.
TEST(ScriptApiParticleSystem, TheAliveWalkStopsAtTheFirstLiveSystemBelow)
{
    ParticleScope host;
    using Log = std::vector<std::string>;
    // With nothing alive, no answer can end the walk early, so all four systems are asked before
    // the result is false.
    EXPECT_FALSE(host.root->IsAlive());
    EXPECT_EQ((Log{ "alive? Table", "alive? Felt", "alive? Chips", "alive? Dealer" }), Asked());

    // Sparks is alive now, but the walk does not pass Rail, so the answer from Table stays false.
    GiveParticle(*host.systems["Sparks"]);
    Asked().clear();
    EXPECT_FALSE(host.root->IsAlive()) << "below a child without a system";

    GiveParticle(*host.systems["Chips"]);
    Asked().clear();
    EXPECT_TRUE(host.root->IsAlive());
    EXPECT_EQ((Log{ "alive? Table", "alive? Felt", "alive? Chips" }), Asked()) << "later siblings are skipped";

    Asked().clear();
    // Chips is still alive here. Without children only Table is asked, and Table is empty, so the
    // answer is false.
    EXPECT_FALSE(host.root->IsAlive(false));
    EXPECT_EQ((Log{ "alive? Table" }), Asked());

    // Table's own particle does not shorten the walk: it still runs down to Chips, the first live
    // system below.
    GiveParticle(*host.systems["Table"]);
    Asked().clear();
    EXPECT_TRUE(host.root->IsAlive());
    EXPECT_EQ((Log{ "alive? Table", "alive? Felt", "alive? Chips" }), Asked()) << "the children are visited even when the system itself is alive";
}

// The old property and the module's setter must reach the same native, for Table alone and not its
// children. The module is fetched anew for each call, so the setting cannot rest in the temporary.
TEST(ScriptApiParticleSystem, EnableEmissionGoesThroughTheEmissionModule)
{
    ParticleScope host;
    host.root->set_enableEmission(false);
    host.root->get_emission().set_enabled(false);
    host.root->get_emission().set_enabled(true);
    EXPECT_EQ((std::vector<std::string>{ "emission Table 0", "emission Table 0", "emission Table 1" }), Asked());
}

namespace particlesystemtests
{
// A visitor of the game: notes each system it is handed and ends the walk at "Chips".
struct ChipsFinder : ScriptObject
{
    // True ends the walk and false lets it go on. The entry is made before the answer, so Chips
    // itself still shows in the log.
    bool Visit(api::ParticleSystem* system)
    {
        const std::string name = NameOf(system);
        Asked().push_back("visit " + name);
        return name == "Chips";
    }
};

// Builds a delegate as a game script would: a class in the game's assembly, a bound method, an
// object, and a delegate of the callback's own class, which is what makes the downcast in the
// return valid.
ScriptRef<api::ParticleSystem::SystemVisitor> FinderVisitor()
{
    ScriptClass* k = api::RegisterScriptClassOf<ChipsFinder>(ScriptRegisterImage("Assembly-CSharp.dll"), "Game", "ChipsFinder", nullptr);
    // The 1 is the parameter count; the lookup for the delegate below uses the same name and
    // count.
    api::EnsureScriptMethod<&ChipsFinder::Visit>(k, "Visit", 1);
    ScriptRef<ChipsFinder> finder = api::NewScriptObject<ChipsFinder>();
    ScriptRef<ScriptDelegate> d = ScriptDelegateCreate(api::ParticleSystem::SystemVisitor::GetScriptClass(), finder.Get(), api::FindOwnMethod(k, "Visit", 1));
    return ScriptRef<api::ParticleSystem::SystemVisitor>(static_cast<api::ParticleSystem::SystemVisitor*>(d.Get()));
}
} // namespace particlesystemtests

// The walk takes any visitor of the callback type: the operations' own and one of the game's.
TEST(ScriptApiParticleSystem, TheWalkRunsAVisitorOfTheCallbackTypeAndEndsWhereItAnswersTrue)
{
    ParticleScope host;
    using Log = std::vector<std::string>;
    ScriptRef<api::ParticleSystem::SystemVisitor> visitor = FinderVisitor();
    // Found by name and parameter count, as script code would reach it: the system, the children
    // flag and the visitor. The assert guards the calls below, which would otherwise go through a
    // null method.
    ScriptMethod* walk = api::FindOwnMethod(api::ScriptClassOf<api::ParticleSystem>(), "IterateParticleSystems", 3);
    ASSERT_NE(nullptr, walk);
    struct Case
    {
        const char* what;
        bool withChildren;
        bool answer;
        Log asked;
    };
    const Case cases[] = {
        { "with children", true, true, { "visit Table", "visit Felt", "visit Chips" } },
        { "alone", false, false, { "visit Table" } },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Asked().clear();
        // The walk is static, so the target is null and the root system travels as the first
        // argument.
        const bool answer = api::CallScriptMethod<bool>(walk, nullptr, host.root.Get(), c.withChildren, visitor.Get());
        EXPECT_EQ(c.answer, answer);
        EXPECT_EQ(c.asked, Asked());
    }
    // The visitor is valid here, so the exception can only come from the null system.
    EXPECT_EQ("System.NullReferenceException",
              Catch([&] { api::ParticleSystem::IterateParticleSystems(nullptr, true, visitor.Get()); }).className);

    // The asynchronous form hands back the visitor's answer.
    Asked().clear();
    ScriptRef<api::ParticleSystem> chips(
        static_cast<api::ParticleSystem*>(GetOrCreateScriptingWrapper(host.systems["Chips"])));
    // EndInvoke has to get the result of its own BeginInvoke, so the first call is ended before
    // pending is reused. Chips answers true and Table false.
    ScriptRef<api::AsyncResult> pending = visitor->BeginInvoke(chips.Get(), nullptr, nullptr);
    EXPECT_TRUE(visitor->EndInvoke(pending.Get()));
    pending = visitor->BeginInvoke(host.root.Get(), nullptr, nullptr);
    EXPECT_FALSE(visitor->EndInvoke(pending.Get()));
    // Read only after both calls have ended, when both visits must have been made.
    EXPECT_EQ((Log{ "visit Chips", "visit Table" }), Asked());
}
