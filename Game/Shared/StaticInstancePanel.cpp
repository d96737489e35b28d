/*
 * Enabling the panel starts PageRoutine, which ends in OpenPage either at once, with the path the
 * login page stored, or after a web request whose answer PathFromReply takes apart. OpenPage finds
 * or makes the web view, loads an address only into a view that has none, and shows it. Apart from
 * this, one static slot holds the class-wide panel: Awake claims it, OnDestroy gives it up, and
 * Instance() empties it when its panel is dead. The registration at the end must have run before
 * the engine can find the class or call its methods by name.
 */
#include "Game/Shared/StaticInstancePanel.h"

#include "Content/Scripts/ContentScripts.h"
#include "Game/GameScripts.h"
#include "Game/Components/GameWebRequests.h"
#include "Game/Helpers/TextHelpers.h"
#include "Game/Helpers/WebLoginPanel.h"
#include "Game/Literals/WebPagesLiterals.h"
#include "Game/Services/SessionManager.h"
#include "Game/Services/SoundController.h"
#include "Game/Services/UIManager.h"
#include "Game/UIFramework/Components/JsonCodec.h"
#include "Platform/WebView/Plugin/WebViewPlugin.h"
#include "Runtime/Core/PercentEncoding.h"
#include "Runtime/Mono/EngineScriptClasses.h"
#include "ScriptApi/Core/GameObject.h"
#include "ScriptApi/Core/Logging.h"
#include "ScriptApi/Core/StringDictionary.h"
#include "ScriptApi/Web/TextEncoding.h"
#include "ScriptApi/Web/WWW.h"
#include "UI/Graphics/Text.h"

#include <algorithm>

