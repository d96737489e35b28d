// Messaging behaviours and the message hub against the script host: who receives a broadcast
// and in what order, what stops it, the log gate, the delayed broadcast, the component cache's
// getters, the child path and the hierarchy walk.
#include "Game/UIFramework/Core/Messaging.h"

#include "Content/Scripts/ContentScripts.h"
#include "Game/Testing/GameTestSupport.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "ScriptApi/Core/Application.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace messagingtests
{
using namespace Game;
using namespace gametest;

// One delivered message: the receiving object's name, the message name and the argument count.
struct Delivery
{
    std::string object;
    std::string message;
    int64_t arguments; // -1: no array
    ScriptObject* sender;
};

std::vector<Delivery>& Deliveries()
{
    static std::vector<Delivery> deliveries;
    return deliveries;
}

std::string ObjectName(OrvexEngine::Component* component)
{
    auto* behaviour = static_cast<::MonoBehaviour*>(component->get_nativeObject());
    return behaviour != nullptr ? behaviour->GetGameObject().GetName() : std::string("<dead>");
}

// What a test has a receiver do on delivery, given the receiving object's name and the message:
// change the tree the broadcast is walking.
using Reaction = std::function<void(const std::string& object, const std::string& message)>;
Reaction& Reacting()
{
    static Reaction reaction;
    return reaction;
}

// Records every message, then runs the test's reaction; raises for the message "Fail" when its
// object is named "Raiser".
struct RecordingReceiver : MessageReceiver
{
    void ReceiveMessage(ScriptString* name, ScriptObject* sender, ScriptArray* args)
    {
        const std::string object = ObjectName(this);
        const std::string message = Utf8(name);
        Deliveries().push_back({ object, message, args != nullptr ? int64_t(ScriptArrayLength(args)) : -1, sender });
        if (message == "Fail" && object == "Raiser")
            OrvexEngine::RaiseScriptException(ScriptGetCorlibClasses().invalidOperationException, "receiver failed");
        if (Reacting())
            Reacting()(object, message);
    }
};

// A behaviour of the framework that is no receiver (a sender, and the cache's owner).
struct PlainMessaging : MessagingComponent
{
};

ScriptClass* ReceiverClass()
{
    ScriptImage* image = ScriptRegisterImage(kContentAssemblyName);
    if (ScriptClass* existing = ScriptClassFromName(image, "", "RecordingReceiver"))
        return existing;
    ScriptClass* klass = OrvexEngine::RegisterScriptClassOf<RecordingReceiver>(image, "", "RecordingReceiver", MessageReceiverClass());
    AddMessageReceiverMembers<RecordingReceiver, &RecordingReceiver::ReceiveMessage>(klass);
    return klass;
}

ScriptClass* PlainClass()
{
    ScriptImage* image = ScriptRegisterImage(kContentAssemblyName);
    if (ScriptClass* existing = ScriptClassFromName(image, "", "PlainMessaging"))
        return existing;
    return OrvexEngine::RegisterScriptClassOf<PlainMessaging>(image, "", "PlainMessaging", MessagingComponentClass());
}

template<class T>
T* Attach(::GameObject* go, ScriptClass* klass)
{
    return static_cast<T*>(bindingstest::AddScript(*go, klass)->GetInstance());
}

// A hub at the root of a small tree:
//   Hub (hub, receiver)
//     A (receiver, receiver)
//       A1 (receiver, inactive)
//     B (no receiver)
//       B1 (receiver)
// and a sender outside the tree.
struct HubFixture
{
    GameScope scope;
    ::GameObject* hubObject = nullptr;
    ::GameObject* a = nullptr;
    ::GameObject* a1 = nullptr;
    ::GameObject* b = nullptr;
    ::GameObject* b1 = nullptr;
    MessageHub* hub = nullptr;
    PlainMessaging* outsider = nullptr;

    HubFixture()
    {
        Deliveries().clear();
        hubObject = scope.Make("Hub");
        hub = Attach<MessageHub>(hubObject, MessageHubClass());
        Attach<RecordingReceiver>(hubObject, ReceiverClass());
        a = scope.Make("A", hubObject);
        Attach<RecordingReceiver>(a, ReceiverClass());
        Attach<RecordingReceiver>(a, ReceiverClass());
        a1 = scope.Make("A1", a);
        Attach<RecordingReceiver>(a1, ReceiverClass());
        a1->SetActive(false);
        b = scope.Make("B", hubObject);
        b1 = scope.Make("B1", b);
        Attach<RecordingReceiver>(b1, ReceiverClass());
        outsider = Attach<PlainMessaging>(scope.Make("Outsider"), PlainClass());
    }

    std::vector<std::string> Order() const
    {
        std::vector<std::string> order;
        for (const Delivery& d : Deliveries())
            order.push_back(d.object);
        return order;
    }
};

ScriptRef<ScriptArray> Arguments(size_t count)
{
    ScriptRef<ScriptArray> args = ScriptArrayNew(ScriptGetCorlibClasses().object, count);
    for (size_t i = 0; i < count; ++i)
        args->At<ScriptObject*>(i) = ScriptStringNew("x").Detach();
    return args;
}
} // namespace messagingtests

