// The legacy web request and ping calls: WWW over the web request module with a stand-in
// connection, and the ping over a stand-in echo service.
#include "Runtime/Bindings/BindingsTestSupport.h"

#include "Runtime/Bindings/LegacyWebRequest.h"
#include "Runtime/Core/Version.h"
#include "Runtime/LegacyNetworking/NetworkManager.h"
#include "Runtime/LegacyNetworking/NetworkSockets.h"
#include "Runtime/Images/ImageFileLoading.h"
#include "Runtime/Images/Testing/ImageTestFiles.h"
#include "Runtime/Images/TextureDecompression.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/WebRequest/Testing/FakeWebConnection.h"
#include "Runtime/WebRequest/Testing/WebRequestTestSupport.h"
#include "Runtime/WebRequest/WWW.h"

using namespace bindingstest;

namespace wwwbindingstests
{
ScriptRef<ScriptArray> Strings(std::initializer_list<const char*> texts)
{
    // An empty list gives an array of length 0, not null.
    ScriptRef<ScriptArray> array = ScriptArrayNew(ScriptGetCorlibClasses().string, texts.size());
    size_t i = 0;
    for (const char* text : texts)
        SetScriptingArrayElement(array.Get(), i++, ScriptStringNew(text).Get());
    return array;
}

// The body, held back until the test lets it go.
webrequesttest::FakeAnswer HeldBody(const std::string& body)
{
    // The hold comes before chunk 0, the sole chunk, so no byte of the body arrives before
    // Release. That makes the "still downloading" checks independent of timing.
    webrequesttest::FakeAnswer a;
    a.chunks = { body };
    a.holdBeforeChunk = 0;
    return a;
}

// Reads the field without taking a reference or checking for null. The pointer is good until the
// script object is destroyed or initialised again.
WWW* NativeOf(ScriptObject* www)
{
    return static_cast<WWW*>(GetNativePointerField(www));
}

// A request reporting itself as a cached bundle download (never started).
struct CachedWWW : iPhoneWWW
{
    CachedWWW() : iPhoneWWW("http://fake/cached", nullptr, -1, true, 0, 0, 0) {}
    // The bindings recognise a cached download by this value alone, so overriding it is enough to
    // reach their refusal path.
    int32_t GetType() override { return kTypeCached; }
};
} // namespace wwwbindingstests

using namespace wwwbindingstests;

