// The legacy web request and ping calls over a stand-in request and echo service.
#include "artifacts/generated/common/runtime/BindingsTestSupport.h"

#include "artifacts/generated/common/runtime/LegacyWebRequest.h"
#include "Runtime/Images/ImageFileLoading.h"
#include "Runtime/Images/Testing/ImageTestFiles.h"
#include "Runtime/Textures/Texture2D.h"

using namespace bindingstest;

namespace wwwbindingstests
{
// A request whose state the test sets through public fields, so that a download can be unfinished,
// finished or cached on demand.
class FakeRequest : public LegacyWebRequest
{
public:
    std::string data;
    bool finished = false;
    const char* error = nullptr;
    int32_t type = 0;
    // Points to the counter that outlives the request; it must be set before Release, which writes
    // through it without a test.
    int32_t* releases = nullptr;

    const uint8_t* GetData() const override { return reinterpret_cast<const uint8_t*>(data.data()); }
    size_t GetDataSize() const override { return data.size(); }
    bool IsDownloadFinished() const override { return finished; }
    // An error also ends the request, although IsDownloadFinished stays false then.
    bool IsDone() const override { return finished || error != nullptr; }
    float GetProgress() const override { return finished ? 1.0f : 0.5f; }
    const char* GetError() const override { return error; }
    core::string GetResponseHeaders() const override { return core::string("Status: HTTP/1.1 200 OK\n"); }
    int32_t GetType() const override { return type; }
    // Counts first, since the members are gone after the delete. Pointers a test still holds are
    // invalid from here on.
    void Release(bool) override { ++*releases; delete this; }
};

// What the factory was given and the request it returned, for the test to inspect.
struct Made
{
    std::string url;
    int32_t length;
    WebRequestHeaders headers;
    FakeRequest* request;
};
// Overwritten by each MakeFake call, so a test reads it right after its InitWWW.
Made& LastMade()
{
    static Made made;
    return made;
}
// Runs on across tests, which is why they compare with a count taken beforehand and not with a
// fixed number.
int32_t& Releases()
{
    static int32_t count = 0;
    return count;
}

// Has the factory's signature and ignores the post data itself, recording just its length. The
// script object owns the request that is returned.
LegacyWebRequest* MakeFake(const core::string& url, const void*, int32_t length, const WebRequestHeaders& headers)
{
    FakeRequest* request = new FakeRequest();
    request->releases = &Releases();
    LastMade() = Made{ url.c_str(), length, headers, request };
    return request;
}

// Builds a script string array in the order given; an empty list gives an empty array.
ScriptRef<ScriptArray> Strings(std::initializer_list<const char*> texts)
{
    ScriptRef<ScriptArray> array = ScriptArrayNew(ScriptGetCorlibClasses().string, texts.size());
    size_t i = 0;
    for (const char* text : texts)
        SetScriptingArrayElement(array.Get(), i++, ScriptStringNew(text).Get());
    return array;
}
} // namespace wwwbindingstests

using namespace wwwbindingstests;

