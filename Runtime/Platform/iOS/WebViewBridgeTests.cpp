// The in-app web page over a local HTTP fixture on 127.0.0.1: a page that loads, a load that
// fails and is replaced by the escaped error text, a view destroyed while loading, and Close.
#include "Runtime/Platform/iOS/WebViewBridge.h"

#include "Runtime/Player/PlayerStartup.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace webviewbridgetest
{
// Answers at most `connections` requests with the body, then stops; each wait is bounded.
class HttpFixture
{
public:
    // Port 0 lets the kernel pick a free port, and getsockname reads it back for URL(). The socket
    // already listens when the constructor returns, so a client that connects before the thread
    // reaches accept waits in the backlog. The thread starts last because Serve uses the listener
    // and the body.
    HttpFixture(std::string body, int connections) : m_Body(std::move(body))
    {
        m_Listener = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = 0;
        bind(m_Listener, reinterpret_cast<sockaddr*>(&address), sizeof(address));
        listen(m_Listener, 4);
        socklen_t length = sizeof(address);
        getsockname(m_Listener, reinterpret_cast<sockaddr*>(&address), &length);
        m_Port = ntohs(address.sin_port);
        m_Thread = std::thread([this, connections] { Serve(connections); });
    }
    ~HttpFixture()
    {
        // Joined before the close, because Serve still polls and accepts on this socket. If fewer
        // clients come than announced, the join lasts until the 5000 ms poll runs out.
        m_Thread.join();
        close(m_Listener);
    }
    std::string URL(const char* path) const { return "http://127.0.0.1:" + std::to_string(m_Port) + path; }
    int Served() const { return m_Served; }

private:
    void Serve(int connections)
    {
        for (int i = 0; i < connections; ++i)
        {
            pollfd p{ m_Listener, POLLIN, 0 };
            if (poll(&p, 1, 5000) <= 0)
                return;
            int client = accept(m_Listener, nullptr, nullptr);
            if (client < 0)
                return;
            std::string request;
            char buffer[1024];
            // The blank line that ends the headers may arrive split over two reads, so the search
            // covers all the text gathered so far and not just the last buffer.
            while (request.find("\r\n\r\n") == std::string::npos)
            {
                pollfd c{ client, POLLIN, 0 };
                if (poll(&c, 1, 5000) <= 0)
                    break;
                ssize_t n = recv(client, buffer, sizeof(buffer), 0);
                if (n <= 0)
                    break;
                request.append(buffer, size_t(n));
            }
            // Content-Length counts the body's bytes, 12 for "<p>hello</p>". The reply announces
            // the close that follows, so each request takes a connection of its own and uses up
            // one of the announced count.
            const std::string reply = "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nContent-Length: " + std::to_string(m_Body.size()) +
                                      "\r\nConnection: close\r\n\r\n" + m_Body;
            // With MSG_NOSIGNAL a client that has already gone gives an error return instead of a
            // SIGPIPE that would end the test process.
            send(client, reply.data(), reply.size(), MSG_NOSIGNAL);
            close(client);
            ++m_Served;
        }
    }

    std::string m_Body;
    int m_Listener = -1;
    int m_Port = 0;
    int m_Served = 0;
    std::thread m_Thread;
};

// A port on which nothing listens.
int ClosedPort()
{
    // The socket is bound but never listens, and it is closed before the return, so a connection
    // to the returned port is refused quickly instead of waiting for an answer.
    int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(s, reinterpret_cast<sockaddr*>(&address), sizeof(address));
    socklen_t length = sizeof(address);
    getsockname(s, reinterpret_cast<sockaddr*>(&address), &length);
    close(s);
    return ntohs(address.sin_port);
}

// Waiting comes first so that finished loads have their results queued. Delivery then repeats
// until a round hands out nothing, which also covers events queued during an earlier round.
void Settle()
{
    webview::WaitForWebViewLoads();
    while (webview::DeliverWebViewEvents() > 0)
    {
    }
}

// Keeps the callbacks in order of arrival as plain strings, so a test can compare the whole
// sequence at once.
struct Recorder : webview::WebViewDelegate
{
    std::vector<std::string> events;
    void WebViewDidStartLoad(webview::WebView&) override { events.push_back("start"); }
    void WebViewDidFinishLoad(webview::WebView&) override { events.push_back("finish"); }
    void WebViewDidFailLoad(webview::WebView&, const std::string& d) override { events.push_back("fail:" + d); }
};

TEST(WebViewBridge, ThePageAndItsButtonJoinTheWindowAndTheLoadArrives)
{
    HttpFixture server("<p>hello</p>", 1);
    WebViewController controller;
    // The page and the button share an edge: 16 + 432 = 448, where the button starts.
    EXPECT_EQ(controller.WebView().Frame().y, 16);
    EXPECT_EQ(controller.WebView().Frame().height, 432);
    EXPECT_EQ(controller.CloseButton().Frame().y, 448);
    EXPECT_EQ(controller.CloseButton().Title(), "Close");
    EXPECT_TRUE(controller.WebView().ScalesPageToFit());

    controller.Load(server.URL("/page"));
    // Checked before Settle: both views join the window as soon as Load returns, whether or not
    // the page has arrived.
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
    // rfind with position 0 matches only at the start of the text. The error description after
    // this prefix depends on the network layer, so it is not compared.
    EXPECT_EQ(page.rfind("<html><center><font size=+5 color='red'>An error occurred:<br>", 0), 0u) << page;
    EXPECT_EQ(controller.WebView().CurrentURL(), "about:blank");
    controller.Action();
}

TEST(WebViewBridge, ADelegateHearsStartThenOneEndAndNothingAfterItsViewIsGone)
{
    // One connection for each of the two loads below. The recorder is declared outside the inner
    // block so that it outlives the view that points to it.
    HttpFixture server("ok", 2);
    Recorder recorder;
    {
        webview::WebView view(webview::Rect{ 0, 0, 10, 10 });
        view.SetDelegate(&recorder);
        view.LoadRequest(server.URL("/a"));
        Settle();
        EXPECT_EQ(recorder.events, (std::vector<std::string>{ "start", "finish" }));
        view.LoadRequest(server.URL("/b"));
        // Waits without delivering, so the second result exists but has not been reported when the
        // view goes out of scope.
        webview::WaitForWebViewLoads();
    } // destroyed with its result undelivered
    Settle();
    // Still the two events of the first load: not even the second "start" was heard, so that
    // notice too waits for delivery.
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
    // Without this check the test could pass with a player that was never paused, and the later
    // expectation would prove nothing.
    ASSERT_TRUE(EngineIsPaused());
    {
        WebViewController controller;
        controller.Load("http://127.0.0.1:" + std::to_string(ClosedPort()) + "/");
        // Fires the button's own event, so the wiring from button to controller is tested too. The
        // checks follow without Settle: closing does not wait for the load.
        controller.CloseButton().SendActions(webview::kControlEventTouchUpInside);
        EXPECT_TRUE(webview::KeyWindow().Subviews().empty());
        EXPECT_TRUE(webview::IsStatusBarHidden());
        EXPECT_FALSE(EngineIsPaused());
        Settle(); // the failure of the load still reaches the page, which is no longer shown
    }
    // Player services and state are process-wide, so they are put back for the tests that run
    // after this one.
    SetPlayerServices(saved);
    ResetPlayerStateForTests();
}
} // namespace webviewbridgetest