TEST(WWWBindings, RequestsHeadersAndBytes)
{
    BindingsScope host;
    webrequesttest::FakeWebConnection connection([](const webrequesttest::FakeRequest&) { return HeldBody("payload"); });
    auto init = Resolve<void(ScriptObject*, ScriptString*, ScriptArray*, ScriptArray*)>(
        "OrvexEngine.WWW::InitWWW(System.String,System.Byte[],System.String[])");
    auto destroy = Resolve<void(ScriptObject*, int32_t)>("OrvexEngine.WWW::DestroyWWW(System.Boolean)");
    auto bytes = Resolve<ScriptObject*(ScriptObject*)>("OrvexEngine.WWW::get_bytes()");
    auto error = Resolve<ScriptString*(ScriptObject*)>("OrvexEngine.WWW::get_error()");
    auto isDone = Resolve<int32_t(ScriptObject*)>("OrvexEngine.WWW::get_isDone()");
    auto headersText = Resolve<ScriptString*(ScriptObject*)>("OrvexEngine.WWW::get_responseHeadersString()");
    ScriptRef<ScriptObject> www = ScriptObjectNew(EngineClass("WWW"));

    // Seven strings make three pairs and a leftover. The second Accept replaces the first, which
    // leaves Accept and X-Key; the version header added to the request brings the count to 3.
    ScriptRef<ScriptArray> headers = Strings({ "Accept", "a", "X-Key", "1", "Accept", "b", "Odd" });
    init(www.Get(), ScriptStringNew("http://127.0.0.1/config").Get(), nullptr, headers.Get());
    // Once the connection is held, the request has been sent and recorded while its body is still
    // outstanding, so both the sent headers and the unfinished state can be checked.
    ASSERT_TRUE(connection.WaitUntilHeld());
    const webrequesttest::FakeRequest sent = connection.Requests().back();
    EXPECT_EQ("http://127.0.0.1/config", sent.url);
    EXPECT_EQ("GET", sent.method); // no post data
    EXPECT_EQ(3u, sent.headers.Fields().size()); // the odd third pair's key is ignored
    EXPECT_EQ("b", sent.Header("Accept"));
    EXPECT_EQ("1", sent.Header("X-Key"));
    EXPECT_EQ(ORVEX_VERSION_TEXT, sent.Header("X-Orvex-Version"));

    ScriptRef<ScriptObject> early = Adopt(bytes(www.Get()));
    ASSERT_TRUE(early); // before completion: an empty array, not null
    EXPECT_EQ(0u, ScriptArrayLength(static_cast<ScriptArray*>(early.Get())));
    EXPECT_EQ(0, isDone(www.Get()));
    EXPECT_EQ(nullptr, error(www.Get()));

    connection.Release();
    WWW* native = NativeOf(www.Get());
    ASSERT_TRUE(webrequesttest::PumpUntil([&] { return native->IsDone(); }));
    EXPECT_EQ(1, isDone(www.Get()));
    ScriptRef<ScriptObject> done = Adopt(bytes(www.Get()));
    // The seven bytes of "payload".
    ASSERT_EQ(7u, ScriptArrayLength(static_cast<ScriptArray*>(done.Get())));
    EXPECT_EQ('p', static_cast<ScriptArray*>(done.Get())->At<char>(0));
    EXPECT_NE(std::string::npos, AdoptString(headersText(www.Get())).find("Status: HTTP/1.1 200"));

    // Taken as a baseline because other requests may be alive. The count has to fall by exactly
    // one although destroy is called twice, and the pump is needed because the release happens
    // later, on a job.
    const size_t live = GetLiveWWWCount();
    destroy(www.Get(), 1); // cancelled and released on a job
    destroy(www.Get(), 1); // nothing left
    EXPECT_TRUE(webrequesttest::PumpUntil([&] { return GetLiveWWWCount() == live - 1; }));
    const Raised r = Catch([&] { isDone(www.Get()); });
    EXPECT_EQ("System.NullReferenceException", r.className);
    EXPECT_EQ("WWW class has already been disposed.", r.message);

    // A cached bundle download's data is only reached as a bundle.
    CachedWWW* cached = new CachedWWW();
    // The field is null after the destroy, so no live request is overwritten. The script object
    // now owns this one, and the last destroy frees it.
    SetNativePointerField(www.Get(), cached);
    {
        LogCapture log;
        // The refusal is logged and answered with null; it does not raise.
        EXPECT_EQ(nullptr, bytes(www.Get()));
        EXPECT_TRUE(log.Contains("WWWCached data can only be accessed using the assetBundle property!"));
    }
    destroy(www.Get(), 1);
}

