// The picture transfers where they differ from the game utility's: a failed download calls back
// with none, a capture callback that raises hears none after the logged error, a capture-then-
// upload reports the upload, and the image loader's placeholder stands in meanwhile and on failure.
#include "Game/Helpers/ImageTransfer.h"

#include "Classes/OrvexAppController.h"
#include "Game/Helpers/GameUtilityLiterals.h"
#include "Game/Network/GameErrors.h"
#include "Game/Testing/AvatarPicture.h"
#include "Game/Testing/FakedCall.h"
#include "Game/Testing/GameTestSupport.h"
#include "Game/Testing/NetworkFrames.h"
#include "Game/UIFramework/Core/Messaging.h"
#include "Runtime/Mono/ScriptHostModules.h"
#include "Runtime/Testing/HttpFixture.h"
#include "Runtime/Testing/LogCapture.h"
#include "Runtime/WebRequest/Testing/WebRequestTestSupport.h"
#include "Runtime/WebRequest/TransportiPhone.h"
#include "ScriptApi/Rendering/Texture.h"
#include "UI/Graphics/Image.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <optional>
#include <stdexcept>
#include <thread>

namespace imagetransfertests
{
using Game::ImageLoader;
using Game::ImageTransfer;
namespace api = OrvexEngine;
namespace lit = GameLiterals::GameCapture;

// Runs real transfers against a local HTTP server: the constructor installs the web request
// services and connection calls, gives the server a picture and an upload address, and makes a
// MessageHub as the behaviour that owns the coroutines. Tests start a transfer, wait with Until
// and then call Settle to catch a surplus callback.
struct TransferFixture
{
    gametest::GameScope scope;
    webrequesttest::WebRequestModuleScope module;
    // Read while the members are initialised, before the constructor's body puts the test's
    // services in, so the destructor can restore what was there.
    const WebRequestModuleInterface* savedWebServices = GetWebRequestServices();
    testing_http::HttpFixture server;
    Game::MessageHub* owner = nullptr;
    ScriptRef<Game::MessageHub> held; // keeps the owner's managed object for the checks after it is destroyed
    LogCapture logs;

