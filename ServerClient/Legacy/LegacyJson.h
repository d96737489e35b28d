// The JSON payload of an extension response: the result object of the server's JSON message,
// copied into a document of its own so that it outlives the received text. Read it with the
// JSON reader's accessors. Includes RapidJSON, so only code that reads payloads includes it.
#pragma once

#include <rapidjson/document.h>

struct LegacyJsonObject
{
    rapidjson::Document document;
};
