// OrvexWebRequest from the script side over the engine's request: the method names, header
// checks, the ownership of handlers when the request goes, URL completion, and a behaviour's
// coroutine that downloads its configuration with WWW and posts a form, through the player
// loop and the shell's connection to the local HTTP server.
#include "ScriptApi/Web/OrvexWebRequest.h"
#include "ScriptApi/Web/WWW.h"
#include "ScriptApi/Web/WebForm.h"

#include "Classes/OrvexAppController.h"
#include "Platform/ScriptRuntime/ScriptEnumerator.h"
#include "Runtime/PlayerLoop/CorePlayerLoop.h"
#include "Runtime/Testing/HttpFixture.h"
#include "Runtime/Threads/BackgroundWorker.h"
#include "Runtime/WebRequest/OrvexWebRequest.h"
#include "Runtime/WebRequest/Testing/WebRequestTestSupport.h"
#include "Runtime/WebRequest/TransportiPhone.h"
#include "Runtime/WebRequest/WebRequestModule.h"
#include "ScriptApi/Testing/ScriptApiTestSupport.h"

#include <chrono>
#include <string>
#include <thread>

namespace webrequesttests
{
using namespace scriptapitest;
namespace api = OrvexEngine;

::OrvexWebRequest& Native(api::OrvexWebRequest* request)
{
    // m_Ptr is untyped, so the cast names the global engine class, not the script class of the
    // same name in OrvexEngine. Use the reference only while the request has not been disposed.
    return *static_cast<::OrvexWebRequest*>(request->m_Ptr);
}

// Host for the tests that send requests. The base class and m_Module are built before the
// constructor body runs, so both install calls find the script host and the module scope in place.
class RequestScope : public ApiScope
{
public:
    RequestScope()
    {
        InstallWebRequestModule(); // the script host waits on a yielded WWW through it
        InstallWebConnectionCalls();
    }
    // Puts back empty connection functions so that the next test does not inherit this one's. It
    // runs before m_Module and the ApiScope base are torn down.
    ~RequestScope() { SetWebConnectionFunctions(WebConnectionFunctions()); }

private:
    webrequesttest::WebRequestModuleScope m_Module;
};

ScriptRef<api::OrvexWebRequest> Request(const char* url, const char* method = "GET")
{
    // The text objects are temporaries that live to the end of this statement, so their raw
    // pointers stay valid for the whole New call.
    return api::OrvexWebRequest::New(Text(url).Get(), Text(method).Get());
}

// Pumps until the operation reports done. Callers assert the result, so a test stops before it
// reads the handlers of an unfinished request.
bool SendAndWait(api::OrvexWebRequest* request)
{
    ScriptRef<api::AsyncOperation> operation = request->Send();
    return webrequesttest::PumpUntil([&] { return operation->get_isDone(); });
}

// What the coroutine of the integration test saw.
struct Session
{
    // The test fills in both URLs before the behaviour is added; StartUp writes the fields below,
    // and the test reads them after its frame loop.
    std::string configUrl, postUrl;
    // Counted after the first yield only, so a full run leaves 1 although the coroutine yields
    // twice.
    int resumes = 0;
    bool configDone = false;
    size_t configLength = 0;
    std::string configHead;
    bool postDone = false;
    // Starts as a non-empty marker, so the later comparison with "" passes only when the coroutine
    // really read the error.
    std::string postError = "<not read>";
    std::string answer;
    bool finished = false;
};
// The registered Start method is a lambda without captures, so the session reaches it through this
// pointer. It has to be set before the behaviour starts.
Session* s_Session = nullptr;

// Yields two kinds of object in turn, a WWW and the operation of a sent request, and records what
// it sees after each. The frame keeps a reference to the session, which therefore has to outlive
// the coroutine.
ScriptCoroutine StartUp(Session& s)
{
    ScriptRef<api::WWW> config = api::WWW::New(Text(s.configUrl.c_str()).Get());
    co_yield ScriptRef<ScriptObject>(config.Get());
    ++s.resumes;
    // Read straight after resuming: a host that resumed on the next frame, without waiting for the
    // download, would leave false here.
    s.configDone = config->get_isDone();
    ScriptRef<ScriptString> text = config->get_text();
    // The JSON is plain ASCII, so this character count can be compared with the byte count of the
    // served body.
    s.configLength = size_t(text->m_Length);
    s.configHead = Utf8(text).substr(0, 12);

    ScriptRef<api::WebForm> form = api::WebForm::New();
    form->AddField(Text("player").Get(), Text("ann").Get());
    form->AddField(Text("chips").Get(), 1500);
    ScriptRef<api::OrvexWebRequest> post = api::OrvexWebRequest::Post(Text(s.postUrl.c_str()).Get(), form.Get());
    ScriptRef<api::AsyncOperation> operation = post->Send();
    co_yield ScriptRef<ScriptObject>(operation.Get());
    s.postDone = operation->get_isDone();
    ScriptRef<ScriptString> error = post->get_error();
    // A null error means that the request succeeded; it is stored as "" to tell it from the
    // marker.
    s.postError = error ? Utf8(error) : "";
    // Has to come before Dispose, because the request owns its download handler by default and
    // takes it along.
    s.answer = Utf8(post->get_downloadHandler()->get_text());
    post->Dispose();
    config->Dispose();
    // Set last, after both disposals, because the test's frame loop stops as soon as it sees this
    // flag.
    s.finished = true;
}

// The function-local static registers the class on the first call; later calls return the same
// class instead of registering the name again.
ScriptClass* StartUpClass()
{
    static ScriptClass* klass = [] {
        ScriptClass* c = ScriptRegisterClass(ScriptRegisterImage("Assembly-CSharp.dll"), "", "TableStartUp", bindingstest::EngineClass("MonoBehaviour"),
                                             int32_t(sizeof(scripthosttest::Recorder)));
        ScriptAddMethod(c, "Start", {}, ScriptTypeOf(ScriptGetCorlibClasses().ienumerator), 0,
                        [](void*, void**) { return ScriptRef<ScriptObject>(StartUp(*s_Session).ToEnumerator().Get()); });
        return c;
    }();
    return klass;
}
} // namespace webrequesttests

