// The script side's web requests, handlers and asynchronous operations as their internal calls
// see them: configuration only before sending (each refusal with its own text, nothing
// changed), the header refusals, creation without the module, destruction in any order, the
// handlers' payload rules and the operation's priority and release.
#include "Runtime/Bindings/BindingsTestSupport.h"

#include "Runtime/Mono/Coroutine.h"
#include "Runtime/Serialize/AsyncOperation.h"
#include "Runtime/WebRequest/Testing/FakeWebConnection.h"
#include "Runtime/WebRequest/Testing/WebRequestTestSupport.h"
#include "Runtime/WebRequest/WebRequestModule.h"

#include <cstring>
#include <functional>
#include <string>

using namespace bindingstest;

namespace webrequestbindingstests
{
const char* const kNetworking = "OrvexEngine.Networking";

ScriptRef<ScriptObject> NewManaged(const char* nameSpace, const char* name)
{
    ScriptClass* klass = ScriptClassFromName(GetEngineScriptImage(), nameSpace, name);
    EXPECT_NE(nullptr, klass) << name;
    return ScriptObjectNew(klass);
}

// Each pointer is looked up by its full managed signature when the struct is built, and the tests
// build it after their BindingsScope. The name is just a string, so the C++ signature beside it
// has to be kept in step with the binding by hand.
struct RequestCalls
{
    void (*create)(ScriptObject*) = Resolve<void(ScriptObject*)>("OrvexEngine.Networking.OrvexWebRequest::InternalCreate()");
    void (*destroy)(ScriptObject*) = Resolve<void(ScriptObject*)>("OrvexEngine.Networking.OrvexWebRequest::InternalDestroy()");
    // Returns a reference the caller owns, as do the getters below that return objects or strings;
    // the tests adopt each result so that it is released.
    ScriptObject* (*begin)(ScriptObject*) = Resolve<ScriptObject*(ScriptObject*)>("OrvexEngine.Networking.OrvexWebRequest::InternalBegin()");
    void (*setUrl)(ScriptObject*, ScriptString*) = Resolve<void(ScriptObject*, ScriptString*)>("OrvexEngine.Networking.OrvexWebRequest::InternalSetUrl(System.String)");
    void (*setMethod)(ScriptObject*, int32_t) = Resolve<void(ScriptObject*, int32_t)>(
        "OrvexEngine.Networking.OrvexWebRequest::InternalSetMethod(OrvexEngine.Networking.OrvexWebRequest/OrvexWebRequestMethod)");
    void (*setCustomMethod)(ScriptObject*, ScriptString*) =
        Resolve<void(ScriptObject*, ScriptString*)>("OrvexEngine.Networking.OrvexWebRequest::InternalSetCustomMethod(System.String)");
    void (*setHeader)(ScriptObject*, ScriptString*, ScriptString*) =
        Resolve<void(ScriptObject*, ScriptString*, ScriptString*)>("OrvexEngine.Networking.OrvexWebRequest::InternalSetRequestHeader(System.String,System.String)");
    ScriptString* (*getError)(ScriptObject*) = Resolve<ScriptString*(ScriptObject*)>("OrvexEngine.Networking.OrvexWebRequest::get_error()");
    void (*setUpload)(ScriptObject*, ScriptObject*) =
        Resolve<void(ScriptObject*, ScriptObject*)>("OrvexEngine.Networking.OrvexWebRequest::set_uploadHandler(OrvexEngine.Networking.UploadHandler)");
    void (*setDownload)(ScriptObject*, ScriptObject*) =
        Resolve<void(ScriptObject*, ScriptObject*)>("OrvexEngine.Networking.OrvexWebRequest::set_downloadHandler(OrvexEngine.Networking.DownloadHandler)");
    ScriptObject* (*getDownload)(ScriptObject*) = Resolve<ScriptObject*(ScriptObject*)>("OrvexEngine.Networking.OrvexWebRequest::get_downloadHandler()");
    ScriptObject* (*getUpload)(ScriptObject*) = Resolve<ScriptObject*(ScriptObject*)>("OrvexEngine.Networking.OrvexWebRequest::GetUploadHandler()");
    void (*createBuffer)(ScriptObject*) = Resolve<void(ScriptObject*)>("OrvexEngine.Networking.DownloadHandler::InternalCreateBuffer()");
    void (*destroyDownload)(ScriptObject*) = Resolve<void(ScriptObject*)>("OrvexEngine.Networking.DownloadHandler::InternalDestroy()");
    void (*createRaw)(ScriptObject*, ScriptArray*) = Resolve<void(ScriptObject*, ScriptArray*)>("OrvexEngine.Networking.UploadHandler::InternalCreateRaw(System.Byte[])");
    void (*destroyUpload)(ScriptObject*) = Resolve<void(ScriptObject*)>("OrvexEngine.Networking.UploadHandler::InternalDestroy()");
    ScriptString* (*getText)(ScriptObject*) = Resolve<ScriptString*(ScriptObject*)>("OrvexEngine.Networking.DownloadHandlerBuffer::InternalGetText()");
    ScriptObject* (*getData)(ScriptObject*) = Resolve<ScriptObject*(ScriptObject*)>("OrvexEngine.Networking.DownloadHandlerBuffer::InternalGetData()");
};

ScriptRef<ScriptString> Text(const char* utf8) { return NewScriptingString(utf8); }
// The field is untyped and the cast unchecked, so this is only for managed objects whose native
// side is an OrvexWebRequest.
OrvexWebRequest* NativeRequest(ScriptObject* managed) { return static_cast<OrvexWebRequest*>(GetNativePointerField(managed)); }

// Counts its notices and its destruction, to show each native object goes exactly once.
struct Counters
{
    int aborted = 0;
    int destroyed = 0;
};
// Takes the place of the handler that InternalCreateBuffer would attach. It writes to the counters
// even from its destructor, so they have to outlive the last reference to it.
class CountingDownload : public DownloadHandlerBuffer
{
public:
    explicit CountingDownload(Counters& counters) : m_Counters(counters) {}
    void OnAbort() override { ++m_Counters.aborted; }

protected:
    // Protected, so test code can't delete the handler directly; it goes when its last holder lets
    // go.
    ~CountingDownload() override { ++m_Counters.destroyed; }

private:
    Counters& m_Counters;
};
class CountingUpload : public UploadHandlerRaw
{
public:
    explicit CountingUpload(Counters& counters) : UploadHandlerRaw("x", 1), m_Counters(counters) {}

protected:
    ~CountingUpload() override { ++m_Counters.destroyed; }

private:
    Counters& m_Counters;
};

webrequesttest::FakeAnswer AnswerOk(const webrequesttest::FakeRequest&)
{
    webrequesttest::FakeAnswer answer;
    answer.chunks = { "ok" };
    return answer;
}
} // namespace webrequestbindingstests