using namespace messagingtests;

TEST(MessageHub, BroadcastReachesEveryReceiverUnderTheHubInPreOrder)
{
    HubFixture f;
    f.outsider->Send("Deal", Arguments(2).Get());
    EXPECT_EQ(f.Order(), (std::vector<std::string>{ "Hub", "A", "A", "A1", "B1" }))
        << "the hub's own object first, both receivers of A, the inactive A1, and B1 under the receiver-less B";
    for (const Delivery& d : Deliveries())
    {
        EXPECT_EQ(d.message, "Deal");
        EXPECT_EQ(d.arguments, 2);
        EXPECT_EQ(d.sender, static_cast<ScriptObject*>(f.outsider)) << "a sender outside the hub's tree is still the sender";
    }
}

TEST(MessageHub, ArgumentListIsNeverMissing)
{
    HubFixture f;
    f.hub->Broadcast(ScriptStringNew("Plain").Get(), nullptr);
    f.outsider->Send("Nulled", nullptr);
    ASSERT_EQ(Deliveries().size(), 10u);
    for (const Delivery& d : Deliveries())
        EXPECT_EQ(d.arguments, 0) << d.message;
}

TEST(MessageHub, RaisingReceiverStopsTheBroadcastAndReachesTheSender)
{
    HubFixture f;
    ::GameObject* raiser = f.scope.Make("Raiser", f.a);
    f.a1->FindTransform()->SetParent(raiser->FindTransform(), kSetParentLocalValues);
    Attach<RecordingReceiver>(raiser, ReceiverClass());
    // Hub, A, A, Raiser (raises) — A1 (now under Raiser) and B1 are not reached.
    const bindingstest::Raised raised = bindingstest::Catch([&] { f.outsider->Send("Fail", nullptr); });
    EXPECT_TRUE(raised.raised);
    EXPECT_EQ(raised.message, "receiver failed");
    EXPECT_EQ(f.Order(), (std::vector<std::string>{ "Hub", "A", "A", "Raiser" }));
}