using namespace webrequesttests;

// Get, post, put and head map to 0, 1, 2 and 3 in whatever case they are written. Other names
// become 4 and keep their text in upper case, as "patch" gives "PATCH".
TEST(ScriptApiWebRequest, MethodNamesAreNumberedWhateverTheirCaseAndOthersGoAsUpperCaseText)
{
    RequestScope host;
    struct Case
    {
        const char* method;
        int32_t number;
        const char* custom;
    };
    const Case cases[] = {
        { "get", 0, "" }, { "Get", 0, "" }, { "GET", 0, "" }, { "post", 1, "" }, { "Put", 2, "" }, { "head", 3, "" }, { "patch", 4, "PATCH" },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.method);
        // DELETE appears in no row, so the number and text read back have to come from set_method.
        ScriptRef<api::OrvexWebRequest> request = Request("http://127.0.0.1/x", "DELETE");
        request->set_method(Text(c.method).Get());
        EXPECT_EQ(c.number, Native(request.Get()).GetMethod());
        if (c.number == 4)
        {
            EXPECT_EQ(c.custom, std::string(Native(request.Get()).GetCustomMethod().c_str()));
        }
        request->Dispose();
    }
    // Starts as PUT, number 2, so that a refused name falling back to GET, number 0, would show up
    // below.
    ScriptRef<api::OrvexWebRequest> request = Request("http://127.0.0.1/x", "PUT");
    // The cast lets both list entries deduce as const char*; a bare nullptr would have a type of
    // its own and the list would not compile.
    for (const char* bad : { "", static_cast<const char*>(nullptr) })
    {
        const Raised raised = Catch([&] { request->set_method(bad ? Text(bad).Get() : nullptr); });
        EXPECT_EQ("System.ArgumentException", raised.className);
    }
    EXPECT_EQ(2, Native(request.Get()).GetMethod()) << "a refused method changes nothing";
    EXPECT_TRUE(request->get_ownsDownloadHandler());
    EXPECT_TRUE(request->get_ownsUploadHandler());
    EXPECT_EQ("http://127.0.0.1/x", std::string(Native(request.Get()).GetUrl().c_str()));

    // An empty header value is accepted, while an empty name, a null name and a null value each
    // raise.
    request->SetRequestHeader(Text("X-Empty").Get(), Text("").Get());
    EXPECT_EQ("System.ArgumentException", Catch([&] { request->SetRequestHeader(Text("").Get(), Text("v").Get()); }).className);
    EXPECT_EQ("System.ArgumentException", Catch([&] { request->SetRequestHeader(nullptr, Text("v").Get()); }).className);
    EXPECT_EQ("System.ArgumentException", Catch([&] { request->SetRequestHeader(Text("X-Null").Get(), nullptr); }).className);
    request->Dispose();
    const Raised destroyed = Catch([&] { request->get_error(); });
    EXPECT_EQ("OrvexWebRequest has already been destroyed", destroyed.message);
}