TEST(PingBindings, TimeBeforeTheAnswerAndAfterDisposal)
{
    BindingsScope host;
    // Static, so that the lambda below can use it without a capture.
    static PingRecord* s_Running = nullptr;
    SetPingService([](PingRecord* record) {
        // The service keeps the record past the call and so needs its own reference. Without it,
        // destroying the ping below would free the record while s_Running still points at it.
        record->Retain();
        s_Running = record;
    });
    auto construct = Resolve<void(ScriptObject*, ScriptString*)>("OrvexEngine.Ping::.ctor(System.String)");
    auto destroy = Resolve<void(ScriptObject*)>("OrvexEngine.Ping::DestroyPing()");
    auto isDone = Resolve<int32_t(ScriptObject*)>("OrvexEngine.Ping::get_isDone()");
    auto time = Resolve<int32_t(ScriptObject*)>("OrvexEngine.Ping::get_time()");
    ScriptRef<ScriptObject> ping = ScriptObjectNew(EngineClass("Ping"));
    construct(ping.Get(), ScriptStringNew("127.0.0.1").Get());
    // The constructor calls the service itself, so the record is there as soon as it returns.
    ASSERT_NE(nullptr, s_Running);
    EXPECT_STREQ("127.0.0.1", s_Running->GetAddress().c_str());
    // -1 is the time of a ping that has no answer yet.
    EXPECT_EQ(-1, time(ping.Get()));
    EXPECT_EQ(0, isDone(ping.Get()));
    s_Running->SetAnswer(12);
    EXPECT_EQ(12, time(ping.Get()));
    EXPECT_EQ(1, isDone(ping.Get()));
    destroy(ping.Get());
    // After disposal the two getters differ: isDone quietly answers 0, while time raises. The
    // record itself is still alive through the service's reference.
    EXPECT_EQ(0, isDone(ping.Get()));
    EXPECT_EQ("GetRef", Catch([&] { time(ping.Get()); }).message);
    s_Running->Release(); // the service's reference is the last
    s_Running = nullptr;
    // Removes the lambda so that pings made by later tests don't reach it.
    SetPingService(nullptr);
}

TEST(PingBindings, ScriptPingReachesTheNetworkManagerThroughTheInstalledService)
{
    BindingsScope host;
    InstallNetworkPingService();
    NetworkManager manager(kMemDefault);
    // The manager lives on this test's stack, so the slot's former content is saved here and put
    // back before the manager goes out of scope.
    Object* previous = GetGameManager(kNetworkManagerSlot);
    SetGameManager(kNetworkManagerSlot, &manager);
    // A resolver that refuses everything: the measurement ends at once, so without a job
    // system it runs to its end inside the constructor's StartPing.
    NetworkSocketTable refusing = GetSystemSocketTable();
    // Everything but the resolver stays as in the system table. The table is a local handed over
    // by address, so it must stay installed no longer than this test runs.
    refusing.resolve = [](const char*, const addrinfo*, addrinfo**) { return -2; };
    SetNetworkSocketTable(&refusing);
    auto construct = Resolve<void(ScriptObject*, ScriptString*)>("OrvexEngine.Ping::.ctor(System.String)");
    auto destroy = Resolve<void(ScriptObject*)>("OrvexEngine.Ping::DestroyPing()");
    auto isDone = Resolve<int32_t(ScriptObject*)>("OrvexEngine.Ping::get_isDone()");
    ScriptRef<ScriptObject> ping = ScriptObjectNew(EngineClass("Ping"));
    {
        LogCapture log;
        construct(ping.Get(), ScriptStringNew("203.0.113.9").Get());
        // This message shows that the ping travelled from the script constructor through the
        // installed service into the manager.
        EXPECT_TRUE(log.Contains("Incorrectly formatted IP address.")) << "the manager ran the measurement";
    }
    PingRecord* record = static_cast<PingRecord*>(GetNativePointerField(ping.Get()));
    ASSERT_NE(nullptr, record);
    // The one reference left is the script object's, so the destroy below is what frees the
    // record.
    EXPECT_EQ(1, record->GetReferenceCount()) << "the job let go of its reference";
    // A measurement that fails to resolve its address ends without an answer, and the ping stays
    // not done.
    EXPECT_EQ(0, isDone(ping.Get()));
    destroy(ping.Get());
    // The globals are put back while the local socket table and manager still exist, so neither is
    // left installed after its lifetime.
    SetNetworkSocketTable(nullptr);
    SetGameManager(kNetworkManagerSlot, previous);
    SetPingService(nullptr);
}

