// WebListClient: the game's list requests to its web service. A request builds the list address
// with its query (every value percent-encoded), runs as a coroutine of the behaviour the caller
// names, and hands the parsed TableListResponse to the caller's callback on the main thread. At
// most one request per key is pending: a newer one cancels the older (which then calls back with
// the cancelled error), and every list request shares one key. An empty token makes a plain
// download; any other token posts one zero byte with the session header. Main thread.
#pragma once

#include "Game/Helpers/TableListResponse.h"
#include "ScriptApi/Core/MonoBehaviour.h"

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace OrvexEngine
{
struct WWW;
}

namespace Game::WebLists
{
// A query value: an integer or a text, written in its text form.
using QueryValue = std::string;

// What one request of the list client carries: its key (a newer request of the same key
// cancels the older), query parameters, and a body and headers when it posts.
struct WebRequestOptions
{
    std::optional<std::string> key;
    std::optional<std::vector<uint8_t>> postData;
    std::optional<std::map<std::string, std::string>> headers;
    std::optional<std::vector<std::pair<std::string, QueryValue>>> parameters; // in insertion order

    WebRequestOptions& Set(std::string requestKey, std::vector<std::pair<std::string, QueryValue>> values)
    {
        key = std::move(requestKey);
        parameters = std::move(values);
        return *this;
    }
};

struct WebTask : std::enable_shared_from_this<WebTask>
{
    using Done = std::function<void(WebTask&)>;

    std::string url;
    bool cancelRequested = false;
    bool abandoned = false;
    std::string key;
    std::optional<std::string> error;
    std::optional<std::string> text;
    float progress = 0.0f;
    std::optional<std::vector<uint8_t>> postData;
    std::optional<std::map<std::string, std::string>> headers;
    Done onDone;

    WebTask(std::string taskKey, std::string address, std::optional<std::vector<uint8_t>> body, std::optional<std::map<std::string, std::string>> requestHeaders,
            Done done);
    void Cancel() { cancelRequested = true; }
    void Abandon() { abandoned = true; }
    // Runs Run as a coroutine of host (a missing host is the null-reference error).
    void Start(OrvexEngine::MonoBehaviour* host);
    ScriptCoroutine Run();
};

using ListCallback = std::function<void(TableListResponse&)>;

struct WebListClient
{
    // extra absent: the smallest int32.
    static constexpr int32_t kNoExtra = INT32_MIN;

    static void Request(OrvexEngine::MonoBehaviour* host, int32_t kind, const std::string& name, int32_t count, const std::string& token, ListCallback callback);
    static void RequestAlt(OrvexEngine::MonoBehaviour* host, int32_t kind, const std::string& name, int32_t count, const std::string& token, ListCallback callback);
    static void RequestWithExtra(OrvexEngine::MonoBehaviour* host, int32_t kind, const std::string& name, int32_t count, int32_t extra, const std::string& token,
                                 ListCallback callback);
    static void RequestAltWithExtra(OrvexEngine::MonoBehaviour* host, int32_t kind, const std::string& name, int32_t count, int32_t extra,
                                    const std::string& token, ListCallback callback);
    static void BuildAndSend(OrvexEngine::MonoBehaviour* host, int32_t kind, const std::string& name, int32_t count, int32_t extra, bool alternative,
                             const std::string& token, ListCallback callback);
    // Empty without a session manager, else its address.
    static std::string BaseUrl();
    static void Send(OrvexEngine::MonoBehaviour* host, const std::string& url, const WebRequestOptions* options, WebTask::Done onDone);
    static void CancelPending(const std::string& key);
    static void CancelAll();
    static std::shared_ptr<WebTask> BuildTask(OrvexEngine::MonoBehaviour* host, const std::string& key, const std::string& url,
                                              const std::optional<std::vector<std::pair<std::string, QueryValue>>>& parameters,
                                              const std::optional<std::vector<uint8_t>>& postData,
                                              const std::optional<std::map<std::string, std::string>>& headers, WebTask::Done onDone);
    // The address with the query appended; every value percent-encoded.
    static std::string WithQuery(const std::string& url, const std::vector<std::pair<std::string, QueryValue>>& parameters);
    static std::vector<std::shared_ptr<WebTask>>& PendingTasks();
};
} // namespace Game::WebLists
