/*
 * Lets a web page shown in an embedded view sign the player in through the game's own login
 * screen. Enabling the panel clears the login fields and opens the view, whose callbacks lead back
 * to the panel. A page message is split into a path and arguments, and one with the login path,
 * sent from the same origin as pageUrl, fills the login screen and starts the login. A failed load
 * can move the panel to its home address, which changes the origin accepted afterwards. The
 * registered panel is shared through a static reference, so a destroyed one has to be filtered out
 * when it is read.
 */
#include "Game/Helpers/WebLoginPanel.h"

#include "Content/Scripts/ContentScripts.h"
#include "Game/GameScripts.h"
#include "Game/Literals/WebPagesLiterals.h"
#include "Game/Network/GameErrors.h"
#include "Game/Services/SessionManager.h"
#include "Game/SignIn/LoginScreen.h"
#include "Game/Helpers/TextHelpers.h"
#include "Game/UIFramework/Core/Messaging.h"
#include "Platform/WebView/Plugin/WebViewPlugin.h"
#include "Runtime/Core/PercentEncoding.h"
#include "ScriptApi/Core/GameObject.h"
#include "ScriptApi/Core/Logging.h"
#include "ScriptApi/Core/Application.h"
#include "ScriptApi/Core/ScriptBinding.h"

#include <charconv>
#include <unordered_map>

