/*
 * Drives one web view through loading, showing and hiding, with the loaded flag and the one-shot
 * showWhenLoaded flag as the state between calls. Start or ShowAddress makes the view and begins a
 * load, and the view later reports back through OnLoadComplete. Show works only on a loaded page
 * and otherwise starts the load again. The view's close request and the panel's own Close both
 * hide through OnCloseRequest. The view holds callbacks with a plain pointer to the panel, so
 * OnDestroy has to take them back.
 */
#include "Game/UIFramework/Components/WebPagePanel.h"

#include "Content/Scripts/ContentScripts.h"
#include "Game/GameScripts.h"
#include "Game/Literals/UIFrameworkLiterals.h"
#include "Runtime/Mono/EngineScriptClasses.h"
#include "ScriptApi/Core/GameObject.h"
#include "ScriptApi/Core/Logging.h"
#include "UI/Controls/InputField.h"

#include <charconv>

namespace Game
{
namespace api = OrvexEngine;
namespace lit = GameLiterals::UIFramework;

namespace
{
void DebugLine(const char* text)
{
    api::Debug::Log(ScriptStringNew(text).Get());
}

// Turns one margin input into a number. A missing or destroyed input, a null text and an empty
// text all give 0; anything else must be a whole integer or the format error is raised.
int32_t InsetOf(const ScriptRef<api::UI::InputField>& input)
{
    if (!api::Object::op_Implicit(input.Get()))
        return 0;
    ScriptRef<ScriptString> text = input->get_text();
    const std::string value = text ? ScriptStringToUtf8(text.Get()) : std::string();
    if (value.empty())
        return 0;
    // As the runtime's integer parse: blanks around the number and a leading plus are taken.
    const size_t begin = value.find_first_not_of(" \t");
    // For " +7 " the range found is "+7"; the plus is then stepped over, because from_chars
    // accepts a minus sign but no plus, and the result is 7. A text of blanks only keeps its full
    // range and so fails the parse.
    const size_t end = value.find_last_not_of(" \t");
    const char* first = begin == std::string::npos ? value.data() : value.data() + begin;
    const char* last = end == std::string::npos ? value.data() : value.data() + end + 1;
    if (first != last && *first == '+')
        ++first;
    int32_t parsed = 0;
    const auto result = std::from_chars(first, last, parsed);
    // The parse must use up the whole range: "12px" stops at the "p" and is refused, not read as
    // 12.
    if (first == last || result.ec != std::errc() || result.ptr != last)
        ScriptRaise(ScriptExceptionNew(ScriptGetCorlibClasses().formatException, "Input string was not in a correct format.", nullptr));
    return parsed;
}
} // namespace

// Registered below as the script constructor, so these are the values a panel has before anything
// else sets its fields.
void WebPagePanel::Construct()
{
    loaded = false;
    showWhenLoaded = false;
    fade = true;
    edge = 0;
    pageAddress = ScriptStringNew(lit::kWebPageAddress);
}

namespace
{
std::string AddressOf(const WebPagePanel& panel)
{
    // Only a null address falls back to the fixed page; an empty string is passed on as it is.
    return panel.pageAddress ? ScriptStringToUtf8(panel.pageAddress.Get()) : std::string(lit::kWebPageAddress);
}
} // namespace

void WebPagePanel::Start()
{
    // The address is read here, so a page meant to replace the fixed one has to be set before the
    // panel starts.
    view = ScriptRef<webviewplugin::WebViewObject>(CreateView());
    view->Load(AddressOf(*this));
}

void WebPagePanel::OnDestroy()
{
    // The view lives on a separate object and can outlast the panel. Without this, a load that
    // ends later or a close request would call into a destroyed panel.
    if (api::Object::op_Implicit(view.Get()))
    {
        view->loadComplete.clear();
        view->closeRequest = nullptr;
    }
}

webviewplugin::WebViewObject* WebPagePanel::CreateView()
{
    ScriptRef<ScriptString> name = ScriptStringNew(lit::kWebPageObjectName);
    ScriptRef<api::GameObject> holder = api::GameObject::Find(name.Get());
    // Only the holder object is reused; the web view component is added anew on every call.
    if (!api::Object::op_Implicit(holder.Get()))
        holder = api::GameObject::New(name.Get());
    ScriptRef<webviewplugin::WebViewObject> component = holder->AddComponent<webviewplugin::WebViewObject>();
    WebPagePanel* self = this;
    // The callbacks keep a plain pointer and do not hold the panel alive, which is why OnDestroy
    // removes them.
    component->loadComplete.push_back([self](bool success, const std::string& error) { self->OnLoadComplete(success, error); });
    component->closeRequest = [self] { return self->OnCloseRequest(); };
    return component.Get();
}

void WebPagePanel::Show()
{
    // This path does not set showWhenLoaded, so the reload alone will not bring the view up:
    // unless ShowAddress has asked for it, the caller has to call Show again once the page is in.
    if (!loaded)
    {
        DebugLine(lit::kWebPageNotLoadedLine);
        view->Load(AddressOf(*this));
        return;
    }
    view->Show(fade, edge, lit::kWebPageAnimationSeconds, [] { DebugLine(lit::kWebPageShownLine); });
    view->ShowToolbar(true);
}

void WebPagePanel::ShowAddress(const std::string& address)
{
    pageAddress = ScriptStringNew(address.c_str());
    // Both flags are set before the load begins. Clearing loaded keeps a Show in the meantime from
    // presenting the previous page, and showWhenLoaded lets the load's completion do the showing.
    loaded = false;
    showWhenLoaded = true;
    if (!api::Object::op_Implicit(view.Get()))
        view = ScriptRef<webviewplugin::WebViewObject>(CreateView());
    view->Load(address);
}

void WebPagePanel::Close()
{
    // Cleared even when no view is up, so a page still loading for ShowAddress finishes quietly.
    showWhenLoaded = false;
    if (api::Object::op_Implicit(view.Get()) && view->IsShown())
        OnCloseRequest();
}

void WebPagePanel::ApplyInsets()
{
    // All four inputs are read before the view is touched, so a format error in any of them leaves
    // the current margins as they were.
    webviewplugin::Insets insets;
    insets.top = InsetOf(topInput);
    insets.left = InsetOf(leftInput);
    insets.bottom = InsetOf(bottomInput);
    insets.right = InsetOf(rightInput);
    view->SetInsets(insets);
}

void WebPagePanel::OnLoadComplete(bool success, const std::string& error)
{
    if (success)
    {
        // This has to be set before Show is called, since Show would otherwise take its not-loaded
        // path and request the page again.
        loaded = true;
        if (showWhenLoaded)
        {
            // Taken back before showing, so one ShowAddress leads to one automatic show.
            showWhenLoaded = false;
            Show();
        }
        return;
    }
    // A failure changes neither flag. After a failed ShowAddress the wish to show therefore
    // stands, and the next load that succeeds brings the view up.
    api::Debug::LogError(ScriptStringNew((std::string(lit::kWebPageLoadFailedLine) + error).c_str()).Get());
}

bool WebPagePanel::OnCloseRequest()
{
    view->Hide(fade, edge, lit::kWebPageAnimationSeconds, [] { DebugLine(lit::kWebPageHiddenLine); });
    view->HideToolbar(true);
    // False tells the view not to close itself: it is only hidden, and loaded stays true, so a
    // later Show needs no new load.
    return false;
}

void RegisterWebPagePanelClass()
{
    webviewplugin::RegisterWebViewPluginClasses();
    ScriptImage* image = ScriptRegisterImage(kContentAssemblyName);
    // A repeated call stops here, so the fields and methods are added to the class only once.
    if (ScriptClassFromName(image, "", "WebPagePanel") != nullptr)
        return;
    const ScriptCorlibClasses& c = ScriptGetCorlibClasses();
    ScriptClass* klass = api::RegisterScriptClassOf<WebPagePanel>(image, "", "WebPagePanel", api::ScriptClassOf<api::MonoBehaviour>());
    ScriptAddField(klass, "fade", ScriptTypeOf(c.boolean), kScriptFieldPublic, ScriptFieldOffset(&WebPagePanel::fade));
    ScriptAddField(klass, "pageAddress", ScriptTypeOf(c.string), kScriptFieldPublic, ScriptFieldOffset(&WebPagePanel::pageAddress));
    ScriptAddField(klass, "edge", ScriptTypeOf(c.int32), kScriptFieldPublic, ScriptFieldOffset(&WebPagePanel::edge));
    ScriptClass* input = api::ScriptClassOf<api::UI::InputField>();
    ScriptAddField(klass, "topInput", ScriptTypeOf(input), kScriptFieldPublic, ScriptFieldOffset(&WebPagePanel::topInput));
    ScriptAddField(klass, "leftInput", ScriptTypeOf(input), kScriptFieldPublic, ScriptFieldOffset(&WebPagePanel::leftInput));
    ScriptAddField(klass, "bottomInput", ScriptTypeOf(input), kScriptFieldPublic, ScriptFieldOffset(&WebPagePanel::bottomInput));
    ScriptAddField(klass, "rightInput", ScriptTypeOf(input), kScriptFieldPublic, ScriptFieldOffset(&WebPagePanel::rightInput));
    // ShowAddress and Close are not registered, so they are reached from C++ and not by name
    // through the script class.
    ScriptAddVoidMethod<WebPagePanel, &WebPagePanel::Construct>(klass, ".ctor");
    ScriptAddVoidMethod<WebPagePanel, &WebPagePanel::Start>(klass, "Start");
    ScriptAddVoidMethod<WebPagePanel, &WebPagePanel::OnDestroy>(klass, "OnDestroy");
    ScriptAddVoidMethod<WebPagePanel, &WebPagePanel::Show>(klass, "Show");
    ScriptAddVoidMethod<WebPagePanel, &WebPagePanel::ApplyInsets>(klass, "ApplyInsets");
}
} // namespace Game