TEST(ScriptApiWebRequest, UrlsAreCompletedFromTheBaseAndKeepTheirEscapes)
{
    ApiScope host;
    struct Case
    {
        const char* target;
        const char* base;
        const char* completed; // null: FormatException
    };
    // "//h/x" takes only the scheme of the base, while "/p?q=1" takes scheme and host but neither
    // port nor directory. "a/../b" collapses to "b", yet a path that already holds an escape, such
    // as "a%2fb/../c", is kept as written. A space becomes %20.
    const Case cases[] = {
        { "//h/x", "https://base.example:8443/dir/", "https://h/x" },
        { "/p?q=1", "https://base.example:8443/dir/", "https://base.example/p?q=1" },
        { "www.example.com/x", "https://base.example/", "https://www.example.com/x" },
        { "127.0.0.1:8080/x", "http://b/", "http://127.0.0.1:8080/x" },
        { "http://h/a%20b", "http://b/", "http://h/a%20b" },
        { "http://h/a%2fb/../c", "http://b/", "http://h/a%2fb/../c" },
        { "http://h/a b", "http://b/", "http://h/a%20b" },
        { "http://h/a/../b", "http://b/", "http://h/b" },
        { "rel/x", "http://b/dir/y", "http://b/dir/rel/x" },
        { "x", "not a url", nullptr },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.target);
        ScriptRef<ScriptString> completed;
        // When the call raises, completed stays null; a row whose expected text is null takes the
        // exception branch below.
        const Raised raised = Catch([&] { completed = api::RequestUrlUtility::CompleteUrl(Text(c.target).Get(), Text(c.base).Get()); });
        if (c.completed == nullptr)
            EXPECT_EQ("System.FormatException", raised.className);
        else
            EXPECT_EQ(c.completed, Utf8(completed)) << raised.message;
    }
    // A relative "z" replaces the last segment "y", a leading slash replaces the whole path, and
    // an absolute URL ignores the base.
    EXPECT_EQ("http://b/x/z", Utf8(api::RequestUrlUtility::ResolveAgainst(Text("http://b/x/y").Get(), Text("z").Get())));
    EXPECT_EQ("http://b/z", Utf8(api::RequestUrlUtility::ResolveAgainst(Text("http://b/x/y").Get(), Text("/z").Get())));
    EXPECT_EQ("https://o/p", Utf8(api::RequestUrlUtility::ResolveAgainst(Text("http://b/x/y").Get(), Text("https://o/p").Get())));
}

TEST(ScriptApiWebRequest, APostOwnsItsHandlersAndAClearedFlagKeepsTheDownloadHandlerAlive)
{
    RequestScope host;
    testing_http::HttpFixture server;
    struct Case
    {
        const char* what;
        bool ownsDownload;
    };
    for (const Case& c : { Case{ "owned", true }, Case{ "kept", false } })
    {
        SCOPED_TRACE(c.what);
        ScriptRef<api::WebForm> form = api::WebForm::New();
        form->AddField(Text("seat").Get(), 3);
        ScriptRef<api::OrvexWebRequest> request = api::OrvexWebRequest::Post(Text(server.Url("/echo").c_str()).Get(), form.Get());
        ASSERT_TRUE(SendAndWait(request.Get()));
        // These references keep the script objects alive past Dispose, so that what became of each
        // handler can be checked afterwards.
        ScriptRef<api::DownloadHandler> download = request->get_downloadHandler();
        ScriptRef<api::UploadHandler> upload = request->GetUploadHandler();
        ASSERT_TRUE(download && upload);
        EXPECT_EQ(std::string("OrvexEngine.Networking.DownloadHandlerBuffer"), ScriptClassGetFullName(download->m_Class));
        // Changed only after the transfer is done, and it still decides what Dispose does. The
        // upload flag keeps its default, so that handler has to go in both rounds.
        request->set_ownsDownloadHandler(c.ownsDownload);
        request->Dispose();
        EXPECT_EQ(nullptr, upload->m_Ptr) << "the upload handler goes with the request";
        if (c.ownsDownload)
        {
            const Raised raised = Catch([&] { download->get_text(); });
            EXPECT_EQ("System.NullReferenceException", raised.className);
            EXPECT_EQ("DownloadHandlerBuffer has already been destroyed", raised.message);
        }
        else
        {
            const std::string text = Utf8(download->get_text());
            // Position 0 means that the echo begins with the request line; the form body follows
            // somewhere after it.
            EXPECT_EQ(0u, text.find("POST /echo")) << text;
            EXPECT_NE(std::string::npos, text.find("seat=3"));
            // With the flag cleared the request no longer disposes of this handler, so the test
            // has to.
            download->Dispose();
        }
    }
    // An empty form posts no body, but its Content-Type still goes.
    ScriptRef<api::WebForm> empty = api::WebForm::New();
    ScriptRef<api::OrvexWebRequest> request = api::OrvexWebRequest::Post(Text(server.Url("/echo").c_str()).Get(), empty.Get());
    ASSERT_TRUE(SendAndWait(request.Get()));
    // Each of the two rounds above sent one request, so the empty form's is the third, at index 2.
    ASSERT_EQ(3u, server.Requests().size());
    EXPECT_EQ("", server.Requests()[2].body);
    EXPECT_EQ("application/x-www-form-urlencoded", server.Requests()[2].Header("Content-Type"));
    // A request can be sent once only; a second Send raises even though the first has finished.
    const Raised again = Catch([&] { request->Send(); });
    EXPECT_EQ("OrvexWebRequest has already been sent; cannot begin sending the request again", again.message);
    request->Dispose();
}

