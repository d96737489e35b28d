// The web view plugin over the in-app web view, against the local HTTP server on 127.0.0.1:
// load events, history, insets applied only when changed, timed show and hide, the close request,
// page messages and the headless screen size. Loads end within the fixture's bounded waits.
#include "Platform/WebView/Plugin/WebViewPlugin.h"

#include "Game/Testing/GameTestSupport.h"
#include "Runtime/Testing/HttpFixture.h"

#include <gtest/gtest.h>

namespace webviewplugintests
{
using namespace gametest;
using webviewplugin::WebViewObject;

// Serves three local pages and attaches one recording handler to a fresh component, so a test can
// compare the order and outcome of its loads as plain strings.
struct PluginFixture
{
    GameScope scope;
    testing_http::HttpFixture http;
    WebViewObject* web = nullptr;
    std::vector<std::string> events;

    PluginFixture()
    {
        for (const char* page : { "/a", "/b", "/c" })
        {
            // Each page's body names its own path, for example "page /b", which lets PageText show
            // which load won. The handler captures the text by value because it is called after
            // this loop has ended.
            const std::string body = std::string("page ") + page;
            http.Handle(page, [body](const testing_http::HttpRequest&) {
                testing_http::HttpResponse response;
                response.body = body;
                return response;
            });
        }
        web = scope.AddScript<WebViewObject>(webviewplugin::WebViewObjectClass());
        // A failure keeps its error text after the prefix, so tests can check both that it failed
        // and that a reason was given.
        web->loadComplete.push_back([this](bool success, const std::string& error) { events.push_back(success ? "ok" : "failed " + error); });
    }

    // Waiting comes first: the transfer must have queued its result before delivery, or the finish
    // event could be left for a later call.
    void Settle()
    {
        webview::WaitForWebViewLoads();
        webview::DeliverWebViewEvents();
    }
    void Load(const char* path)
    {
        web->Load(http.Url(path));
        Settle();
    }
};
} // namespace webviewplugintests

using namespace webviewplugintests;

TEST(WebViewPlugin, LoadsRaiseLoadCompleteAndKeepAHistory)
{
    PluginFixture f;
    f.Load("/a");
    f.Load("/b");
    EXPECT_EQ(f.events, (std::vector<std::string>{ "ok", "ok" }));
    EXPECT_EQ(f.web->PageText(), "page /b");
    ASSERT_TRUE(f.web->CanGoBack());
    EXPECT_FALSE(f.web->CanGoForward());
    // The index goes from 1 to 0 while /b stays in the list, which is why going forward becomes
    // possible.
    f.web->GoBack();
    f.Settle();
    EXPECT_EQ(f.web->PageText(), "page /a");
    EXPECT_TRUE(f.web->CanGoForward());
    f.web->Reload();
    f.Settle();
    EXPECT_EQ(f.web->PageText(), "page /a");
    EXPECT_EQ(f.web->history.size(), 2u) << "reloads and steps back add nothing";
    f.Load("/c"); // a new address drops the forward part
    EXPECT_FALSE(f.web->CanGoForward());
    EXPECT_EQ(f.web->history, (std::vector<std::string>{ f.http.Url("/a"), f.http.Url("/c") }));

    f.events.clear();
    // Nothing listens on a closed port, so the connection fails without depending on an outside
    // host.
    f.web->Load("http://127.0.0.1:" + std::to_string(testing_http::ClosedPort()) + "/none");
    f.Settle();
    ASSERT_EQ(f.events.size(), 1u);
    EXPECT_EQ(f.events[0].rfind("failed ", 0), 0u);
    EXPECT_GT(f.events[0].size(), std::string("failed ").size()) << "the error has its text";
}

