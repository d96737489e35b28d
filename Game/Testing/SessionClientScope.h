// The session's client for one test. The client is one for the whole test program, so whatever a
// test leaves on it meets the next test: this scope decides where it tunnels while the test runs,
// and ends what the test left of its connection when the test ends.
// - Tunnel: when its socket is refused, the client falls back to the HTTP tunnel at port 8080
//   unless told otherwise, and on a shared machine another program (a demo server, another test
//   program under ctest -j) may answer there: a refused connection would then be served by it.
//   The scope turns the fallback off, or aims it at the test's own server's port.
// - End: a connection still up or being made is ended as the game's own disconnect (no
//   reconnection), and the events the client queued for it are handled then, so that no failed
//   connection, loss or late acceptance of this test reaches the next test's first frame. The
//   client's tunnel settings are given back.
#pragma once

#include "Game/Services/SessionManager.h"
#include "ServerClient/Legacy/LegacyServerClient.h"

#include <cstdint>

namespace gametest
{
class SessionClientScope
{
public:
    // tunnelPort 0: no fallback (a refused socket reports its failure at once); else the port
    // the tunnel aims at.
    explicit SessionClientScope(Game::SessionManager* session, int32_t tunnelPort = 0) : m_Session(session)
    {
        LegacyServerClient& client = session->GetClient();
        m_Fallback = client.TunnelFallback.load();
        m_PortOverride = client.TunnelPortOverride.load();
        client.TunnelFallback = tunnelPort != 0;
        client.TunnelPortOverride = tunnelPort;
    }
    // A test that let the session's client go (as the game's end does) leaves nothing to end.
    ~SessionClientScope()
    {
        LegacyServerClient* client = m_Session->client.get();
        if (client == nullptr)
            return;
        const bool reconnecting = m_Session->Reconnecting;
        m_Session->Reconnecting = true;
        if (client->IsConnected() || client->IsConnecting() || client->IsTunnelMode())
            client->Disconnect();
        client->ProcessEvents();
        m_Session->Reconnecting = reconnecting;
        client->TunnelFallback = m_Fallback;
        client->TunnelPortOverride = m_PortOverride;
    }
    SessionClientScope(const SessionClientScope&) = delete;
    SessionClientScope& operator=(const SessionClientScope&) = delete;

private:
    Game::SessionManager* m_Session;
    bool m_Fallback = true;
    int32_t m_PortOverride = 0;
};

// The session as it is before its start hook ran: no client, not started. The session lives for
// the whole test program, so the scope's end tears down whatever client the test started and
// starts the session afresh, signed out and unconnected, for the next test.
class UnstartedSession
{
public:
    explicit UnstartedSession(Game::SessionManager* session) : m_Session(session) { Unstart(); }
    ~UnstartedSession()
    {
        Unstart();
        m_Session->InitClient();
    }
    UnstartedSession(const UnstartedSession&) = delete;
    UnstartedSession& operator=(const UnstartedSession&) = delete;

private:
    void Unstart()
    {
        if (m_Session->client && m_Session->initialised)
            m_Session->Shutdown();
        m_Session->client.reset();
        m_Session->initialised = false;
        m_Session->Connected = false;
        m_Session->LoggedIn = false;
        m_Session->signInAwaitingRoomList = false;
    }
    Game::SessionManager* m_Session;
};
} // namespace gametest
