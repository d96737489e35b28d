// WebLoginPanel: the login scene's full-screen web page that can sign the player in. The
// application flow sets pageUrl and enables the panel; each enabling clears the login inputs and
// opens the page (an open one stays). The page's login message (path kWebLoginPath, with the
// user, the password and optionally the language and the account token) fills the login screen,
// sets the language and starts the normal login; it is taken only from a page of pageUrl's
// origin (scheme, host, port). A failed load of the retry kind in the retry scene falls back to
// homeUrl. One panel at a time, through Instance. Main thread.
//
// A page message is "path?key=value&key=value", each part percent-encoded.
#pragma once

#include "ScriptApi/Core/MonoBehaviour.h"

#include <map>
#include <string>

namespace webviewplugin
{
struct WebViewObject;
}

namespace Game
{
struct LoginScreen;

// A page message: its path and its arguments.
struct WebPageMessage
{
    std::string path;
    std::map<std::string, std::string> arguments;
};
WebPageMessage ParseWebPageMessage(const std::string& text);
// "scheme://host:port" with the scheme's default port written out, lower-cased; "" for an
// address without a host.
std::string WebOrigin(const std::string& address);

struct WebLoginPanel : OrvexEngine::MonoBehaviour
{
    // ---- Fields, in declaration order ----
    ScriptRef<OrvexEngine::GameObject> panelRoot;
    ScriptRef<webviewplugin::WebViewObject> webView;
    ScriptRef<LoginScreen> loginScreen;

    static inline std::string homeUrl;
    static inline std::string pageUrl;
    // The account page's path the login page handed over (the account page panel opens it).
    static inline std::string accountPagePath;

    static WebLoginPanel* Instance();
    static void SetInstance(WebLoginPanel* panel);

    void Awake();
    void OnEnable();
    void OnDestroy();
    void ClearLoginInputs();
    void OpenWebView();
    webviewplugin::WebViewObject* FindOrCreateWebView();
    // The page's message; the login message of another origin is ignored.
    void OnWebMessage(webviewplugin::WebViewObject* view, const std::string& message);
    void OnWebLoadComplete(webviewplugin::WebViewObject* view, bool success, const std::string& error);
    void FillLoginAndSignIn(const std::string& user, const std::string& password, int32_t language);
    static int32_t LanguageFromName(const std::string* name);
    // The view gone at the end of the frame, the panel hidden.
    void Close();
};

void RegisterWebLoginPanelClass();
} // namespace Game
