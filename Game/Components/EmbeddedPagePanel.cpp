/*
 * Shows a web page inside the game and the panel around it. The first EmbeddedPageView::Show
 * creates a web view, gives it an address ending in the language code, attaches the handlers and
 * loads it; later shows load the same address again in the same web view. When a load completes,
 * the handler calls OnLoadComplete, which sets the page's insets and tells the onPageLoaded
 * listeners. EmbeddedPagePanel is such a listener from its Start on: it brings up its close
 * control then, and passes its own commands on to the view.
 */
#include "Game/Components/EmbeddedPagePanel.h"

#include "Content/Scripts/ContentScripts.h"
#include "Game/GameScripts.h"
#include "Game/Literals/ComponentsLiterals.h"
#include "Game/Services/Localization.h"
#include "Game/UIFramework/Core/Messaging.h"
#include "Runtime/Mono/EngineScriptClasses.h"
#include "ScriptApi/Core/Logging.h"

#include <string>

namespace Game
{
namespace api = OrvexEngine;
namespace lit = GameLiterals::Components;

namespace
{

void PageLogLine(const std::string& line) { api::Debug::Log(ScriptStringNew(line.c_str()).Get()); }

// The handlers this page view put on a web view, told apart from any others by their type so
// that a repeated show removes its own before adding them again.
struct PageLoadHandler
{
    // A plain pointer that also serves as the key by which ResubscribePageHandler finds this
    // handler. The call does nothing once the owner is no longer alive.
    EmbeddedPageView* owner;
    void operator()(bool success, const std::string& error) const
    {
        if (IsAlive(owner))
            owner->OnLoadComplete(owner->webView.Get(), success, error);
    }
};
struct PageMessageHandler
{
    EmbeddedPageView* owner;
    void operator()(const std::string& message) const
    {
        if (IsAlive(owner))
            owner->OnMessage(owner->webView.Get(), message);
    }
};

// Leaves exactly one handler of the given type for this owner in the list, placed last. Handlers
// of other types or other owners stay.
template<class Handler, class List>
void ResubscribePageHandler(List& list, EmbeddedPageView* owner)
{
    std::erase_if(list, [owner](const auto& f) {
        // target gives null when the function holds some other type, so a foreign handler is never
        // read as one of ours.
        const Handler* h = f.template target<Handler>();
        return h != nullptr && h->owner == owner;
    });
    list.push_back(Handler{ owner });
}
} // namespace

std::string EmbeddedPageView::PageAddress() const
{
    // With no path set, the address is just the separator and the language code.
    const std::string path = pagePath.Get() != nullptr ? ScriptStringToUtf8(pagePath.Get()) : std::string();
    return path + lit::kEmbeddedPageLanguageSeparator + Localization::GetLanguageCode();
}

// The host object is looked up by name and reused, but a new web view component is added to it on
// every call. Show therefore comes here only when it has no live web view.
webviewplugin::WebViewObject* EmbeddedPageView::FindOrCreateWebView()
{
    ScriptRef<ScriptString> name = ScriptStringNew(lit::kEmbeddedPageHostName);
    ScriptRef<api::GameObject> host = api::GameObject::Find(name.Get());
    if (!IsAlive(host.Get()))
        host = api::GameObject::New(name.Get());
    ScriptRef<webviewplugin::WebViewObject> created = host->AddComponent<webviewplugin::WebViewObject>();
    created->toolbarShown = false;
    return created.Get();
}

// Needs webView to be set; both paths of Show make sure of that first.
void EmbeddedPageView::ShowView() { webView->Show(false, 0, lit::kWebViewShowSeconds, nullptr); }

void EmbeddedPageView::Show()
{
    if (IsAlive(webView.Get()))
    {
        // OnLoadComplete changed the insets after the last load, so they go back to zero before
        // the page is loaded again.
        webView->SetInsets({ 0, 0, 0, 0 });
        // The address is the one built by the first show; PageAddress is not asked again, so a
        // language chosen since then does not change it.
        webView->Load(webView->url);
        ShowView();
        return;
    }
    // Also reached when an earlier web view has been destroyed; the whole setup is then repeated
    // on a new one.
    webView = ScriptRef<webviewplugin::WebViewObject>(FindOrCreateWebView());
    webView->url = PageAddress();
    PageLogLine(lit::kEmbeddedPageAddressLine + webView->url);
    webView->SetInsets({ 0, 0, 0, 0 });
    PageLogLine(lit::kEmbeddedPageHeightLine + std::to_string(webviewplugin::WebViewObject::ScreenHeight()));
    PageLogLine(lit::kEmbeddedPageWidthLine + std::to_string(webviewplugin::WebViewObject::ScreenWidth()));
    webView->SetBackButtonEnabled(false);
    // Both handlers go in before Load, so that the end of this load is not missed.
    ResubscribePageHandler<PageMessageHandler>(webView->messages, this);
    ResubscribePageHandler<PageLoadHandler>(webView->loadComplete, this);
    webView->HideToolbar(false);
    webView->Load(webView->url);
    ShowView();
}

// The web view is hidden but kept, with its address and handlers, so the next Show takes the short
// path.
void EmbeddedPageView::Hide()
{
    if (IsAlive(webView.Get()))
        webView->Hide(false, 0, lit::kWebViewShowSeconds, nullptr);
}

void EmbeddedPageView::Reload()
{
    // A new load of the view's address, as a show makes: the history's forward part goes.
    if (IsAlive(webView.Get()))
        webView->Load(webView->url);
}

void EmbeddedPageView::GoBack()
{
    if (IsAlive(webView.Get()))
        webView->GoBack();
}

void EmbeddedPageView::GoForward()
{
    if (IsAlive(webView.Get()))
        webView->GoForward();
}

void EmbeddedPageView::OnLoadComplete(webviewplugin::WebViewObject* view, bool success, const std::string&)
{
    // With no listeners the insets stay as Show set them, too.
    if (onPageLoaded.empty())
        return;
    if (view != nullptr)
        view->SetInsets({ 0, 0, webviewplugin::WebViewObject::ScreenHeight() / 8, 0 });
    // A handler may add another; the ones present now are told.
    const std::vector<std::function<void(bool)>> handlers = onPageLoaded;
    for (const auto& handler : handlers)
        handler(success);
}

void EmbeddedPageView::OnMessage(webviewplugin::WebViewObject*, const std::string&) {}

void EmbeddedPagePanel::Start()
{
    if (!IsAlive(view.Get()))
        return;
    EmbeddedPagePanel* self = this;
    // The view's list may outlive this panel, so the listener checks that the panel is alive
    // before it calls it.
    view->onPageLoaded.push_back([self](bool success) {
        if (IsAlive(self))
            self->OnPageLoaded(success);
    });
}

// The result is ignored: a failed load brings up the close control as well.
void EmbeddedPagePanel::OnPageLoaded(bool)
{
    if (IsAlive(closeControl.Get()))
        closeControl->SetActive(true);
}

void EmbeddedPagePanel::Close()
{
    if (IsAlive(view.Get()))
        view->Hide();
    get_gameObject()->SetActive(false);
    // Switched off by itself, so that it does not reappear with the panel but waits for the next
    // completed load.
    if (IsAlive(closeControl.Get()))
        closeControl->SetActive(false);
}

// This command, like Back and Forward below, does nothing without a live view, and the view in
// turn ignores it until a first Show has made a web view.
void EmbeddedPagePanel::Reload()
{
    if (IsAlive(view.Get()))
        view->Reload();
}

void EmbeddedPagePanel::Back()
{
    if (IsAlive(view.Get()))
        view->GoBack();
}

void EmbeddedPagePanel::Forward()
{
    if (IsAlive(view.Get()))
        view->GoForward();
}

void RegisterEmbeddedPageClasses()
{
    webviewplugin::RegisterWebViewPluginClasses();
    ScriptImage* image = ScriptRegisterImage(kContentAssemblyName);
    // The page view's name stands for both classes, as they are registered together. The plugin's
    // registration above runs on every call.
    if (ScriptClassFromName(image, "", "EmbeddedPageView") != nullptr)
        return;
    const ScriptCorlibClasses& c = ScriptGetCorlibClasses();
    ScriptClass* pageView = api::RegisterScriptClassOf<EmbeddedPageView>(image, "", "EmbeddedPageView", api::ScriptClassOf<api::MonoBehaviour>());
    ScriptAddField(pageView, "pagePath", ScriptTypeOf(c.string), kScriptFieldPublic, ScriptFieldOffset(&EmbeddedPageView::pagePath));
    ScriptAddVoidMethod<EmbeddedPageView, &EmbeddedPageView::Start>(pageView, "Start");
    ScriptAddVoidMethod<EmbeddedPageView, &EmbeddedPageView::Show>(pageView, "Show");
    ScriptAddVoidMethod<EmbeddedPageView, &EmbeddedPageView::Hide>(pageView, "Hide");
    ScriptAddVoidMethod<EmbeddedPageView, &EmbeddedPageView::Reload>(pageView, "Reload");
    ScriptAddVoidMethod<EmbeddedPageView, &EmbeddedPageView::GoBack>(pageView, "GoBack");
    ScriptAddVoidMethod<EmbeddedPageView, &EmbeddedPageView::GoForward>(pageView, "GoForward");

    ScriptClass* panel = api::RegisterScriptClassOf<EmbeddedPagePanel>(image, "", "EmbeddedPagePanel", api::ScriptClassOf<api::MonoBehaviour>());
    // The field's type is the class registered above, so the page view has to be registered before
    // the panel.
    ScriptAddField(panel, "view", ScriptTypeOf(pageView), kScriptFieldPublic, ScriptFieldOffset(&EmbeddedPagePanel::view));
    ScriptAddField(panel, "closeControl", ScriptTypeOf(api::ScriptClassOf<api::GameObject>()), kScriptFieldPublic,
                   ScriptFieldOffset(&EmbeddedPagePanel::closeControl));
    ScriptAddVoidMethod<EmbeddedPagePanel, &EmbeddedPagePanel::Start>(panel, "Start");
    ScriptAddVoidMethod<EmbeddedPagePanel, &EmbeddedPagePanel::Close>(panel, "Close");
    ScriptAddVoidMethod<EmbeddedPagePanel, &EmbeddedPagePanel::Reload>(panel, "Reload");
    ScriptAddVoidMethod<EmbeddedPagePanel, &EmbeddedPagePanel::Back>(panel, "Back");
    ScriptAddVoidMethod<EmbeddedPagePanel, &EmbeddedPagePanel::Forward>(panel, "Forward");
}
} // namespace Game
