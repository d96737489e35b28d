// The game carousel on items built in code: the layout's bounds, the arc, the scale's clamp, the
// wrap-around, glides, drags, the snap's nearest offset, and launching a game into the lobby.
#include "Game/Carousel/GameCarousel.h"

#include "Game/Carousel/Testing/MainCameraFake.h"
#include "Game/Helpers/SmallHelpers.h"

#include "Game/Literals/CarouselLiterals.h"
#include "Game/Literals/HomeLiterals.h"
#include "Game/Literals/NetworkLiterals.h"
#include "Game/Lobby/LobbyController.h"
#include "Game/Network/NetworkEvents.h"
#include "Game/Services/SessionManager.h"
#include "Game/Services/UIManager.h"
#include "Game/Testing/GameTestSupport.h"
#include "Game/UIFramework/Core/GlobalSettings.h"
#include "Game/Services/SceneLoading.h"
#include "ScriptApi/Core/Transform.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>

namespace gamecarouseltests
{
using namespace Game;
using namespace gametest;
namespace api = OrvexEngine;
namespace CL = GameLiterals::Carousel;

// A wheel of n items (slot i each, all active) under a controller woken with a main camera; the
// session, lobby and switch values it may change are restored at the end.
struct CarouselFixture
{
    // The scope comes first because the members below build their objects in it. Members die in
    // reverse order, so the fake camera gives back the real main-camera call before the scope
    // ends.
    GameScope scope;
    MainCameraFake camera{ scope.MakeObject("Main Camera")->AddComponent<api::Camera>().Get() };
    GameCarousel* wheel = nullptr;
    std::vector<GameCarouselItem*> items;
    // From here down the members copy shared values as they stand. Their initialisers run before
    // the constructor's body, so Connected and LoggedIn are saved before the body sets them to
    // true. A value that a new test changes needs a copy here and a line in the destructor.
    std::string zone = SessionManager::GetInstance()->Zone;
    std::string extension = SessionManager::GetInstance()->ExtensionName;
    std::string host = SessionManager::GetInstance()->GetHost();
    std::string settingsValue = SessionManager::GetInstance()->settingsValue;
    int32_t chosenKind = GameChoice::GetInstance()->kind;
    std::string lobbyRoom = NetworkEvents::LobbyRoomName;
    int32_t kind = LobbyController::currentGameKind;
    bool secondPath = LobbyController::useSecondListPath;
    std::array<int32_t, 10> switches = GlobalSettings::featureSwitches;
    std::array<int32_t, 2> offSwitches = GlobalSettings::offSwitches;
    std::string nextScene = GlobalSettings::nextScene;
    bool connected = SessionManager::GetInstance()->Connected;
    bool loggedIn = SessionManager::GetInstance()->LoggedIn;
    bool subscribed = NetworkEvents::GetInstance()->Subscribed;

