#include "Game/Components/WebPageOpener.h"

#include "Content/Scripts/ContentScripts.h"
#include "Game/GameScripts.h"
#include "Game/Literals/ComponentsLiterals.h"
#include "Game/UIFramework/Core/Messaging.h"
#include "Runtime/Mono/EngineScriptClasses.h"
#include "ScriptApi/Core/Application.h"
#include "ScriptApi/Core/GameObject.h"

#include <string>

namespace Game
{
namespace api = OrvexEngine;
namespace lit = GameLiterals::Components;

namespace
{
std::string Utf8OrEmpty(const ScriptString* text) { return text != nullptr ? ScriptStringToUtf8(text) : std::string(); }

void ShowView(webviewplugin::WebViewObject* view) { view->Show(false, 0, lit::kWebViewShowSeconds, nullptr); }
} // namespace

webviewplugin::WebViewObject* WebPageOpener::GetSharedWebView()
{
    ScriptRef<ScriptString> name = ScriptStringNew(lit::kSharedWebViewObjectName);
    ScriptRef<api::GameObject> holder = api::GameObject::Find(name.Get());
    if (!IsAlive(holder.Get()))
        holder = api::GameObject::New(name.Get());
    ScriptRef<webviewplugin::WebViewObject> view = holder->AddComponent<webviewplugin::WebViewObject>();
    view->ShowToolbar(false);
    return view.Get();
}

void WebPageOpener::OpenLocalPage()
{
    webviewplugin::WebViewObject* view = GetSharedWebView();
    view->Load(Utf8OrEmpty(api::Application::get_streamingAssetsPath().Get()) + lit::kPathSeparator + Utf8OrEmpty(pageFileName.Get()));
    ShowView(view);
}

void WebPageOpener::OpenHtml()
{
    webviewplugin::WebViewObject* view = GetSharedWebView();
    view->LoadHTMLString(Utf8OrEmpty(htmlText.Get()), std::string());
    ShowView(view);
}

void RegisterWebPageOpenerClass()
{
    webviewplugin::RegisterWebViewPluginClasses();
    ScriptImage* image = ScriptRegisterImage(kContentAssemblyName);
    if (ScriptClassFromName(image, "", "WebPageOpener") != nullptr)
        return;
    const ScriptCorlibClasses& c = ScriptGetCorlibClasses();
    ScriptClass* klass = api::RegisterScriptClassOf<WebPageOpener>(image, "", "WebPageOpener", api::ScriptClassOf<api::MonoBehaviour>());
    ScriptAddField(klass, "pageFileName", ScriptTypeOf(c.string), kScriptFieldPublic, ScriptFieldOffset(&WebPageOpener::pageFileName));
    ScriptAddField(klass, "htmlText", ScriptTypeOf(c.string), kScriptFieldPublic, ScriptFieldOffset(&WebPageOpener::htmlText));
    ScriptAddVoidMethod<WebPageOpener, &WebPageOpener::OpenLocalPage>(klass, "OpenLocalPage");
    ScriptAddVoidMethod<WebPageOpener, &WebPageOpener::OpenHtml>(klass, "OpenHtml");
}
} // namespace Game
