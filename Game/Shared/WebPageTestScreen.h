// WebPageTestScreen: opens a page stored with the application (a file of the streaming-assets
// folder) in the embedded web view over the top half of the screen, and answers the page's two
// actions: close (the view goes, the result text empties) and add (the sum of two integers in
// the result text). A page message is "path?key=value&key=value", values percent-encoded.
// Main thread.
#pragma once

#include "Platform/WebView/Plugin/WebViewPlugin.h"
#include "ScriptApi/Core/MonoBehaviour.h"

#include <map>
#include <string>

namespace OrvexEngine::UI
{
struct Text;
} // namespace OrvexEngine::UI

namespace Game
{
// A page message: its path and its arguments.
struct PageMessage
{
    std::string path;
    std::map<std::string, std::string> arguments;

    static PageMessage Parse(const std::string& message);
};

struct WebPageTestScreen : OrvexEngine::MonoBehaviour
{
    // ---- Fields, in declaration order ----
    ScriptRef<OrvexEngine::UI::Text> resultText; // set in the scene
    ScriptRef<webviewplugin::WebViewObject> webView; // none until Start
    ScriptRef<ScriptString> pageFile; // default: the screen's page

    void Construct();
    // Opens the page unless a view is held already.
    void Start();
    // The object of the screen's web-view name (found or made) with a new web view on it, its
    // toolbar on.
    static webviewplugin::WebViewObject* GetOrCreateWebView();
    // An add action without one of its two arguments raises the key-not-found error (the result
    // text keeps its text).
    void OnPageMessage(webviewplugin::WebViewObject* view, const PageMessage& message);
    // The page's address: the web view package's file address of the page file in the
    // streaming-assets folder.
    std::string PageAddress() const;
};

ScriptClass* WebPageTestScreenClass();
} // namespace Game