    explicit CarouselFixture(int n = 5)
    {
        // Signed in already: a launch's way in has no server to wait for (the sign-in on the way
        // has its own test against a local server).
        SessionManager::GetInstance()->Connected = true;
        SessionManager::GetInstance()->LoggedIn = true;
        wheel = scope.AddScript<GameCarousel>(GameClass("GameCarousel"));
        wheel->scaleFactor = 0.05f; // whatever the test camera's aspect
        for (int i = 0; i < n; ++i)
        {
            auto* item = scope.AddScript<GameCarouselItem>(GameClass("GameCarouselItem"));
            // Slots are centred on zero by integer division: five items get -2 to 2, six get -3 to
            // 2, and a single item gets 0. So items[n / 2] starts at the centre.
            item->slotIndex = i - n / 2;
            // The wheel's list and the fixture's list are filled in the same order, so an index
            // means the same item in both.
            wheel->items.emplace_back(item);
            items.push_back(item);
        }
        // A second loop, since an item's bounds and loop length depend on how many items the wheel
        // holds: laid out while the list was still growing, the first ones would be given too
        // short a loop.
        for (GameCarouselItem* item : items)
            item->LayOut(10.0f, 8.0f); // spacing 4 with the default divisor
    }
    ~CarouselFixture()
    {
        SessionManager::GetInstance()->Zone = zone;
        SessionManager::GetInstance()->ExtensionName = extension;
        SessionManager::GetInstance()->SetHost(host);
        SessionManager::GetInstance()->SetSettingsValue(settingsValue);
        GameChoice::GetInstance()->kind = chosenKind;
        NetworkEvents::LobbyRoomName = lobbyRoom;
        LobbyController::currentGameKind = kind;
        LobbyController::useSecondListPath = secondPath;
        GlobalSettings::featureSwitches = switches;
        GlobalSettings::offSwitches = offSwitches;
        GlobalSettings::nextScene = nextScene;
        UIManager::GetInstance()->HideLoading(true);
        SessionManager::GetInstance()->Connected = connected;
        SessionManager::GetInstance()->LoggedIn = loggedIn;
        // Reset runs only when the subscription appeared during the test; one that was there
        // before is left alone.
        if (!subscribed && NetworkEvents::GetInstance()->Subscribed)
            NetworkEvents::GetInstance()->Reset();
    }
    static float Y(GameCarouselItem* item) { return item->get_transform()->get_position().y; }
    static void PutAtY(GameCarouselItem* item, float y) { item->get_transform()->set_position(api::Vector3(0.0f, y, 0.0f)); }
};

TEST(GameCarousel, LayoutBoundsArcAndScale)
{
    {
        SCOPED_TRACE("five items");
        CarouselFixture f(5);
        GameCarouselItem* item = f.items[2];
        // The spacing is half of the height 8 given to LayOut. Five items then loop over 5 × 4 =
        // 20, and each bound lies half of (5 + 1) × 4 from the centre, that is 12.
        EXPECT_FLOAT_EQ(item->spacing, 4.0f);
        EXPECT_FLOAT_EQ(item->lowerBound, -12.0f);
        EXPECT_FLOAT_EQ(item->upperBound, 12.0f);
        EXPECT_FLOAT_EQ(item->loopLength, 20.0f);
        // The centre item: x = edge × (0.15 - 0.2); its scale 1 + 0.05 × 12, clamped to 1.3.
        EXPECT_NEAR(item->get_transform()->get_position().x, -0.5f, 1e-5f);
        EXPECT_FLOAT_EQ(item->get_transform()->get_localScale().x, 1.3f);
        // The last item has slot 2, so it stands at 2 × 4 = 8, one spacing below the upper bound.
        EXPECT_FLOAT_EQ(CarouselFixture::Y(f.items[4]), 8.0f);
    }
    {
        SCOPED_TRACE("six items");
        CarouselFixture f(6);
        // An even count follows the same rule: half of (6 + 1) × 4 is 14, and the loop is 6 × 4 =
        // 24. The bounds stay symmetrical although the slots, -3 to 2, are not.
        EXPECT_FLOAT_EQ(f.items[0]->lowerBound, -14.0f);
        EXPECT_FLOAT_EQ(f.items[0]->upperBound, 14.0f);
        EXPECT_FLOAT_EQ(f.items[0]->loopLength, 24.0f);
    }
    {
        SCOPED_TRACE("the arc's end and the scale's lower clamp");
        CarouselFixture f(5);
        GameCarouselItem* item = f.items[2];
        // Only the height is set by hand; ApplyArc then works out x and the scale from it. At the
        // upper bound x is 10 × 0.15 = 1.5, so the 0.2 that pulled the centre item to -0.5 has
        // gone.
        CarouselFixture::PutAtY(item, 12.0f);
        item->ApplyArc();
        EXPECT_NEAR(item->get_transform()->get_position().x, 1.5f, 1e-5f);
        // factor 0.05 × (12 - 24) + 1 = 0.4: clamped to 0.5.
        EXPECT_FLOAT_EQ(item->get_transform()->get_localScale().y, 0.5f);
    }
}

TEST(GameCarousel, ItemsWrapAroundTheWheelsEnds)
{
    struct Case
    {
        const char* name;
        // The item moved is the one in slot 0, which starts at height 0, so this is also the
        // height it would reach without wrapping.
        float moveBy;
        float expectedY;
    };
    // Five items of spacing 4: bounds -12 and 12, loop 20.
    const Case cases[] = {
        { "past the top by half a slot", 3.5f * 4.0f, -1.5f * 4.0f },
        { "past the bottom", -14.0f, 12.0f - 4.0f - 2.0f },
        { "inside", 6.0f, 6.0f },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        CarouselFixture f(5);
        f.items[2]->MoveBy(0.0f, c.moveBy, 0.0f);
        EXPECT_NEAR(CarouselFixture::Y(f.items[2]), c.expectedY, 1e-4f);
    }
}

TEST(GameCarousel, GlidesCoverAShareOfWhatIsLeftEachFrame)
{
    for (bool snap : { false, true })
    {
        SCOPED_TRACE(snap ? "snapping" : "coasting");
        CarouselFixture f(5);
        // The setting changes only how the glide ends: with snapping the item must land exactly on
        // its slot, without it the item may stop just short.
        f.wheel->snapToSlots = snap;
        GameCarouselItem* item = f.items[2];
        item->GlideSlots(2, false);
        // Two slots forward are 2 × 4 = 8 downwards, hence the minus sign. The first step is a
        // fifth of that, -1.6.
        EXPECT_FLOAT_EQ(item->glideRemaining.y, -8.0f);
        EXPECT_FLOAT_EQ(item->glideStep.y, -1.6f);
        // Update is called directly, once per frame. With a fifth of the rest covered each time,
        // 0.8 to the power 35 leaves about 0.0004 of the way, which is enough for both kinds of
        // glide to have ended.
        for (int frame = 0; frame < 35; ++frame)
            item->Update();
        EXPECT_FALSE(item->gliding);
        const float moved = CarouselFixture::Y(item);
        if (snap)
        {
            EXPECT_FLOAT_EQ(moved, -8.0f);
        }
        else
        {
            // A coasting item ends within a thousandth of the way, between -8 and -7.992, and
            // never goes past its goal.
            EXPECT_LT(moved, -8.0f * 0.999f);
            EXPECT_GT(moved, -8.0f);
        }
    }
}

TEST(GameCarousel, DragsMoveTheActiveItemsAndTheSnapAimsAtTheNearest)
{
    CarouselFixture f(3);
    // The middle item is switched off, so the drag below must leave it where it is while its two
    // neighbours move.
    f.items[1]->get_gameObject()->SetActive(false);
    const float before[3] = { CarouselFixture::Y(f.items[0]), CarouselFixture::Y(f.items[1]), CarouselFixture::Y(f.items[2]) };
    // The drag is measured from this start: 1.3 - 1.0 = 0.3. The outer items go from -4 and 4 to
    // -3.7 and 4.3, well inside the bounds, so no wrap disturbs the differences.
    f.wheel->dragStart = api::Vector3(0.0f, 1.0f, 0.0f);
    f.wheel->DragTo(api::Vector3(0.0f, 1.3f, 0.0f));
    EXPECT_NEAR(CarouselFixture::Y(f.items[0]) - before[0], 0.3f, 1e-5f);
    EXPECT_FLOAT_EQ(CarouselFixture::Y(f.items[1]), before[1]);
    EXPECT_NEAR(CarouselFixture::Y(f.items[2]) - before[2], 0.3f, 1e-5f);
    EXPECT_FLOAT_EQ(f.wheel->dragDelta.y, 0.3f);

    // The offset is the move that brings the nearest item to height 0. The distances are 0.4, 2.4
    // and 1.6, so the first item decides and the answer is -0.4.
    CarouselFixture::PutAtY(f.items[0], 0.4f);
    CarouselFixture::PutAtY(f.items[1], 2.4f);
    CarouselFixture::PutAtY(f.items[2], -1.6f);
    EXPECT_FLOAT_EQ(f.wheel->NearestOffset(), -0.4f);
    // Items 0 and 2 are both 1 away, on opposite sides. Taking the later one would give +1, so the
    // sign shows which of them was chosen.
    CarouselFixture::PutAtY(f.items[0], 1.0f);
    CarouselFixture::PutAtY(f.items[1], 5.0f);
    CarouselFixture::PutAtY(f.items[2], -1.0f);
    EXPECT_FLOAT_EQ(f.wheel->NearestOffset(), -1.0f) << "on a tie the first item wins";

    EXPECT_TRUE(f.wheel->AcceptsDrags());
    f.wheel->inputDisabled = true;
    EXPECT_FALSE(f.wheel->AcceptsDrags());
    f.wheel->inputDisabled = false;
    UIManager* manager = UIManager::GetInstance();
    // An empty entry is enough, as the list having an entry is what blocks the drag. The manager
    // is shared and the fixture does not restore this list, so the entry is taken out again below.
    manager->openPanels.emplace_back();
    EXPECT_FALSE(f.wheel->AcceptsDrags()) << "a menu panel is open";
    manager->openPanels.pop_back();
}

TEST(GameCarousel, LaunchingAGameSetsTheSessionAndGoesToTheLobby)
{
    struct Case
    {
        const char* name;
        std::string game;
        // Run inside the loop, after the fixture has saved the switches, so that one case's change
        // is undone before the next case starts.
        std::function<void()> switches;
        bool launched;
        int32_t kind;
        bool secondPath;
    };
    const Case cases[] = {
        { "kind 0B alone enabled", CL::LitGameKind0B, [] { GlobalSettings::featureSwitches[0] = 0; }, true, 0, true },
        { "kind 0 disabled", CL::LitChipPool, [] { GlobalSettings::featureSwitches[0] = 0; }, false, 5, false },
        { "the banker table", CL::LitTablePool, [] {}, true, 2, false },
        { "no game", CL::LitGameNone, [] {}, false, 5, false },
        { "kind 11", CL::LitGameKind11, [] {}, true, 11, false },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        CarouselFixture f(1);
        // No case launches kind 5, so finding 5 afterwards proves that a refused launch left the
        // kind untouched. The zone's "before" and the cleared next scene serve in the same way.
        LobbyController::currentGameKind = 5;
        LobbyController::useSecondListPath = false;
        SessionManager::GetInstance()->Zone = "before";
        c.switches();
        UIManager* manager = UIManager::GetInstance();
        // An overlay left up by earlier code would make a refused launch look like a successful
        // one.
        manager->HideLoading(true);
        GlobalSettings::nextScene.clear();
        f.items[0]->gameName = c.game;
        f.items[0]->Launch();
        EXPECT_EQ(LobbyController::currentGameKind, c.kind);
        EXPECT_EQ(LobbyController::useSecondListPath, c.secondPath);
        EXPECT_EQ(manager->IsLoadingShown(), c.launched) << "a disabled game shows no overlay";
        // The kinds with table lists have the table browser for their lobby.
        const std::string lobby = c.kind == 11 ? GameLiterals::Network::kLobbyTablesSceneName : CL::SceneLobby;
        EXPECT_EQ(GlobalSettings::nextScene, c.launched ? lobby : std::string());
        if (c.game == CL::LitGameKind11)
        {
            // A launch of this kind leaves the session's zone as it was.
            EXPECT_EQ(SessionManager::GetInstance()->Zone, "before");
        }
        if (c.launched)
        {
            // The kind is kept in three places, and a launch must set them all alike: the lobby's
            // current kind, GameChoice and GameSelection.
            EXPECT_EQ(GameChoice::GetInstance()->kind, c.kind);
            EXPECT_EQ(GameSelection::Instance().GetGameKind(), c.kind) << "the table browser's kind too";
        }
    }
}

TEST(GameCarousel, TheLoadingSceneStartsHalfASecondAfterThePress)
{
    CarouselFixture f(1);
    const SceneLoadsRecorded sceneLoads;
    f.items[0]->gameName = CL::LitGameKind11;
    f.items[0]->Launch();
    // Four frames make 0.4 seconds, still before the half second; three more make 0.7, clearly
    // after it. Neither check falls on 0.5 itself, where rounding could decide.
    f.scope.Frames(4, 0.1);
    EXPECT_TRUE(RequestedScenes().empty());
    f.scope.Frames(3, 0.1);
    // Comparing the whole list also proves that the scene was requested only once. It is the
    // loading scene, not the lobby, which waits in nextScene.
    EXPECT_EQ(RequestedScenes(), std::vector<std::string>{ CL::SceneLoading });
}

TEST(GameCarousel, ALockedItemDoesNothing)
{
    CarouselFixture f(1);
    UIManager::GetInstance()->HideLoading(true);
    f.items[0]->gameName = CL::LitTablePool;
    f.items[0]->Lock();
    f.items[0]->Launch();
    EXPECT_FALSE(UIManager::GetInstance()->IsLoadingShown());
    // The same item launches once unlocked, so the lock alone held it back before.
    f.items[0]->Unlock();
    f.items[0]->Launch();
    EXPECT_TRUE(UIManager::GetInstance()->IsLoadingShown());
}

// The home scene's wheel: an item per game, the first game alone at the centre; laid out over
// the home camera's world (the screen's corner at (7/3, 7/4): one game 0.875 apart), every
// arrow's step leaves exactly one game within the play button's reach, and the nine steps of a
// round centre every game once.
TEST(GameCarousel, TheHomeWheelCentresOneGameAtATime)
{
    GameScope scope;
    MainCameraFake camera{ scope.MakeObject("Main Camera")->AddComponent<api::Camera>().Get() };
    ScriptRef<api::GameObject> home = scope.MakeObject("Home");
    GameCarousel* wheel = BuildGameCarousel(home.Get());
    // These two checks stop the test before a missing wheel or a short list is used below.
    ASSERT_NE(wheel, nullptr);
    ASSERT_EQ(wheel->items.size(), 9u);
    EXPECT_EQ(wheel->items[0]->gameName, CL::LitChipPool);
    for (const ScriptRef<GameCarouselItem>& item : wheel->items)
        item->LayOut(7.0f / 3.0f, 1.75f);
    // The distance is taken from the origin and includes x. The arc puts the centred game at 7/3 ×
    // (0.15 - 0.2), about -0.117, so the reach has to cover that as well as any error in height.
    const auto centred = [&] {
        std::vector<std::string> names;
        for (const ScriptRef<GameCarouselItem>& item : wheel->items)
        {
            const api::Vector3 p = item->get_transform()->get_position();
            if (std::sqrt(p.x * p.x + p.y * p.y + p.z * p.z) <= GameLiterals::Home::kCarouselCentreReach)
                names.push_back(item->gameName);
        }
        return names;
    };
    EXPECT_EQ(centred(), std::vector<std::string>{ CL::LitChipPool });
    std::set<std::string> seen;
    for (int step = 0; step < 9; ++step)
    {
        SCOPED_TRACE(step);
        // Every item moves by the same step, and nothing is laid out again between rounds. The
        // positions add up, so a faulty wrap or a step that does not fit the spacing would show in
        // a later round.
        for (const ScriptRef<GameCarouselItem>& item : wheel->items)
            item->MoveBy(0.0f, GameLiterals::Home::kCarouselStep, 0.0f);
        const std::vector<std::string> names = centred();
        // Exactly one name is needed before names[0] is read; none or two would mean that the play
        // button has no clear game.
        ASSERT_EQ(names.size(), 1u);
        seen.insert(names[0]);
    }
    // Nine steps with one game each and nine different names: no game came twice and none was left
    // out.
    EXPECT_EQ(seen.size(), 9u);
}
} // namespace gamecarouseltests