// Follows one request from creation through completion to disposal, checking what the script sees
// at each stage.
TEST(WWWBindings, RequestsHeadersAndBytes)
{
    BindingsScope host;
    // The factory is a global, so the previous one is kept and put back at the end.
    const LegacyWebRequestFactory saved = GetLegacyWebRequestFactory();
    SetLegacyWebRequestFactory(&MakeFake);
    auto init = Resolve<void(ScriptObject*, ScriptString*, ScriptArray*, ScriptArray*)>(
        "OrvexEngine.WWW::InitWWW(System.String,System.Byte[],System.String[])");
    auto destroy = Resolve<void(ScriptObject*, int32_t)>("OrvexEngine.WWW::DestroyWWW(System.Boolean)");
    auto bytes = Resolve<ScriptObject*(ScriptObject*)>("OrvexEngine.WWW::get_bytes()");
    auto error = Resolve<ScriptString*(ScriptObject*)>("OrvexEngine.WWW::get_error()");
    auto isDone = Resolve<int32_t(ScriptObject*)>("OrvexEngine.WWW::get_isDone()");
    ScriptRef<ScriptObject> www = ScriptObjectNew(EngineClass("WWW"));

    // Seven elements make three pairs and a lone key. "Accept" appears twice, so two entries
    // remain, with the later value "b".
    ScriptRef<ScriptArray> headers = Strings({ "Accept", "a", "X-Key", "1", "Accept", "b", "Odd" });
    init(www.Get(), ScriptStringNew("http://127.0.0.1/config").Get(), nullptr, headers.Get());
    EXPECT_EQ("http://127.0.0.1/config", LastMade().url);
    EXPECT_EQ(-1, LastMade().length); // no post data
    ASSERT_EQ(2u, LastMade().headers.size()); // the odd third pair's key is ignored
    EXPECT_STREQ("b", LastMade().headers[core::string("Accept")].c_str());
    // Borrowed: the script object owns the request, and this pointer is good until the destroy
    // call below.
    FakeRequest* request = LastMade().request;

    ScriptRef<ScriptObject> early = Adopt(bytes(www.Get()));
    ASSERT_TRUE(early); // before completion: an empty array, not null
    EXPECT_EQ(0u, ScriptArrayLength(static_cast<ScriptArray*>(early.Get())));
    EXPECT_EQ(0, isDone(www.Get()));
    EXPECT_EQ(nullptr, error(www.Get()));

    // Changing the fields plays the part of the network: the same object now returns the 7 bytes
    // of "payload".
    request->data = "payload";
    request->finished = true;
    ScriptRef<ScriptObject> done = Adopt(bytes(www.Get()));
    ASSERT_EQ(7u, ScriptArrayLength(static_cast<ScriptArray*>(done.Get())));
    EXPECT_EQ('p', static_cast<ScriptArray*>(done.Get())->At<char>(0));

    // The data is still there and finished, so the null result comes from the type check alone.
    request->type = LegacyWebRequest::kCachedRequest;
    {
        LogCapture log;
        EXPECT_EQ(nullptr, bytes(www.Get()));
        EXPECT_TRUE(log.Contains("WWWCached data can only be accessed using the assetBundle property!"));
    }

    // Taken before the first destroy; the second one must leave the count at before + 1.
    const int32_t before = Releases();
    destroy(www.Get(), 1);
    EXPECT_EQ(before + 1, Releases());
    destroy(www.Get(), 1); // nothing left
    EXPECT_EQ(before + 1, Releases());
    // The disposed object still exists as a script object, but its request field is null, so the
    // property raises.
    const Raised r = Catch([&] { isDone(www.Get()); });
    EXPECT_EQ("System.NullReferenceException", r.className);
    EXPECT_EQ("WWW class has already been disposed.", r.message);
    SetLegacyWebRequestFactory(saved);
}

// Checks the two owners of a ping record, the script object and the service, by disposing the
// script's side first.
TEST(PingBindings, TimeBeforeTheAnswerAndAfterDisposal)
{
    BindingsScope host;
    // Static, so that the lambda needs no capture and can convert to a plain function pointer.
    static PingRecord* s_Running = nullptr;
    SetPingService([](PingRecord* record) {
        // Without this reference DestroyPing would free the record that the test still uses
        // afterwards.
        record->Retain();
        s_Running = record;
    });
    auto construct = Resolve<void(ScriptObject*, ScriptString*)>("OrvexEngine.Ping::.ctor(System.String)");
    auto destroy = Resolve<void(ScriptObject*)>("OrvexEngine.Ping::DestroyPing()");
    auto isDone = Resolve<int32_t(ScriptObject*)>("OrvexEngine.Ping::get_isDone()");
    auto time = Resolve<int32_t(ScriptObject*)>("OrvexEngine.Ping::get_time()");
    ScriptRef<ScriptObject> ping = ScriptObjectNew(EngineClass("Ping"));
    construct(ping.Get(), ScriptStringNew("127.0.0.1").Get());
    ASSERT_NE(nullptr, s_Running);
    EXPECT_STREQ("127.0.0.1", s_Running->GetAddress().c_str());
    // -1 is the time before an answer has come, and asking for it raises nothing.
    EXPECT_EQ(-1, time(ping.Get()));
    EXPECT_EQ(0, isDone(ping.Get()));
    // The answer goes straight into the shared record, so the script object sees 12 without
    // another call to the service.
    s_Running->SetAnswer(12);
    EXPECT_EQ(12, time(ping.Get()));
    EXPECT_EQ(1, isDone(ping.Get()));
    destroy(ping.Get());
    // After disposal the two properties differ: one answers 0, the other raises.
    EXPECT_EQ(0, isDone(ping.Get()));
    // get_pingTime passes no message of its own to RequireNativePointer, so the default text
    // appears.
    EXPECT_EQ("GetRef", Catch([&] { time(ping.Get()); }).message);
    s_Running->Release(); // the service's reference is the last
    s_Running = nullptr;
    // The lambda writes to this test's static pointer, so it is removed before other tests create
    // pings.
    SetPingService(nullptr);
}

