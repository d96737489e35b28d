// A script's download through the player loop: a behaviour's coroutine sends a request with a
// buffer handler to the local HTTP server over the shell's real connection and waits on the
// operation it got; the downloaded PNG becomes a texture whose colour reads back, and sprites
// are cut from it, inside and outside its edges.
#include "Runtime/Bindings/BindingsTestSupport.h"

#include "Classes/OrvexAppController.h"
#include "Platform/ScriptRuntime/ScriptEnumerator.h"
#include "Runtime/Images/TextureFormat.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/PlayerLoop/CorePlayerLoop.h"
#include "Runtime/Testing/HttpFixture.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/Textures/TextureImageLoading.h"
#include "Runtime/Threads/BackgroundWorker.h"
#include "Runtime/WebRequest/Testing/WebRequestTestSupport.h"
#include "Runtime/WebRequest/TransportiPhone.h"

#include <chrono>
#include <string>
#include <thread>
#include <vector>

using namespace bindingstest;

namespace webrequestintegrationtests
{
// What the coroutine saw, step by step.
struct Journey
{
    // Filled in by the test before the behaviour is added. The coroutine writes the other fields,
    // and the test reads them after its frame loop, apart from finished, which the loop polls.
    std::string url;
    bool sent = false;
    bool doneWhenResumed = false;
    std::vector<uint8_t> body;
    // All zero at first, so a sample that is never written fails the colour checks: the lowest
    // expected channel is 40/255, about 0.157.
    ColorRGBA sample{ 0, 0, 0, 0 };
    // Written for each sprite that gets made, so a later rectangle accepted by mistake would
    // overwrite the 64x32 one.
    Rectf keptRect{ 0, 0, 0, 0 };
    std::vector<std::string> spriteErrors;
    bool finished = false;
};
// The Start method below is a captureless lambda and can reach the journey only through this
// pointer, which has to be set before the behaviour is added.
Journey* s_Journey = nullptr;

ScriptRef<ScriptObject> New(const char* nameSpace, const char* name) { return ScriptObjectNew(ScriptClassFromName(GetEngineScriptImage(), nameSpace, name)); }

// j is kept by reference in the coroutine's frame across the yield, so the Journey has to outlive
// the coroutine. The test keeps it on its own stack for the whole frame loop.
ScriptCoroutine Download(Journey& j)
{
    const char* ns = "OrvexEngine.Networking";
    ScriptRef<ScriptObject> request = New(ns, "OrvexWebRequest");
    ScriptRef<ScriptObject> buffer = New(ns, "DownloadHandlerBuffer");
    Resolve<void(ScriptObject*)>("OrvexEngine.Networking.OrvexWebRequest::InternalCreate()")(request.Get());
    Resolve<void(ScriptObject*)>("OrvexEngine.Networking.DownloadHandler::InternalCreateBuffer()")(buffer.Get());
    Resolve<void(ScriptObject*, ScriptString*)>("OrvexEngine.Networking.OrvexWebRequest::InternalSetUrl(System.String)")(
        request.Get(), NewScriptingString(j.url.c_str()).Get());
    // Has to come before InternalBegin, since a sent request refuses a new download handler.
    Resolve<void(ScriptObject*, ScriptObject*)>("OrvexEngine.Networking.OrvexWebRequest::set_downloadHandler(OrvexEngine.Networking.DownloadHandler)")(
        request.Get(), buffer.Get());
    ScriptRef<ScriptObject> operation = Adopt(Resolve<ScriptObject*(ScriptObject*)>("OrvexEngine.Networking.OrvexWebRequest::InternalBegin()")(request.Get()));
    // Recorded before the yield, so the test can tell a request that never began from one that
    // never completed.
    j.sent = operation.Get() != nullptr;
    // Control goes back to the player loop here. The rest runs once the loop resumes the
    // coroutine, and the next statement records whether the operation was really done by then.
    co_yield operation;

    j.doneWhenResumed = Resolve<int32_t(ScriptObject*)>("OrvexEngine.AsyncOperation::get_isDone()")(operation.Get()) != 0;
    ScriptRef<ScriptObject> bytes = Adopt(Resolve<ScriptObject*(ScriptObject*)>("OrvexEngine.Networking.DownloadHandlerBuffer::InternalGetData()")(buffer.Get()));
    ScriptArray* array = static_cast<ScriptArray*>(bytes.Get());
    const uint8_t* data = reinterpret_cast<const uint8_t*>(array->Elements());
    // Copied out because data points into the managed array, which bytes holds only for the length
    // of this function.
    j.body.assign(data, data + GetScriptingArrayLength(array));

    ScriptRef<ScriptObject> texture = ScriptObjectNew(EngineClass("Texture2D"));
    // The 2x2 size is only a start: loading the PNG resizes the texture, which is why the sprite
    // errors speak of 64x32.
    Resolve<void(ScriptObject*, int32_t, int32_t, int32_t, int32_t, int32_t, void*)>(
        "OrvexEngine.Texture2D::Internal_Create(OrvexEngine.Texture2D,System.Int32,System.Int32,OrvexEngine.TextureFormat,System.Boolean,System.Boolean,"
        "System.IntPtr)")(texture.Get(), 2, 2, kTexFormatRGBA32, 0, 0, nullptr);
    Texture2D* native = OptionalNative<Texture2D>(texture.Get());
    LoadImageIntoTexture(*native, j.body.data(), j.body.size(), false, false);
    // The image has one colour throughout, so the point (0.3, 0.7) is arbitrary and filtering
    // between pixels can't change the result.
    Resolve<void(ScriptObject*, float, float, ColorRGBA*)>(
        "OrvexEngine.Texture2D::INTERNAL_CALL_GetPixelBilinear(OrvexEngine.Texture2D,System.Single,System.Single,OrvexEngine.Color&)")(texture.Get(), 0.3f,
                                                                                                                                       0.7f, &j.sample);

    using Create = ScriptObject*(ScriptObject*, const Rectf*, const Vector2f*, float, uint32_t, int32_t, const Vector4f*);
    auto create = Resolve<Create>("OrvexEngine.Sprite::INTERNAL_CALL_Create(OrvexEngine.Texture2D,OrvexEngine.Rect&,OrvexEngine.Vector2&,System.Single,"
                                  "System.UInt32,OrvexEngine.SpriteMeshType,OrvexEngine.Vector4&)");
    const Vector2f pivot(0.5f, 0.5f);
    const Vector4f border(0, 0, 0, 0);
    // The first rectangle fills the 64x32 texture exactly. The second is one column too wide (0 +
    // 65 > 64), and the third begins at -1 although its right edge, 7, is inside.
    for (const Rectf& rect : { Rectf(0, 0, 64, 32), Rectf(0, 0, 65, 32), Rectf(-1, 0, 8, 8) })
    {
        ScriptRef<ScriptObject> sprite;
        // A refusal arrives as an exception. Catching it here lets the loop go on to the next
        // rectangle and the clean-up below still run.
        const Raised raised = Catch([&] { sprite = Adopt(create(texture.Get(), &rect, &pivot, 100.0f, 0, 0, &border)); });
        if (raised.raised)
            j.spriteErrors.push_back(raised.message);
        else if (sprite)
        {
            Resolve<void(ScriptObject*, Rectf*)>("OrvexEngine.Sprite::INTERNAL_get_rect(OrvexEngine.Rect&)")(sprite.Get(), &j.keptRect);
            Object::DestroyAndFree(OptionalNative(sprite.Get()));
        }
    }
    Object::DestroyAndFree(native);
    Resolve<void(ScriptObject*)>("OrvexEngine.Networking.OrvexWebRequest::InternalDestroy()")(request.Get());
    Resolve<void(ScriptObject*)>("OrvexEngine.Networking.DownloadHandler::InternalDestroy()")(buffer.Get());
    j.finished = true;
}

ScriptClass* RoutineClass()
{
    // The static initialiser runs once, so the class is registered a single time however often
    // this is called.
    static ScriptClass* klass = [] {
        ScriptClass* c = ScriptRegisterClass(ScriptRegisterImage("Assembly-CSharp.dll"), "", "FeltDownload", EngineClass("MonoBehaviour"),
                                             int32_t(sizeof(scripthosttest::Recorder)));
        ScriptAddMethod(c, "Start", {}, ScriptTypeOf(ScriptGetCorlibClasses().ienumerator), 0,
                        [](void*, void**) { return ScriptRef<ScriptObject>(Download(*s_Journey).ToEnumerator().Get()); });
        return c;
    }();
    return klass;
}

// A uniform 64x32 PNG of the colour, made with the engine's own encoder.
std::string UniformPNG(const Color32& colour)
{
    Texture2D* texture = Object::Produce<Texture2D>();
    texture->InitTexture(64, 32, kTexFormatRGBA32, 0);
    std::vector<Color32> pixels(64 * 32, colour);
    texture->SetPixels32(0, pixels.data(), pixels.size());
    dynamic_array<uint8_t> png(kMemTempAlloc);
    // EXPECT rather than ASSERT, because a fatal assertion can't be used in a function that
    // returns a value.
    EXPECT_TRUE(texture->EncodeTo(png, Texture2D::kEncodePNG, 0));
    Object::DestroyAndFree(texture);
    // Built with an explicit length, since PNG data contains zero bytes that would cut a C string
    // short.
    return std::string(reinterpret_cast<const char*>(png.data()), png.size());
}
} // namespace webrequestintegrationtests

