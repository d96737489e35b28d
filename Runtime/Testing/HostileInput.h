// Test helpers for readers of outside data: the hostile shapes of JSON every such reader must
// refuse, and a runner that calls a reader on a thread with a 1 MB stack (a worker's size, an
// eighth of the main thread's), where unbounded recursion fails at once.
#pragma once

#include "Runtime/Core/OutsideJson.h"

#include <pthread.h>
#include <rapidjson/error/error.h>

#include <functional>
#include <string>
#include <vector>

struct HostileJsonShape
{
    const char* name;
    std::string text;
    int code;      // the refusal's code (an OutsideJsonError or the library's)
    size_t offset; // where the refusal points
};

// Each shape is built around good, an object text with a member that the reader would take (a member of the
// object holds the deep or huge part), so only the shape itself is wrong.
inline std::vector<HostileJsonShape> HostileJsonShapes(const std::string& good = "{\"a\":1}")
{
    const size_t kDeep = 1000000;
    const std::string head = "{\"z\":";
    const std::string rest = "," + good.substr(1);
    std::string deepArrays = head + std::string(kDeep, '[') + std::string(kDeep, ']') + rest;
    std::string deepObjects = head;
    deepObjects.reserve(kDeep * 6 + good.size());
    for (size_t i = 0; i < kDeep; ++i)
        deepObjects += "{\"a\":";
    deepObjects += "1" + std::string(kDeep, '}') + rest;
    std::string huge = head + "\"" + std::string(kOutsideJsonSizeLimit, 'x') + "\"" + rest;
    // One element past the bound, each "0," two bytes: the outer object's bracket and the array's
    // count too, so the refusal comes at the comma that makes the bound's count plus one.
    std::string wide = head + "[0";
    wide.reserve(head.size() + 2 * kOutsideJsonElementLimit + good.size() + 4);
    for (size_t i = 0; i < kOutsideJsonElementLimit; ++i)
        wide += ",0";
    wide += "]" + rest;
    const size_t wideAt = head.size() + 2 + 2 * (kOutsideJsonElementLimit - 2);
    // The outer object is the first level: the first refused bracket is the bound's.
    const size_t deepAt = head.size() + kOutsideJsonDepthLimit - 1;
    return {
        {"nesting 1,000,000 arrays deep", std::move(deepArrays), kOutsideJsonTooDeep, deepAt},
        {"nesting 1,000,000 objects deep", std::move(deepObjects), kOutsideJsonTooDeep, head.size() + (kOutsideJsonDepthLimit - 1) * 5},
        {"a text over the size bound", std::move(huge), kOutsideJsonTooLarge, kOutsideJsonSizeLimit},
        {"more elements than the bound", std::move(wide), kOutsideJsonTooManyElements, wideAt},
        {"a value, a NUL and garbage", good + std::string("\0garbage", 8), rapidjson::kParseErrorDocumentRootNotSingular, good.size()},
        {"a value and a NUL", good + std::string(1, '\0'), rapidjson::kParseErrorDocumentRootNotSingular, good.size()},
        {"a lone last byte of a byte-order mark", "\xBF" + good, kOutsideJsonPartialMark, 0},
        {"a lone first byte of a byte-order mark", "\xEF" + good, kOutsideJsonPartialMark, 0},
        {"two bytes of a byte-order mark", "\xEF\xBB" + good, kOutsideJsonPartialMark, 0},
        {"a truncated value", "{\"a\":[1,2", rapidjson::kParseErrorArrayMissCommaOrSquareBracket, 9},
        {"a truncated string", "{\"a\":\"xy", rapidjson::kParseErrorStringMissQuotationMark, 8},
        {"an empty text", "", rapidjson::kParseErrorDocumentEmpty, 0},
    };
}

// Runs body on a thread whose stack is 1 MB and waits for it.
inline void RunOnSmallStack(const std::function<void()>& body)
{
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setstacksize(&attributes, size_t(1) << 20);
    pthread_t thread;
    auto run = [](void* argument) -> void* {
        (*static_cast<const std::function<void()>*>(argument))();
        return nullptr;
    };
    if (pthread_create(&thread, &attributes, run, const_cast<std::function<void()>*>(&body)) == 0)
        pthread_join(thread, nullptr);
    pthread_attr_destroy(&attributes);
}
