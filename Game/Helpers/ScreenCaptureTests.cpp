// The screen capture and upload: the rectangle's size truncated, the form post's two fields, the
// capture reported as success although the upload is refused, a capture that cannot make its
// texture reported as none (and as false, with no upload), and the PNG file replaced.
#include "Game/Helpers/GameUtility.h"

#include "Classes/OrvexAppController.h"
#include "Game/Helpers/GameUtilityLiterals.h"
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

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <mutex>
#include <stdexcept>

namespace screencapturetests
{
using Game::GameUtility;
namespace api = OrvexEngine;
namespace lit = GameLiterals::GameCapture;

// Sets up a script owner for the routines, a local HTTP server and web services for one test, and
// puts the earlier services back afterwards. The members' order matters: savedWebServices takes
// its value before the constructor body replaces the services, and the scope, declared first, is
// destroyed last.
struct CaptureFixture
{
    gametest::GameScope scope;
    webrequesttest::WebRequestModuleScope module;
    const WebRequestModuleInterface* savedWebServices = GetWebRequestServices();
    testing_http::HttpFixture server;
    Game::MessageHub* owner = nullptr;
    LogCapture logs;

    CaptureFixture()
    {
        SetWebRequestServices(webrequesttest::ModuleServices());
        InstallWebConnectionCalls();
        owner = scope.AddScript<Game::MessageHub>(Game::MessageHubClass());
        // The body "stored" comes back in the upload's done log, where the upload test looks for
        // it.
        server.Handle("/upload", [](const testing_http::HttpRequest&) {
            testing_http::HttpResponse response;
            response.body = "stored";
            return response;
        });
    }
    ~CaptureFixture()
    {
        // The routines are stopped first, so that none goes on while the web functions they use
        // are being taken away.
        owner->StopAllCoroutines();
        SetWebConnectionFunctions(WebConnectionFunctions());
        SetWebRequestServices(savedWebServices);
    }
    // Frames until done, a second of game time passing quickly (the capture waits one).
    template<class Done>
    bool Until(Done done)
    {
        // The condition is asked twice per round: it ends the short pump of the web requests
        // early, and it then decides whether another frame is needed.
        return gametest::FramesUntil(scope, [&] {
            webrequesttest::PumpUntil(done, std::chrono::milliseconds(5));
            return done();
        }, 0.1);
    }
};

// Eight frames of 0.1 make 0.8 seconds, short of the one-second wait, so the callback must still
// be silent; only then does the test run on until the picture comes.
TEST(ScreenCapture, TheRectangleSizeIsTruncatedAndTheCaptureWaitsASecond)
{
    CaptureFixture f;
    // Holds its own reference, because the routine lets go of the texture when it ends and the
    // size is checked after that.
    ScriptRef<api::Texture2D> captured;
    bool called = false;
    f.owner->StartCoroutine(GameUtility::CaptureScreenRect([&](api::Texture2D* t) { called = true, captured = ScriptRef<api::Texture2D>(t); }, 0.0f, 0.0f, 100.7f, 50.2f));
    for (int i = 0; i < 8; ++i)
        f.scope.Frame(0.1);
    EXPECT_FALSE(called) << "not before a second";
    ASSERT_TRUE(f.Until([&] { return called; }));
    ASSERT_TRUE(captured);
    EXPECT_EQ(captured->get_width(), 100);
    EXPECT_EQ(captured->get_height(), 50);
    EXPECT_TRUE(f.logs.Contains(lit::kCaptureLog));
}

TEST(ScreenCapture, AnUploadWithoutCallbackPostsTheFrameAndThePicture)
{
    CaptureFixture f;
    ScriptRef<api::Texture2D> texture = api::Texture2D::New(4, 2, api::RGB24, false);
    f.owner->StartCoroutine(GameUtility::UploadPngForm(texture, "table", f.server.Url("/upload"), nullptr));
    // With no callback to listen to, the log line is the sign that the upload has finished.
    ASSERT_TRUE(f.Until([&] { return f.logs.Contains(std::string(lit::kUploadDoneLog) + "stored"); }));
    const std::vector<testing_http::HttpRequest> requests = f.server.Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "POST");
    const std::string& body = requests[0].body;
    EXPECT_NE(body.find(std::string("name=\"") + lit::kUploadFrameField + "\""), std::string::npos);
    // The file name is the name passed in, "table", with the extension added by the upload.
    EXPECT_NE(body.find(std::string("name=\"") + lit::kUploadImageField + "\"; filename=\"table.png\""), std::string::npos) << body.substr(0, 400);
    EXPECT_NE(body.find(lit::kPngMediaType), std::string::npos);
    // These four bytes begin the PNG signature, so the body holds an encoded picture and not raw
    // pixels.
    EXPECT_NE(body.find("\x89PNG"), std::string::npos);
}

// Both cases expect exactly one true: the callback is told about the capture, while a refused
// upload shows in the log alone.
TEST(ScreenCapture, TheCallbackHearsOfTheCaptureNotOfTheRefusedUpload)
{
    CaptureFixture f;
    struct Case
    {
        const char* path;
        bool uploadFails;
    };
    const Case cases[] = { { "/status/500", true }, { "/upload", false } };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.path);
        // Without this, the second case could be satisfied by a line logged during the first.
        f.logs.Clear();
        std::vector<bool> heard;
        // The server is shared by both cases, so requests are counted from here.
        const size_t before = f.server.RequestCount();
        f.owner->StartCoroutine(GameUtility::CaptureAndUploadPng(ScriptRef<api::MonoBehaviour>(f.owner), "shot", f.server.Url(c.path),
                                                                 [&](bool ok) { heard.push_back(ok); }, 0.0f, 0.0f, 8.0f, 8.0f));
        ASSERT_TRUE(f.Until([&] {
            return f.server.RequestCount() == before + 1
                   && (f.logs.Contains(lit::kUploadErrorLog) || f.logs.Contains(lit::kUploadDoneLog));
        }));
        // The upload's outcome has been logged by now, so a second report to the callback would
        // already be in the list.
        EXPECT_EQ(heard, std::vector<bool>{ true });
        EXPECT_EQ(f.logs.Contains(lit::kUploadErrorLog), c.uploadFails);
    }
}