    TransferFixture()
    {
        SetWebRequestServices(webrequesttest::ModuleServices());
        InstallWebConnectionCalls();
        owner = scope.AddScript<Game::MessageHub>(Game::MessageHubClass());
        held = ScriptRef<Game::MessageHub>(owner);
        server.Handle("/picture.png", [](const testing_http::HttpRequest&) {
            testing_http::HttpResponse response;
            response.headers = "Content-Type: image/png\r\n";
            response.body.assign(reinterpret_cast<const char*>(gametest::kAvatarPng), sizeof gametest::kAvatarPng);
            return response;
        });
        server.Handle("/upload", [](const testing_http::HttpRequest&) {
            testing_http::HttpResponse response;
            response.body = "stored";
            return response;
        });
    }
    ~TransferFixture()
    {
        // Coroutines are stopped before the web functions are taken away, so no transfer runs on
        // without them. Some tests destroy the owner themselves, so it is checked through the held
        // reference first.
        if (Game::IsAlive(held.Get()))
            held->StopAllCoroutines();
        SetWebConnectionFunctions(WebConnectionFunctions());
        SetWebRequestServices(savedWebServices);
    }
    // Frames until done, a second of game time passing quickly (a capture waits one).
    template<class Done>
    bool Until(Done done)
    {
        // Each round gives the network a few milliseconds of real time and then moves the game on
        // by 0.1 s, so a capture's wait of one second passes in about ten frames.
        return gametest::FramesUntil(scope, [&] {
            webrequesttest::PumpUntil(done, std::chrono::milliseconds(5));
            return done();
        }, 0.1);
    }
    // A few more frames, for a second callback that must not come.
    void Settle()
    {
        webrequesttest::FramesSettled(5, [&] { scope.Frame(0.1); });
    }
    // 8 pixels wide, while the served picture is 2 wide, so the two sprites can be told apart by
    // size.
    ScriptRef<api::Sprite> Placeholder()
    {
        ScriptRef<api::Texture2D> texture = api::Texture2D::New(8, 8, api::RGB24, false);
        return api::Sprite::Create(texture.Get(), api::Rect(0, 0, 8, 8), { 0.5f, 0.5f }, 100);
    }
};

TEST(ImageTransfer, ADownloadCallsBackOnceWithThePictureOrWithNone)
{
    TransferFixture f;
    struct Case
    {
        const char* path;
        bool picture;
    };
    // A client error and a server error must both end as none, although each is a complete HTTP
    // answer.
    const Case cases[] = { { "/picture.png", true }, { "/status/404", false }, { "/status/500", false } };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.path);
        // The references keep the textures until the checks; a call with none adds an empty
        // reference, so it is counted as well.
        std::vector<ScriptRef<api::Texture2D>> heard;
        f.owner->StartCoroutine(ImageTransfer::LoadTexture(f.server.Url(c.path), [&](api::Texture2D* t) { heard.emplace_back(t); }));
        ASSERT_TRUE(f.Until([&] { return !heard.empty(); }));
        // Until stops at the first call, so a wrong second one would show only in these further
        // frames.
        f.Settle();
        ASSERT_EQ(heard.size(), 1u);
        EXPECT_EQ(static_cast<bool>(heard[0]), c.picture);
    }
    // No callback at all: the download runs and nothing is called.
    const size_t before = f.server.RequestCount();
    // The null becomes an empty std::function, which LoadTexture tests before both of its calls.
    f.owner->StartCoroutine(ImageTransfer::LoadTexture(f.server.Url("/status/404"), nullptr));
    // With no callback to wait for, the server's request count is the sign that the download ran.
    ASSERT_TRUE(f.Until([&] { return f.server.RequestCount() == before + 1; }));
    f.Settle();
}

TEST(ImageTransfer, ACaptureCallbackThatRaisesIsCalledAgainWithNoneAfterTheLoggedError)
{
    TransferFixture f;
    std::vector<bool> given;
    f.owner->StartCoroutine(ImageTransfer::CaptureScreen([&](api::Texture2D* t) {
        given.push_back(t != nullptr);
        // Only the call with a texture raises; the second call, with none, has to return normally.
        if (t != nullptr)
        {
            EXPECT_EQ(t->get_width(), 100);
            EXPECT_EQ(t->get_height(), 50);
            Game::RaiseInvalidOperationError("the receiver failed");
        }
    }, 0.0f, 0.0f, 100.7f, 50.2f));
    // The sizes passed in, 100.7 and 50.2, lose their fractions, hence the 100 by 50 expected
    // inside the callback. Two calls are awaited: the texture first, then none.
    ASSERT_TRUE(f.Until([&] { return given.size() == 2; }));
    f.Settle();
    EXPECT_EQ(given, (std::vector<bool>{ true, false }));
    EXPECT_TRUE(f.logs.Contains(std::string(lit::kCaptureErrorLog) + "the receiver failed"));
}

// Every kind of failure, raised while the capture reads the screen or while the callback takes the
// picture, is logged with its text and ends as none for the callback: a script error, one that
// carries no exception object, a C++ failure and a thrown value of no exception class.
enum class Failure { Script, NoException, Cpp, Other };

// Throws the kind of failure asked for. Each case leaves by throwing, so none needs a break, and
// the throw at the end keeps the function from returning for any other value, as noreturn
// requires.
[[noreturn]] void Raise(Failure failure)
{
    switch (failure)
    {
    case Failure::Script: Game::RaiseInvalidOperationError("the screen is gone");
    // A script error without its exception object has no message to read, so the log line is
    // expected to end after the capture's error line.
    case Failure::NoException: throw ScriptExceptionError(ScriptRef<ScriptException>());
    case Failure::Cpp: throw std::runtime_error("out of pixels");
    // An int has no exception base class, so only a catch of everything stops it.
    case Failure::Other: throw 7;
    }
    throw 0;
}

