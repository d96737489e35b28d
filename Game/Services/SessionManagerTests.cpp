// The session's signed-in flag: set only once the room list asked for after the sign-in is in
// (the client joins no room before it), cleared by a refusal, a sign-out or a lost connection.
#include "Game/Services/SessionManager.h"

#include "Game/Testing/GameTestSupport.h"
#include "ServerClient/Legacy/LegacyRoom.h"
#include "ServerClient/Legacy/LegacyServerClient.h"

#include <gtest/gtest.h>

#include <functional>

using namespace Game;
using namespace gametest;

TEST(SessionManager, SignedInOnceTheRoomListAfterTheSignInIsIn)
{
    GameScope scope;
    SessionManager* session = SessionManager::GetInstance();
    LegacyEventHandlers& handlers = session->GetClient().Handlers();
    const auto list = std::make_shared<LegacyRoomTable>();
    struct Case
    {
        const char* name;
        std::function<void()> events;
        bool loggedIn;
    } cases[] = {
        { "accepted, no list yet", [&] { handlers.SignInResult().Invoke(true, std::string(), std::string()); }, false },
        { "accepted, then the list", [&] {
              handlers.SignInResult().Invoke(true, std::string(), std::string());
              handlers.RoomList().Invoke(list);
          }, true },
        { "a list without a sign-in", [&] { handlers.RoomList().Invoke(list); }, false },
        { "refused, then a list", [&] {
              handlers.SignInResult().Invoke(false, std::string("no"), std::string());
              handlers.RoomList().Invoke(list);
          }, false },
        { "signed in, then signed out", [&] {
              handlers.SignInResult().Invoke(true, std::string(), std::string());
              handlers.RoomList().Invoke(list);
              handlers.SignedOut().Invoke();
          }, false },
        { "connection lost before the list", [&] {
              handlers.SignInResult().Invoke(true, std::string(), std::string());
              handlers.ConnectionLost().Invoke();
              handlers.RoomList().Invoke(list);
          }, false },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        session->LoggedIn = false;
        session->signInAwaitingRoomList = false;
        c.events();
        EXPECT_EQ(session->LoggedIn, c.loggedIn);
    }
}