using namespace webrequestbindingstests;

TEST(WebRequestBindings, ASentRequestRefusesEveryChangeWithItsOwnTextAndKeepsItsSettings)
{
    BindingsScope host;
    webrequesttest::FakeWebConnection connection(&AnswerOk);
    webrequesttest::WebRequestModuleScope module;
    RequestCalls c;
    ScriptRef<ScriptObject> request = NewManaged(kNetworking, "OrvexWebRequest");
    ScriptRef<ScriptObject> download = NewManaged(kNetworking, "DownloadHandler");
    ScriptRef<ScriptObject> upload = NewManaged(kNetworking, "UploadHandler");
    c.create(request.Get());
    c.createBuffer(download.Get());
    // Null is a valid payload here and gives an empty handler, so there is something to offer the
    // sent request below.
    c.createRaw(upload.Get(), nullptr);
    // This URL and header are the settings that the refused changes further down must leave alone.
    c.setUrl(request.Get(), Text("http://fake/first").Get());
    c.setHeader(request.Get(), Text("X-Table").Get(), Text("seven").Get());
    EXPECT_EQ("<null>", AdoptString(c.getError(request.Get()))) << "no error before sending";
    // From here on the request counts as sent; it is run to completion only after the refusals are
    // checked.
    ScriptRef<ScriptObject> operation = Adopt(c.begin(request.Get()));
    ASSERT_TRUE(operation);
    EXPECT_EQ(EngineClass("AsyncOperation"), operation->GetClass());

    struct Case
    {
        const char* call;
        std::function<void()> run;
        const char* text;
    };
    // Each row but the last tries a value that would show if it got through: the second URL, eight
    // instead of seven, the PATCH method, handlers where there are none. The checks after the loop
    // look for exactly these.
    const Case cases[] = {
        { "url", [&] { c.setUrl(request.Get(), Text("http://fake/second").Get()); }, "OrvexWebRequest has already been sent and its URL cannot be altered" },
        { "header", [&] { c.setHeader(request.Get(), Text("X-Table").Get(), Text("eight").Get()); },
          "OrvexWebRequest has already been sent and its request headers cannot be altered" },
        { "method", [&] { c.setMethod(request.Get(), 1); }, "OrvexWebRequest has already been sent and its request method can no longer be altered" },
        { "custom method", [&] { c.setCustomMethod(request.Get(), Text("PATCH").Get()); },
          "OrvexWebRequest has already been sent and its request method can no longer be altered" },
        { "upload", [&] { c.setUpload(request.Get(), upload.Get()); }, "OrvexWebRequest has already been sent; cannot modify the upload handler" },
        { "download", [&] { c.setDownload(request.Get(), download.Get()); }, "OrvexWebRequest has already been sent; cannot modify the download handler" },
        { "begin", [&] { ScriptRef<ScriptObject> again = Adopt(c.begin(request.Get())); }, "OrvexWebRequest has already been sent; cannot begin sending the request again" },
    };
    for (const Case& row : cases)
    {
        SCOPED_TRACE(row.call);
        const Raised raised = Catch(row.run);
        EXPECT_TRUE(raised.raised);
        EXPECT_EQ("System.InvalidOperationException", raised.className);
        EXPECT_EQ(row.text, raised.message);
    }
    const OrvexWebRequest* native = NativeRequest(request.Get());
    EXPECT_EQ("http://fake/first", std::string(native->GetUrl().c_str()));
    EXPECT_EQ("seven", std::string(native->GetRequestHeaders().FindHeader(core::string("X-Table"))->c_str()));
    EXPECT_EQ(kWebRequestMethodGET, native->GetMethod());
    // Both handlers exist but were never attached before sending, so null means that the late
    // attempts had no effect.
    EXPECT_EQ(nullptr, native->GetUploadHandler());
    EXPECT_EQ(nullptr, native->GetDownloadHandler());
    // Completes the request first, so the destroy below doesn't end one that is still in flight.
    EXPECT_TRUE(webrequesttest::RunToCompletion(NativeRequest(request.Get())));
    c.destroy(request.Get());
    c.destroyDownload(download.Get());
    c.destroyUpload(upload.Get());
}