// The fake below is a plain function and can capture nothing, so the kind of failure reaches it
// through this variable, which has to be set before the capture runs.
Failure s_ReadFailure = Failure::Script;
void FailingRead(ScriptObject*, const api::Rect*, int32_t, int32_t, int32_t) { Raise(s_ReadFailure); }

TEST(ImageTransfer, AnyFailureOfTheCaptureOrOfItsCallbackIsLoggedAndGivesNone)
{
    struct Case
    {
        const char* name;
        Failure failure;
        const char* text; // the logged text after the capture's error line
    };
    const Case cases[] = {
        { "a script error", Failure::Script, "the screen is gone" },
        { "a script error without its exception", Failure::NoException, "" },
        { "a C++ failure", Failure::Cpp, "out of pixels" },
        { "a thrown value", Failure::Other, "" },
    };
    // The same four failures are raised in two places, which take different paths: one inside
    // GameUtility's capture, the other in the callback that CaptureScreen guards.
    for (const bool inCallback : { false, true })
    {
        SCOPED_TRACE(inCallback ? "the callback" : "the capture");
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.name);
            // A new fixture for each case starts with an empty log, so one case's error line is
            // not counted in the next.
            TransferFixture f;
            // Filled only when the capture itself must fail; in the callback cases the real read
            // runs and gives a texture.
            std::optional<gametest::FakedCall<"OrvexEngine.Texture2D::INTERNAL_CALL_ReadPixels(OrvexEngine.Texture2D,OrvexEngine.Rect&,System.Int32,"
                                              "System.Int32,System.Boolean)",
                                              void(ScriptObject*, const api::Rect*, int32_t, int32_t, int32_t)>>
                read;
            if (!inCallback)
            {
                s_ReadFailure = c.failure;
                read.emplace(&FailingRead);
            }
            std::vector<bool> given;
            f.owner->StartCoroutine(ImageTransfer::CaptureScreen([&](api::Texture2D* t) {
                // Recorded before raising, so the call that fails is counted too.
                given.push_back(t != nullptr);
                if (t != nullptr)
                    Raise(c.failure);
            }, 0.0f, 0.0f, 8.0f, 8.0f));
            // A callback that raises is called twice, with the texture and then with none. When
            // the capture fails there is no texture, so the callback hears only none.
            const std::vector<bool> expected = inCallback ? std::vector<bool>{ true, false } : std::vector<bool>{ false };
            // Waiting for at least the expected number ends the wait even if too many calls come;
            // the exact comparison after Settle then finds them.
            ASSERT_TRUE(f.Until([&] { return given.size() >= expected.size(); }));
            f.Settle();
            EXPECT_EQ(given, expected);
            const std::string line = std::string(lit::kCaptureErrorLog) + c.text;
            size_t errors = 0;
            // Only error entries are compared; log lines of other kinds may appear without failing
            // the test.
            for (const CapturedLog& entry : f.logs.Entries())
                if (entry.type == kLogTypeError)
                {
                    ++errors;
                    EXPECT_EQ(entry.message, line);
                }
            EXPECT_EQ(errors, 1u) << "the failure logged once, as the capture's error";
        }
    }
}

TEST(ImageTransfer, ACaptureWhoseOwnerGoesDuringTheWaitNeverCallsBack)
{
    TransferFixture f;
    int calls = 0;
    f.owner->StartCoroutine(ImageTransfer::CaptureScreen([&](api::Texture2D*) { ++calls; }, 0.0f, 0.0f, 8.0f, 8.0f));
    // 0.3 s is inside the capture's wait of one second, so the owner goes while the coroutine is
    // still waiting.
    f.scope.Frame(0.3);
    api::Object::DestroyImmediate(f.owner->get_gameObject().Get());
    // Twenty frames of 0.1 s make 2 s, well past the moment the capture would have been taken.
    for (int i = 0; i < 20; ++i)
        f.scope.Frame(0.1);
    EXPECT_EQ(calls, 0);
}

