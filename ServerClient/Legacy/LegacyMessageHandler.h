// The entry of the older client's message handlers: each gets the payload of one received
// message (a parsed XML document, the joined fields of a plain-string message, or the body
// member of a JSON message) and the format name. Runs on the thread that received the message.
#pragma once

#include <rapidjson/fwd.h>

#include <string>

namespace pugi
{
class xml_document;
}

struct LegacyPayload
{
    const pugi::xml_document* xml = nullptr;
    const std::string* text = nullptr;
    const rapidjson::Value* json = nullptr; // null when the message has no body member
};

class LegacyMessageHandler
{
public:
    virtual ~LegacyMessageHandler() = default;
    virtual void HandleMessage(const LegacyPayload& payload, const std::string& format) = 0;
};
