#include "Runtime/PlatformLayer/iOS/GameCenter.h"

#include "Platform/GameKit/GameKit.h"
#include "Runtime/Player/PlayerStartup.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace gamecentersignintests
{
std::vector<std::string> s_SignInEvents;
std::shared_ptr<gamekit::AuthenticationViewController> s_PresentedScreen;

void Present(const std::shared_ptr<gamekit::ViewController>& screen)
{
    s_SignInEvents.push_back("present");
    s_PresentedScreen = std::dynamic_pointer_cast<gamekit::AuthenticationViewController>(screen);
    screen->MarkPresented([] { s_SignInEvents.push_back("dismiss"); });
}

// A fresh platform and bridge, a presenter that records, and a player whose focus messages
// are recorded; all put back afterwards.
struct SignInScope
{
    SignInScope() : savedPlayer(GetPlayerServices())
    {
        gamekit::ResetStandIn();
        ResetGameCenterBridge();
        ResetPlayerStateForTests();
        s_SignInEvents.clear();
        s_PresentedScreen.reset();
        PlayerServices player;
        player.buildSettingsLoaded = [] { return true; };
        player.sendMessageToEveryone = [](const char* message, bool, bool argument) {
            s_SignInEvents.push_back(std::string(message) + (argument ? " true" : " false"));
        };
        SetPlayerServices(player);
        SetGameCenterScreenPresenter(&Present);
    }
    ~SignInScope()
    {
        SetGameCenterScreenPresenter(nullptr);
        s_PresentedScreen.reset();
        gamekit::ResetStandIn();
        ResetGameCenterBridge();
        SetPlayerServices(savedPlayer);
        ResetPlayerStateForTests();
    }
    PlayerServices savedPlayer;
};
} // namespace gamecentersignintests

using namespace gamecentersignintests;

// When signing in needs the player, the platform's sign-in screen goes onto the root view
// controller and takes the player's focus; the player's choice dismisses it, gives the focus
// back and only then queues the sign-in result.
TEST(GameCenterSignIn, TheSignInScreenIsPresentedUntilThePlayerAnswersIt)
{
    enum Action { kNone, kSignIn, kCancel };
    struct Case
    {
        const char* name;
        bool needsScreen;
        bool handlerCall;
        Action action;
        std::vector<std::string> expected;
        bool authenticated;
    };
    const std::vector<std::string> withScreen = { "present", "OnApplicationFocus false", "dismiss", "OnApplicationFocus true" };
    const Case cases[] = {
        { "signs in on the screen", true, true, kSignIn, withScreen, true },
        { "cancels the screen", true, true, kCancel, withScreen, false },
        { "signed in without asking", false, true, kNone, {}, true },
        { "older call: no screen", true, false, kNone, {}, true },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        SignInScope scope;
        gamekit::SetLocalPlayer({ "P1", "Ann", false, false });
        gamekit::SetSignInNeedsScreen(c.needsScreen);
        gamekit::SetAuthenticateHandlerAvailable(c.handlerCall);
        GameCenterAuthenticate();
        if (c.action != kNone)
        {
            ASSERT_NE(s_PresentedScreen, nullptr);
            EXPECT_TRUE(s_PresentedScreen->IsPresented());
            EXPECT_TRUE(GameCenterSignInScreenPresented());
            EXPECT_FALSE(GetPlayerFocus());
            EXPECT_EQ(GameCenterQueuedCallbackCount(), 0u) << "nothing is answered while the screen shows";
            c.action == kSignIn ? s_PresentedScreen->SignIn() : s_PresentedScreen->Cancel();
            EXPECT_TRUE(s_PresentedScreen->IsDismissed());
            EXPECT_FALSE(s_PresentedScreen->IsPresented());
            // A second answer on a finished screen does nothing.
            s_PresentedScreen->SignIn();
        }
        gamekit::WaitUntilIdle();
        EXPECT_EQ(s_SignInEvents, c.expected);
        EXPECT_FALSE(GameCenterSignInScreenPresented());
        EXPECT_EQ(gamekit::LocalPlayerIsAuthenticated(), c.authenticated);
        EXPECT_EQ(GameCenterQueuedCallbackCount(), 1u) << "one sign-in result";
    }
}

