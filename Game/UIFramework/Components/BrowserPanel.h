// BrowserPanel and BrowserHost: the table screens' browser. The host owns the web view (made on
// the first open, on a scene object of a fixed name, and reused), keeps an eighth of the screen
// height free at the bottom for the panel's toolbar, and passes the view's page events (a
// finished load, its address as the value) to its callbacks. The panel opens and closes the host
// with its own object and toolbar, and forwards reload, back and forward. Main thread.
#pragma once

#include "Game/UIFramework/Core/Messaging.h"
#include "Platform/WebView/Plugin/WebViewPlugin.h"

#include <functional>
#include <string>
#include <vector>

namespace Game
{
struct BrowserHost : OrvexEngine::MonoBehaviour
{
    ScriptRef<ScriptString> url;
    std::vector<std::function<void(const std::string&)>> pageCallback;
    ScriptRef<webviewplugin::WebViewObject> webView;

    void Open(const std::string& address);
    void Hide();
    void Reload();
    void GoBack();
    void GoForward();
    void OnPageEvent(const std::string& value);
    // Top 0, left 0, bottom a screen height's eighth (integer division), right 0.
    void ApplyInsets();
    bool HasLiveView() const;

private:
    void CreateWebView(const std::string& address);
};

struct BrowserPanel : MessagingComponent
{
    ScriptRef<BrowserHost> host;
    ScriptRef<OrvexEngine::Component> toolbar;

    void Start();
    void Open(ScriptString* address);
    void Close();
    void Hide() { Close(); } // the second entry point
    void Reload();
    void GoBack();
    void GoForward();
    void ShowToolbar(const std::string& value);
};

void RegisterBrowserClasses();
} // namespace Game