// The broadcast walks the tree as it stands when it reaches each object: what a receiver adds,
// moves or destroys ahead of the walk counts in this broadcast, what it adds behind it does not.
TEST(MessageHub, ReceiversChangingTheTreeDuringTheBroadcast)
{
    struct Case
    {
        const char* what;
        const char* at; // the object whose receiver changes the tree
        std::function<void(HubFixture&)> change;
        std::vector<std::string> order;
    };
    const auto addReceiverUnder = [](HubFixture& f, ::GameObject* parent, const char* name) {
        Attach<RecordingReceiver>(f.scope.Make(name, parent), ReceiverClass());
    };
    const std::vector<Case> cases = {
        { "an object added ahead of the walk hears it", "Hub", [&](HubFixture& f) { addReceiverUnder(f, f.b, "Late"); },
          { "Hub", "A", "A", "A1", "B1", "Late" } },
        { "an object added behind the walk does not", "B1", [&](HubFixture& f) { addReceiverUnder(f, f.a, "Late"); },
          { "Hub", "A", "A", "A1", "B1" } },
        { "an object moved ahead of the walk hears it where it now stands", "Hub",
          [](HubFixture& f) { f.a1->FindTransform()->SetParent(f.b->FindTransform(), kSetParentLocalValues); },
          { "Hub", "A", "A", "B1", "A1" } },
        { "an object moved out from under the hub does not", "Hub",
          [](HubFixture& f) { f.b1->FindTransform()->SetParent(nullptr, kSetParentLocalValues); },
          { "Hub", "A", "A", "A1" } },
        { "a receiver destroyed at once ahead of the walk is passed over", "Hub",
          [](HubFixture& f) {
              ScriptRef<ScriptArray> found =
                  static_cast<OrvexEngine::GameObject*>(GetOrCreateScriptingWrapper(f.b1))->GetComponents<RecordingReceiver>();
              ASSERT_EQ(ScriptArrayLength(found.Get()), 1u);
              OrvexEngine::Object::DestroyImmediate(found->At<OrvexEngine::Component*>(0));
          },
          { "Hub", "A", "A", "A1" } },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        HubFixture f;
        bool changed = false;
        Reacting() = [&](const std::string& object, const std::string& message) {
            if (message == "Change" && object == c.at && !changed)
            {
                changed = true;
                c.change(f);
            }
        };
        f.outsider->Send("Change", nullptr);
        Reacting() = nullptr;
        EXPECT_TRUE(changed);
        EXPECT_EQ(f.Order(), c.order);
    }
}

TEST(MessageHub, NoHubMeansNothingIsSentOrLogged)
{
    GameScope scope;
    Deliveries().clear();
    Attach<RecordingReceiver>(scope.Make("Lonely"), ReceiverClass());
    auto* sender = Attach<PlainMessaging>(scope.Make("Sender"), PlainClass());
    LogCapture log;
    sender->Send("Deal", nullptr);
    sender->SendDelayed(ScriptStringNew("Later").Get(), nullptr, 0.0f);
    sender->Log("anything", 0);
    scope.Frames(2);
    EXPECT_EQ(sender->Hub().Get(), nullptr);
    EXPECT_TRUE(Deliveries().empty());
    EXPECT_TRUE(log.Entries().empty()) << log.Entries().front().message;
}

TEST(MessageHub, LogWritesOnlyUpToTheHubsLevel)
{
    struct Case
    {
        int32_t hubLevel;
        int32_t lineLevel;
        size_t lines;
    } cases[] = { { 5, 6, 0 }, { 6, 6, 1 }, { 7, 6, 1 }, { 0, 0, 1 }, { -1, 0, 0 } };
    HubFixture f;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "hub " << c.hubLevel << ", line " << c.lineLevel);
        f.hub->logLevel = c.hubLevel;
        LogCapture log;
        f.outsider->Log("the text", c.lineLevel);
        ASSERT_EQ(log.Entries().size(), c.lines);
        if (c.lines == 1)
        {
            EXPECT_EQ(log.Entries()[0].message, "PlainMessaging: the text");
        }
    }
}

TEST(MessageHub, BroadcastLineIsWrittenFromLevelSix)
{
    HubFixture f;
    f.hub->logLevel = 5;
    {
        LogCapture log;
        f.outsider->Send("Deal", nullptr);
        EXPECT_EQ(log.Count("Deal from "), 0u);
    }
    f.hub->logLevel = 6;
    LogCapture log;
    f.outsider->Send("Deal", nullptr);
    ASSERT_EQ(log.Count("Deal from "), 1u);
    EXPECT_TRUE(log.Contains("MessageHub: Deal from Outsider")) << "the hub writes it, naming the sender";
}

TEST(MessageHub, DelayedBroadcastWithDelayZeroDeliversOnTheNextCoroutineStep)
{
    HubFixture f;
    f.outsider->SendDelayed(ScriptStringNew("Soon").Get(), Arguments(1).Get(), 0.0f);
    EXPECT_TRUE(Deliveries().empty()) << "nothing during the call";
    f.scope.Frame(0.02);
    ASSERT_EQ(Deliveries().size(), 5u);
    EXPECT_EQ(Deliveries()[0].message, "Soon");
    EXPECT_EQ(Deliveries()[0].arguments, 1);
    EXPECT_EQ(Deliveries()[0].sender, static_cast<ScriptObject*>(f.outsider));
    f.scope.Frames(3);
    EXPECT_EQ(Deliveries().size(), 5u) << "delivered once";
}

