// A ClientInterface for the connection manager's tests: its state is set by the test, and the
// operations it receives are recorded by name ("Connect", "LoginToZone user zone", ...).
#pragma once

#include "Game/Network/ClientInterface.h"

#include <functional>
#include <string>
#include <vector>

namespace gametest
{
// Apart from Disconnect, no operation changes the state fields: after Connect, connected stays
// false until the test sets it, directly or from onCall.
class FakeClient : public Game::ClientInterface
{
public:
    bool initialized = true, connected = false, connecting = false, joining = false, loggingIn = false, loggedIn = false;
    std::string userName, roomName, version = "fake";
    std::optional<std::string> token;
    int32_t roomId = -1;
    std::vector<std::string> calls;
    // Run after the operation of that name is recorded (the test's way to answer it).
    std::function<void(const std::string& operation)> onCall;

    // Stores the full text but passes onCall just the part before the first space: "Login tess"
    // arrives as "Login". The call is stored first, so a handler that uses Count sees it included.
    // A handler that calls an operation on this client enters Record again, so it needs a
    // condition that ends the recursion.
    void Record(const std::string& call)
    {
        calls.push_back(call);
        if (onCall)
            onCall(call.substr(0, call.find(' ')));
    }
    // Compares the whole first word, so Count("Login") does not include "LoginToZone" calls.
    size_t Count(const std::string& operation) const
    {
        size_t n = 0;
        for (const std::string& c : calls)
            n += c.substr(0, c.find(' ')) == operation;
        return n;
    }

    void Initialize() override { Record("Initialize"); }
    void Shutdown() override { Record("Shutdown"); }
    void Connect() override { Record("Connect"); }
    void Disconnect() override
    {
        // Recorded before the state is cleared, so onCall still sees the old connection and token;
        // whatever it sets in these three fields is overwritten afterwards. The user name and room
        // fields keep their values.
        Record("Disconnect");
        connected = false;
        loggedIn = false;
        token.reset();
    }
    void Send(const std::shared_ptr<Game::ClientRequest>&) override { Record("Send"); }
    void ProcessEvents() override { Record("ProcessEvents"); }
    // The four message operations leave no record and do not run onCall.
    void SendPrivateMessage(const std::string&, int32_t) override {}
    void SendPrivateMessage(const std::string&, int32_t, int32_t) override {}
    void SendPublicMessage(const std::string&) override {}
    void SendPublicMessage(const std::string&, int32_t) override {}
    void Login(const std::string& user, const std::string&) override { Record("Login " + user); }
    void LoginToZone(const std::string& user, const std::string&, const std::optional<std::string>& zone, const std::any&) override
    {
        // A missing zone is written as "<null>", which keeps it apart from an empty one.
        Record("LoginToZone " + user + " " + zone.value_or("<null>"));
    }
    void Logout() override { Record("Logout"); }
    // The five overloads record the same text, so a test sees the room name but not which overload
    // or options were used.
    void JoinRoom(const std::string& name) override { Record("JoinRoom " + name); }
    void JoinRoom(const std::string& name, const std::string&) override { Record("JoinRoom " + name); }
    void JoinRoom(const std::string& name, const std::string&, bool) override { Record("JoinRoom " + name); }
    void JoinRoom(const std::string& name, const std::string&, bool, bool) override { Record("JoinRoom " + name); }
    void JoinRoom(const std::string& name, const std::string&, bool, bool, int32_t) override { Record("JoinRoom " + name); }
    void LeaveRoom(int32_t) override { Record("LeaveRoom"); }
    // The queries below answer from the fields and are not recorded, so polling them does not
    // disturb the list of calls.
    bool IsInitialized() override { return initialized; }
    bool IsConnected() override { return connected; }
    bool IsConnecting() override { return connecting; }
    bool IsJoiningRoom() override { return joining; }
    bool IsLoggingIn() override { return loggingIn; }
    bool IsLoggedIn() override { return loggedIn; }
    int32_t GetRoomId() override { return roomId; }
    std::string GetRoomName() override { return roomName; }
    std::string GetUserName() override { return userName; }
    std::optional<std::string> GetSessionToken() override { return token; }
    std::string GetVersion() override { return version; }
    void SetDebug(bool) override { Record("SetDebug"); }
};
} // namespace gametest
