// WebPageOpener: opens a page file shipped in the streaming-assets folder, or an HTML text it
// holds, in the application's one shared web view object (found by name, or made on the first
// opening). Every opening adds a new web view component to that object, with its toolbar shown,
// and shows it without fade or slide over 0.4 seconds. Scenes bind the two openings to their
// controls. Main thread.
#pragma once

#include "Platform/WebView/Plugin/WebViewPlugin.h"
#include "ScriptApi/Core/MonoBehaviour.h"

namespace Game
{
struct WebPageOpener : OrvexEngine::MonoBehaviour
{
    ScriptRef<ScriptString> pageFileName; // stored
    ScriptRef<ScriptString> htmlText;     // stored

    static webviewplugin::WebViewObject* GetSharedWebView();
    // Loads the streaming-assets folder, the separator and the file name (empty or missing parts
    // skipped), and shows the view.
    void OpenLocalPage();
    // Loads the HTML text with no base address, and shows the view.
    void OpenHtml();
};

void RegisterWebPageOpenerClass();
} // namespace Game
