// StaticInstancePanel: the lobby's account page panel, with one class-wide instance registered
// when it wakes, that other screens ask whether its web view is running and tell to hide itself
// with the one more object it holds. Enabled, it opens the player's account page in the web
// view below a top margin of a quarter of the screen: the path the web login page handed over,
// or one the web service answers to a small JSON request. The path goes into the address as one
// percent-encoded segment, so it cannot leave the page base. Disabled, the view hides; the view
// lives as long as the panel. Main thread.
#pragma once

#include "Platform/ScriptRuntime/ScriptEnumerator.h"
#include "ScriptApi/Core/MonoBehaviour.h"

#include <optional>
#include <string>

namespace webviewplugin
{
struct WebViewObject;
}

namespace Game
{
struct StaticInstancePanel : OrvexEngine::MonoBehaviour
{
    ScriptRef<webviewplugin::WebViewObject> webView; // the page's view while it exists, made on the first opening
    std::string pageBase;
    std::string requestUrl;
    bool restoreHeader = false;
    ScriptRef<OrvexEngine::GameObject> hideTarget; // a scene value: hidden with the panel

    void Construct();

    // The first panel that woke; null when none has, or once it is destroyed.
    static StaticInstancePanel* Instance();
    void Awake();
    void OnDestroy();
    // The web view exists, is enabled and its object is active in the hierarchy.
    bool IsHeldBehaviourActive();
    // Deactivates the panel's own object and the hide target (when it exists).
    void HideSelfAndTarget();

    void OnEnable();
    void OnDisable();
    ScriptCoroutine PageRoutine();
    void OpenPage(const std::string& path);
    // The button: hides the panel and its target, clicks, ends the panel-open state (the UI
    // manager's screen flag) and shows the header again when restoreHeader is set.
    void Close();
    webviewplugin::WebViewObject* View() const;
    // The value as one address segment: percent-encoded ('/' too), "." and ".." escaped whole.
    static std::string PathSegment(const std::string& value);
    // The path of a one-member JSON answer ({"k":"v"} gives v).
    static std::optional<std::string> PathFromReply(const std::string& reply);
};

void RegisterStaticInstancePanelClass();
} // namespace Game
