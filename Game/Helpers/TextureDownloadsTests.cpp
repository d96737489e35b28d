// The picture downloads: each receiver gets a new picture of its own download, a failed one
// delivers nothing (its failure report hears why), an address no request could reach fails
// before any frame, an owner destroyed first hears nothing, and every finished download is
// released.
#include "Game/Helpers/GameUtility.h"

#include "Classes/OrvexAppController.h"
#include "Game/Helpers/GameUtilityLiterals.h"
#include "Game/Services/UIManager.h"
#include "Game/Testing/AvatarPicture.h"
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

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

namespace texturedownloadstests
{
using Game::GameUtility;
namespace api = OrvexEngine;

struct DownloadFixture
{
    gametest::GameScope scope;
    webrequesttest::WebRequestModuleScope module;
    const WebRequestModuleInterface* savedWebServices = GetWebRequestServices();
    testing_http::HttpFixture server;
    Game::MessageHub* owner = nullptr;

    DownloadFixture()
    {
        // The program's one set of module services (a WWW yielded by a coroutine resumes it) and
        // the connection calls the requests go through.
        SetWebRequestServices(webrequesttest::ModuleServices());
        InstallWebConnectionCalls();
        owner = scope.AddScript<Game::MessageHub>(Game::MessageHubClass());
        server.Handle("/picture.png", [](const testing_http::HttpRequest&) {
            testing_http::HttpResponse response;
            response.headers = "Content-Type: image/png\r\n";
            response.body.assign(reinterpret_cast<const char*>(gametest::kAvatarPng), sizeof gametest::kAvatarPng);
            return response;
        });
    }
    ~DownloadFixture()
    {
        SetWebConnectionFunctions(WebConnectionFunctions());
        SetWebRequestServices(savedWebServices);
    }
    std::string Picture() const { return server.Url("/picture.png"); }
    std::string Missing() const { return server.Url("/status/404"); }
};

TEST(TextureDownloads, EachReceiverGetsItsOwnPictureAndAFailureDeliversNothing)
{
    DownloadFixture f;
    std::vector<ScriptRef<api::Texture2D>> delivered;
    int failedCalls = 0;
    f.owner->StartCoroutine(GameUtility::DownloadTexture(f.Picture(), [&](api::Texture2D* t) { delivered.emplace_back(t); }));
    f.owner->StartCoroutine(GameUtility::DownloadTexture(f.Picture(), [&](api::Texture2D* t) { delivered.emplace_back(t); }));
    f.owner->StartCoroutine(GameUtility::DownloadTexture(f.Missing(), [&](api::Texture2D*) { ++failedCalls; }));
    const bool arrived = gametest::WebFramesUntil(f.scope, [&] { return delivered.size() == 2 && f.server.RequestCount() == 3; });
    ASSERT_TRUE(arrived) << delivered.size() << " " << f.server.RequestCount();
    webrequesttest::FramesSettled(5, [&] { f.scope.Frame(0.02); });
    EXPECT_EQ(failedCalls, 0);
    ASSERT_TRUE(delivered[0] && delivered[1]);
    EXPECT_NE(delivered[0].Get(), delivered[1].Get()) << "no cache: two downloads, two pictures";
    EXPECT_EQ(delivered[0]->get_width(), 2);
}

TEST(TextureDownloads, TheIndexTravelsWithItsPictureAndTheImageKeepsItsPictureOnFailure)
{
    DownloadFixture f;
    std::vector<int32_t> indices;
    for (int32_t index : { 3, 5 })
        f.owner->StartCoroutine(GameUtility::DownloadIndexedTexture(f.Picture(), index, [&](const Game::IndexedTexture& got) {
            EXPECT_TRUE(got.texture);
            indices.push_back(got.index);
        }));
    ScriptRef<api::GameObject> holder = f.scope.MakeObject("Avatar");
    ScriptRef<api::UI::RawImage> image = holder->AddComponent<api::UI::RawImage>();
    f.owner->StartCoroutine(GameUtility::DownloadTextureToImage(f.Missing(), image));
    ASSERT_TRUE(gametest::WebFramesUntil(f.scope, [&] { return indices.size() == 2 && f.server.RequestCount() == 3; }));
    webrequesttest::FramesSettled(5, [&] { f.scope.Frame(0.02); });
    std::sort(indices.begin(), indices.end());
    EXPECT_EQ(indices, (std::vector<int32_t>{ 3, 5 }));
    EXPECT_FALSE(image->get_texture()) << "a failed download leaves the image as it was";
    f.owner->StartCoroutine(GameUtility::DownloadTextureToImage(f.Picture(), image));
    ASSERT_TRUE(gametest::WebFramesUntil(f.scope, [&] { return static_cast<bool>(image->get_texture()); }));
}

TEST(TextureDownloads, AnOwnerDestroyedBeforeTheAnswerHearsNothing)
{
    DownloadFixture f;
    std::atomic<bool> reached{ false };
    f.server.Handle("/slow.png", [&reached](const testing_http::HttpRequest&) {
        reached = true;
        testing_http::HttpResponse response;
        response.headerDelayMs = 200;
        response.body.assign(reinterpret_cast<const char*>(gametest::kAvatarPng), sizeof gametest::kAvatarPng);
        return response;
    });
    int calls = 0;
    f.owner->StartCoroutine(GameUtility::DownloadTexture(f.server.Url("/slow.png"), [&](api::Texture2D*) { ++calls; }));
    ASSERT_TRUE(gametest::WebFramesUntil(f.scope, [&] { return reached.load(); }));
    api::Object::DestroyImmediate(f.owner->get_gameObject().Get());
    // The transfer has ended (answered, or cancelled with its owner) before the frames look.
    webrequesttest::FramesSettled(10, [&] { f.scope.Frame(0.02); });
    EXPECT_EQ(calls, 0);
}
// A routine that waits on a download, as the image loader's does, and notes when it goes on.
ScriptCoroutine WaitOn(ScriptCoroutine download, bool* wentOn)
{
    co_yield ScriptRef<ScriptObject>(std::move(download).ToEnumerator().Get());
    *wentOn = true;
}

// The header asks for its picture with the empty address while no player is signed in: the
// game's picture download turns such an address away in the step that starts it. Its failure
// report hears what is wrong, the warning is in the log, nothing is delivered, no request goes
// out, and a routine waiting on the download goes on before any frame has run.
TEST(TextureDownloads, AnAddressNoRequestCouldReachFailsAtOnceThroughTheFailureReport)
{
    namespace lit = GameLiterals::GameCapture;
    const std::string malformed = lit::kDownloadMalformedAddress;
    const struct
    {
        const char* name;
        std::string address;
        std::string error;
    } cases[] = {
        { "empty", "", lit::kDownloadNoAddress },
        { "blank", " \t", lit::kDownloadNoAddress },
        { "no scheme", "avatars/a/ann.png", malformed + "\"avatars/a/ann.png\"" },
        { "nothing after the scheme", "http://", malformed + "\"http://\"" },
        { "a scheme not of letters", "1http://127.0.0.1/a.png", malformed + "\"1http://127.0.0.1/a.png\"" },
        { "a control character, shown in the log", "http://127.0.0.1/a\n.png", malformed + "\"http://127.0.0.1/a?.png\"" },
        { "the query stays out of the log", "ann.png?session=7f3a", malformed + "\"ann.png\"" },
    };
    DownloadFixture f;
    int delivered = 0;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        LogCapture log;
        std::vector<std::string> failures;
        bool wentOn = false;
        ScriptCoroutine download = Game::UIManager::DownloadTexture(
            c.address, [&](api::Texture2D*) { ++delivered; }, [&](const std::string& error) { failures.push_back(error); });
        f.owner->StartCoroutine(WaitOn(std::move(download), &wentOn));
        EXPECT_EQ(failures, std::vector<std::string>{ c.error }) << "reported in the step that starts it";
        EXPECT_EQ(log.Count(c.error), 1u);
        f.scope.Frame(0.02);
        EXPECT_TRUE(wentOn) << "the waiter goes on at the next frame";
        EXPECT_EQ(GameUtility::PictureAddressProblem(c.address), c.error);
    }
    webrequesttest::FramesSettled(5, [&] { f.scope.Frame(0.02); });
    EXPECT_EQ(delivered, 0);
    EXPECT_EQ(f.server.RequestCount(), 0u) << "no request of an address no request could reach";

    // The addresses the game downloads make their request; a failed one's report carries the
    // request's own error.
    for (const std::string& address : { f.Picture(), std::string("file:///no/such/picture.png"), std::string("https://127.0.0.1/a.png") })
        EXPECT_EQ(GameUtility::PictureAddressProblem(address), std::nullopt) << address;
    std::vector<std::string> failures;
    f.owner->StartCoroutine(Game::UIManager::DownloadTexture(f.Missing(), [&](api::Texture2D*) { ++delivered; }, [&](const std::string& error) {
        failures.push_back(error);
    }));
    EXPECT_TRUE(failures.empty()) << "a request's failure comes with its answer";
    ASSERT_TRUE(gametest::WebFramesUntil(f.scope, [&] { return !failures.empty(); }));
    EXPECT_EQ(delivered, 0);
    EXPECT_FALSE(failures[0].empty());
    EXPECT_EQ(failures[0].find("Picture download failed"), std::string::npos) << "the request's own error: " << failures[0];
}
} // namespace texturedownloadstests
