// WebPageView: opens a page of the streaming-assets folder in the in-app web view over the upper
// half of the screen (once: a second Open while it shows does nothing), runs the script text of
// an input field in the page with or without asking for its answer, and shows the page's answers
// in a status text. The page's close request forgets the view and lets it close; a later Open
// makes a new view component on the same named object. Main thread.
#pragma once

#include "ScriptApi/Core/MonoBehaviour.h"

namespace webviewplugin
{
struct WebViewObject;
}
namespace OrvexEngine::UI
{
struct InputField;
struct Text;
} // namespace OrvexEngine::UI

namespace Game
{
struct WebPageView : OrvexEngine::MonoBehaviour
{
    // ---- Fields, in declaration order ----
    ScriptRef<OrvexEngine::UI::Text> statusText;          // stored
    ScriptRef<webviewplugin::WebViewObject> webView;      // empty while closed
    ScriptRef<ScriptString> pageFile;                      // stored; the default page at creation

    void Construct();
    // Drops the view's hold on this behaviour.
    void OnDestroy();

    void Open();
    // The scene object of the web view's name (made when missing) with a new web view component
    // on it, its tool bar switched on.
    static webviewplugin::WebViewObject* CreateWebView();
    // While closed the status text shows the notice and nothing is run; a missing field is the
    // null-reference error.
    void RunScript(OrvexEngine::UI::InputField* field);
    void RunScriptWithResult(OrvexEngine::UI::InputField* field);
    void OnScriptResult(webviewplugin::WebViewObject* view, const std::string& result);
    // Forgets the view; the answer lets it close.
    bool OnShouldClose(webviewplugin::WebViewObject* view);

private:
    void Run(OrvexEngine::UI::InputField* field, bool withResult);
    void ShowStatus(const std::string& text);
};

void RegisterWebPageViewClass();
} // namespace Game