namespace Game
{
namespace api = OrvexEngine;

namespace
{
ScriptStatic<StaticInstancePanel> s_StaticPanelInstance; // never released at exit: the runtime may be gone

ScriptRef<StaticInstancePanel>& InstanceSlot() { return s_StaticPanelInstance.ref; }
} // namespace

// The slot can still refer to a panel whose engine object is destroyed. Such a reference is
// dropped here, so callers get either a living panel or null.
StaticInstancePanel* StaticInstancePanel::Instance()
{
    ScriptRef<StaticInstancePanel>& slot = InstanceSlot();
    if (slot && !api::Object::op_Implicit(slot.Get()))
        slot = ScriptRef<StaticInstancePanel>();
    return slot.Get();
}

// The first panel that wakes stays the instance while it lives; later ones do not replace it.
void StaticInstancePanel::Awake()
{
    // Asks Instance() and not the slot, so a dead panel left there is cleared first and this one
    // can take its place.
    if (Instance() == nullptr)
        InstanceSlot() = ScriptRef<StaticInstancePanel>(this);
}

void StaticInstancePanel::OnDestroy()
{
    // Only the holder empties the slot; the end of a second panel must not unregister the first.
    if (InstanceSlot().Get() == this)
        InstanceSlot() = ScriptRef<StaticInstancePanel>();
}

// Starts with the values of kind 17. Kinds without a branch of their own further down keep
// whatever is set here.
void StaticInstancePanel::Construct()
{
    pageBase = GameLiterals::AccountPage::kAccountPageBase17;
    requestUrl = GameLiterals::AccountPage::kAccountRequestPath17;
}

// Gives null both for a view never made and for one destroyed since, so callers need a single
// test.
webviewplugin::WebViewObject* StaticInstancePanel::View() const
{
    webviewplugin::WebViewObject* view = webView.Get();
    return api::Object::op_Implicit(view) ? view : nullptr;
}

void StaticInstancePanel::OnEnable()
{
    // Runs on every enabling. With no stored path each one sends a new request, even when the view
    // already has its page and will only be shown again.
    StartCoroutine(PageRoutine());
}

void StaticInstancePanel::OnDisable()
{
    if (webviewplugin::WebViewObject* view = View())
        view->Hide(false, 0, 0.4f, nullptr);
}

// Turns "a b/../x?y" into "a%20b%2F..%2Fx%3Fy": slashes and question marks are encoded, dots are
// not. A value that is nothing but one or two dots would thus pass unchanged, so those two are
// written out by hand.
std::string StaticInstancePanel::PathSegment(const std::string& value)
{
    if (value == "." || value == "..")
        return value == "." ? "%2E" : "%2E%2E";
    return PercentEncode(value);
}

// Works by removing characters, not by parsing JSON. For {"path":"abc"} the last character is },
// and removing it leaves {"path":"abc". The piece after the colon is "abc" with its quotes; its
// last character is a quote, and removing every quote gives abc.
std::optional<std::string> StaticInstancePanel::PathFromReply(const std::string& reply)
{
    auto removeEvery = [](std::string text, char c) {
        text.erase(std::remove(text.begin(), text.end(), c), text.end());
        return text;
    };
    // back() below needs at least one character.
    if (reply.empty())
        return std::nullopt;
    // Every occurrence goes, not just the last one: {"path":"a}bc"} also gives abc.
    const std::string t = removeEvery(reply, reply.back());
    const std::vector<std::string> pieces = SplitFields(t, ':');
    // No second piece (or one with no last character to remove): no path. A piece that only
    // held the characters removed is the empty path: the page base itself.
    if (pieces.size() < 2 || pieces[1].empty())
        return std::nullopt;
    return TrimBlanks(removeEvery(pieces[1], pieces[1].back()));
}

// A coroutine that may outlive the panel's engine object while it waits for the answer.
ScriptCoroutine StaticInstancePanel::PageRoutine()
{
    namespace lit = GameLiterals::AccountPage;
    // Keeps the script object alive across the waits, so members can still be used after a resume.
    // It does not keep the engine object alive, which is why that is tested again after the loop.
    ScriptRef<StaticInstancePanel> self(this);
    if (!WebLoginPanel::accountPagePath.empty())
    {
        // No request is sent on this way, and the stored path is not cleared here.
        OpenPage(WebLoginPanel::accountPagePath);
        co_return;
    }
    UIManager* ui = UIManager::GetInstance();
    // A missing name label gives an empty name, and the request is still made.
    const std::string name = LowerCaseRoot(api::Object::op_Implicit(ui->nameText.Get()) ? ScriptStringToUtf8(ui->nameText->get_text().Get()) : std::string());
    const int32_t kind = SessionManager::GetInstance()->GetGameKind();
    // Any other kind, 24 included, keeps the request path already set.
    if (kind == 17)
        requestUrl = lit::kAccountRequestPath17;
    else if (kind == 21)
        requestUrl = lit::kAccountRequestPath21;
    // The request's fields as a table, written as JSON text by the game's codec.
    JsonTable fields;
    fields.Set(lit::kAccountKeyA, JsonValue(lit::kAccountValueA));
    fields.Set(lit::kAccountKeyName, JsonValue(name));
    const std::string body = JsonCodec::EncodeValue(JsonValue(std::move(fields))).value_or(std::string());
    const std::string base = SessionManager::GetInstance()->GetUrl();
    // Without the service's address there is nothing to ask.
    if (base.empty())
    {
        api::Debug::LogWarning(ScriptStringNew((std::string(lit::kAccountErrorLog) + lit::kAccountNoService).c_str()).Get());
        co_return;
    }
    const std::string address = base + requestUrl;
    ScriptRef<api::WWW> request = api::WWW::New(ScriptStringNew(address.c_str()).Get(),
                                                api::NewByteArray(reinterpret_cast<const uint8_t*>(body.data()), body.size()).Get(),
                                                api::StringDictionary::New().Get());
    while (!request->get_isDone())
        co_yield nullptr;
    // Both texts are copied into locals, and the request is not used after this.
    const std::string error = RequestError(request.Get());
    const std::string reply = RequestText(request.Get());
    // The request is not released here: it goes with this routine's last reference to it.
    if (!api::Object::op_Implicit(self.Get()))
        co_return;
    if (!error.empty())
    {
        api::Debug::LogError(ScriptStringNew((std::string(lit::kAccountErrorLog) + ErrorForLog(error, address)).c_str()).Get());
        co_return;
    }
    api::Debug::Log(ScriptStringNew((std::string(lit::kAccountReplyLog) + reply).c_str()).Get());
    const std::optional<std::string> path = PathFromReply(reply);
    // Tests whether there is a path, not whether it is empty: an empty one goes on and opens the
    // page base itself.
    if (!path)
        co_return;
    OpenPage(*path);
}

void StaticInstancePanel::OpenPage(const std::string& path)
{
    namespace lit = GameLiterals::AccountPage;
    api::Debug::Log(ScriptStringNew(lit::kAccountOpenLog).Get());
    webviewplugin::WebViewObject* view = View();
    if (view == nullptr)
    {
        const ScriptRef<ScriptString> name = ScriptStringNew(GameLiterals::WebLoginTexts::kWebViewObjectName);
        // An object of this name may already exist; it is then reused as the holder and gets the
        // view added to it.
        ScriptRef<api::GameObject> holder = api::GameObject::Find(name.Get());
        if (!api::Object::op_Implicit(holder.Get()))
            holder = api::GameObject::New(name.Get());
        ScriptRef<webviewplugin::WebViewObject> created = holder->AddComponent<webviewplugin::WebViewObject>();
        created->toolbarShown = false;
        view = created.Get();
        // The member keeps the new view referenced after the local reference ends with this block,
        // so the raw pointer stays usable below.
        webView = created;
    }
    // A view keeps the page it has (a later path is not loaded); one without a page yet, made
    // here or given by the panel's scene, gets this one.
    if (view->url.empty())
    {
        const int32_t kind = SessionManager::GetInstance()->GetGameKind();
        if (kind == 17)
            pageBase = lit::kAccountPageBase17;
        else if (kind == 21)
            pageBase = lit::kAccountPageBase21;
        else if (kind == 24)
            pageBase = lit::kAccountPageBase24;
        // With the path "ab/c" the address ends in the page base followed by ab%2Fc.
        const std::string address = SessionManager::GetInstance()->GetUrl() + pageBase + PathSegment(path);
        // The stored address is also the mark that this view has its page: the next opening finds
        // it non-empty and skips the block.
        view->url = address;
        // The first value is the top margin, by whole-number division: a height of 1136 gives 284.
        view->SetInsets(webviewplugin::Insets{ webviewplugin::WebViewObject::ScreenHeight() / 4, 0, 0, 0 });
        view->Load(address);
    }
    view->Show(false, 0, 0.4f, nullptr);
}

void StaticInstancePanel::Close()
{
    // On an active panel this also runs OnDisable, which hides the web view. The object is only
    // deactivated, so the steps below still run.
    get_gameObject()->SetActive(false);
    if (api::Object::op_Implicit(hideTarget.Get()))
        hideTarget->SetActive(false);
    SoundController::GetInstance()->PlaySound(1, false, 0.0f);
    UIManager* ui = UIManager::GetInstance();
    // The panel-open state ends with the panel; a message the pop-up shows stays open.
    ui->screenFlag = false;
    if (restoreHeader && api::Object::op_Implicit(ui->headerObject1.Get()))
        ui->headerObject1->SetActive(true);
}

bool StaticInstancePanel::IsHeldBehaviourActive()
{
    // The existence test comes first, so a missing or destroyed view answers false without being
    // asked for its state.
    return api::Object::op_Implicit(webView.Get()) && webView->get_isActiveAndEnabled();
}

// Hides the same two objects as Close, but without the sound, the screen flag or the header.
void StaticInstancePanel::HideSelfAndTarget()
{
    get_gameObject()->SetActive(false);
    if (api::Object::op_Implicit(hideTarget.Get()))
        hideTarget->SetActive(false);
}

void RegisterStaticInstancePanelClass()
{
    // Has to come first, as the webView field below takes its type from the plugin's view class.
    webviewplugin::RegisterWebViewPluginClasses();
    ScriptImage* image = ScriptRegisterImage(kContentAssemblyName);
    // A class already registered ends the call here, so repeated calls add nothing twice.
    if (ScriptClassFromName(image, "", "StaticInstancePanel") != nullptr)
        return;
    ScriptClass* panel = api::RegisterScriptClassOf<StaticInstancePanel>(image, "", "StaticInstancePanel", api::ScriptClassOf<api::MonoBehaviour>());
    const uint32_t pub = kScriptFieldPublic;
    ScriptAddField(panel, "webView", ScriptTypeOf(api::ScriptClassOf<webviewplugin::WebViewObject>()), pub, ScriptFieldOffset(&StaticInstancePanel::webView));
    ScriptAddVoidMethod<StaticInstancePanel, &StaticInstancePanel::Awake>(panel, "Awake");
    ScriptAddVoidMethod<StaticInstancePanel, &StaticInstancePanel::OnDestroy>(panel, "OnDestroy");
    api::AddScriptMethod<&StaticInstancePanel::IsHeldBehaviourActive>(panel, "IsHeldBehaviourActive");
    ScriptAddVoidMethod<StaticInstancePanel, &StaticInstancePanel::HideSelfAndTarget>(panel, "HideSelfAndTarget");
    ScriptAddVoidMethod<StaticInstancePanel, &StaticInstancePanel::Construct>(panel, ".ctor");
    ScriptAddVoidMethod<StaticInstancePanel, &StaticInstancePanel::OnEnable>(panel, "OnEnable");
    ScriptAddVoidMethod<StaticInstancePanel, &StaticInstancePanel::OnDisable>(panel, "OnDisable");
    ScriptAddVoidMethod<StaticInstancePanel, &StaticInstancePanel::Close>(panel, "Close");
    // These two and webView are the fields the engine knows by name. The page base and request
    // path are not registered; they come from Construct and the game kind.
    ScriptAddField(panel, "restoreHeader", ScriptTypeOf(ScriptGetCorlibClasses().boolean), pub, ScriptFieldOffset(&StaticInstancePanel::restoreHeader));
    ScriptAddField(panel, "hideTarget", ScriptTypeOf(api::ScriptClassOf<api::GameObject>()), pub, ScriptFieldOffset(&StaticInstancePanel::hideTarget));
}
} // namespace Game