TEST(MessageHub, DelayedBroadcastWaitsItsScaledSecondsAndStopsWithTheHub)
{
    HubFixture f;
    f.outsider->SendDelayed(ScriptStringNew("Later").Get(), nullptr, 0.5f);
    f.scope.Frames(10, 0.02);
    EXPECT_TRUE(Deliveries().empty());
    f.scope.Frames(20, 0.02);
    EXPECT_EQ(Deliveries().size(), 5u);

    Deliveries().clear();
    f.outsider->SendDelayed(ScriptStringNew("Cancelled").Get(), nullptr, 0.2f);
    f.hub->StopAllCoroutines();
    f.scope.Frames(30, 0.02);
    EXPECT_TRUE(Deliveries().empty()) << "stopping the hub's coroutines cancels the broadcast";
}

TEST(MessageHub, SceneLoadedMessageCarriesTheActiveScenesNameAndIndex)
{
    HubFixture f;
    ActiveSceneNamed scene("Table");
    ListenForSceneLoads(f.outsider);
    OrvexEngine::SceneManager::Internal_SceneLoaded(OrvexEngine::SceneManager::GetActiveScene(), OrvexEngine::LoadSceneMode::Single);
    ASSERT_EQ(Deliveries().size(), 5u);
    EXPECT_EQ(Deliveries()[0].message, "SceneLoaded");
    EXPECT_EQ(Deliveries()[0].arguments, 2);
    EXPECT_EQ(Utf8(ActiveSceneName()), "Table");
    OrvexEngine::SceneManager::remove_sceneLoaded(OrvexEngine::SceneManager::SceneLoadedCallback::Create(
        f.outsider, OrvexEngine::FindOwnMethod(MessagingBehaviourClass(), "OnSceneLoaded", 2)).Get());
}

TEST(MessagingBehaviour, HubIsFoundOnceAndLookedUpAgainWhenDestroyed)
{
    HubFixture f;
    EXPECT_EQ(f.outsider->Hub().Get(), f.hub);
    EXPECT_EQ(f.outsider->hub.Get(), f.hub) << "kept";
    OrvexEngine::Object::DestroyImmediate(static_cast<OrvexEngine::Object*>(f.hub));
    ::GameObject* second = f.scope.Make("SecondHub");
    MessageHub* replacement = Attach<MessageHub>(second, MessageHubClass());
    EXPECT_EQ(f.outsider->Hub().Get(), replacement);
}

TEST(MessagingBehaviour, CacheGettersStoreTheirFirstAnswer)
{
    HubFixture f;
    PlainMessaging* owner = f.outsider;
    ::GameObject* ownerObject = static_cast<::MonoBehaviour*>(owner->get_nativeObject())->GetGameObjectPtr();

    // A miss that finds nothing is stored: the component added later is not seen under that key.
    EXPECT_EQ(owner->GetCached<MessageHub>("hub here").Get(), nullptr);
    MessageHub* local = Attach<MessageHub>(ownerObject, MessageHubClass());
    EXPECT_EQ(owner->GetCached<MessageHub>("hub here").Get(), nullptr);
    EXPECT_EQ(owner->GetCached<MessageHub>("hub now").Get(), local) << "another key looks again";

    // The global form finds the first live hub of the loaded scenes.
    EXPECT_NE(owner->GetCached<MessageHub>("any hub", true).Get(), nullptr);

    // Remember keeps its first value.
    ScriptRef<MessageHub> first(f.hub), second(local);
    EXPECT_EQ(owner->Remember("kept", first).Get(), f.hub);
    EXPECT_EQ(owner->Remember("kept", second).Get(), f.hub);

    // GetCachedOr with the empty key neither reads nor writes the cache.
    const size_t entries = owner->ComponentCache().size();
    EXPECT_EQ(owner->GetCachedOr("", second).Get(), local);
    EXPECT_EQ(owner->GetCachedOr<MessageHub>("", nullptr).Get(), local) << "the typed lookup on the object";
    EXPECT_EQ(owner->ComponentCache().size(), entries);
    EXPECT_EQ(owner->GetCachedOr("named", first).Get(), f.hub);
    EXPECT_EQ(owner->GetCachedOr("named", second).Get(), f.hub) << "a non-empty key is stored";

    // An entry of another type raises the invalid-cast error and stays.
    const bindingstest::Raised raised = bindingstest::Catch([&] { owner->GetCached<RecordingReceiver>("kept"); });
    EXPECT_EQ(raised.className, "System.InvalidCastException");
    EXPECT_EQ(owner->GetCached<MessageHub>("kept").Get(), f.hub);
}

