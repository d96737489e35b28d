/*
 * Opens a page in a web view, sends it script typed into an input field and shows its answers in a
 * status text. A live webView reference is what counts as open: Open, Run and the close handling
 * all test it. Open installs the callbacks that lead back here, one for script answers and one for
 * the close request, and then loads the page. Those callbacks hold references to this behaviour,
 * so both closing and destruction have to let go of the view.
 */
#include "Game/Tables/OlderClient/WebPageView.h"

#include "Content/Scripts/ContentScripts.h"
#include "Game/GameScripts.h"
#include "Game/Literals/TablePeripheryLiterals.h"
#include "Game/Network/GameErrors.h"
#include "Game/UIFramework/Core/Messaging.h"
#include "Platform/WebView/Plugin/WebViewPlugin.h"
#include "ScriptApi/Core/GameObject.h"
#include "ScriptApi/Core/ScriptBinding.h"
#include "UI/Controls/InputField.h"
#include "UI/Graphics/Text.h"

namespace Game
{
namespace webpageview
{
namespace lit = GameLiterals::TablePeriphery;
using webviewplugin::WebViewObject;

// A null string reads as empty, so an unset page file or field text does not fail here.
std::string Text(const ScriptString* text) { return text != nullptr ? ScriptStringToUtf8(text) : std::string(); }
} // namespace webpageview

void WebPageView::Construct()
{
    // Runs as the script class's .ctor, so a pageFile assigned later replaces this default.
    pageFile = ScriptStringNew(webpageview::lit::kPageFileDefault);
}

void WebPageView::OnDestroy()
{
    // The view's component may already be destroyed by now; its handlers are touched only while it
    // lives.
    if (IsAlive(webView.Get()))
    {
        webView->scriptResults.clear();
        webView->closeRequest = nullptr;
    }
    webView = nullptr;
}

void WebPageView::Open()
{
    namespace d = webpageview;
    // A view destroyed from outside is not alive, so Open then goes on and makes a new one.
    if (IsAlive(webView.Get()))
        return;
    webView = ScriptRef<d::WebViewObject>(CreateWebView());
    const std::string address = d::WebViewObject::StreamingAssetAddress(d::Text(pageFile.Get()));
    // The page fills the upper half: the bottom inset is half the screen's height in points.
    webView->SetInsets(webviewplugin::Insets{ 0, 0, d::WebViewObject::ScreenHeight() / 2, 0 });
    ScriptRef<WebPageView> self(this);
    ScriptRef<d::WebViewObject> view = webView;
    // The captured view tells OnScriptResult which view answered. The check on self covers an
    // answer that arrives after this behaviour was destroyed.
    webView->scriptResults.push_back([self, view](const std::string& result) {
        if (IsAlive(self.Get()))
            self->OnScriptResult(view.Get(), result);
    });
    // With this behaviour gone the answer is true, so the view can still close.
    webView->closeRequest = [self, view] { return IsAlive(self.Get()) ? self->OnShouldClose(view.Get()) : true; };
    // Loaded only after the insets and both callbacks are in place, so nothing the page sends can
    // come before its handler.
    webView->Load(address);
    webView->Show(false, 0, d::lit::kPageShowSeconds, nullptr);
}

webviewplugin::WebViewObject* WebPageView::CreateWebView()
{
    namespace api = OrvexEngine;
    ScriptRef<ScriptString> name = ScriptStringNew(webpageview::lit::kObjectWebView);
    // The object is reused but the component is always new: opening, closing and opening again
    // leaves two components on it.
    ScriptRef<api::GameObject> host = api::GameObject::Find(name.Get());
    if (!IsAlive(host.Get()))
        host = api::GameObject::New(name.Get());
    ScriptRef<webpageview::WebViewObject> view = host->AddComponent<webpageview::WebViewObject>();
    view->ShowToolbar(false);
    return view.Get();
}

void WebPageView::ShowStatus(const std::string& text)
{
    // Without a live status text the message is dropped silently.
    if (IsAlive(statusText.Get()))
        statusText->set_text(ScriptStringNew(text.c_str()).Get());
}

void WebPageView::Run(OrvexEngine::UI::InputField* field, bool withResult)
{
    // Checked before the field, so a closed view with a null field gives the notice and not the
    // null-reference error.
    if (!IsAlive(webView.Get()))
    {
        ShowStatus(webpageview::lit::kNoticeNoWebView);
        return;
    }
    if (!IsAlive(field))
        RaiseNullReferenceError();
    const std::string script = webpageview::Text(field->get_text().Get());
    // The answer is not returned here; it comes back through the scriptResults handler into
    // OnScriptResult.
    if (withResult)
        webView->EvaluateScriptWithResult(script);
    else
        webView->EvaluateScript(script);
}

void WebPageView::RunScript(OrvexEngine::UI::InputField* field) { Run(field, false); }
void WebPageView::RunScriptWithResult(OrvexEngine::UI::InputField* field) { Run(field, true); }

void WebPageView::OnScriptResult(webviewplugin::WebViewObject*, const std::string& result)
{
    ShowStatus(result);
}

bool WebPageView::OnShouldClose(webviewplugin::WebViewObject*)
{
    // The view's handlers hold this behaviour: they are dropped with the view's reference.
    if (IsAlive(webView.Get()))
    {
        // This local reference keeps the view reachable after webView is emptied, so its answer
        // handlers can still be cleared.
        ScriptRef<webviewplugin::WebViewObject> closing = webView;
        webView = nullptr;
        closing->scriptResults.clear();
        return true;
    }
    // Reached when the view is already destroyed or forgotten; a stale reference is dropped and
    // closing is still allowed.
    webView = nullptr;
    return true;
}

void RegisterWebPageViewClass()
{
    namespace api = OrvexEngine;
    // A repeated call finds the class by name and returns, so it is registered once.
    ScriptImage* image = ScriptRegisterImage(kContentAssemblyName);
    if (ScriptClassFromName(image, "", "WebPageView") != nullptr)
        return;
    const uint32_t pub = kScriptFieldPublic;
    ScriptClass* klass = api::RegisterScriptClassOf<WebPageView>(image, "", "WebPageView", api::ScriptClassOf<api::MonoBehaviour>());
    // Only statusText and pageFile are registered as fields; webView is left out because it is
    // runtime state that Open fills.
    ScriptAddField(klass, "statusText", ScriptTypeOf(api::ScriptClassOf<api::UI::Text>()), pub, ScriptFieldOffset(&WebPageView::statusText));
    ScriptAddField(klass, "pageFile", ScriptTypeOf(ScriptGetCorlibClasses().string), pub, ScriptFieldOffset(&WebPageView::pageFile));
    ScriptAddVoidMethod<WebPageView, &WebPageView::Construct>(klass, ".ctor");
    ScriptAddVoidMethod<WebPageView, &WebPageView::OnDestroy>(klass, "OnDestroy");
    ScriptAddVoidMethod<WebPageView, &WebPageView::Open>(klass, "Open");
    // The scene's buttons call these with their input field.
    api::AddScriptMethod<&WebPageView::RunScript>(klass, "RunScript");
    api::AddScriptMethod<&WebPageView::RunScriptWithResult>(klass, "RunScriptWithResult");
}
} // namespace Game
