// ConnectedBehaviour: hooks that follow the enabled state, a destroyed manager left alone, and
// sending only on the expected connection kind.
#include "Game/Network/ConnectedBehaviour.h"

#include "Content/Scripts/ContentScripts.h"
#include "Game/Network/ConnectionManager.h"
#include "Game/Network/GameRequest.h"
#include "Game/Network/Testing/FakeClient.h"
#include "Game/UIFramework/Core/ConnectedView.h"
#include "Game/Testing/GameTestSupport.h"
#include "ScriptApi/Core/Object.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace connectedbehaviourtests
{
using namespace Game;
using namespace gametest;

// The log is static because the hooks are plain function pointers: their lambdas can capture
// nothing, so they need a place reachable without an object.
std::vector<std::string>& HookCalls()
{
    static std::vector<std::string> calls;
    return calls;
}

// A derived component that records its hooks.
struct RecordingView : ConnectedBehaviour
{
};

ScriptClass* RecordingViewClass()
{
    ScriptImage* image = ScriptRegisterImage(kContentAssemblyName);
    // The class outlives a single fixture, so later tests find it here instead of registering it
    // twice.
    if (ScriptClass* existing = ScriptClassFromName(image, "", "RecordingConnectedView"))
        return existing;
    ScriptClass* klass = OrvexEngine::RegisterScriptClassOf<RecordingView>(image, "", "RecordingConnectedView", ConnectedBehaviourClass());
    // Without this constructor ExpectedKind would not get the default that the first test checks.
    ScriptAddVoidMethod<ConnectedBehaviour, &ConnectedBehaviour::Construct>(klass, ".ctor");
    ConnectedHooks hooks;
    hooks.subscribe = [](ConnectedBehaviour&, ConnectionManager&) { HookCalls().push_back("Subscribe"); };
    hooks.unsubscribe = [](ConnectedBehaviour&, ConnectionManager&) { HookCalls().push_back("Unsubscribe"); };
    AddConnectedBehaviourMembers(klass, hooks);
    return klass;
}

// Only looks the class up and does not register it, so registration must have happened before the
// call.
ScriptClass* ViewManagerClass()
{
    return ScriptClassFromName(ScriptRegisterImage(kContentAssemblyName), "", "ConnectionManager");
}

// Builds a manager that talks to a fake client and an inactive view not yet linked to it. Each
// test calls SetManager itself, so it decides when the two meet.
struct ViewFixture
{
    GameScope scope;
    ConnectionManager* manager = nullptr;
    ::GameObject* managerObject = nullptr;
    FakeClient* fake = nullptr;
    RecordingView* view = nullptr;
    ::GameObject* viewObject = nullptr;

    ViewFixture()
    {
        // The log is shared by all tests in the process, so entries of an earlier test must go
        // first.
        HookCalls().clear();
        manager = scope.AddScript<ConnectionManager>(ViewManagerClass(), true, &managerObject);
        auto client = std::make_unique<FakeClient>();
        // The raw pointer is taken before the move, since the manager becomes the owner. It is
        // valid only while the manager keeps this client.
        fake = client.get();
        manager->client = std::move(client);
        // Matches the kind that Construct gives the view, so the two agree unless a test changes
        // one of them.
        manager->SetConnectionKind(kConnectionKindServerClient);
        view = scope.AddScript<RecordingView>(RecordingViewClass(), false, &viewObject);
    }
};
} // namespace connectedbehaviourtests

using namespace connectedbehaviourtests;

TEST(ConnectedBehaviour, HooksFollowTheEnabledStateWhileTheManagerLives)
{
    ViewFixture f;
    ASSERT_NE(f.view, nullptr);
    EXPECT_EQ(f.view->ExpectedKind, kConnectionKindServerClient);
    f.view->SetManager(f.manager);
    EXPECT_TRUE(HookCalls().empty()) << "setting the manager does not subscribe";
    f.viewObject->SetActive(true);
    f.viewObject->SetActive(false);
    f.viewObject->SetActive(true);
    // Three changes of the active state give three entries. An extra one would mean that
    // SetManager or a repeated message had also run a hook.
    EXPECT_EQ(HookCalls(), (std::vector<std::string>{ "Subscribe", "Unsubscribe", "Subscribe" }));
}