// Takes one request through four states: downloading, finished, finished with bytes that are no
// image, and cached.
TEST(WWWBindings, TexturesFromTheReceivedBytes)
{
    BindingsScope host;
    const LegacyWebRequestFactory saved = GetLegacyWebRequestFactory();
    SetLegacyWebRequestFactory(&MakeFake);
    auto init = Resolve<void(ScriptObject*, ScriptString*, ScriptArray*, ScriptArray*)>(
        "OrvexEngine.WWW::InitWWW(System.String,System.Byte[],System.String[])");
    auto destroy = Resolve<void(ScriptObject*, int32_t)>("OrvexEngine.WWW::DestroyWWW(System.Boolean)");
    auto getTexture = Resolve<ScriptObject*(ScriptObject*, int32_t)>("OrvexEngine.WWW::GetTexture(System.Boolean)");
    auto loadInto = Resolve<void(ScriptObject*, ScriptObject*)>("OrvexEngine.WWW::LoadImageIntoTexture(OrvexEngine.Texture2D)");
    ScriptRef<ScriptObject> www = ScriptObjectNew(EngineClass("WWW"));
    init(www.Get(), ScriptStringNew("http://127.0.0.1/photo.png").Get(), nullptr, Strings({}).Get());
    FakeRequest* request = LastMade().request;
    // The image bytes are present from the start, so the placeholder below shows that the finished
    // flag decides and not the data.
    const std::vector<uint8_t> png = imagetest::MakeQuadPng();
    request->data.assign(png.begin(), png.end());

    // Instance IDs of the textures made, for the clean-up at the end; releasing the script
    // references is not relied on to destroy them.
    std::vector<int32_t> made;
    {
        // Still downloading: the placeholder.
        ScriptRef<ScriptObject> early = Adopt(getTexture(www.Get(), 0));
        ASSERT_TRUE(early);
        EXPECT_EQ(EngineClass("Texture2D"), early->m_Class);
        Texture2D* texture = OptionalNative<Texture2D>(early.Get());
        ASSERT_NE(nullptr, texture);
        made.push_back(texture->GetInstanceID());
        // The placeholder is 8 texels wide and the test image 2, so the width tells which of them
        // was loaded.
        EXPECT_EQ(8, texture->GetDataWidth());
        EXPECT_EQ(3, texture->GetTextureFormat());

        // LoadImageIntoTexture before completion leaves the texture alone.
        loadInto(www.Get(), early.Get());
        // Still 8: the call returned before touching the texture.
        EXPECT_EQ(8, texture->GetDataWidth());

        request->finished = true;
        loadInto(www.Get(), early.Get());
        EXPECT_EQ(2, texture->GetDataWidth());
        // The format went from 3 to 5 with the load. As 3 lies outside 10 to 12, the image was not
        // compressed.
        EXPECT_EQ(5, texture->GetTextureFormat());
        EXPECT_TRUE(texture->IsReadable());
        // With the download finished the texture argument is reached, so null raises now.
        EXPECT_EQ("System.NullReferenceException", Catch([&] { loadInto(www.Get(), nullptr); }).className);
    }
    {
        // Finished, marked non-readable.
        ScriptRef<ScriptObject> done = Adopt(getTexture(www.Get(), 1));
        Texture2D* texture = OptionalNative<Texture2D>(done.Get());
        ASSERT_NE(nullptr, texture);
        made.push_back(texture->GetInstanceID());
        EXPECT_EQ(2, texture->GetDataWidth());
        EXPECT_EQ(2, texture->GetDataHeight());
        // The second argument of GetTexture was 1, and the pixels can no longer be read
        // afterwards.
        EXPECT_FALSE(texture->IsReadable());
    }
    {
        // Bytes that are no image: the placeholder, readable.
        request->data = "<html>not found</html>";
        ScriptRef<ScriptObject> wrong = Adopt(getTexture(www.Get(), 0));
        Texture2D* texture = OptionalNative<Texture2D>(wrong.Get());
        ASSERT_NE(nullptr, texture);
        made.push_back(texture->GetInstanceID());
        ASSERT_EQ(8, texture->GetDataWidth());
        // Compares the pixels as well, since the width alone would not prove that the
        // placeholder's content was uploaded.
        EXPECT_EQ(0, std::memcmp(kPlaceholderImageRGB24, texture->GetRawImageData(0), sizeof(kPlaceholderImageRGB24)));
    }
    request->type = LegacyWebRequest::kCachedRequest;
    {
        LogCapture log;
        EXPECT_EQ(nullptr, getTexture(www.Get(), 0));
        // The cached check comes before the texture is looked at, which is why null is accepted
        // here.
        loadInto(www.Get(), nullptr); // logs, raises nothing
        // One message comes from GetTexture and one from LoadImageIntoTexture.
        EXPECT_EQ(2u, log.Count("WWWCached data can only be accessed using the assetBundle property!"));
    }
    // Frees the request, so the local pointer must not be used below.
    destroy(www.Get(), 1);
    EXPECT_EQ("WWW class has already been disposed.", Catch([&] { getTexture(www.Get(), 0); }).message);
    // Looked up by ID because a texture may already be gone, in which case the lookup gives null
    // and is skipped.
    for (int32_t id : made)
        if (Object* object = Object::IDToPointer(id))
            DestroyObjectHighLevel(object, true);
    SetLegacyWebRequestFactory(saved);
}
