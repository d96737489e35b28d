// The in-app web view: a web view whose requests load over libcurl on a worker thread and whose
// delegate hears each load's start, finish or failure on the main thread (DeliverWebViewEvents,
// pumped by the run loop or a test); the small view model it lives in (views with frames and
// superviews, the application's key window, the status bar, a button with targets). No page is
// drawn: the loaded text is kept for whoever asks. Main thread, except the loads themselves.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace webview
{
struct Rect
{
    double x = 0, y = 0, width = 0, height = 0;
};

class View
{
public:
    View() = default;
    explicit View(const Rect& frame) : m_Frame(frame) {}
    virtual ~View();
    View(const View&) = delete;
    View& operator=(const View&) = delete;

    const Rect& Frame() const { return m_Frame; }
    void SetFrame(const Rect& frame) { m_Frame = frame; }
    bool WhiteBackground() const { return m_White; }
    void SetWhiteBackground(bool white) { m_White = white; }
    bool ClearBackground() const { return m_Clear; }
    void SetClearBackground(bool clear) { m_Clear = clear; }

    // Adds a view on top of the others (moved from its former superview).
    void AddSubview(View* view);
    void RemoveFromSuperview();
    View* Superview() const { return m_Superview; }
    const std::vector<View*>& Subviews() const { return m_Subviews; }

private:
    Rect m_Frame;
    bool m_White = false;
    bool m_Clear = false;
    View* m_Superview = nullptr;
    std::vector<View*> m_Subviews;
};

// The application's key window; it lives for the process.
View& KeyWindow();
void SetStatusBarHidden(bool hidden); // hidden at start
bool IsStatusBarHidden();

enum : uint32_t { kControlEventTouchUpInside = 1u << 6 };

class Button : public View
{
public:
    using View::View;
    void SetTitle(const std::string& title) { m_Title = title; }
    const std::string& Title() const { return m_Title; }
    void AddTarget(std::function<void()> action, uint32_t events);
    // Runs the actions registered for any of the events (a tap sends touch-up-inside).
    void SendActions(uint32_t events);

private:
    std::string m_Title;
    std::vector<std::pair<uint32_t, std::function<void()>>> m_Targets;
};

class WebView;
class WebViewDelegate
{
public:
    virtual ~WebViewDelegate() = default;
    virtual void WebViewDidStartLoad(WebView&) {}
    virtual void WebViewDidFinishLoad(WebView&) {}
    // The error's localized description.
    virtual void WebViewDidFailLoad(WebView&, const std::string& /*description*/) {}
};

class WebView : public View
{
public:
    explicit WebView(const Rect& frame);
    ~WebView() override; // a load in flight is dropped: its delegate hears nothing more

    void SetDelegate(WebViewDelegate* delegate) { m_Delegate = delegate; }
    WebViewDelegate* Delegate() const { return m_Delegate; }
    void SetScalesPageToFit(bool scales) { m_ScalesPageToFit = scales; }
    bool ScalesPageToFit() const { return m_ScalesPageToFit; }

    // Starts loading the URL (http or https); a load already in flight is dropped.
    void LoadRequest(const std::string& url);
    // Shows the HTML text; its start and finish reach the delegate like a load's.
    void LoadHTMLString(const std::string& html, const std::string& baseURL);
    bool IsLoading() const { return m_Loading; }

    // What the view shows: the last page's URL ("about:blank" for HTML text) and its text.
    const std::string& CurrentURL() const { return m_URL; }
    const std::string& PageText() const { return m_Page; }

private:
    friend struct WebViewAccess;
    WebViewDelegate* m_Delegate = nullptr;
    bool m_ScalesPageToFit = false;
    bool m_Loading = false;
    uint64_t m_LoadID = 0;
    std::string m_URL;
    std::string m_Page;
};

// Delivers the delegate calls of loads that moved on since the last call, in order; returns how
// many were delivered. Main thread (the shell's run loop, once a turn).
int DeliverWebViewEvents();
// Waits until every load started so far has finished its transfer (tests).
void WaitForWebViewLoads();

// The text with &, <, >, " and ' replaced by their character references.
std::string EscapeHTML(const std::string& text);
} // namespace webview