TEST(ImageTransfer, AnUploadNamesItsFileAndACaptureThenUploadReportsTheUpload)
{
    TransferFixture f;
    struct Case
    {
        const char* name;
        const char* path;
        const char* fileName;
        bool ok;
    };
    // An empty name leaves just the extension, ".png". The failing address still receives the
    // whole form, so the file name is checked there too, while the callback hears false.
    const Case cases[] = { { "table", "/upload", "table.png", true }, { "", "/upload", ".png", true }, { "shot", "/status/500", "shot.png", false } };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.name) + " " + c.path);
        // A given texture and a captured one must end in the same form post and the same single
        // outcome.
        for (bool captured : { false, true })
        {
            SCOPED_TRACE(captured ? "captured" : "given");
            std::vector<bool> heard;
            // The server keeps its requests from earlier cases, so the new one is counted from
            // here.
            const size_t before = f.server.RequestCount();
            auto callback = [&](bool ok) { heard.push_back(ok); };
            // The callback belongs to the upload: it is heard only after the post has been
            // answered, not when the capture is done.
            if (captured)
                f.owner->StartCoroutine(ImageTransfer::CaptureAndUpload(ScriptRef<api::MonoBehaviour>(f.owner), 0.0f, 0.0f, 8.0f, 8.0f, c.name,
                                                                        f.server.Url(c.path), callback));
            else
                f.owner->StartCoroutine(ImageTransfer::UploadPng(api::Texture2D::New(4, 2, api::RGB24, false), c.name, f.server.Url(c.path), callback));
            ASSERT_TRUE(f.Until([&] { return !heard.empty(); }));
            f.Settle();
            EXPECT_EQ(heard, std::vector<bool>{ c.ok }) << "the upload's outcome, once";
            const std::vector<testing_http::HttpRequest> requests = f.server.Requests();
            // Exactly one new request, which also makes the last one in the list this case's own.
            ASSERT_EQ(requests.size(), before + 1);
            const std::string& body = requests.back().body;
            EXPECT_NE(body.find(std::string("name=\"") + lit::kUploadImageField + "\"; filename=\"" + c.fileName + "\""), std::string::npos)
                << body.substr(0, 300);
        }
    }
}

// Follows one image through the placeholder, the answer and the failure, and then destroys an
// image before its answer arrives.
TEST(ImageLoader, ThePlaceholderShowsMeanwhileAndOnFailureAndAGoneImageIsLeftAlone)
{
    TransferFixture f;
    ScriptRef<api::Sprite> placeholder = f.Placeholder();
    ScriptRef<api::Sprite> marker = f.Placeholder();
    struct Case
    {
        const char* path;
        bool picture;
    };
    const Case cases[] = { { "/picture.png", true }, { "/status/404", false } };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.path);
        ScriptRef<api::GameObject> holder = f.scope.MakeObject("Avatar");
        ScriptRef<api::UI::Image> image = holder->AddComponent<api::UI::Image>();
        ASSERT_TRUE(ImageLoader::LoadIntoImage(f.owner, f.server.Url(c.path), image.Get(), placeholder.Get()));
        // No frame has run yet, so the placeholder was set by the call itself and not by the
        // download.
        EXPECT_EQ(image->get_sprite().Get(), placeholder.Get()) << "at once";
        // Another sprite meanwhile shows when the answer has been applied, the placeholder too.
        image->set_sprite(marker.Get());
        // The marker is a different sprite from the placeholder, so a failed download, which sets
        // the placeholder again, is seen as a change as well.
        ASSERT_TRUE(f.Until([&] { return image->get_sprite().Get() != marker.Get(); }));
        ScriptRef<api::Sprite> shown = image->get_sprite();
        ASSERT_TRUE(shown);
        EXPECT_EQ(shown.Get() != placeholder.Get(), c.picture);
        if (c.picture)
        {
            // The new sprite spans the full width of the downloaded picture, 2 pixels, and not the
            // placeholder's 8.
            EXPECT_EQ(shown->get_rect().get_width(), 2.0f);
            EXPECT_EQ(shown->get_pixelsPerUnit(), 100.0f);
        }
    }
    // The image destroyed before the answer: the download runs and nothing is touched.
    ScriptRef<api::GameObject> holder = f.scope.MakeObject("Gone");
    ScriptRef<api::UI::Image> gone = holder->AddComponent<api::UI::Image>();
    bool probed = false;
    ImageLoader::LoadIntoImage(f.owner, f.server.Url("/picture.png"), gone.Get(), placeholder.Get());
    // Only the component is destroyed, before any frame runs, so the answer finds a target that is
    // held but no longer alive.
    api::Object::DestroyImmediate(gone.Get());
    // The first download can report nothing, so a second one with a plain callback shows when
    // answers are coming in; Settle then leaves the first a few more frames.
    ImageLoader::LoadTexture(f.owner, f.server.Url("/picture.png"), [&](api::Texture2D*) { probed = true; });
    ASSERT_TRUE(f.Until([&] { return probed && f.server.RequestCount() >= 2; }));
    f.Settle();
}