TEST(WebViewPlugin, InsetsApplyOnlyWhenTheyChangeAndShapeTheFrame)
{
    PluginFixture f;
    EXPECT_GT(WebViewObject::ScreenWidth(), 0);
    EXPECT_GT(WebViewObject::ScreenHeight(), 0);
    // Both values are below 1 and are stored as 1.
    webviewplugin::SetHeadlessScreenSize(0, -3);
    EXPECT_GE(WebViewObject::ScreenHeight(), 1) << "never 0";
    // The headless size is shared by the whole process, so it is set back to the starting values
    // for the tests that follow.
    webviewplugin::SetHeadlessScreenSize(1136, 640);
    // Read back rather than assumed, since a size reported by the engine takes precedence over the
    // headless one.
    const int32_t height = WebViewObject::ScreenHeight();
    EXPECT_TRUE(f.web->SetInsets({ 0, 0, 0, 0 })) << "the first insets are applied";
    EXPECT_FALSE(f.web->SetInsets({ 0, 0, 0, 0 }));
    // With a height of 640 the bottom inset is 80, so the expected frame height is 640 - 10 - 80 =
    // 550.
    EXPECT_TRUE(f.web->SetInsets({ 10, 20, height / 8, 0 }));
    // Three calls were made, but the repeated zero insets were not counted.
    EXPECT_EQ(f.web->insetChanges, 2);
    EXPECT_DOUBLE_EQ(f.web->view->Frame().y, 10.0);
    EXPECT_DOUBLE_EQ(f.web->view->Frame().x, 20.0);
    EXPECT_DOUBLE_EQ(f.web->view->Frame().height, double(height - 10 - height / 8));
}

TEST(WebViewPlugin, ShowAndHideCompleteAfterTheirDurationAndTheCloseHandlerDecides)
{
    PluginFixture f;
    int shownCalls = 0, hiddenCalls = 0;
    // The view counts as shown from this call on; only the completion waits for the 0.4 seconds.
    f.web->Show(true, 2, 0.4f, [&] { ++shownCalls; });
    EXPECT_TRUE(f.web->IsShown());
    EXPECT_TRUE(f.web->fade);
    EXPECT_EQ(f.web->edge, 2);
    f.scope.Frames(10, 0.02); // 0.2 s
    EXPECT_EQ(shownCalls, 0);
    // Together with the first 10 frames this makes 25 frames, or 0.5 s, which is past the 0.4 s
    // duration.
    f.scope.Frames(15, 0.02);
    EXPECT_EQ(shownCalls, 1);
    f.scope.Frames(5, 0.02);
    EXPECT_EQ(shownCalls, 1) << "once";

    // A hide started while a show runs replaces it: only the hide's completion runs.
    f.web->Show(false, 0, 0.4f, [&] { ++shownCalls; });
    f.web->Hide(false, 0, 0.4f, [&] { ++hiddenCalls; });
    // 30 frames make 0.6 s, enough for either duration, so an unchanged shownCalls means the
    // show's completion was dropped and not merely late.
    f.scope.Frames(30, 0.02);
    EXPECT_EQ(shownCalls, 1);
    EXPECT_EQ(hiddenCalls, 1);
    EXPECT_FALSE(f.web->IsShown());

    // A zero duration with no completion leaves nothing pending, so the close checks below start
    // from a plain shown view.
    f.web->Show(false, 0, 0.0f, nullptr);
    int asked = 0;
    f.web->closeRequest = [&] { ++asked; return false; };
    f.web->RequestClose();
    EXPECT_TRUE(f.web->IsShown()) << "the handler said no";
    f.web->closeRequest = [&] { ++asked; return true; };
    f.web->RequestClose();
    EXPECT_FALSE(f.web->IsShown());
    // The handler was asked once per request, whatever it answered.
    EXPECT_EQ(asked, 2);

    std::vector<std::string> messages;
    f.web->messages.push_back([&](const std::string& m) { messages.push_back(m); });
    f.web->RaisePageMessage("orvex://close");
    EXPECT_EQ(messages, std::vector<std::string>{ "orvex://close" });
}
