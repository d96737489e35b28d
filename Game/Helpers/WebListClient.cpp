/*
 * Sends table-list requests to the web service and hands each parsed reply to the caller's
 * callback. The four request forms meet in BuildAndSend, which assembles the query and, for a
 * signed-in caller, the body and header. Send then cancels the pending task of the same key and
 * has BuildTask start a new one as a coroutine of the host. That coroutine polls the download,
 * yielding between polls, and reports through onDone, which leads to HandleListReply. The pending
 * list is one static shared by all callers and has no lock; a finished task stays in it until a
 * request of its key or CancelAll removes it.
 */
#include "Game/Helpers/WebListClient.h"

#include "Game/Components/GameWebRequests.h"
#include "Game/Literals/WebPagesLiterals.h"
#include "Game/Network/GameErrors.h"
#include "Game/Services/SessionManager.h"
#include "Runtime/Core/PercentEncoding.h"
#include "ScriptApi/Core/Logging.h"
#include "ScriptApi/Core/StringDictionary.h"
#include "ScriptApi/Web/TextEncoding.h"
#include "ScriptApi/Web/WWW.h"

namespace Game::WebLists
{
namespace weblistclient
{
namespace api = OrvexEngine;
namespace lit = GameLiterals::WebListTexts;

struct ReplyContext
{
    int32_t kind = 0;
    std::string name;
    ListCallback callback;
};

// An exception while parsing is logged with the reply's text and goes no further, so the callback
// still runs, with whatever the response held when parsing stopped. The callback is called outside
// the try block, so its own exceptions are not logged as parse errors.
void HandleListReply(const ReplyContext& context, WebTask& task)
{
    TableListResponse response(context.kind, context.name);
    try
    {
        response.Parse(task);
    }
    catch (...)
    {
        api::Debug::LogError(
            ScriptStringNew((std::string(lit::kListParseErrorPrefix) + task.text.value_or("") + lit::kListParseErrorMid + CurrentFailureMessage()).c_str()).Get());
    }
    if (context.callback)
        context.callback(response);
}
} // namespace weblistclient

WebTask::WebTask(std::string taskKey, std::string address, std::optional<std::vector<uint8_t>> body, std::optional<std::map<std::string, std::string>> requestHeaders,
                 Done done)
    : url(std::move(address)), key(std::move(taskKey)), postData(std::move(body)), headers(std::move(requestHeaders)), onDone(std::move(done))
{
}

// The null check comes before the coroutine is made, so a missing host raises its error here and
// BuildTask returns no task to Send.
void WebTask::Start(OrvexEngine::MonoBehaviour* host)
{
    if (host == nullptr)
        RaiseNullReferenceError();
    host->StartCoroutine(Run());
}

ScriptCoroutine WebTask::Run()
{
    namespace api = OrvexEngine;
    // The task outlives its place in the pending list while it runs.
    std::shared_ptr<WebTask> self = shared_from_this();
    ScriptRef<api::WWW> request;
    // The body and the headers go together: with just one of them set, the request falls back to
    // the plain download and leaves that one out. BuildAndSend sets both or neither.
    if (postData && headers)
    {
        ScriptRef<api::StringDictionary> dictionary = api::StringDictionary::New();
        for (const auto& [name, value] : *headers)
            dictionary->set_Item(ScriptStringNew(name.c_str()).Get(), ScriptStringNew(value.c_str()).Get());
        request = api::WWW::New(ScriptStringNew(url.c_str()).Get(), api::NewByteArray(*postData).Get(), dictionary.Get());
    }
    else
        request = api::WWW::New(ScriptStringNew(url.c_str()).Get());
    while (true)
    {
        // Completion is tested before cancellation, so a download found done at this poll reports
        // its real result even if a cancel was asked meanwhile.
        if (request->get_isDone())
        {
            // The error and the text must be stored before onDone runs, because the handler reads
            // them from the task. An abandoned task still reaches this point and disposes its
            // request, but tells no one.
            error = RequestError(request.Get());
            text = RequestText(request.Get());
            if (onDone && !abandoned)
                onDone(*this);
            request->Dispose();
            co_return;
        }
        // This is written while the download runs and not at its end, so a finished task keeps the
        // value of its last unfinished poll.
        progress = request->get_progress();
        if (cancelRequested)
        {
            cancelRequested = false;
            // The reply parser recognises this text and gives the cancelled code rather than the
            // failure code. The task's text stays absent.
            error = std::string(GameLiterals::WebListTexts::kRequestCancelledText);
            if (onDone)
                onDone(*this);
            request->Dispose();
            co_return;
        }
        co_yield nullptr;
    }
}

// A static inside the function is built at its first use and shared by every caller. Newer tasks
// are at the back, and an entry can be null when Send was given options without parameters.
std::vector<std::shared_ptr<WebTask>>& WebListClient::PendingTasks()
{
    static std::vector<std::shared_ptr<WebTask>> tasks;
    return tasks;
}

void WebListClient::Request(OrvexEngine::MonoBehaviour* host, int32_t kind, const std::string& name, int32_t count, const std::string& token, ListCallback callback)
{
    BuildAndSend(host, kind, name, count, kNoExtra, false, token, std::move(callback));
}

// The alternative form sends neither kind, name nor count, just its own marker. Kind and name
// still matter, because they go into the response that reads the reply.
void WebListClient::RequestAlt(OrvexEngine::MonoBehaviour* host, int32_t kind, const std::string& name, int32_t count, const std::string& token, ListCallback callback)
{
    BuildAndSend(host, kind, name, count, kNoExtra, true, token, std::move(callback));
}

// The number itself is not sent: 5 and 0 both become the same pair with the value 1. Passing
// kNoExtra gives the same request as Request.
void WebListClient::RequestWithExtra(OrvexEngine::MonoBehaviour* host, int32_t kind, const std::string& name, int32_t count, int32_t extra,
                                     const std::string& token, ListCallback callback)
{
    BuildAndSend(host, kind, name, count, extra, false, token, std::move(callback));
}

void WebListClient::RequestAltWithExtra(OrvexEngine::MonoBehaviour* host, int32_t kind, const std::string& name, int32_t count, int32_t extra,
                                        const std::string& token, ListCallback callback)
{
    BuildAndSend(host, kind, name, count, extra, true, token, std::move(callback));
}

void WebListClient::BuildAndSend(OrvexEngine::MonoBehaviour* host, int32_t kind, const std::string& name, int32_t count, int32_t extra, bool alternative,
                                 const std::string& token, ListCallback callback)
{
    namespace lit = GameLiterals::WebListTexts;
    // The callback is moved into the context here, so the code below must reach it through the
    // context and not through the parameter.
    weblistclient::ReplyContext context{ kind, name, std::move(callback) };
    const std::string url = BaseUrl() + lit::kWebListPath;
    std::vector<std::pair<std::string, QueryValue>> parameters;
    if (alternative)
        parameters.emplace_back(lit::kParamAlt, "1");
    else
    {
        parameters.emplace_back(lit::kParamKind, RequestKindName(kind));
        parameters.emplace_back(lit::kParamName, name);
        parameters.emplace_back(lit::kParamCount, std::to_string(count));
    }
    // The pair's presence is the message; its value is always 1.
    if (extra != kNoExtra)
        parameters.emplace_back(lit::kParamExtra, "1");
    WebRequestOptions options;
    // All four request forms use this one key, so an alternative request also cancels a pending
    // plain one.
    options.Set(lit::kWebListRequestKey, std::move(parameters));
    if (!token.empty())
    {
        // The token only selects the signed-in form; the session header carries the credential.
        options.postData = std::vector<uint8_t>{ 0 };
        const SessionManager* session = SessionManager::GetInstance();
        // Without a session the header is still sent, with an empty value, and the request remains
        // a post.
        options.headers = std::map<std::string, std::string>{ { GameLiterals::WebListTexts::kSessionHeaderName, session ? session->GetSessionHeader() : std::string() } };
    }
    // The context is captured by value because the reply arrives after this method has returned.
    Send(host, url, &options, [context](WebTask& task) { weblistclient::HandleListReply(context, task); });
}

std::string WebListClient::BaseUrl()
{
    const SessionManager* session = SessionManager::GetInstance();
    return session ? session->GetUrl() : std::string();
}

// Null options or an empty address end the call with nothing sent, no older task cancelled and no
// callback run.
void WebListClient::Send(OrvexEngine::MonoBehaviour* host, const std::string& url, const WebRequestOptions* options, WebTask::Done onDone)
{
    if (options == nullptr || url.empty())
        return;
    // Requests without a key share the empty key, so they cancel one another too.
    const std::string key = options->key.value_or("");
    // The cancel has to come before the new task is stored. Afterwards, a key with no older task
    // would match the new one and cancel it.
    CancelPending(key);
    std::shared_ptr<WebTask> task = BuildTask(host, key, url, options->parameters, options->postData, options->headers, std::move(onDone));
    PendingTasks().push_back(std::move(task));
}

// Cancelling sets a flag that the coroutine reads at its next poll, where it calls back with the
// cancelled error. Erasing the entry does not destroy a running task, since its coroutine holds a
// reference of its own.
void WebListClient::CancelPending(const std::string& key)
{
    std::vector<std::shared_ptr<WebTask>>& tasks = PendingTasks();
    for (auto it = tasks.begin(); it != tasks.end(); ++it)
        if (*it && (*it)->key == key)
        {
            (*it)->Cancel();
            // Erasing invalidates the iterator, so the loop must end here. Send keeps at most one
            // task per key, so there is no second match to look for.
            tasks.erase(it);
            return;
        }
}

// Unlike CancelPending, this silences the tasks: their downloads run on to the end, but their
// completion calls nobody. It suits a moment when the objects behind the callbacks are about to
// go.
void WebListClient::CancelAll()
{
    std::vector<std::shared_ptr<WebTask>>& tasks = PendingTasks();
    for (const std::shared_ptr<WebTask>& task : tasks)
        if (task)
            task->Abandon();
    tasks.clear();
}

// The address must already end in its question mark, since none is added here. Names are appended
// as they stand and only the values are encoded, so a name must not contain reserved characters.
std::string WebListClient::WithQuery(const std::string& url, const std::vector<std::pair<std::string, QueryValue>>& parameters)
{
    namespace lit = GameLiterals::WebListTexts;
    std::string out = url;
    for (size_t i = 0; i < parameters.size(); ++i)
    {
        if (i > 0)
            out += lit::kQueryJoin;
        out += parameters[i].first + lit::kQueryAssign + PercentEncode(parameters[i].second);
    }
    return out;
}

std::shared_ptr<WebTask> WebListClient::BuildTask(OrvexEngine::MonoBehaviour* host, const std::string& key, const std::string& url,
                                                  const std::optional<std::vector<std::pair<std::string, QueryValue>>>& parameters,
                                                  const std::optional<std::vector<uint8_t>>& postData,
                                                  const std::optional<std::map<std::string, std::string>>& headers, WebTask::Done onDone)
{
    // Absent parameters give no task, while an empty list is accepted and leaves the address
    // unchanged.
    if (!parameters || url.empty())
        return nullptr;
    // The task must be owned by a shared pointer before Start, because Run calls shared_from_this.
    // The wrapper around onDone lets a caller pass an empty function.
    auto task = std::make_shared<WebTask>(key, WithQuery(url, *parameters), postData, headers, [onDone](WebTask& done) {
        if (onDone)
            onDone(done);
    });
    task->Start(host);
    return task;
}
} // namespace Game::WebLists