TEST(WebRequestBindings, HeadersTheRequestRefusesRaiseTheirErrorText)
{
    BindingsScope host;
    webrequesttest::WebRequestModuleScope module;
    RequestCalls c;
    // This request is never sent: headers are judged when they are set, so no URL or connection is
    // needed.
    ScriptRef<ScriptObject> request = NewManaged(kNetworking, "OrvexWebRequest");
    c.create(request.Get());
    struct Case
    {
        const char* name;
        const char* text;
    };
    // The second name is in lower case, so the match can't depend on the usual capitals. An empty
    // name gets the text for invalid characters, not the one for reserved headers.
    const Case cases[] = {
        { "Content-Length", "Cannot override system-specified headers" },
        { "sec-websocket-key", "Cannot override system-specified headers" },
        { "X-Orvex-Version", "Cannot override system-specified headers" },
        { "", "Header name contains invalid characters" },
    };
    for (const Case& row : cases)
    {
        SCOPED_TRACE(row.name);
        const Raised raised = Catch([&] { c.setHeader(request.Get(), Text(row.name).Get(), Text("v").Get()); });
        EXPECT_EQ("System.InvalidOperationException", raised.className);
        EXPECT_EQ(row.text, raised.message);
    }
    // Size zero after four refusals: none of the names was stored before its error was raised.
    EXPECT_EQ(0u, NativeRequest(request.Get())->GetRequestHeaders().Size());
    c.destroy(request.Get());
}