TEST(ImageLoader, WithoutAnOwnerOnlyThePlaceholderShows)
{
    TransferFixture f;
    ScriptRef<api::GameObject> holder = f.scope.MakeObject("Avatar");
    ScriptRef<api::UI::RawImage> raw = holder->AddComponent<api::UI::RawImage>();
    ScriptRef<api::Texture2D> placeholder = api::Texture2D::New(8, 8, api::RGB24, false);
    // The held reference still points to the managed object, so the calls below get an owner that
    // is not null yet no longer alive.
    api::Object::DestroyImmediate(f.owner->get_gameObject().Get());
    // The empty handle tells the caller that nothing was started, although the placeholder has
    // been set by then.
    EXPECT_FALSE(ImageLoader::LoadIntoRawImage(f.held.Get(), f.server.Url("/picture.png"), raw.Get(), placeholder.Get()));
    EXPECT_EQ(raw->get_texture().Get(), placeholder.Get());
    EXPECT_FALSE(ImageLoader::LoadTexture(f.held.Get(), f.server.Url("/picture.png"), [](api::Texture2D*) { ADD_FAILURE(); }));
    f.Settle();
    // The owner is checked before the routine starts, so no request ever leaves.
    EXPECT_EQ(f.server.RequestCount(), 0u);
}

TEST(ImageLoader, ARawImageGetsTheDownloadOrItsPlaceholderBack)
{
    TransferFixture f;
    ScriptRef<api::Texture2D> placeholder = api::Texture2D::New(8, 8, api::RGB24, false);
    ScriptRef<api::Texture2D> marker = api::Texture2D::New(8, 8, api::RGB24, false);
    struct Case
    {
        const char* path;
        bool picture;
    };
    const Case cases[] = { { "/picture.png", true }, { "/status/404", false } };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.path);
        ScriptRef<api::GameObject> holder = f.scope.MakeObject("Avatar");
        ScriptRef<api::UI::RawImage> raw = holder->AddComponent<api::UI::RawImage>();
        ImageLoader::LoadIntoRawImage(f.owner, f.server.Url(c.path), raw.Get(), placeholder.Get());
        EXPECT_EQ(raw->get_texture().Get(), placeholder.Get());
        // A third texture makes both outcomes visible: the wait ends when either the picture or
        // the placeholder replaces it.
        raw->set_texture(marker.Get());
        ASSERT_TRUE(f.Until([&] { return raw->get_texture().Get() != marker.Get(); }));
        ASSERT_TRUE(raw->get_texture());
        // The download's texture is new, so it differs from the placeholder; after the 404 the
        // image must hold the very same placeholder object again.
        EXPECT_EQ(raw->get_texture().Get() != placeholder.Get(), c.picture);
    }
}
} // namespace imagetransfertests
