// WebPagePanel: shows one fixed web page through the web view plugin. It makes the web view on
// a scene object of a fixed name when it starts (reusing an object of that name), loads the
// page, shows it sliding and fading once it has loaded, hides it the same way when the view asks
// to close, and applies margins typed into four text inputs. Other screens hand it an address to
// show (a table's live stream) and close it. Main thread.
#pragma once

#include "Platform/WebView/Plugin/WebViewPlugin.h"
#include "ScriptApi/Core/MonoBehaviour.h"

#include <string>

namespace OrvexEngine
{
namespace UI
{
struct InputField;
}
} // namespace OrvexEngine

namespace Game
{
struct WebPagePanel : OrvexEngine::MonoBehaviour
{
    ScriptRef<webviewplugin::WebViewObject> view;
    bool loaded;
    bool showWhenLoaded; // ShowAddress asked: the view shows as its page loads
    bool fade;
    int32_t edge;
    ScriptRef<OrvexEngine::UI::InputField> topInput, leftInput, bottomInput, rightInput;
    ScriptRef<ScriptString> pageAddress; // the fixed page unless the scene gives another

    void Construct();
    void Start();
    void OnDestroy();

    bool GetFade() const { return fade; }
    void SetFade(bool value) { fade = value; }
    int32_t GetEdge() const { return edge; }
    void SetEdge(int32_t value) { edge = value; }

    webviewplugin::WebViewObject* CreateView();
    void Show();
    // Loads the address as the panel's page (making the view when the panel has not started)
    // and shows the view once the page has loaded.
    void ShowAddress(const std::string& address);
    // Hides the view when it shows; a page still loading for ShowAddress does not show.
    void Close();
    // An empty input is 0; a text that is no integer raises the format error.
    void ApplyInsets();

    void OnLoadComplete(bool success, const std::string& error);
    bool OnCloseRequest();
};

void RegisterWebPagePanelClass();
} // namespace Game