TEST(WebRequestBindings, WithoutTheModuleARequestIsNeverMadeAndEveryCallSaysItIsDestroyed)
{
    BindingsScope host;
    // A module left running by an earlier test would make the create below succeed, so the test
    // stops here if there is one.
    ASSERT_FALSE(IsWebRequestModuleInitialized());
    RequestCalls c;
    ScriptRef<ScriptObject> request = NewManaged(kNetworking, "OrvexWebRequest");
    {
        LogCapture log;
        // Failure to create is reported through the log; no exception is raised, and the managed
        // object is left without a native side.
        c.create(request.Get());
        EXPECT_TRUE(log.Contains("Cannot create web request without initializing the system"));
        // ASSERT here, because the loop below checks nothing if no entry has this message.
        ASSERT_TRUE(log.Contains("Unable to initialize OrvexWebRequest"));
        for (const CapturedLog& entry : log.Entries())
            if (entry.message == "Unable to initialize OrvexWebRequest")
            {
                EXPECT_EQ(0x11u, entry.mode);
            }
    }
    const Raised raised = Catch([&] { ScriptRef<ScriptString> error = ScriptRef<ScriptString>::Adopt(c.getError(request.Get())); });
    EXPECT_EQ("System.NullReferenceException", raised.className);
    EXPECT_EQ("OrvexWebRequest has already been destroyed", raised.message);
    c.destroy(request.Get()); // nothing to destroy: no effect
}

