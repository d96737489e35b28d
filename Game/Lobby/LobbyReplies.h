// The lobby's handling of the game extension's replies on the older game-server client, as far
// as room entry needs it: the sign-in reply (the session's sign-in flag commandFlag), the
// balance update (the local player's amount and its amount-update text) and the table-ready
// reply (NetworkEvents' reply flag); the sign-in and table-ready replies in either format.
// Handlers run when the session drains the client's events, on the main thread.
#pragma once

#include "Game/UIFramework/Core/Singletons.h"
#include "ServerClient/Legacy/LegacyDataObject.h"

class LegacyServerClient;

namespace Game
{
struct LobbyReplies : LazySingleton<LobbyReplies>
{
    // Attaches the reply handler to the client afresh (a handler held before is removed first,
    // so one is held at most). The server switch attaches it to the session's client.
    void Attach(LegacyServerClient& client);
    void Detach();
    // One extension reply of the XML format.
    static void OnReply(const LegacyDataObjectPtr& data);
    // The command of one reply of the JSON format.
    static void OnJsonReply(const std::string& command);

private:
    LegacyServerClient* m_Client = nullptr;
    int32_t m_Token = 0;
};
} // namespace Game