namespace Game
{
namespace webloginpanel
{
namespace api = OrvexEngine;
namespace lit = GameLiterals::WebLoginTexts;

ScriptRef<WebLoginPanel>& Registered()
{
    static ScriptRef<WebLoginPanel> instance;
    return instance;
}

// Turns the list of eight names around into a lookup from name to index 0 to 7, built once at
// first use. If a name stood there twice, the first index would win.
const std::unordered_map<std::string, int32_t>& LanguageCodes()
{
    static const std::unordered_map<std::string, int32_t> codes = [] {
        std::unordered_map<std::string, int32_t> map(8);
        for (int32_t i = 0; i < 8; ++i)
            map.emplace(lit::kLanguageNames[i], i);
        return map;
    }();
    return codes;
}

// Used for the first opening and for the move to the home address. The address and layout are set
// before the load begins.
void OpenOn(webviewplugin::WebViewObject* view, const std::string& address)
{
    view->url = address;
    view->SetInsets(webviewplugin::Insets{});
    view->HideToolbar(false);
    view->Load(address);
    view->Show(false, 0, 0.4f, nullptr);
}

// The result refers into the given map, so it is valid only as long as that map lives. A missing
// key raises an error, whereas a key with an empty value is accepted.
const std::string& Required(const std::map<std::string, std::string>& arguments, const char* key)
{
    const auto found = arguments.find(key);
    if (found == arguments.end())
        RaiseKeyNotFoundError(key);
    return found->second;
}
} // namespace webloginpanel

// For example, p?a=1&&b&a=2 gives the path p with a as 2 and b as empty: empty pairs are skipped
// and a repeated name keeps its last value. Splitting comes before decoding, so an encoded
// ampersand or equals sign stays part of its value.
WebPageMessage ParseWebPageMessage(const std::string& text)
{
    WebPageMessage message;
    const size_t query = text.find('?');
    message.path = PercentDecode(text.substr(0, query), false);
    if (query == std::string::npos)
        return message;
    for (const std::string& pair : SplitFields(text.substr(query + 1), '&'))
    {
        if (pair.empty())
            continue;
        // The first equals sign divides the pair, so t=a=b gives t the value a=b.
        const size_t assign = pair.find('=');
        message.arguments[PercentDecode(pair.substr(0, assign), true)] = assign == std::string::npos ? std::string() : PercentDecode(pair.substr(assign + 1), true);
    }
    return message;
}

// Reduces an address to scheme, host and port in one fixed form, so that two addresses of one site
// compare equal as texts. With the scheme HTTPS, the authority me@Host and the path /a, the result
// is https, host and port 443. An address without a scheme or host gives an empty text.
std::string WebOrigin(const std::string& address)
{
    const size_t schemeEnd = address.find("://");
    if (schemeEnd == std::string::npos || schemeEnd == 0)
        return std::string();
    std::string scheme = address.substr(0, schemeEnd);
    const size_t hostStart = schemeEnd + 3;
    // When no delimiter follows, the length wraps to a huge number, which substr cuts back to the
    // end of the text.
    std::string authority = address.substr(hostStart, address.find_first_of("/?#", hostStart) - hostStart);
    // Credentials before '@' are not part of the origin.
    if (const size_t at = authority.rfind('@'); at != std::string::npos)
        authority = authority.substr(at + 1);
    if (authority.empty())
        return std::string();
    for (char& c : scheme)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    for (char& c : authority)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    // A closing bracket after the last colon means that the colon belongs to an IPv6 host such as
    // [::1] and not to a port; [::1]:8080 does have one.
    const size_t colon = authority.rfind(':');
    const bool hasPort = colon != std::string::npos && authority.find(']', colon) == std::string::npos;
    // Other schemes have no known default port and get a bare colon. On a second pass that colon
    // counts as a port, so an origin put through this function again comes out unchanged.
    if (!hasPort)
        authority += scheme == "https" ? ":443" : scheme == "http" ? ":80" : ":";
    return scheme + "://" + authority;
}

// The stored reference can still hold a panel that has been destroyed, so it is tested for life
// and null is returned in that case.
WebLoginPanel* WebLoginPanel::Instance()
{
    WebLoginPanel* panel = webloginpanel::Registered().Get();
    return OrvexEngine::Object::op_Implicit(panel) ? panel : nullptr;
}

void WebLoginPanel::SetInstance(WebLoginPanel* panel)
{
    webloginpanel::Registered() = ScriptRef<WebLoginPanel>(panel);
}

// The first living panel keeps the registration, and a later one does not replace it. The
// component disables itself here, so that the web view opens when the panel is enabled later on.
void WebLoginPanel::Awake()
{
    if (Instance() == nullptr)
        SetInstance(this);
    set_enabled(false);
}

void WebLoginPanel::OnDestroy()
{
    // Compares the stored reference itself, since Instance hides a panel that no longer counts as
    // alive. A registration held by another panel is left alone.
    if (webloginpanel::Registered().Get() == this)
        SetInstance(nullptr);
}

void WebLoginPanel::OnEnable()
{
    ClearLoginInputs();
    OpenWebView();
}

void WebLoginPanel::ClearLoginInputs()
{
    if (!IsAlive(loginScreen.Get()))
        return;
    if (loginScreen->userNameField)
        SetInputText(loginScreen->userNameField, "");
    if (loginScreen->passwordField)
        SetInputText(loginScreen->passwordField, "");
}

void WebLoginPanel::OpenWebView()
{
    namespace lit = GameLiterals::WebLoginTexts;
    // A living view is kept as it is, so enabling the panel again neither reloads the page nor
    // registers the callbacks twice.
    if (OrvexEngine::Object::op_Implicit(webView.Get()))
        return;
    webView = ScriptRef<webviewplugin::WebViewObject>(FindOrCreateWebView());
    OrvexEngine::Debug::Log(ScriptStringNew((std::string(lit::kScreenHeightLog) + std::to_string(webviewplugin::WebViewObject::ScreenHeight())).c_str()).Get());
    OrvexEngine::Debug::Log(ScriptStringNew((std::string(lit::kScreenWidthLog) + std::to_string(webviewplugin::WebViewObject::ScreenWidth())).c_str()).Get());
    ScriptRef<WebLoginPanel> self(this);
    ScriptRef<webviewplugin::WebViewObject> view = webView;
    // Both callbacks are added before the page is opened below, so the result of the first load is
    // not missed. Each tests the panel first, because the view can outlive it.
    webView->messages.push_back([self, view](const std::string& message) {
        if (IsAlive(self.Get()))
            self->OnWebMessage(view.Get(), message);
    });
    webView->loadComplete.push_back([self, view](bool success, const std::string& error) {
        if (IsAlive(self.Get()))
            self->OnWebLoadComplete(view.Get(), success, error);
    });
    webloginpanel::OpenOn(webView.Get(), pageUrl);
}

// The holder object is found by name and reused, but each call adds a new view component to it.
// OpenWebView therefore calls this only when it has no living view.
webviewplugin::WebViewObject* WebLoginPanel::FindOrCreateWebView()
{
    namespace api = OrvexEngine;
    const ScriptRef<ScriptString> name = ScriptStringNew(GameLiterals::WebLoginTexts::kWebViewObjectName);
    ScriptRef<api::GameObject> holder = api::GameObject::Find(name.Get());
    if (!api::Object::op_Implicit(holder.Get()))
        holder = api::GameObject::New(name.Get());
    ScriptRef<webviewplugin::WebViewObject> view = holder->AddComponent<webviewplugin::WebViewObject>();
    view->toolbarShown = false;
    return view.Get();
}

void WebLoginPanel::OnWebMessage(webviewplugin::WebViewObject* view, const std::string& text)
{
    namespace lit = GameLiterals::WebLoginTexts;
    const WebPageMessage message = ParseWebPageMessage(text);
    if (message.path != lit::kWebLoginPath)
        return;
    // Only the login page's own site may sign the player in: a page the view was sent to
    // elsewhere (a link, a redirect) cannot fill the login with its own credentials.
    const std::string origin = WebOrigin(pageUrl);
    // The test for an empty origin is needed because two unreadable addresses would both give an
    // empty text and so compare equal.
    if (origin.empty() || view == nullptr || WebOrigin(view->CurrentUrl()) != origin)
        return;
    // Both references point into the local message, which lives until the sign-in call below has
    // returned.
    const std::string& user = webloginpanel::Required(message.arguments, lit::kWebArgUser);
    const std::string& password = webloginpanel::Required(message.arguments, lit::kWebArgPassword);
    // The value 4 stands when the message names no language; LanguageFromName falls back to the
    // same number.
    int32_t language = 4;
    if (const auto found = message.arguments.find(lit::kWebArgLanguage); found != message.arguments.end())
    {
        // For this game kind the argument is a number, and the whole text must be one: 3 gives 3,
        // while 3x or an empty text gives 0. Other kinds pass a language name.
        if (SessionManager::GetInstance()->GetGameKind() == 24)
        {
            int32_t number = 0;
            const std::string& value = found->second;
            const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), number);
            language = error == std::errc() && end == value.data() + value.size() ? number : 0;
        }
        else
            language = LanguageFromName(&found->second);
    }
    // Stored before the login starts. A message without this argument leaves the earlier path in
    // place.
    if (const auto found = message.arguments.find(lit::kWebArgToken); found != message.arguments.end())
        accountPagePath = found->second;
    // The user name is put into upper case, but the password is passed on exactly as received.
    FillLoginAndSignIn(UpperCaseRoot(user), password, language);
}