TEST(WebRequestBindings, RequestAndHandlersGoInEitherOrderAndEachNativeObjectOnce)
{
    BindingsScope host;
    webrequesttest::WebRequestModuleScope module;
    RequestCalls c;
    // Both passes build the same set of objects; only the order of release differs.
    for (const bool requestFirst : { true, false })
    {
        SCOPED_TRACE(requestFirst ? "request first" : "handlers first");
        Counters downloadCounters, uploadCounters;
        ScriptRef<ScriptObject> request = NewManaged(kNetworking, "OrvexWebRequest");
        ScriptRef<ScriptObject> download = NewManaged(kNetworking, "DownloadHandlerBuffer");
        ScriptRef<ScriptObject> upload = NewManaged(kNetworking, "UploadHandlerRaw");
        c.create(request.Get());
        // The handlers' script objects own counting native handlers, attached as the create
        // calls attach theirs.
        CountingDownload* nativeDownload = new CountingDownload(downloadCounters);
        // The link goes both ways: the managed field leads to the native handler, and
        // SetScriptObject lets a getter on the request find the managed object again, which the
        // checks on getDownload and getUpload rely on.
        SetNativePointerField(download.Get(), nativeDownload);
        nativeDownload->SetScriptObject(download.Get());
        CountingUpload* nativeUpload = new CountingUpload(uploadCounters);
        SetNativePointerField(upload.Get(), nativeUpload);
        nativeUpload->SetScriptObject(upload.Get());
        // From here each handler has two holders, its script object and the request, and goes only
        // when both have let go.
        c.setDownload(request.Get(), download.Get());
        c.setUpload(request.Get(), upload.Get());
        EXPECT_EQ(download.Get(), Adopt(c.getDownload(request.Get())).Get());
        EXPECT_EQ(upload.Get(), Adopt(c.getUpload(request.Get())).Get());
        // Counted while this request is alive, so live - 1 is expected once it is destroyed,
        // whatever else is alive.
        const size_t live = GetLiveWebRequestCount();
        if (requestFirst)
        {
            c.destroy(request.Get());
            EXPECT_EQ(live - 1, GetLiveWebRequestCount());
            // Kept for comparison instead of expecting an exact number: one notice or more is
            // fine, but the second destroy must add none.
            const int notices = downloadCounters.aborted;
            EXPECT_GE(notices, 1) << "the download handler hears the request end";
            c.destroy(request.Get());
            EXPECT_EQ(notices, downloadCounters.aborted) << "a second destroy ends nothing more";
            // The script object still holds the handler, so the end of the request must not
            // destroy it.
            EXPECT_EQ(0, downloadCounters.destroyed);
            c.destroyDownload(download.Get());
            c.destroyUpload(upload.Get());
        }
        else
        {
            c.destroyDownload(download.Get());
            c.destroyUpload(upload.Get());
            EXPECT_EQ(0, downloadCounters.destroyed) << "the request still holds it";
            // The request still holds the native handler, but its managed side is gone, so the
            // getter raises an exception instead of handing back an object.
            const Raised raised = Catch([&] { Adopt(c.getDownload(request.Get())); });
            EXPECT_EQ("System.NullReferenceException", raised.className);
            EXPECT_EQ("DownloadHandler has already been destroyed", raised.message);
            const Raised uploadRaised = Catch([&] { Adopt(c.getUpload(request.Get())); });
            EXPECT_EQ("UploadHandler has already been destroyed", uploadRaised.message);
            c.destroy(request.Get());
        }
        // In both orders these are second calls, for handlers whose script objects have already
        // let go. They must have no effect, or the counts below would pass 1.
        c.destroyDownload(download.Get());
        c.destroyUpload(upload.Get());
        EXPECT_EQ(1, downloadCounters.destroyed);
        EXPECT_EQ(1, uploadCounters.destroyed);
        EXPECT_EQ(live - 1, GetLiveWebRequestCount());
    }
}

TEST(WebRequestBindings, HandlersKeepTheBytesTheyAreGivenOrReceived)
{
    BindingsScope host;
    // No module scope is opened here: creating handlers and moving their bytes doesn't need the
    // web request module.
    RequestCalls c;
    ScriptRef<ScriptObject> upload = NewManaged(kNetworking, "UploadHandlerRaw");
    // Zero length and null are different cases: the empty array is refused, while null, further
    // down, gives a handler of length 0.
    ScriptRef<ScriptArray> empty = ScriptArrayNew(ScriptGetCorlibClasses().byte, 0);
    const Raised raised = Catch([&] { c.createRaw(upload.Get(), empty.Get()); });
    EXPECT_EQ("System.ArgumentException", raised.className);
    EXPECT_EQ("Cannot create a data handler without payload data", raised.message);
    EXPECT_EQ(nullptr, GetNativePointerField(upload.Get())) << "nothing was made";
    c.createRaw(upload.Get(), nullptr);
    ASSERT_NE(nullptr, GetNativePointerField(upload.Get()));
    EXPECT_EQ(0u, static_cast<UploadHandlerRaw*>(GetNativePointerField(upload.Get()))->GetLength());
    c.destroyUpload(upload.Get());
    // The second call must have no effect, since script code may destroy a handler more than once.
    c.destroyUpload(upload.Get());

    ScriptRef<ScriptObject> download = NewManaged(kNetworking, "DownloadHandlerBuffer");
    c.createBuffer(download.Get());
    // Before any data arrives the text is an empty string, not null, which AdoptString would show
    // differently.
    EXPECT_EQ("", AdoptString(c.getText(download.Get())));
    ScriptRef<ScriptObject> none = Adopt(c.getData(download.Get()));
    EXPECT_EQ(0u, GetScriptingArrayLength(static_cast<ScriptArray*>(none.Get())));
    DownloadHandler* native = static_cast<DownloadHandler*>(GetNativePointerField(download.Get()));
    // The last three bytes are the euro sign in UTF-8, so the text has 14 bytes but 12 characters.
    const char body[] = "pot: 1,200 \xE2\x82\xAC";
    native->ReceiveData(body, uint32_t(sizeof(body) - 1));
    EXPECT_EQ(body, AdoptString(c.getText(download.Get())));
    ScriptRef<ScriptObject> bytes = Adopt(c.getData(download.Get()));
    ScriptArray* array = static_cast<ScriptArray*>(bytes.Get());
    ASSERT_EQ(sizeof(body) - 1, GetScriptingArrayLength(array));
    EXPECT_EQ(0, std::memcmp(body, array->Elements(), sizeof(body) - 1));
    c.destroyDownload(download.Get());
    const Raised destroyed = Catch([&] { Adopt(c.getData(download.Get())); });
    // After destruction the call raises an exception instead of returning an empty array, so a
    // handler without data and a handler that is gone can be told apart.
    EXPECT_EQ("DownloadHandlerBuffer has already been destroyed", destroyed.message);
}

