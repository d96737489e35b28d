// EmbeddedPageView shows one of the game's web pages, in the current language, in a native web
// view over the game view; EmbeddedPagePanel is the screen panel around it (close, reload, back,
// forward, and a close control shown once the page has loaded). The web view is made on the first
// show, on a host object of its own, and kept: later shows reload the address it was given then,
// so a language change after the first show keeps the first language's page. Main thread.
#pragma once

#include "Platform/WebView/Plugin/WebViewPlugin.h"
#include "ScriptApi/Core/GameObject.h"
#include "ScriptApi/Core/MonoBehaviour.h"

#include <functional>
#include <string>
#include <vector>

namespace Game
{
struct EmbeddedPageView : OrvexEngine::MonoBehaviour
{
    ScriptRef<ScriptString> pagePath; // stored: the page's base address
    // Called with the load result after every load; a page that failed to load still calls it.
    std::vector<std::function<void(bool)>> onPageLoaded;
    ScriptRef<webviewplugin::WebViewObject> webView; // made on the first show

    void Start() { Show(); }
    // The first show makes the web view and loads the page address (the page path, the language
    // separator and the current language's code); later shows reload the view's address.
    void Show();
    void Hide();
    // Nothing before the first show.
    void Reload();
    void GoBack();
    void GoForward();
    // The host object (found by name or made) with a new web view on it, its toolbar off.
    static webviewplugin::WebViewObject* FindOrCreateWebView();
    // Leaves an eighth of the screen free at the bottom for the panel's buttons, then tells
    // onPageLoaded; nothing while onPageLoaded is empty.
    void OnLoadComplete(webviewplugin::WebViewObject* view, bool success, const std::string& error);
    void OnMessage(webviewplugin::WebViewObject* view, const std::string& message);

    // The address the first show loads.
    std::string PageAddress() const;

private:
    void ShowView();
};

struct EmbeddedPagePanel : OrvexEngine::MonoBehaviour
{
    ScriptRef<EmbeddedPageView> view;                 // stored
    ScriptRef<OrvexEngine::GameObject> closeControl; // stored: shown once the page has loaded

    void Start();
    void OnPageLoaded(bool success);
    // Hides the view and deactivates the panel's object and the close control.
    void Close();
    void Reload();
    void Back();
    void Forward();
};

void RegisterEmbeddedPageClasses();
} // namespace Game