// The home address is tried only if the load failed, the error contains the marker and the active
// scene is the expected one; otherwise the failed page stays as it is.
void WebLoginPanel::OnWebLoadComplete(webviewplugin::WebViewObject* view, bool success, const std::string& error)
{
    namespace lit = GameLiterals::WebLoginTexts;
    if (success || view == nullptr)
        return;
    if (error.find(lit::kWebRetryMarker) == std::string::npos)
        return;
    const std::string scene = ScriptStringToUtf8(OrvexEngine::SceneManager::GetActiveScene().get_name().Get());
    if (scene != lit::kWebRetryScene)
        return;
    // OnWebMessage compares origins with pageUrl, so without this assignment messages from the
    // home page would be ignored whenever its origin differs.
    pageUrl = homeUrl;
    webloginpanel::OpenOn(view, homeUrl);
}

void WebLoginPanel::FillLoginAndSignIn(const std::string& user, const std::string& password, int32_t language)
{
    if (!IsAlive(loginScreen.Get()))
        return;
    SetInputText(loginScreen->userNameField, user);
    SetInputText(loginScreen->passwordField, password);
    // The language is chosen before LoginWith, so it is already set when the login begins.
    loginScreen->OnLanguageChosen(language);
    loginScreen->LoginWith(user, password);
}

// The name must match an entry exactly, including its case. Null and unknown names both give 4.
int32_t WebLoginPanel::LanguageFromName(const std::string* name)
{
    if (name == nullptr)
        return 4;
    const auto& codes = webloginpanel::LanguageCodes();
    const auto found = codes.find(*name);
    return found != codes.end() && found->second < 8 ? found->second : 4;
}

// Clearing the reference lets the next OpenWebView create a new view. The view component is what
// gets destroyed, so the object holding it can be found again by name.
void WebLoginPanel::Close()
{
    if (OrvexEngine::Object::op_Implicit(webView.Get()))
        OrvexEngine::Object::Destroy(webView.Get());
    webView = nullptr;
    if (OrvexEngine::Object::op_Implicit(panelRoot.Get()))
        panelRoot->SetActive(false);
}

void RegisterWebLoginPanelClass()
{
    webviewplugin::RegisterWebViewPluginClasses();
    ScriptImage* image = ScriptRegisterImage(kContentAssemblyName);
    // The class may already be registered, so repeated calls end here and do not add its methods
    // and field a second time.
    if (ScriptClassFromName(image, "", "WebLoginPanel") != nullptr)
        return;
    ScriptClass* klass = OrvexEngine::RegisterScriptClassOf<WebLoginPanel>(image, "", "WebLoginPanel", OrvexEngine::ScriptClassOf<OrvexEngine::MonoBehaviour>());
    // The text names are what the script side knows the methods by, so they must stay as they are
    // even if the C++ methods are renamed.
    ScriptAddVoidMethod<WebLoginPanel, &WebLoginPanel::Awake>(klass, "Awake");
    ScriptAddVoidMethod<WebLoginPanel, &WebLoginPanel::OnEnable>(klass, "OnEnable");
    ScriptAddVoidMethod<WebLoginPanel, &WebLoginPanel::OnDestroy>(klass, "OnDestroy");
    ScriptAddField(klass, "panelRoot", ScriptTypeOf(OrvexEngine::ScriptClassOf<OrvexEngine::GameObject>()), kScriptFieldPublic,
                   ScriptFieldOffset(&WebLoginPanel::panelRoot));
}
} // namespace Game