// Without a shell to present it the screen still counts as presented, and the player answers it.
TEST(GameCenterSignIn, WithoutAPresenterTheScreenIsStillThePlayersToAnswer)
{
    SignInScope scope;
    SetGameCenterScreenPresenter(nullptr);
    gamekit::SetLocalPlayer({ "P1", "Ann", false, false });
    gamekit::SetSignInNeedsScreen(true);
    GameCenterAuthenticate();
    EXPECT_TRUE(GameCenterSignInScreenPresented());
    EXPECT_FALSE(GetPlayerFocus());
    const std::shared_ptr<gamekit::AuthenticationViewController> screen = GetGameCenterSignInScreen();
    ASSERT_NE(screen, nullptr);
    EXPECT_TRUE(screen->IsPresented());
    screen->SignIn();
    EXPECT_EQ(GetGameCenterSignInScreen(), nullptr);
    EXPECT_FALSE(GameCenterSignInScreenPresented());
    EXPECT_TRUE(GetPlayerFocus());
    gamekit::WaitUntilIdle(); // the photo load comes before the result
    EXPECT_EQ(GameCenterQueuedCallbackCount(), 1u);
}

// The achievements and leaderboard screens are the platform's own, presented like the sign-in
// screen: one at a time, each taking the player's focus until the player is done with it.
TEST(GameCenterScreens, EachScreenIsPresentedUntilThePlayerIsDoneWithIt)
{
    struct Case
    {
        const char* name;
        int kind; // 0 achievements, 1 one leaderboard, 2 all leaderboards
        int32_t viewState;
        const char* leaderboard;
        int32_t timeScope;
    };
    const Case cases[] = {
        { "achievements", 0, 1, "", 2 },
        { "one leaderboard", 1, 0, "board", 1 },
        { "all leaderboards: the time scope is not applied", 2, 0, "", 2 },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        SignInScope scope;
        const core::string board("board");
        auto show = [&] {
            if (c.kind == 0)
                GameCenterShowAchievementsUI();
            else
                GameCenterShowLeaderboardUI(c.kind == 1 ? &board : nullptr, c.kind == 1 ? 1 : 2);
        };
        show();
        const std::shared_ptr<gamekit::GameCenterViewController> screen = GetGameCenterScreen();
        ASSERT_NE(screen, nullptr);
        EXPECT_TRUE(screen->IsPresented());
        EXPECT_EQ(screen->ViewState(), c.viewState);
        EXPECT_EQ(screen->LeaderboardIdentifier(), c.leaderboard);
        EXPECT_EQ(screen->LeaderboardTimeScope(), c.timeScope);
        EXPECT_FALSE(GetPlayerFocus());
        // A second request while a screen is up presents nothing.
        GameCenterShowAchievementsUI();
        GameCenterShowLeaderboardUI(nullptr, 2);
        EXPECT_EQ(GetGameCenterScreen(), screen);

        screen->Done();
        EXPECT_TRUE(screen->IsDismissed());
        EXPECT_EQ(GetGameCenterScreen(), nullptr);
        EXPECT_TRUE(GetPlayerFocus());
        screen->Done(); // the delegate has gone: nothing happens
        EXPECT_EQ(s_SignInEvents, (std::vector<std::string>{ "present", "OnApplicationFocus false", "dismiss", "OnApplicationFocus true" }));
    }
}

// Without the platform no screen is shown.
TEST(GameCenterScreens, WithoutThePlatformNothingIsShown)
{
    SignInScope scope;
    gamekit::SetAvailable(false);
    GameCenterShowAchievementsUI();
    GameCenterShowLeaderboardUI(nullptr, 2);
    EXPECT_EQ(GetGameCenterScreen(), nullptr);
    EXPECT_TRUE(s_SignInEvents.empty());
}