TEST(WWWBindings, TexturesFromTheReceivedBytes)
{
    BindingsScope host;
    const std::vector<uint8_t> png = imagetest::MakeQuadPng();
    // Declared before the connection, whose lambda captures it by reference, so it is destroyed
    // after the connection.
    std::string body(png.begin(), png.end());
    webrequesttest::FakeWebConnection connection([&](const webrequesttest::FakeRequest& request) {
        // The URL picks the answer: one with ".png" gets the real picture, the rest get text that
        // cannot be decoded as an image.
        return HeldBody(request.url.find(".png") != std::string::npos ? body : std::string("<html>not found</html>"));
    });
    auto init = Resolve<void(ScriptObject*, ScriptString*, ScriptArray*, ScriptArray*)>(
        "OrvexEngine.WWW::InitWWW(System.String,System.Byte[],System.String[])");
    auto destroy = Resolve<void(ScriptObject*, int32_t)>("OrvexEngine.WWW::DestroyWWW(System.Boolean)");
    auto getTexture = Resolve<ScriptObject*(ScriptObject*, int32_t)>("OrvexEngine.WWW::GetTexture(System.Boolean)");
    auto loadInto = Resolve<void(ScriptObject*, ScriptObject*)>("OrvexEngine.WWW::LoadImageIntoTexture(OrvexEngine.Texture2D)");
    ScriptRef<ScriptObject> www = ScriptObjectNew(EngineClass("WWW"));
    init(www.Get(), ScriptStringNew("http://127.0.0.1/photo.png").Get(), nullptr, Strings({}).Get());
    ASSERT_TRUE(connection.WaitUntilHeld());

    // Collects instance IDs, not pointers, so the cleanup at the end can look each texture up and
    // skip one that is already gone.
    std::vector<int32_t> made;
    {
        // Still downloading: the placeholder.
        ScriptRef<ScriptObject> early = Adopt(getTexture(www.Get(), 0));
        ASSERT_TRUE(early);
        EXPECT_EQ(EngineClass("Texture2D"), early->m_Class);
        Texture2D* texture = OptionalNative<Texture2D>(early.Get());
        ASSERT_NE(nullptr, texture);
        made.push_back(texture->GetInstanceID());
        // The placeholder is 8 pixels wide and the test picture 2, so the width tells which of
        // them a texture holds.
        EXPECT_EQ(8, texture->GetDataWidth());
        EXPECT_EQ(3, texture->GetTextureFormat());

        // LoadImageIntoTexture before completion leaves the texture alone.
        loadInto(www.Get(), early.Get());
        EXPECT_EQ(8, texture->GetDataWidth());

        connection.Release();
        WWW* native = NativeOf(www.Get());
        ASSERT_TRUE(webrequesttest::PumpUntil([&] { return native->IsDone(); }));
        loadInto(www.Get(), early.Get());
        // The same texture object takes over the picture's size and format: width 8 becomes 2 and
        // format 3 becomes 5.
        EXPECT_EQ(2, texture->GetDataWidth());
        EXPECT_EQ(5, texture->GetTextureFormat());
        EXPECT_TRUE(texture->IsReadable());
        // The null texture raises here because the download is finished; before that, the call
        // returns without looking at it.
        EXPECT_EQ("System.NullReferenceException", Catch([&] { loadInto(www.Get(), nullptr); }).className);
    }
    {
        // Into a DXT texture on a device that samples DXT5: compressed again, the picture in its blocks.
        GraphicsCapabilities& caps = GetGraphicsCapabilities();
        // The capabilities are shared by the whole process, so the flag is saved and put back
        // right after the load that depends on it.
        const bool saved = caps.textureFormatSupported[kTexFormatDXT5];
        caps.textureFormatSupported[kTexFormatDXT5] = true;
        ScriptRef<ScriptObject> dxt = Adopt(getTexture(www.Get(), 0));
        Texture2D* texture = OptionalNative<Texture2D>(dxt.Get());
        ASSERT_NE(nullptr, texture);
        made.push_back(texture->GetInstanceID());
        // Turns the loaded texture into a 4x4 DXT5 one. The binding reads this format before
        // loading and therefore compresses the picture again.
        ASSERT_TRUE(texture->InitTexture(4, 4, kTexFormatDXT5, 0));
        loadInto(www.Get(), dxt.Get());
        caps.textureFormatSupported[kTexFormatDXT5] = saved;
        EXPECT_EQ(kTexFormatDXT5, texture->GetTextureFormat());
        // The format survives the load but the size does not: the 4x4 texture becomes 2x2 like the
        // picture.
        EXPECT_EQ(2, texture->GetDataWidth());
        ASSERT_NE(nullptr, texture->GetRawImageData(0));
        // Four pixels of four bytes each, decoded back to RGBA so that the compressed result can
        // be compared.
        uint8_t pixels[2 * 2 * 4];
        ASSERT_TRUE(DecompressTextureImage(kTexFormatDXT5, kTexFormatRGBA32, 2, 2, texture->GetRawImageData(0), 2, 2, pixels));
        // Rows bottom-up: blue, translucent white, red, green. Four colours off one line share one
        // block's four-entry palette only roughly; the alpha half holds the picture's alpha.
        const int alpha[4] = { 255, 128, 255, 255 };
        // Alpha is the fourth byte of a pixel, at offsets 3, 7, 11 and 15. A tolerance of 2 is
        // enough here, while the colour check below needs 30.
        for (int i = 0; i < 4; ++i)
            EXPECT_NEAR(alpha[i], pixels[i * 4 + 3], 2) << "pixel " << i;
        // Byte 13, the green channel of the last pixel.
        EXPECT_NEAR(255, pixels[3 * 4 + 1], 30) << "green";
    }
    {
        // Finished, marked non-readable.
        ScriptRef<ScriptObject> done = Adopt(getTexture(www.Get(), 1));
        Texture2D* texture = OptionalNative<Texture2D>(done.Get());
        ASSERT_NE(nullptr, texture);
        made.push_back(texture->GetInstanceID());
        EXPECT_EQ(2, texture->GetDataWidth());
        EXPECT_EQ(2, texture->GetDataHeight());
        // The argument 1 asked for a non-readable texture; the load into an existing texture above
        // kept it readable.
        EXPECT_FALSE(texture->IsReadable());
    }
    {
        // Bytes that are no image: the placeholder, readable.
        connection.Rearm();
        // Initialising the same script object again destroys the finished request and starts a new
        // one, for which the connection was armed once more.
        init(www.Get(), ScriptStringNew("http://127.0.0.1/page").Get(), nullptr, Strings({}).Get());
        connection.Release();
        // Fetched again because the pointer used earlier belonged to the request that init has
        // just destroyed.
        WWW* native = NativeOf(www.Get());
        ASSERT_TRUE(webrequesttest::PumpUntil([&] { return native->IsDone(); }));
        ScriptRef<ScriptObject> wrong = Adopt(getTexture(www.Get(), 0));
        Texture2D* texture = OptionalNative<Texture2D>(wrong.Get());
        ASSERT_NE(nullptr, texture);
        made.push_back(texture->GetInstanceID());
        // Fatal on failure, because the comparison below reads the placeholder's full byte count
        // from the texture and needs the size to be right.
        ASSERT_EQ(8, texture->GetDataWidth());
        EXPECT_EQ(0, std::memcmp(kPlaceholderImageRGB24, texture->GetRawImageData(0), sizeof(kPlaceholderImageRGB24)));
    }
    destroy(www.Get(), 1);
    // The destroy emptied the field, so the cached request can take its place.
    SetNativePointerField(www.Get(), new CachedWWW());
    {
        LogCapture log;
        EXPECT_EQ(nullptr, getTexture(www.Get(), 0));
        // The cached check comes before the texture argument is examined, which is why null is
        // accepted here. Together with getTexture this makes the two log lines counted below.
        loadInto(www.Get(), nullptr); // logs, raises nothing
        EXPECT_EQ(2u, log.Count("WWWCached data can only be accessed using the assetBundle property!"));
    }
    destroy(www.Get(), 1);
    EXPECT_EQ("WWW class has already been disposed.", Catch([&] { getTexture(www.Get(), 0); }).message);
    // The textures outlive the script references that were dropped at the end of the blocks above,
    // so they are destroyed explicitly.
    for (int32_t id : made)
        if (Object* object = Object::IDToPointer(id))
            DestroyObjectHighLevel(object, true);
}
