// Turns the server's system messages (always XML) into changes of the client's session state
// (connection, sign-in, rooms, users, buddies) and into events: 32 actions by name, each read
// with the path helpers. Runs on the thread that received the message.
#pragma once

#include "ServerClient/Legacy/LegacyMessageHandler.h"

#include <cstdint>

class LegacyServerClient;

namespace pugi
{
class xml_node;
}

class LegacySystemHandler : public LegacyMessageHandler
{
public:
    explicit LegacySystemHandler(LegacyServerClient& client) : m_Client(client) {}
    void HandleMessage(const LegacyPayload& payload, const std::string& format) override;
    // The action index of a name; -1 when unknown.
    static int32_t ActionIndex(const std::string& name);

private:
    void RunAction(int32_t index, const pugi::xml_node& body);
    LegacyServerClient& m_Client;
};

// Hands every extension message, in any format, to the game as one extension-response event.
class LegacyExtensionHandler : public LegacyMessageHandler
{
public:
    explicit LegacyExtensionHandler(LegacyServerClient& client) : m_Client(client) {}
    void HandleMessage(const LegacyPayload& payload, const std::string& format) override;

private:
    LegacyServerClient& m_Client;
};
