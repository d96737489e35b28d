// The picture downloads: each receiver gets a new picture of its own download, a failed one
// delivers nothing, an owner destroyed first hears nothing, and every finished download is
// released.
#include "Game/Helpers/GameUtility.h"

#include "Classes/OrvexAppController.h"
#include "Game/Testing/AvatarPicture.h"
#include "Game/Testing/GameTestSupport.h"
#include "Game/Testing/NetworkFrames.h"
#include "Game/UIFramework/Core/Messaging.h"
#include "Runtime/Mono/ScriptHostModules.h"
#include "Runtime/Testing/HttpFixture.h"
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

// Runs real downloads against a local HTTP server, as coroutines owned by a script in a test
// scene. Each test starts its downloads on `owner`, runs frames until the server and the receivers
// have seen what it waits for, and then checks what was delivered. Where a test expects a receiver
// to stay silent, it runs further frames first, so a late call would still be counted.
struct DownloadFixture
{
    gametest::GameScope scope;
    webrequesttest::WebRequestModuleScope module;
    // Read while the members are initialised, before the constructor's body replaces the services,
    // so the destructor can put the earlier ones back.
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
    // The body runs before the members are destroyed, so the connection calls are reset and the
    // earlier services restored while `module` and `server` still exist.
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
    // Holding references keeps both pictures alive at once, so the pointer comparison below cannot
    // be fooled by a reused address.
    std::vector<ScriptRef<api::Texture2D>> delivered;
    int failedCalls = 0;
    f.owner->StartCoroutine(GameUtility::DownloadTexture(f.Picture(), [&](api::Texture2D* t) { delivered.emplace_back(t); }));
    f.owner->StartCoroutine(GameUtility::DownloadTexture(f.Picture(), [&](api::Texture2D* t) { delivered.emplace_back(t); }));
    f.owner->StartCoroutine(GameUtility::DownloadTexture(f.Missing(), [&](api::Texture2D*) { ++failedCalls; }));
    // The failing download calls no receiver, so the server's count of 3 is the sign that its
    // request was made too.
    const bool arrived = gametest::WebFramesUntil(f.scope, [&] { return delivered.size() == 2 && f.server.RequestCount() == 3; });
    ASSERT_TRUE(arrived) << delivered.size() << " " << f.server.RequestCount();
    // A request is counted at the server before its coroutine need have resumed; these frames give
    // the failed download time to make a wrong call.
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
    // Each receiver carries its own index, since the two downloads may finish in either order.
    for (int32_t index : { 3, 5 })
        f.owner->StartCoroutine(GameUtility::DownloadIndexedTexture(f.Picture(), index, [&](const Game::IndexedTexture& got) {
            EXPECT_TRUE(got.texture);
            indices.push_back(got.index);
        }));
    ScriptRef<api::GameObject> holder = f.scope.MakeObject("Avatar");
    ScriptRef<api::UI::RawImage> image = holder->AddComponent<api::UI::RawImage>();
    // The image starts without a texture, so after this failure it must still have none; the later
    // download into the same image shows that a success does set it.
    f.owner->StartCoroutine(GameUtility::DownloadTextureToImage(f.Missing(), image));
    ASSERT_TRUE(gametest::WebFramesUntil(f.scope, [&] { return indices.size() == 2 && f.server.RequestCount() == 3; }));
    webrequesttest::FramesSettled(5, [&] { f.scope.Frame(0.02); });
    // Arrival order is not part of the check: 5 then 3 passes as well as 3 then 5.
    std::sort(indices.begin(), indices.end());
    EXPECT_EQ(indices, (std::vector<int32_t>{ 3, 5 }));
    EXPECT_FALSE(image->get_texture()) << "a failed download leaves the image as it was";
    f.owner->StartCoroutine(GameUtility::DownloadTextureToImage(f.Picture(), image));
    ASSERT_TRUE(gametest::WebFramesUntil(f.scope, [&] { return static_cast<bool>(image->get_texture()); }));
}

TEST(TextureDownloads, AnOwnerDestroyedBeforeTheAnswerHearsNothing)
{
    DownloadFixture f;
    // Atomic because the server's handler sets it while the frame loop reads it.
    std::atomic<bool> reached{ false };
    f.server.Handle("/slow.png", [&reached](const testing_http::HttpRequest&) {
        reached = true;
        testing_http::HttpResponse response;
        // Holds the answer back for 200 ms, which leaves time to destroy the owner between the
        // request's arrival and its answer.
        response.headerDelayMs = 200;
        response.body.assign(reinterpret_cast<const char*>(gametest::kAvatarPng), sizeof gametest::kAvatarPng);
        return response;
    });
    int calls = 0;
    f.owner->StartCoroutine(GameUtility::DownloadTexture(f.server.Url("/slow.png"), [&](api::Texture2D*) { ++calls; }));
    // Waiting for the handler puts the destruction in the middle of the transfer; destroyed
    // earlier, the owner might never have sent the request.
    ASSERT_TRUE(gametest::WebFramesUntil(f.scope, [&] { return reached.load(); }));
    api::Object::DestroyImmediate(f.owner->get_gameObject().Get());
    // The transfer has ended (answered, or cancelled with its owner) before the frames look.
    webrequesttest::FramesSettled(10, [&] { f.scope.Frame(0.02); });
    EXPECT_EQ(calls, 0);
}
} // namespace texturedownloadstests