TEST(ConnectedBehaviour, ADestroyedManagerIsNotCurrentAndIsNotTouched)
{
    ViewFixture f;
    f.view->SetManager(f.manager);
    f.viewObject->SetActive(true);
    EXPECT_TRUE(f.view->IsCurrentConnection());
    // Drops the Subscribe recorded by the activation, so anything found at the end was caused
    // after the manager was destroyed.
    HookCalls().clear();
    // The immediate form destroys the manager before the next line runs, while the view still
    // holds its reference.
    OrvexEngine::Object::DestroyImmediate(static_cast<OrvexEngine::Object*>(f.manager));
    EXPECT_FALSE(f.view->IsCurrentConnection());
    // Deactivating would normally record Unsubscribe; here OnDisable finds the manager dead and
    // skips the hook.
    f.viewObject->SetActive(false);
    EXPECT_TRUE(HookCalls().empty());
}

TEST(ConnectedBehaviour, SendsOnlyOnTheExpectedConnectionKind)
{
    // The view stays inactive throughout, as sending depends on the manager and the kinds, not on
    // the enabled state.
    ViewFixture f;
    f.view->SetManager(f.manager);
    struct Case
    {
        const char* name;
        int32_t managerKind;
        int32_t expectedKind;
        // Number of "Send" entries the fake must hold after one SendIfCurrent: 1 when the two
        // kinds are equal, otherwise 0.
        size_t sends;
    } cases[] = {
        { "newer client expected, older in use", kConnectionKindLegacyClient, kConnectionKindServerClient, 0 },
        { "both newer", kConnectionKindServerClient, kConnectionKindServerClient, 1 },
        { "both older", kConnectionKindLegacyClient, kConnectionKindLegacyClient, 1 },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        f.fake->calls.clear();
        // This sets the field alone and makes no new client, so the same fake serves all the rows.
        f.manager->SetConnectionKind(c.managerKind);
        f.view->SetExpectedKind(c.expectedKind);
        f.view->SendIfCurrent(GameRequest::Create(std::string("ping")));
        EXPECT_EQ(size_t(std::count(f.fake->calls.begin(), f.fake->calls.end(), "Send")), c.sends);
    }
    f.view->SetManager(nullptr);
    EXPECT_FALSE(f.view->IsCurrentConnection()) << "no manager";
    // Passes by not raising: the failed IsCurrentConnection test returns before the null manager
    // is dereferenced.
    f.view->SendIfCurrent(GameRequest::Create(std::string("ping")));
}

namespace connectedbehaviourtests
{
struct SeatMarker
{
};
struct RecordingSeatView : ConnectedView<SeatMarker>
{
};

ScriptClass* RecordingSeatViewClass()
{
    ScriptImage* image = ScriptRegisterImage(kContentAssemblyName);
    if (ScriptClass* existing = ScriptClassFromName(image, "", "RecordingSeatView"))
        return existing;
    ScriptClass* klass = OrvexEngine::RegisterScriptClassOf<RecordingSeatView>(image, "", "RecordingSeatView", ConnectedBehaviourClass());
    ScriptAddVoidMethod<ConnectedBehaviour, &ConnectedBehaviour::Construct>(klass, ".ctor");
    // An entry with null hooks still counts as the nearest one, so enabling this view calls no
    // hook at all.
    AddConnectedBehaviourMembers(klass, ConnectedHooks{});
    return klass;
}
} // namespace connectedbehaviourtests

TEST(ConnectedView, SendsWhateverTheManagersConnectionKind)
{
    ViewFixture f;
    auto* seat = f.scope.AddScript<RecordingSeatView>(RecordingSeatViewClass());
    ASSERT_NE(seat, nullptr);
    seat->SetManager(f.manager);
    seat->SetExpectedKind(kConnectionKindServerClient);
    // Manager and view now disagree, the same pairing for which SendIfCurrent sends nothing in the
    // test above. The one "Send" expected below shows that this view's Send does not compare
    // kinds.
    f.manager->SetConnectionKind(kConnectionKindLegacyClient);
    f.fake->calls.clear();
    seat->Send(GameRequest::Create(std::string("sit")));
    EXPECT_EQ(std::count(f.fake->calls.begin(), f.fake->calls.end(), "Send"), 1);
    seat->SetManager(nullptr);
    // With no manager this Send raises a script exception, unlike SendIfCurrent, which quietly
    // does nothing.
    EXPECT_EQ(bindingstest::Catch([&] { seat->Send(GameRequest::Create(std::string("sit"))); }).className, "System.NullReferenceException");
}
