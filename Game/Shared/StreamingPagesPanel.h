// StreamingPagesPanel: the home menu's way to the two screens that show a page of the streaming-assets
// folder in the in-app web view, the web page test screen (its page "webtest.html") and the local
// page view ("tablepage.html"). Open shows the panel and opens one of them; the status line says
// whether the page loaded (the web view draws no page off the phone, so the line is what a tester
// sees of it); Close takes the open view down as the page's own close would and hides the panel.
// Main thread.
#pragma once

#include "ScriptApi/Core/MonoBehaviour.h"

#include <string>

namespace OrvexEngine::UI
{
struct Text;
} // namespace OrvexEngine::UI
namespace webviewplugin
{
struct WebViewObject;
}

namespace Game
{
struct WebPageTestScreen;
struct WebPageView;

struct StreamingPagesPanel : OrvexEngine::MonoBehaviour
{
    ScriptRef<OrvexEngine::GameObject> panelRoot;    // shown while a page is open
    ScriptRef<WebPageTestScreen> testScreen;         // on an object under panelRoot
    ScriptRef<WebPageView> pageView;                 // on an object under panelRoot
    ScriptRef<OrvexEngine::UI::Text> titleText;      // the open screen's title
    ScriptRef<OrvexEngine::UI::Text> statusText;     // the page's load result

    // The web page test screen: its page opens and its result line is shown.
    void OpenTestScreen();
    // The local page view: its page opens and its status line is shown.
    void OpenLocalPage();
    void Close();
    // The status line of a finished load of the page file.
    static std::string LoadStatus(const std::string& pageFile, bool success, const std::string& error);

private:
    void Watch(webviewplugin::WebViewObject* view, const std::string& pageFile);
    void Show(const char* title);
};

void RegisterStreamingPagesPanelClass();

// The panel's place: a window over the lower half of the screen (the page takes the upper half),
// from the canvas's centre: x, y, width, height; and the menu's two buttons on the menu panel's
// frame (from its centre), either side of the account notice's button (the test screen's at the
// left); the forms' buttons take the row under the way out.
inline constexpr float kWebPageWindow[4] = { 0.0f, -112.0f, 460.0f, 190.0f };
inline constexpr float kWebPageMenuButtons[2][4] = { { -182.0f, -38.0f, 124.0f, 30.0f }, { 182.0f, -38.0f, 124.0f, 30.0f } };
inline constexpr float kWebPageCloseButton[4] = { 0.0f, -62.0f, 160.0f, 36.0f };
// The panel (hidden) on the canvas with both screens under it, and the two buttons that open
// them on the menu frame.
StreamingPagesPanel* BuildStreamingPagesPanel(OrvexEngine::GameObject* canvas, OrvexEngine::GameObject* menuFrame);
} // namespace Game