namespace webrequestbindingstests
{
// A minimal operation that never completes. It stores the priority it is given without checking
// it, so the refusal of negative values has to come from the binding.
class PriorityOperation : public AsyncOperation
{
public:
    bool IsDone() const override { return false; }
    int32_t GetPriority() const override { return m_Priority; }
    void SetPriority(int32_t priority) override { m_Priority = priority; }

private:
    // Starts at neither 0 nor a negative number, so reading 0 later shows that the setter really
    // wrote it.
    int32_t m_Priority = 5;
};
} // namespace webrequestbindingstests

TEST(WebRequestBindings, AnOperationRefusesANegativePriorityAndIsReleasedOnce)
{
    BindingsScope host;
    auto setPriority = Resolve<void(ScriptObject*, int32_t)>("OrvexEngine.AsyncOperation::set_priority(System.Int32)");
    auto getPriority = Resolve<int32_t(ScriptObject*)>("OrvexEngine.AsyncOperation::get_priority()");
    auto destroy = Resolve<void(ScriptObject*)>("OrvexEngine.AsyncOperation::InternalDestroy()");
    auto isDone = Resolve<int32_t(ScriptObject*)>("OrvexEngine.AsyncOperation::get_isDone()");
    PriorityOperation* native = new PriorityOperation();
    native->Retain(); // the test's own, to watch the count
    ScriptRef<ScriptObject> operation = Adopt(ReturnAsyncOperation(native));
    {
        LogCapture log;
        // A negative value raises no exception: the call logs a message and stores 0, so the
        // priority goes from 5 to 0.
        setPriority(operation.Get(), -3);
        EXPECT_TRUE(log.Contains("Priority can't be set to negative value"));
    }
    EXPECT_EQ(0, getPriority(operation.Get()));
    // Two holds: the test's own and the managed operation's.
    EXPECT_EQ(2, native->GetRefCount());
    destroy(operation.Get());
    destroy(operation.Get());
    EXPECT_EQ(1, native->GetRefCount()) << "one release for the managed operation, not one per call";
    // get_isDone needs the native operation, which the managed side has given up, so it raises an
    // exception.
    const Raised raised = Catch([&] { isDone(operation.Get()); });
    EXPECT_EQ("GetRef", raised.message);
    operation = ScriptRef<ScriptObject>(); // its finalizer finds nothing left to release
    EXPECT_EQ(1, native->GetRefCount());
    // Gives back the test's own hold, the last one left.
    native->Release();
}
