/*
 * Shows web pages in a plugin view and ties them to a panel with a toolbar. BrowserPanel forwards
 * its commands to a BrowserHost, which creates the view on the first Open and reuses it while it
 * is alive. In the other direction, a finished page load goes from the view to OnPageEvent and on
 * to the host's callbacks, where the panel's Start has added one that shows the toolbar. Start
 * must therefore have run before page loads can reach the panel. Closing only hides the view, so
 * the next Open finds it again.
 */
#include "Game/UIFramework/Components/BrowserPanel.h"

#include "Content/Scripts/ContentScripts.h"
#include "Game/GameScripts.h"
#include "Game/Literals/UIFrameworkLiterals.h"
#include "Runtime/Mono/EngineScriptClasses.h"
#include "ScriptApi/Core/GameObject.h"
#include "ScriptApi/Core/Logging.h"
#include "ScriptApi/Core/ScriptBinding.h"

namespace Game
{
namespace api = OrvexEngine;
namespace lit = GameLiterals::UIFramework;

namespace
{
void DebugText(const std::string& text)
{
    api::Debug::Log(ScriptStringNew(text.c_str()).Get());
}

void SetActive(const ScriptRef<api::Component>& component, bool active)
{
    // A reference that is unset or whose object is gone is skipped, so a panel works without a
    // toolbar.
    if (api::Object::op_Implicit(component.Get()))
        component->get_gameObject()->SetActive(active);
}
} // namespace

// ---- BrowserHost ---------------------------------------------------------------------------------
bool BrowserHost::HasLiveView() const
{
    // Tests the object as well as the reference, so a view that was destroyed counts as absent and
    // the next Open makes a new one.
    return api::Object::op_Implicit(webView.Get());
}

void BrowserHost::ApplyInsets()
{
    // Keeps an eighth of the screen height free through the third inset: a height of 800 gives
    // 100. The height is read anew on each call, so repeated calls follow a changed screen.
    webView->SetInsets({ 0, 0, webviewplugin::WebViewObject::ScreenHeight() / 8, 0 });
}

void BrowserHost::Open(const std::string& address)
{
    // Stored on both paths, but only CreateWebView hands the address to the view.
    url = ScriptStringNew(address.c_str());
    if (HasLiveView())
    {
        // The view keeps the address it was made with: the page is loaded again.
        ApplyInsets();
        webView->Reload();
        webView->Show(false, 0, lit::kBrowserAnimationSeconds, nullptr);
        return;
    }
    CreateWebView(address);
}

void BrowserHost::CreateWebView(const std::string& address)
{
    ScriptRef<ScriptString> name = ScriptStringNew(lit::kBrowserObjectName);
    // An object that already has this name is reused as the holder; one is created only when none
    // is found.
    ScriptRef<api::GameObject> holder = api::GameObject::Find(name.Get());
    if (!api::Object::op_Implicit(holder.Get()))
        holder = api::GameObject::New(name.Get());
    webView = holder->AddComponent<webviewplugin::WebViewObject>();
    webView->SetBackButtonEnabled(false);
    DebugText(address);
    ApplyInsets();
    DebugText(lit::kBrowserScreenHeightLine + std::to_string(webviewplugin::WebViewObject::ScreenHeight()));
    DebugText(lit::kBrowserScreenWidthLine + std::to_string(webviewplugin::WebViewObject::ScreenWidth()));
    webView->view->SetScalesPageToFit(false);
    // The view is made once per host, so its handlers are added once.
    BrowserHost* self = this;
    // Both arguments of the event are ignored. The address passed on is the one the view reports
    // at that moment, and nothing is passed once the view is gone.
    webView->loadComplete.push_back([self](bool, const std::string&) {
        if (self->HasLiveView())
            self->OnPageEvent(self->webView->CurrentUrl());
    });
    // Messages from the page are accepted and dropped.
    webView->messages.push_back([](const std::string&) {});
    webView->HideToolbar(false);
    // Load and Show come last, after the insets, scaling and handlers are in place, so the first
    // page already gets them.
    webView->Load(address);
    webView->Show(false, 0, lit::kBrowserAnimationSeconds, nullptr);
}

void BrowserHost::Hide()
{
    if (HasLiveView())
        webView->Hide(false, 0, lit::kBrowserAnimationSeconds, nullptr);
}

void BrowserHost::Reload()
{
    if (HasLiveView())
        webView->Reload();
}

void BrowserHost::GoBack()
{
    if (HasLiveView())
        webView->GoBack();
}

void BrowserHost::GoForward()
{
    if (HasLiveView())
        webView->GoForward();
}

void BrowserHost::OnPageEvent(const std::string& value)
{
    // Without callbacks the event ends here, and the insets are not applied again either.
    if (pageCallback.empty())
        return;
    ApplyInsets();
    // The loop runs over a copy, so a callback may add to or clear the list without breaking the
    // iteration; such a change takes effect from the next event. Empty callbacks are skipped.
    const auto callbacks = pageCallback;
    for (const auto& callback : callbacks)
        if (callback)
            callback(value);
}

// ---- BrowserPanel --------------------------------------------------------------------------------
void BrowserPanel::Start()
{
    if (!api::Object::op_Implicit(host.Get()))
        return;
    BrowserPanel* self = this;
    // Each run of Start adds another callback to the host. The address it receives is not used
    // further, as ShowToolbar ignores its argument.
    host->pageCallback.push_back([self](const std::string& value) { self->ShowToolbar(value); });
}

void BrowserPanel::Open(ScriptString* address)
{
    // A null address is passed on as an empty string. The host has to be set by now, whereas Close
    // also works without one.
    host->Open(address != nullptr ? ScriptStringToUtf8(address) : std::string());
    get_gameObject()->SetActive(true);
    SetActive(toolbar, true);
}

void BrowserPanel::Close()
{
    // The view is hidden and stays alive, so the next Open reloads it instead of building a new
    // one.
    if (api::Object::op_Implicit(host.Get()))
        host->Hide();
    get_gameObject()->SetActive(false);
    SetActive(toolbar, false);
}

void BrowserPanel::Reload()
{
    host->Reload();
}

void BrowserPanel::GoBack()
{
    host->GoBack();
}

void BrowserPanel::GoForward()
{
    host->GoForward();
}

void BrowserPanel::ShowToolbar(const std::string&)
{
    SetActive(toolbar, true);
}

void RegisterBrowserClasses()
{
    // Runs ahead of the early return, and so on every call, because the host's view is one of the
    // plugin's classes.
    webviewplugin::RegisterWebViewPluginClasses();
    ScriptImage* image = ScriptRegisterImage(kContentAssemblyName);
    // The two browser classes are registered together below, so finding the first stands for both.
    if (ScriptClassFromName(image, "", "BrowserHost") != nullptr)
        return;
    const ScriptCorlibClasses& c = ScriptGetCorlibClasses();
    ScriptClass* hostClass = api::RegisterScriptClassOf<BrowserHost>(image, "", "BrowserHost", api::ScriptClassOf<api::MonoBehaviour>());
    ScriptAddField(hostClass, "url", ScriptTypeOf(c.string), kScriptFieldPublic, ScriptFieldOffset(&BrowserHost::url));
    ScriptAddVoidMethod<BrowserHost, &BrowserHost::Hide>(hostClass, "Hide");
    ScriptAddVoidMethod<BrowserHost, &BrowserHost::Reload>(hostClass, "Reload");
    ScriptAddVoidMethod<BrowserHost, &BrowserHost::GoBack>(hostClass, "GoBack");
    ScriptAddVoidMethod<BrowserHost, &BrowserHost::GoForward>(hostClass, "GoForward");

    ScriptClass* panel = api::RegisterScriptClassOf<BrowserPanel>(image, "", "BrowserPanel", MessagingComponentClass());
    // The field's type is the host's class, which is why that class is registered first.
    ScriptAddField(panel, "host", ScriptTypeOf(hostClass), kScriptFieldPublic, ScriptFieldOffset(&BrowserPanel::host));
    ScriptAddField(panel, "toolbar", ScriptTypeOf(api::ScriptClassOf<api::Component>()), kScriptFieldPublic, ScriptFieldOffset(&BrowserPanel::toolbar));
    ScriptAddVoidMethod<BrowserPanel, &BrowserPanel::Start>(panel, "Start");
    // Open takes an argument and goes through the general binding; the methods without arguments
    // use the simpler void form.
    api::AddScriptMethod<&BrowserPanel::Open>(panel, "Open");
    ScriptAddVoidMethod<BrowserPanel, &BrowserPanel::Close>(panel, "Close");
    ScriptAddVoidMethod<BrowserPanel, &BrowserPanel::Hide>(panel, "Hide");
    ScriptAddVoidMethod<BrowserPanel, &BrowserPanel::Reload>(panel, "Reload");
    ScriptAddVoidMethod<BrowserPanel, &BrowserPanel::GoBack>(panel, "GoBack");
    ScriptAddVoidMethod<BrowserPanel, &BrowserPanel::GoForward>(panel, "GoForward");
}
} // namespace Game