TEST(MessagingBehaviour, ChildPathsAndTheHierarchyWalk)
{
    HubFixture f;
    OrvexEngine::Component* hub = f.hub;
    struct Case
    {
        const char* path;
        bool found;
    } cases[] = {
        { "A.A1", true },     // both exist and A1 has a receiver
        { "A.Missing", false }, // the first exists, the second does not
        { "B", false },       // B exists but carries no receiver
        { "B.B1", true },
        { "", true },         // the engine's find of an empty name stays where it is (the hub's receiver)
        { "A..A1", true },    // so an empty part between two dots does too
        { "A1", false },      // only direct children are looked up
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.path);
        ScriptRef<RecordingReceiver> found = FindByPath<RecordingReceiver>(hub, ScriptStringNew(c.path).Get());
        EXPECT_EQ(found.Get() != nullptr, c.found);
    }
    EXPECT_EQ(FindByPath<RecordingReceiver>(hub, nullptr).Get(), nullptr);
    EXPECT_EQ(f.outsider->GetCachedAt<RecordingReceiver>("A.A1").Get(), nullptr) << "the key is a path under the owner itself";
    EXPECT_NE(f.hub->GetCachedAt<RecordingReceiver>("B.B1").Get(), nullptr);

    // A false answer skips the node's subtree and the walk goes on with its next sibling.
    std::vector<std::string> visited;
    f.hub->VisitHierarchy([&](OrvexEngine::Transform* node) {
        visited.push_back(ObjectName(node));
        return visited.back() != "A";
    });
    EXPECT_EQ(visited, (std::vector<std::string>{ "Hub", "A", "B", "B1" }));
}

TEST(MessagingBehaviour, TypedBasesCastTheirReferences)
{
    HubFixture f;
    struct HubUser : TypedMessageReceiver<MessageHub>
    {
    };
    MessageReceiver* receiver = Attach<RecordingReceiver>(f.scope.Make("Typed"), ReceiverClass());
    auto* typed = static_cast<HubUser*>(receiver);
    EXPECT_EQ(typed->TypedHub().Get(), f.hub);
    struct WrongHub : TypedMessageReceiver<RecordingReceiver>
    {
    };
    auto* wrong = static_cast<WrongHub*>(receiver);
    EXPECT_EQ(bindingstest::Catch([&] { wrong->TypedHub(); }).className, "System.InvalidCastException");
}

TEST(MessagingBehaviour, LazyComponentsAreFoundOnceAndCastToTheirTypes)
{
    HubFixture f;
    // A behaviour on the hub's object whose three references are the hub, a receiver and nothing.
    struct Typed : TypedComponentsBehaviour<MessageHub, RecordingReceiver, MessageHub>
    {
    };
    auto* typed = static_cast<Typed*>(Attach<LazyComponentsBehaviour>(f.hubObject, LazyComponentsBehaviourClass()));
    EXPECT_EQ(typed->TypedComponentA().Get(), f.hub);
    EXPECT_EQ(typed->componentA.Get(), static_cast<OrvexEngine::Component*>(f.hub)) << "kept in its field";
    EXPECT_NE(typed->TypedComponentB().Get(), nullptr);

    // A reference of another type than the type argument raises on the getter.
    typed->componentC = ScriptRef<OrvexEngine::Component>(typed->TypedComponentB().Get());
    EXPECT_EQ(bindingstest::Catch([&] { typed->TypedComponentC(); }).className, "System.InvalidCastException");
}