// One rectangle is too narrow, 0.5 truncated to 0, and the other too low, 0.9 truncated to 0. The
// first is captured directly and the second through the upload routine, which must turn the
// missing picture into false.
TEST(ScreenCapture, ARectangleTooSmallForATextureIsReportedAsNoCaptureAndUploadsNothing)
{
    CaptureFixture f;
    bool called = false;
    ScriptRef<api::Texture2D> captured;
    f.owner->StartCoroutine(GameUtility::CaptureScreenRect([&](api::Texture2D* t) { called = true, captured = ScriptRef<api::Texture2D>(t); }, 0.0f, 0.0f, 0.5f, 8.0f));
    ASSERT_TRUE(f.Until([&] { return called; }));
    EXPECT_FALSE(captured);
    EXPECT_TRUE(f.logs.Contains(lit::kCaptureErrorLog));

    std::vector<bool> heard;
    const size_t before = f.server.RequestCount();
    f.owner->StartCoroutine(GameUtility::CaptureAndUploadPng(ScriptRef<api::MonoBehaviour>(f.owner), "shot", f.server.Url("/upload"),
                                                             [&](bool ok) { heard.push_back(ok); }, 0.0f, 0.0f, 8.0f, 0.9f));
    ASSERT_TRUE(f.Until([&] { return !heard.empty(); }));
    // More frames run after the answer, so that an upload started by mistake would have a chance
    // to reach the server before the count is compared.
    for (int i = 0; i < 5; ++i)
        f.scope.Frame(0.1);
    EXPECT_EQ(heard, std::vector<bool>{ false });
    EXPECT_EQ(f.server.RequestCount(), before);
    EXPECT_FALSE(f.logs.Contains(lit::kCaptureUploadOkLog));
}

// The callback's own failure with the picture ends the capture as any other failure does: its
// text is logged and the callback hears none after the picture.
TEST(ScreenCapture, ACallbackThatFailsWithThePictureHearsNoneAfterIt)
{
    CaptureFixture f;
    std::vector<bool> heard; // true: a picture
    f.owner->StartCoroutine(GameUtility::CaptureScreenRect(
        [&](api::Texture2D* t) {
            heard.push_back(t != nullptr);
            // Throws for the picture only; the second call, with null, returns normally so the
            // routine can end.
            if (t != nullptr)
                throw std::runtime_error("the picture was refused");
        },
        0.0f, 0.0f, 8.0f, 8.0f));
    // Waiting for two calls is the point of the test: the first brings the picture, the second
    // comes from the handler in CaptureScreenRect.
    ASSERT_TRUE(f.Until([&] { return heard.size() >= 2; }));
    EXPECT_EQ(heard, (std::vector<bool>{ true, false }));
    EXPECT_TRUE(f.logs.Contains(std::string(lit::kCaptureErrorLog) + "the picture was refused"));
}

TEST(ScreenCapture, SavingTwiceUnderOneNameReplacesTheFile)
{
    gametest::GameScope scope;
    // Static because the replacement function below is a plain function pointer, made from a
    // lambda that captures nothing, and still has to see the folder.
    static std::string s_Folder;
    // A writable array, since mkdtemp replaces the X characters in place. It goes on naming the
    // folder for the removal at the end, when s_Folder has already been changed.
    char pattern[] = "/tmp/orvex-capture-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    s_Folder = pattern;
    gametest::FakedCall<"OrvexEngine.Application::get_persistentDataPath()", ScriptString*()> folder{ +[]() -> ScriptString* {
        // Detach gives up the local reference without releasing it, so the string outlives this
        // function and passes to the caller.
        return ScriptStringNew(s_Folder.c_str()).Detach();
    } };
    LogCapture logs;
    const std::string path = s_Folder + "/shot.png";
    // A file that cannot be opened reads as size 0, which is why the first size is also checked to
    // be above 0.
    auto fileSize = [&] {
        std::ifstream file(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(file), {}).size();
    };
    ScriptRef<api::Texture2D> big = api::Texture2D::New(64, 64, api::RGB24, false);
    ScriptRef<api::Texture2D> small = api::Texture2D::New(2, 2, api::RGB24, false);
    // The larger picture goes first: if the second save only wrote over the beginning, the file
    // would keep its old length and the comparison would fail.
    GameUtility::SavePngToDataFolder(big.Get(), "shot");
    const size_t first = fileSize();
    GameUtility::SavePngToDataFolder(small.Get(), "shot");
    EXPECT_GT(first, 0u);
    EXPECT_LT(fileSize(), first) << "the second save replaced the file";
    EXPECT_TRUE(logs.Contains(std::string(lit::kPngSavedLog) + path));
    // A folder that is not there: the write error reaches the caller.
    s_Folder += "/missing";
    // The folder does not exist, so fopen returns null and the save raises its error before
    // anything is written.
    EXPECT_TRUE(scriptapitest::Catch([&] { GameUtility::SavePngToDataFolder(small.Get(), "shot"); }).raised);
    std::system(("rm -rf '" + std::string(pattern) + "'").c_str());
}
} // namespace screencapturetests
