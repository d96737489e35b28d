/*
 * Runs one in-app web view as a scene component, turning engine calls into view loads, frames and
 * timed completions. Each address load goes through StartLoad, which settles the history before
 * the view starts its request. The result comes back later through Delegate, which passes it to
 * the loadComplete handlers. Show and Hide change the view tree at once and leave only the
 * completion to the countdown in Update. Construct has to run before the other instance methods,
 * because it creates the view they use, and OnDestroy ends that use by releasing it.
 */
#include "Platform/WebView/Plugin/WebViewPlugin.h"

#include "Content/Scripts/ContentScripts.h"
#include "Runtime/Mono/EngineScriptClasses.h"
#include "ScriptApi/Core/Application.h"
#include "ScriptApi/Input/Input.h"
#include "ScriptApi/Input/Time.h"

#include <algorithm>

namespace webviewplugin
{
namespace api = OrvexEngine;

namespace
{
// Held in a function-local static, so the value is shared by all components in the process and is
// ready on first use, whatever the order of static initialisation.
int32_t& HeadlessWidth()
{
    static int32_t width = 1136;
    return width;
}

int32_t& HeadlessHeight()
{
    static int32_t height = 640;
    return height;
}
} // namespace

// Each side is raised to at least 1 on its own, so (0, -3) is stored as 1 by 1 and ScreenWidth and
// ScreenHeight stay positive. Views that already exist keep their frame until ApplyFrame runs
// again.
void SetHeadlessScreenSize(int32_t width, int32_t height)
{
    HeadlessWidth() = std::max<int32_t>(1, width);
    HeadlessHeight() = std::max<int32_t>(1, height);
}

// Holds a plain pointer back to the component. That works because the component owns the delegate,
// and OnDestroy detaches it from the view before releasing it.
class WebViewObject::Delegate : public webview::WebViewDelegate
{
public:
    explicit Delegate(WebViewObject* owner) : m_Owner(owner) {}
    void WebViewDidFinishLoad(webview::WebView&) override { Raise(true, std::string()); }
    void WebViewDidFailLoad(webview::WebView&, const std::string& description) override { Raise(false, description); }

private:
    void Raise(bool success, const std::string& error)
    {
        // A handler may add handlers: the list is copied first.
        const std::vector<LoadCompleteHandler> handlers = m_Owner->loadComplete;
        // Handlers added during this loop are first called for the next load. Empty function
        // objects are skipped, since calling one would throw.
        for (const LoadCompleteHandler& handler : handlers)
            if (handler)
                handler(success, error);
    }
    WebViewObject* m_Owner;
};

// Registered as the script constructor. The plain fields have no initialisers in the class, so
// each must get its starting value here; historyIndex in particular must be -1 for the first
// StartLoad to work out an empty history.
void WebViewObject::Construct()
{
    historyIndex = -1;
    navigating = false;
    insetChanges = 0;
    shown = false;
    toolbarShown = false;
    backButtonEnabled = true;
    fade = false;
    edge = 0;
    remaining = 0.0f;
    view = std::make_unique<webview::WebView>(webview::Rect{ 0, 0, double(ScreenWidth()), double(ScreenHeight()) });
    delegate = std::make_unique<Delegate>(this);
    view->SetDelegate(delegate.get());
}

// The order matters: the view loses its delegate pointer first, then leaves its superview and is
// destroyed, and only then is the delegate freed. A pending completion is dropped without being
// called.
void WebViewObject::OnDestroy()
{
    if (view)
    {
        view->SetDelegate(nullptr);
        view->RemoveFromSuperview();
    }
    view.reset(); // a load in flight is dropped
    delegate.reset();
    completion = nullptr;
    // Their owners may hold this view: the handlers go with it.
    scriptResults.clear();
    closeRequest = nullptr;
}

// The engine is asked on every call, so a later change of its screen is picked up. Zero or a
// negative width selects the headless value.
int32_t WebViewObject::ScreenWidth()
{
    const int32_t width = api::Screen::get_width();
    return width > 0 ? width : HeadlessWidth();
}

int32_t WebViewObject::ScreenHeight()
{
    const int32_t height = api::Screen::get_height();
    return height > 0 ? height : HeadlessHeight();
}

// With history [a, b] and index 0 after a step back, loading c cuts the list to [a], appends c and
// leaves index 1. On the first load the index is -1, so the list is resized to 0 before the
// append. The history changes when the request starts, so an address that later fails to load
// stays in it.
void WebViewObject::StartLoad(const std::string& address)
{
    url = address;
    if (!navigating)
    {
        // A new address drops the forward part of the history.
        history.resize(size_t(historyIndex + 1));
        history.push_back(address);
        historyIndex = int32_t(history.size()) - 1;
    }
    // The flag covers a single load. Left set, it would keep the next ordinary address out of the
    // history.
    navigating = false;
    view->LoadRequest(address);
}

void WebViewObject::Load(const std::string& address)
{
    StartLoad(address);
}

// HTML text gets no history entry, so a Reload afterwards requests the address at historyIndex
// again, not this text. The base address is kept in url, while CurrentUrl reports what the view
// itself holds.
void WebViewObject::LoadHTMLString(const std::string& html, const std::string& baseAddress)
{
    url = baseAddress;
    view->LoadHTMLString(html, baseAddress);
}

void WebViewObject::Reload()
{
    // Nothing has been loaded by address yet, so there is no entry to index.
    if (historyIndex < 0)
        return;
    navigating = true;
    StartLoad(history[size_t(historyIndex)]);
}

void WebViewObject::GoBack()
{
    if (!CanGoBack())
        return;
    // The index moves before the load and the flag is set with it, so StartLoad leaves the list
    // alone and the forward entries survive.
    --historyIndex;
    navigating = true;
    StartLoad(history[size_t(historyIndex)]);
}

void WebViewObject::GoForward()
{
    if (!CanGoForward())
        return;
    ++historyIndex;
    navigating = true;
    StartLoad(history[size_t(historyIndex)]);
}

const std::string& WebViewObject::PageText() const
{
    return view->PageText();
}

const std::string& WebViewObject::CurrentUrl() const
{
    return view->CurrentURL();
}

// The view joins or leaves the key window immediately, also for a hide with a duration; fade and
// edge are only recorded. Storing the new completion overwrites one still waiting. A negative
// duration counts as 0.
void WebViewObject::Animate(bool show, bool withFade, int32_t slideEdge, float duration, Completion done)
{
    fade = withFade;
    edge = slideEdge;
    shown = show;
    if (show)
        webview::KeyWindow().AddSubview(view.get());
    else
        view->RemoveFromSuperview();
    completion = std::move(done);
    remaining = std::max(0.0f, duration);
    if (remaining == 0.0f && completion)
    {
        // The completion is moved out and the member cleared before the call, so a handler that
        // starts another show or hide can store its own completion without it being wiped
        // afterwards.
        Completion finished = std::move(completion);
        completion = nullptr;
        finished();
    }
}

void WebViewObject::Show(bool withFade, int32_t slideEdge, float duration, Completion done)
{
    // The frame is computed again here because the screen size may have changed since the insets
    // were last applied.
    ApplyFrame();
    Animate(true, withFade, slideEdge, duration, std::move(done));
}

void WebViewObject::Hide(bool withFade, int32_t slideEdge, float duration, Completion done)
{
    Animate(false, withFade, slideEdge, duration, std::move(done));
}

// Counts down in unscaled time, so a changed time scale does not stretch the wait. A duration of
// 0.4 with steps of 0.15 leaves 0.25, then 0.1, and the completion runs on the third step.
void WebViewObject::Update()
{
    if (remaining <= 0.0f && !completion)
        return;
    remaining -= api::Time::get_unscaledDeltaTime();
    if (remaining > 0.0f)
        return;
    remaining = 0.0f;
    Completion finished = std::move(completion);
    completion = nullptr;
    if (finished)
        finished();
}

// On a 1136 by 640 screen, insets of top 10, left 20 and bottom 80 give origin (20, 10) and size
// 1116 by 550. Insets larger than the screen give a size of 0 rather than a negative one.
void WebViewObject::ApplyFrame()
{
    const double width = ScreenWidth() - insets.left - insets.right;
    const double height = ScreenHeight() - insets.top - insets.bottom;
    view->SetFrame(webview::Rect{ double(insets.left), double(insets.top), std::max(0.0, width), std::max(0.0, height) });
}

bool WebViewObject::SetInsets(const Insets& value)
{
    // The counter lets the first call through even when its value equals the default zero insets.
    if (value == insets && insetChanges > 0)
        return false;
    insets = value;
    ++insetChanges;
    ApplyFrame();
    return true;
}

void WebViewObject::ShowToolbar(bool)
{
    toolbarShown = true;
}

void WebViewObject::HideToolbar(bool)
{
    toolbarShown = false;
}

// Without a handler the answer counts as yes. The hide has zero duration and no completion, so it
// also discards the completion of a show or hide still running.
void WebViewObject::RequestClose()
{
    const bool closeItself = closeRequest ? closeRequest() : true;
    if (closeItself)
        Hide(false, edge, 0.0f, nullptr);
}

void WebViewObject::RaisePageMessage(const std::string& message)
{
    const std::vector<MessageHandler> handlers = messages;
    for (const MessageHandler& handler : handlers)
        if (handler)
            handler(message);
}

void WebViewObject::EvaluateScript(const std::string& script)
{
    scriptsRun.push_back(script);
}

void WebViewObject::EvaluateScriptWithResult(const std::string& script)
{
    scriptsRun.push_back(script);
}

void WebViewObject::RaiseScriptResult(const std::string& result)
{
    // A handler may add handlers: the list is copied first.
    const std::vector<ScriptResultHandler> handlers = scriptResults;
    for (const ScriptResultHandler& handler : handlers)
        if (handler)
            handler(result);
}

std::string WebViewObject::StreamingAssetAddress(const std::string& fileName)
{
    ScriptRef<ScriptString> folder = api::Application::get_streamingAssetsPath();
    std::string path = folder ? ScriptStringToUtf8(folder.Get()) : std::string();
    path += '/';
    path += fileName;
    // An absolute path gives the usual three slashes.
    return "file://" + path;
}

// Registration runs first, so the lookup finds the class even when this is the first use.
ScriptClass* WebViewObjectClass()
{
    RegisterWebViewPluginClasses();
    return ScriptClassFromName(ScriptRegisterImage(kContentAssemblyName), "", "WebViewObject");
}

void RegisterWebViewPluginClasses()
{
    ScriptImage* image = ScriptRegisterImage(kContentAssemblyName);
    if (ScriptClassFromName(image, "", "WebViewObject") != nullptr)
        return;
    ScriptClass* klass = api::RegisterScriptClassOf<WebViewObject>(image, "", "WebViewObject", api::ScriptClassOf<api::MonoBehaviour>());
    ScriptAddVoidMethod<WebViewObject, &WebViewObject::Construct>(klass, ".ctor");
    ScriptAddVoidMethod<WebViewObject, &WebViewObject::Update>(klass, "Update");
    ScriptAddVoidMethod<WebViewObject, &WebViewObject::OnDestroy>(klass, "OnDestroy");
}
} // namespace webviewplugin
