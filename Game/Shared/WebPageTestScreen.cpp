/*
 * Shows a stored page in a web view and carries out the actions the page sends back. Start creates
 * the view, attaches a forwarder and loads the page; from then on a raw message goes from the view
 * through the forwarder and PageMessage::Parse to OnPageMessage, which writes to the result label
 * or closes the view. The held webView reference decides whether Start opens anything, so closing
 * must clear it.
 */
#include "Game/Shared/WebPageTestScreen.h"

#include "Content/Scripts/ContentScripts.h"
#include "Game/GameScripts.h"
#include "Game/Literals/SharedScreensLiterals.h"
#include "Game/Network/GameErrors.h"
#include "Game/UIFramework/Core/Messaging.h"
#include "Runtime/Core/PercentEncoding.h"
#include "Runtime/Mono/EngineScriptClasses.h"
#include "ScriptApi/Core/Application.h"
#include "ScriptApi/Core/GameObject.h"
#include "ScriptApi/Core/ScriptBinding.h"
#include "UI/Graphics/Text.h"

#include <charconv>

namespace Game
{
namespace webpagetestscreen_detail
{
namespace lit = GameLiterals::SharedScreens;

// The whole text as an int32 ("+" and blanks are not numbers here).
bool ParseInt32(const std::string& text, int32_t& out)
{
    // from_chars also succeeds on a leading number, so the end pointer is compared as well: "12x"
    // stops at the x and is refused. Values outside the int32 range are refused through the error
    // code.
    const char* end = text.data() + text.size();
    const auto result = std::from_chars(text.data(), end, out);
    return result.ec == std::errc() && result.ptr == end && !text.empty();
}

// A missing or destroyed label raises the null-reference error, which leaves the caller's
// remaining steps undone.
void SetResult(OrvexEngine::UI::Text* label, const std::string& text)
{
    if (!IsAlive(label))
        RaiseNullReferenceError();
    label->set_text(ScriptStringNew(text.c_str()).Get());
}

// Hands the view's page messages to the screen while the screen lives.
struct PageMessageForwarder
{
    ScriptRef<WebPageTestScreen> screen;
    ScriptRef<webviewplugin::WebViewObject> view;
    void operator()(const std::string& message) const
    {
        // The view may still deliver a message after the screen is destroyed; it is then dropped.
        if (IsAlive(screen.Get()))
            screen->OnPageMessage(view.Get(), PageMessage::Parse(message));
    }
};
} // namespace webpagetestscreen_detail

// Splits first and decodes afterwards, so an encoded "&" or "=" inside a value does not cut it. A
// message without "?" is all path and has no arguments.
PageMessage PageMessage::Parse(const std::string& message)
{
    PageMessage parsed;
    const size_t question = message.find('?');
    parsed.path = PercentDecode(message.substr(0, question), false);
    if (question == std::string::npos)
        return parsed;
    const std::string query = message.substr(question + 1);
    // For the query "a=2&b=3" the pairs start at 0 and 4. The last pair ends at the query's size,
    // 7, which moves `at` to 8 and ends the loop. An empty query passes once and adds nothing.
    for (size_t at = 0; at <= query.size();)
    {
        size_t amp = query.find('&', at);
        if (amp == std::string::npos)
            amp = query.size();
        const std::string pair = query.substr(at, amp - at);
        if (!pair.empty())
        {
            // The first "=" divides the pair, so "a=b=c" gives the value "b=c". A key without "="
            // gets an empty value, and a repeated key keeps its last one.
            const size_t eq = pair.find('=');
            const std::string key = PercentDecode(pair.substr(0, eq), true);
            const std::string value = eq == std::string::npos ? std::string() : PercentDecode(pair.substr(eq + 1), true);
            parsed.arguments[key] = value;
        }
        at = amp + 1;
    }
    return parsed;
}

void WebPageTestScreen::Construct()
{
    pageFile = ScriptStringNew(GameLiterals::SharedScreens::kTestPageFile);
}

std::string WebPageTestScreen::PageAddress() const
{
    // The web view package's own address of a streaming-assets file: the folder and the file as
    // a file address (a bare path is no address the view can load).
    return webviewplugin::WebViewObject::StreamingAssetAddress(pageFile ? ScriptStringToUtf8(pageFile.Get()) : std::string());
}

void WebPageTestScreen::Start()
{
    namespace d = webpagetestscreen_detail;
    if (IsAlive(webView.Get()))
        return;
    webView = ScriptRef<webviewplugin::WebViewObject>(GetOrCreateWebView());
    const std::string address = PageAddress();
    // The page covers the top half: the bottom inset is half the screen's height in points.
    webView->SetInsets(webviewplugin::Insets{ 0, 0, webviewplugin::WebViewObject::ScreenHeight() / 2, 0 });
    // Attached before Load, so that a message the page sends while loading already has a receiver.
    webView->messages.push_back(d::PageMessageForwarder{ ScriptRef<WebPageTestScreen>(this), webView });
    webView->Load(address);
    webView->Show(false, 0, d::lit::kShowSeconds, nullptr);
}

webviewplugin::WebViewObject* WebPageTestScreen::GetOrCreateWebView()
{
    namespace api = OrvexEngine;
    ScriptRef<ScriptString> name = ScriptStringNew(GameLiterals::SharedScreens::kTestWebViewObject);
    // A host object left by an earlier view is reused, but a new view component is added on each
    // call. Start's check for a held view keeps a second one from being stacked on the same
    // object.
    ScriptRef<api::GameObject> host = api::GameObject::Find(name.Get());
    if (!IsAlive(host.Get()))
        host = api::GameObject::New(name.Get());
    ScriptRef<webviewplugin::WebViewObject> view = host->AddComponent<webviewplugin::WebViewObject>();
    view->ShowToolbar(false);
    return view.Get();
}

void WebPageTestScreen::OnPageMessage(webviewplugin::WebViewObject* view, const PageMessage& message)
{
    namespace d = webpagetestscreen_detail;
    if (message.path == d::lit::kActionClose)
    {
        // The label is written first: if it is missing, the error is raised while the view is
        // still open and held.
        d::SetResult(resultText.Get(), "");
        // Destroys the view component, not its host object, which GetOrCreateWebView can find
        // again by name.
        OrvexEngine::Object::Destroy(view);
        // With the reference cleared, a later Start opens a new view.
        webView = nullptr;
    }
    if (message.path == d::lit::kActionAdd)
    {
        const auto a = message.arguments.find(d::lit::kArgumentA);
        const auto b = message.arguments.find(d::lit::kArgumentB);
        // Both arguments are looked up before either is parsed, and the first is checked first, so
        // a message with neither names the first in its error.
        if (a == message.arguments.end())
            RaiseKeyNotFoundError(d::lit::kArgumentA);
        if (b == message.arguments.end())
            RaiseKeyNotFoundError(d::lit::kArgumentB);
        int32_t first = 0, second = 0;
        // The sum is taken in 64 bits: 2147483647 and 1 give 2147483648, where an int32 would
        // overflow. An argument that is present but empty is no number and shows the invalid-input
        // text.
        if (d::ParseInt32(a->second, first) && d::ParseInt32(b->second, second))
            d::SetResult(resultText.Get(), std::to_string(first) + d::lit::kPlusText + std::to_string(second) + d::lit::kEqualsText +
                                               std::to_string(int64_t(first) + int64_t(second)));
        else
            d::SetResult(resultText.Get(), d::lit::kInvalidInputText);
    }
}

ScriptClass* WebPageTestScreenClass()
{
    namespace api = OrvexEngine;
    ScriptImage* image = ScriptRegisterImage(kContentAssemblyName);
    if (ScriptClass* existing = ScriptClassFromName(image, "", "WebPageTestScreen"))
        return existing;
    ScriptClass* klass = api::RegisterScriptClassOf<WebPageTestScreen>(image, "", "WebPageTestScreen", api::ScriptClassOf<api::MonoBehaviour>());
    ScriptAddField(klass, "resultText", ScriptTypeOf(api::ScriptClassOf<api::UI::Text>()), kScriptFieldPublic, ScriptFieldOffset(&WebPageTestScreen::resultText));
    ScriptAddField(klass, "pageFile", ScriptTypeOf(ScriptGetCorlibClasses().string), kScriptFieldPublic, ScriptFieldOffset(&WebPageTestScreen::pageFile));
    // Registered under the runtime's constructor name, so that creating the script object sets the
    // default page file.
    ScriptAddVoidMethod<WebPageTestScreen, &WebPageTestScreen::Construct>(klass, ".ctor");
    ScriptAddVoidMethod<WebPageTestScreen, &WebPageTestScreen::Start>(klass, "Start");
    return klass;
}
} // namespace Game