TEST(ScriptApiWebRequest, TheBaseHandlerReadsItsDataAsUtf8AndAnAudioHandlerHasNoText)
{
    RequestScope host;
    ScriptRef<api::DownloadHandlerAudioClip> audio = api::DownloadHandlerAudioClip::New(Text("http://127.0.0.1/a.wav").Get(), 20);
    const Raised raised = Catch([&] { audio->get_text(); });
    EXPECT_EQ("System.NotSupportedException", raised.className);
    audio->Dispose();
    ScriptRef<api::DownloadHandlerBuffer> buffer = api::DownloadHandlerBuffer::New();
    // An empty text rather than a null one, which Utf8 would turn into "<null>".
    EXPECT_EQ("", Utf8(buffer->get_text())) << "nothing received yet";
}

TEST(ScriptApiWebRequestIntegration, ACoroutineDownloadsItsConfigurationWithWWWAndPostsAFormThroughThePlayerLoop)
{
    RequestScope host;
    const PlayerLoopServices savedServices = GetPlayerLoopServices();
    // Works on a copy, so only executeMainThreadJobs changes and every other service keeps running
    // as before.
    PlayerLoopServices services = savedServices;
    services.executeMainThreadJobs = [] {
        if (HasBackgroundWorker())
            GetBackgroundWorker().RunMainThreadCallbacks();
    };
    SetPlayerLoopServices(services);

    // A 1 MB JSON configuration.
    std::string json = "{\"tables\":[";
    // Stops within 64 bytes of 1,048,576. An entry with a five-digit id takes 30 bytes, so the
    // last one and the closing "]}" still fit under 1 MB.
    for (int i = 0; json.size() < (1u << 20) - 64; ++i)
        json += (i > 0 ? ",{\"id\":" : "{\"id\":") + std::to_string(i) + ",\"blinds\":\"10/20\"}";
    json += "]}";
    testing_http::HttpFixture server;
    server.Handle("/config.json", [json](const testing_http::HttpRequest&) {
        testing_http::HttpResponse response;
        response.headers = "Content-Type: application/json; charset=utf-8\r\n";
        response.body = json;
        return response;
    });
    server.Handle("/join", [](const testing_http::HttpRequest& request) {
        testing_http::HttpResponse response;
        // Sends the posted body back, so the coroutine's answer shows exactly what the server
        // received.
        response.body = "joined " + request.body;
        return response;
    });

    Session session;
    session.configUrl = server.Url("/config.json");
    session.postUrl = server.Url("/join");
    s_Session = &session;
    host.Add(StartUpClass());
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // The deadline is in real time: a transfer that hangs ends in the failed assertion below
    // instead of an endless loop.
    while (!session.finished && std::chrono::steady_clock::now() < until)
    {
        host.Frame(0.02);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    // Cleared, and the services put back, before the first ASSERT, because a failing ASSERT leaves
    // the function at once.
    s_Session = nullptr;
    SetPlayerLoopServices(savedServices);

    ASSERT_TRUE(session.finished) << session.resumes << " " << session.configDone << " " << session.configLength << " " << session.postDone << " " << server.RequestCount();
    EXPECT_EQ(1, session.resumes);
    EXPECT_TRUE(session.configDone) << "resumed only once the download was done";
    EXPECT_EQ(json.size(), session.configLength);
    EXPECT_EQ("{\"tables\":[{", session.configHead);
    EXPECT_TRUE(session.postDone);
    EXPECT_EQ("", session.postError);
    EXPECT_EQ("joined player=ann&chips=1500", session.answer);
    const std::vector<testing_http::HttpRequest> requests = server.Requests();
    // The download comes first and the post second, so index 1 below is the form.
    ASSERT_EQ(2u, requests.size());
    for (const testing_http::HttpRequest& r : requests)
        EXPECT_TRUE(r.HasHeader("X-Orvex-Version")) << r.path;
    EXPECT_EQ("application/x-www-form-urlencoded", requests[1].Header("Content-Type"));
}
