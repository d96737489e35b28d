// The web view plugin: WebViewObject, the scene component over the in-app web view
// (webview::WebView, which stays the one loader). It loads an address, or HTML text with a base
// address, keeps the history of the addresses it loaded (back, forward, reload), shows and hides
// over a duration with fade and slide edge (the completion runs when the duration has passed),
// applies insets only when they change, has toolbar and back-button options, and raises a
// load-complete event (success, error text), a message event (page messages) and a close
// request, whose handler answers whether the view may close itself. The screen size is the
// engine's screen, or a configured size when the engine has none (never 0). Main thread; load
// results arrive through webview::DeliverWebViewEvents.
#pragma once

#include "Platform/WebView/WebView.h"
#include "ScriptApi/Core/MonoBehaviour.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace webviewplugin
{
struct Insets
{
    int32_t top = 0, left = 0, bottom = 0, right = 0;
    bool operator==(const Insets&) const = default;
};

// The size used when the engine's screen reports none (headless); sides below 1 become 1.
void SetHeadlessScreenSize(int32_t width, int32_t height);

struct WebViewObject : OrvexEngine::MonoBehaviour
{
    using LoadCompleteHandler = std::function<void(bool success, const std::string& error)>;
    using MessageHandler = std::function<void(const std::string& message)>;
    using CloseHandler = std::function<bool()>;
    using Completion = std::function<void()>;

    class Delegate;
    std::unique_ptr<webview::WebView> view;
    std::unique_ptr<Delegate> delegate;
    std::string url;
    std::vector<std::string> history;
    int32_t historyIndex; // -1: nothing loaded
    bool navigating;      // a back, forward or reload load: the history stays
    Insets insets;
    int32_t insetChanges;
    bool shown;
    bool toolbarShown;
    bool backButtonEnabled;
    bool fade;
    int32_t edge;
    float remaining; // of the running show or hide
    Completion completion;
    std::vector<LoadCompleteHandler> loadComplete;
    std::vector<MessageHandler> messages;
    CloseHandler closeRequest;

    void Construct();
    void OnDestroy();
    void Update();

    void Load(const std::string& address);
    void LoadHTMLString(const std::string& html, const std::string& baseAddress);
    void Reload();
    bool CanGoBack() const { return historyIndex > 0; }
    bool CanGoForward() const { return historyIndex + 1 < int32_t(history.size()); }
    void GoBack();
    void GoForward();
    const std::string& PageText() const;
    const std::string& CurrentUrl() const;

    // Shows or hides over the duration; the completion runs once it has passed (at once for 0).
    // A show or hide started while another runs replaces it (the earlier completion is dropped).
    void Show(bool withFade, int32_t slideEdge, float duration, Completion done);
    void Hide(bool withFade, int32_t slideEdge, float duration, Completion done);
    bool IsShown() const { return shown; }
    bool IsAnimating() const { return remaining > 0.0f || completion != nullptr; }

    // Applies the insets when they differ from the ones applied last (the view's frame inside
    // the screen); answers whether they changed.
    bool SetInsets(const Insets& value);
    void ShowToolbar(bool animated);
    void HideToolbar(bool animated);
    void SetBackButtonEnabled(bool enabled) { backButtonEnabled = enabled; }

    // The close request (the toolbar's close button, or the device's back key when the back
    // button is enabled): the handler's answer true lets the view hide itself at once.
    void RequestClose();

    static int32_t ScreenWidth();
    static int32_t ScreenHeight();

    // Test hook: the page sends a message.
    void RaisePageMessage(const std::string& message);

    // ---- Page script and the streaming-assets pages ----
    // There is no page script engine here: running script does nothing and answers nothing, as
    // the view does off the phone (the scripts are kept, in order, for the tests); the page's
    // answers arrive through RaiseScriptResult. The page gets no native bridge.
    using ScriptResultHandler = std::function<void(const std::string& result)>;
    std::vector<ScriptResultHandler> scriptResults;
    std::vector<std::string> scriptsRun;
    void EvaluateScript(const std::string& script);
    void EvaluateScriptWithResult(const std::string& script);
    // Test hook: the page answers a script run with a result.
    void RaiseScriptResult(const std::string& result);
    // The local file address of a file in the application's streaming-assets folder.
    static std::string StreamingAssetAddress(const std::string& fileName);

private:
    void StartLoad(const std::string& address);
    void Animate(bool show, bool withFade, int32_t slideEdge, float duration, Completion done);
    void ApplyFrame();
};

ScriptClass* WebViewObjectClass();
// Registers the component in the content assembly (idempotent).
void RegisterWebViewPluginClasses();
} // namespace webviewplugin
