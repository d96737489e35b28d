// The JSON payload of an extension response: the result object of the server's JSON message,
// copied into a document of its own so that it outlives the received text. Read it with the
// JSON reader's accessors. Includes RapidJSON, so only code that reads payloads includes it.
#pragma once

#include <rapidjson/document.h>

#include <mutex>
#include <string>

struct LegacyJsonObject
{
    rapidjson::Document document;

    // The payload is not changed once it is handed to handlers, so its text is made once.
    mutable std::once_flag textOnce;
    mutable std::string text;
};

// The payload's JSON text (compact), made on first use and kept on the payload; later calls,
// from any thread, return the same text.
const std::string& JsonValueToText(const LegacyJsonObject& value);

// A JSON number as the older protocol's texts carry it: whole numbers as integers, others in
// their shortest text (a fixed six decimals would turn 0.0000001 into 0 and 3 into 3.000000).
std::string JsonNumberText(const rapidjson::Value& number);
