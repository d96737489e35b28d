// The in-app web page over a local HTTP fixture on 127.0.0.1: a page that loads, a load that
// fails and is replaced by the escaped error text, a view destroyed while loading, and Close.
#include "Runtime/PlatformLayer/iOS/WebViewBridge.h"

#include "Runtime/Player/PlayerStartup.h"
#include "Runtime/Testing/HttpFixture.h"

#include <gtest/gtest.h>


namespace webviewbridgetest
{
// A server answering every request with the page.
struct PageServer
{
    testing_http::HttpFixture fixture;
    explicit PageServer(const std::string& body)
    {
        fixture.Handle("/a", [body](const testing_http::HttpRequest&) { return Page(body); });
        fixture.Handle("/b", [body](const testing_http::HttpRequest&) { return Page(body); });
        fixture.Handle("/page", [body](const testing_http::HttpRequest&) { return Page(body); });
    }
    static testing_http::HttpResponse Page(const std::string& body)
    {
        testing_http::HttpResponse r;
        r.headers = "Content-Type: text/html\r\n";
        r.body = body;
        return r;
    }
    std::string URL(const char* path) const { return fixture.Url(path); }
};

int ClosedPort()
{
    return testing_http::ClosedPort();
}

void Settle()
{
    webview::WaitForWebViewLoads();
    while (webview::DeliverWebViewEvents() > 0)
    {
    }
}

struct Recorder : webview::WebViewDelegate
{
    std::vector<std::string> events;
    void WebViewDidStartLoad(webview::WebView&) override { events.push_back("start"); }
    void WebViewDidFinishLoad(webview::WebView&) override { events.push_back("finish"); }
    void WebViewDidFailLoad(webview::WebView&, const std::string& d) override { events.push_back("fail:" + d); }
};

TEST(WebViewBridge, ThePageAndItsButtonJoinTheWindowAndTheLoadArrives)
{
    PageServer server("<p>hello</p>");
    WebViewController controller;
    EXPECT_EQ(controller.WebView().Frame().y, 16);
    EXPECT_EQ(controller.WebView().Frame().height, 432);
    EXPECT_EQ(controller.CloseButton().Frame().y, 448);
    EXPECT_EQ(controller.CloseButton().Title(), "Close");
    EXPECT_TRUE(controller.WebView().ScalesPageToFit());

    controller.Load(server.URL("/page"));
    const auto& windowViews = webview::KeyWindow().Subviews();
    ASSERT_EQ(windowViews.size(), 2u);
    EXPECT_EQ(windowViews[0], &controller.WebView());
    EXPECT_EQ(windowViews[1], &controller.CloseButton()); // above the page
    EXPECT_FALSE(webview::IsStatusBarHidden());
    Settle();
    EXPECT_EQ(controller.WebView().PageText(), "<p>hello</p>");
    EXPECT_EQ(controller.WebView().CurrentURL(), server.URL("/page"));
    EXPECT_FALSE(controller.WebView().IsLoading());
}

TEST(WebViewBridge, AFailedLoadShowsTheEscapedErrorText)
{
    EXPECT_EQ(MakeWebViewErrorPage("<b>x</b> & 'y' \"z\""),
              "<html><center><font size=+5 color='red'>An error occurred:<br>&lt;b&gt;x&lt;/b&gt; &amp; &#39;y&#39; &quot;z&quot;"
              "</font></center></html>");

    WebViewController controller;
    controller.Load("http://127.0.0.1:" + std::to_string(ClosedPort()) + "/");
    Settle();
    const std::string& page = controller.WebView().PageText();
    EXPECT_EQ(page.rfind("<html><center><font size=+5 color='red'>An error occurred:<br>", 0), 0u) << page;
    EXPECT_EQ(controller.WebView().CurrentURL(), "about:blank");
    controller.Action();
}

TEST(WebViewBridge, ADelegateHearsStartThenOneEndAndNothingAfterItsViewIsGone)
{
    PageServer server("ok");
    Recorder recorder;
    {
        webview::WebView view(webview::Rect{ 0, 0, 10, 10 });
        view.SetDelegate(&recorder);
        view.LoadRequest(server.URL("/a"));
        Settle();
        EXPECT_EQ(recorder.events, (std::vector<std::string>{ "start", "finish" }));
        view.LoadRequest(server.URL("/b"));
        webview::WaitForWebViewLoads();
    } // destroyed with its result undelivered
    Settle();
    EXPECT_EQ(recorder.events.size(), 2u);
}

TEST(WebViewBridge, CloseTakesThePageAwayAndResumesThePlayer)
{
    const PlayerServices saved = GetPlayerServices();
    ResetPlayerStateForTests();
    PlayerServices player;
    player.buildSettingsLoaded = [] { return true; };
    SetPlayerServices(player);
    SetPlayerPause(kPlayerPaused, false);
    ASSERT_TRUE(EngineIsPaused());
    {
        WebViewController controller;
        controller.Load("http://127.0.0.1:" + std::to_string(ClosedPort()) + "/");
        controller.CloseButton().SendActions(webview::kControlEventTouchUpInside);
        EXPECT_TRUE(webview::KeyWindow().Subviews().empty());
        EXPECT_TRUE(webview::IsStatusBarHidden());
        EXPECT_FALSE(EngineIsPaused());
        Settle(); // the failure of the load still reaches the page, which is no longer shown
    }
    SetPlayerServices(saved);
    ResetPlayerStateForTests();
}
} // namespace webviewbridgetest