using namespace webrequestintegrationtests;

TEST(WebRequestBindingsIntegration, ACoroutineDownloadsAnImageThroughThePlayerLoopAndCutsSpritesFromIt)
{
    BindingsScope host;
    webrequesttest::WebRequestModuleScope module;
    InstallWebConnectionCalls();
    // The player's main-thread jobs slot hands completed requests back, as the Player wires it.
    const PlayerLoopServices savedServices = GetPlayerLoopServices();
    PlayerLoopServices services = savedServices;
    services.executeMainThreadJobs = [] {
        if (HasBackgroundWorker())
            GetBackgroundWorker().RunMainThreadCallbacks();
    };
    SetPlayerLoopServices(services);

    const Color32 felt{ 40, 160, 90, 255 };
    const std::string png = UniformPNG(felt);
    testing_http::HttpFixture server;
    server.Handle("/felt.png", [png](const testing_http::HttpRequest&) {
        testing_http::HttpResponse response;
        response.headers = "Content-Type: image/png\r\n";
        response.body = png;
        return response;
    });

    Journey journey;
    journey.url = server.Url("/felt.png");
    s_Journey = &journey;
    host.Add(RoutineClass());
    // The deadline turns a download that never completes into a failed check instead of an endless
    // loop.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!journey.finished && std::chrono::steady_clock::now() < until)
    {
        host.Frame(0.02);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    // The pointer and both sets of functions are put back before the first ASSERT, because a
    // failing ASSERT leaves the test at once and would skip this.
    s_Journey = nullptr;
    SetPlayerLoopServices(savedServices);
    SetWebConnectionFunctions(WebConnectionFunctions());

    ASSERT_TRUE(journey.sent);
    ASSERT_TRUE(journey.finished) << "the coroutine resumed after the download";
    EXPECT_TRUE(journey.doneWhenResumed);
    EXPECT_EQ(png.size(), journey.body.size());
    // One 8-bit step of tolerance: 40/255 is about 0.157, so roughly 0.153 to 0.161 passes.
    EXPECT_NEAR(felt.r / 255.0f, journey.sample.r, 1.0f / 255);
    EXPECT_NEAR(felt.g / 255.0f, journey.sample.g, 1.0f / 255);
    EXPECT_NEAR(felt.b / 255.0f, journey.sample.b, 1.0f / 255);
    EXPECT_EQ(64.0f, journey.keptRect.width);
    EXPECT_EQ(32.0f, journey.keptRect.height);
    EXPECT_EQ((std::vector<std::string>{ "Could not create sprite (0.000000, 0.000000, 65.000000, 32.000000) from a 64x32 texture.",
                                         "Could not create sprite (-1.000000, 0.000000, 8.000000, 8.000000) from a 64x32 texture." }),
              journey.spriteErrors);
    EXPECT_EQ(1u, server.RequestCount());
}
