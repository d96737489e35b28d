// The player registry: the local player's fresh table, duplicates, removals, look-ups and views.
#include "Game/Services/PlayerRegistry.h"

#include "Game/Literals/ServicesLiterals.h"
#include "Game/Testing/GameTestSupport.h"
#include "Game/Testing/TextResources.h"
#include "ScriptApi/Core/Transform.h"
#include "Runtime/Testing/LogCapture.h"

#include <gtest/gtest.h>

namespace playerregistrytests
{
using namespace Game;
namespace L = GameLiterals::Services;

// A registry of its own (the game's one is shared by every test).
struct RegistryFixture
{
    // Declared before the registry and so destroyed after it: the registry lets go of its views
    // while the scope still exists.
    gametest::GameScope scope;
    PlayerRegistry registry;

    // Adds a player and returns a shared pointer to it, so a test can compare or change the record
    // that the registry holds. For a name already present the registry keeps the old record, and
    // the caller gets one that is not in the table.
    std::shared_ptr<PlayerInfo> Remote(const char* name, int32_t number)
    {
        auto player = std::make_shared<PlayerInfo>(name);
        player->SetNumber(number);
        registry.AddPlayer(player);
        return player;
    }
};

TEST(PlayerRegistry, SetLocalPlayerStartsAFreshTableOfOne)
{
    RegistryFixture f;
    EXPECT_FALSE(f.registry.HasLocalPlayer());
    EXPECT_FALSE(f.registry.IsLocalPlayerView(nullptr)) << "before any sign-in";
    // Three players are present beforehand, so the size of 1 after SetLocalPlayer proves that the
    // table was emptied and not just added to.
    f.Remote("ann", 1);
    f.Remote("bob", 2);
    f.Remote("cid", 3);
    EXPECT_EQ(f.registry.CountUnflaggedPlayers(), 3);
    f.registry.SetLocalPlayer("me", "secret");
    ASSERT_EQ(f.registry.GetPlayers().size(), 1u);
    // The table entry and GetLocalPlayer must be the same object, or changes made through one
    // would not show in the other.
    EXPECT_EQ(f.registry.GetPlayer("me"), f.registry.GetLocalPlayer());
    EXPECT_TRUE(f.registry.GetLocalPlayer()->GetFlag());
    EXPECT_EQ(f.registry.GetLocalPlayer()->GetCredential(), "secret");
    EXPECT_EQ(f.registry.CountUnflaggedPlayers(), 0);
    // Without a view a missing argument equals the missing view.
    EXPECT_TRUE(f.registry.IsLocalPlayerView(nullptr));
}

TEST(PlayerRegistry, DuplicatesRemovalsAndLookUps)
{
    RegistryFixture f;
    f.registry.SetLocalPlayer("me", "");
    auto first = f.Remote("ann", 7);
    LogCapture logs;
    auto second = std::make_shared<PlayerInfo>("ann");
    // Added directly and not through Remote, with the capture already open, so that exactly this
    // duplicate is counted.
    f.registry.AddPlayer(second);
    EXPECT_EQ(logs.Count(L::kDuplicatePlayerLine), 1u);
    EXPECT_EQ(f.registry.GetPlayer("ann"), first.get()) << "the first record wins";
    // Shares number 7 with "ann" on purpose, to make the look-up by number ambiguous.
    f.Remote("bob", 7);
    EXPECT_EQ(f.registry.FindPlayerByNumber(7), first.get()) << "the first in enumeration order";
    EXPECT_EQ(f.registry.FindPlayerByName("bob")->GetNumber(), 7);
    EXPECT_EQ(f.registry.FindPlayerByNumber(99), nullptr);
    logs.Clear();
    EXPECT_EQ(f.registry.GetPlayer(""), nullptr);
    EXPECT_EQ(logs.Count(L::kEmptyPlayerNameLine), 1u);
    EXPECT_EQ(f.registry.GetPlayer("nobody"), nullptr);
    // The one entry is the warning for the empty name, counted since the Clear above.
    EXPECT_EQ(logs.Entries().size(), 1u) << "an unknown name logs nothing";
    // Takes out "ann" and "bob"; "me" stays because its record carries the flag.
    f.registry.RemoveUnflaggedPlayers();
    ASSERT_EQ(f.registry.GetPlayers().size(), 1u);
    EXPECT_NE(f.registry.GetPlayer("me"), nullptr);
    EXPECT_TRUE(f.registry.RemovePlayer("me"));
    EXPECT_FALSE(f.registry.RemovePlayer("me"));
    EXPECT_EQ(f.registry.GetLocalPlayer()->GetName(), "me") << "the local record outlives its entry";
}

TEST(PlayerRegistry, ViewsThatNoLongerExistAreMissing)
{
    RegistryFixture f;
    f.registry.SetLocalPlayer("me", "");
    auto ann = f.Remote("ann", 1);
    ScriptRef<OrvexEngine::GameObject> view = OrvexEngine::GameObject::New(ScriptStringNew("AnnView").Get());
    ann->SetView(view.Get());
    EXPECT_EQ(f.registry.GetPlayerView("ann"), view.Get());
    // Both look-ups agree while the view exists; they differ only once it is gone.
    EXPECT_EQ(f.registry.GetLivePlayerView("ann"), view.Get());
    // An inactive view is still alive, so this changes its state without making it missing.
    f.registry.ForEachPlayerView(false);
    EXPECT_FALSE(view->get_activeSelf());
    // The local player has no view here, and a live object does not equal a missing one.
    EXPECT_FALSE(f.registry.IsLocalPlayerView(view.Get()));
    OrvexEngine::Object::Destroy(view.Get());
    f.scope.Frame(0.02); // destroyed at the end of the frame
    LogCapture logs;
    // The same destroyed view gets null from both look-ups, but this one stays silent while
    // GetPlayerView logs an error.
    EXPECT_EQ(f.registry.GetLivePlayerView("ann"), nullptr);
    EXPECT_TRUE(logs.Entries().empty());
    EXPECT_EQ(f.registry.GetPlayerView("ann"), nullptr);
    // The "2" is the table's size, "me" and "ann": a player whose view is gone still counts.
    EXPECT_EQ(logs.Count(std::string(L::kMissingViewFirst) + "ann" + L::kMissingViewSecond + "2"), 1u);
    f.registry.ForEachPlayerView(true); // a destroyed view is skipped
}
TEST(PlayerRegistry, CreatePlayerViewCopiesThePrefabToTheOriginWithoutAParent)
{
    RegistryFixture f;
    gametest::TextResources resources;
    // Asked before the prefab is registered below; the order matters, as the resource would be
    // found afterwards.
    EXPECT_FALSE(PlayerRegistry::CreatePlayerView()) << "no prefab: no view";
    ScriptRef<OrvexEngine::GameObject> parent = f.scope.MakeObject("Table");
    // The prefab gets a parent and the position (3, 4, 5), so a copy that took over either one
    // would fail the checks below.
    ScriptRef<OrvexEngine::GameObject> prefab = f.scope.MakeObject("PlayerView", static_cast<::GameObject*>(parent->get_nativeObject()));
    prefab->get_transform()->set_position(OrvexEngine::Vector3(3.0f, 4.0f, 5.0f));
    resources.AddObject(L::kPlayerViewResource, static_cast<::GameObject*>(prefab->get_nativeObject()));
    ScriptRef<OrvexEngine::GameObject> view = PlayerRegistry::CreatePlayerView();
    ASSERT_TRUE(view);
    EXPECT_NE(view.Get(), prefab.Get());
    EXPECT_FALSE(view->get_transform()->get_parent());
    const OrvexEngine::Vector3 at = view->get_transform()->get_position();
    EXPECT_EQ(at.x, 0.0f);
    EXPECT_EQ(at.y, 0.0f);
    EXPECT_EQ(at.z, 0.0f);
    // The copy was not made through the scope, so the test destroys it itself.
    OrvexEngine::Object::Destroy(view.Get());
}
} // namespace playerregistrytests
