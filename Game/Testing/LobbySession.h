// The game's table tests start signed in: the session connected to a local older-protocol
// server, the player signed in and in the lobby's shared room.
#pragma once

#include "Game/Network/NetworkEvents.h"
#include "Game/Services/SessionManager.h"
#include "Game/Testing/NetworkFrames.h"
#include "ServerClient/Legacy/LegacyServerClient.h"

#include <gtest/gtest.h>

#include <string>

namespace gametest
{
// Each step within the client tests' bound of real time; a step that does not come fails the test.
inline void SignInToLobbyRoom(GameScope& scope, Game::SessionManager* session, int32_t port, const std::string& name)
{
    session->SetHost("127.0.0.1");
    session->Port = port;
    session->ConnectClient();
    EXPECT_TRUE(FramesUntil(scope, [&] { return session->Connected; }));
    session->GetClient().SendLogin(session->Zone, name, "");
    EXPECT_TRUE(FramesUntil(scope, [&] { return session->LoggedIn; }));
    session->GetClient().JoinRoom(LegacyKey(Game::NetworkEvents::LobbyRoomName));
    // The join answer shows its room as active before it is filled; the join ends once it is.
    EXPECT_TRUE(FramesUntil(scope, [&] { return session->GetClient().GetActiveRoomId() >= 0 && !session->GetClient().IsJoining(); }));
}

// From there into a table room of the server (the tables' scripted hands play in theirs only).
inline void JoinTableRoom(GameScope& scope, Game::SessionManager* session, const std::string& room)
{
    session->GetClient().JoinRoom(LegacyKey(room));
    EXPECT_TRUE(FramesUntil(scope, [&] {
        LegacyRoomPtr active = session->GetClient().GetActiveRoom();
        return active && active->GetName() == room && !session->GetClient().IsJoining();
    }));
}
} // namespace gametest
