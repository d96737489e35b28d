#include "Game/SignIn/HttpSignIn.h"

#include "Content/Scripts/ContentScripts.h"
#include "Game/Components/GameWebRequests.h"
#include "Game/Helpers/QueryString.h"
#include "Game/Literals/SignInLiterals.h"
#include "Game/Lobby/LobbyController.h"
#include "Game/Shared/ResourceUtil.h"
#include "Game/Services/Localization.h"
#include "Game/Services/PlayerRegistry.h"
#include "Game/Services/SceneLoading.h"
#include "Game/Services/SessionManager.h"
#include "Game/Services/UIManager.h"
#include "Game/SignIn/WebForms.h"
#include "Game/Network/TablePayloads.h"
#include "Game/UIFramework/Core/IndexedCollection.h"
#include "Runtime/Mono/EngineScriptClasses.h"
#include "ScriptApi/Core/Logging.h"
#include "UI/Controls/InputField.h"
#include "Game/GameScripts.h"

namespace Game
{
namespace httpsignin_detail
{
namespace L = GameLiterals::HttpSignIn;
namespace api = OrvexEngine;

std::string Text(const ScriptRef<ScriptString>& text)
{
    return text ? ScriptStringToUtf8(text.Get()) : std::string();
}

// The composite format's {0} and {1} replaced by the values; "{{" and "}}" stand for braces.
std::string FormatTwo(const std::string& format, const std::string& first, const std::string& second)
{
    std::string out;
    for (size_t i = 0; i < format.size(); ++i)
    {
        if ((format[i] == '{' || format[i] == '}') && i + 1 < format.size() && format[i + 1] == format[i])
        {
            out += format[i++];
            continue;
        }
        if (format[i] == '{' && i + 2 < format.size() && format[i + 2] == '}' && (format[i + 1] == '0' || format[i + 1] == '1'))
        {
            out += format[i + 1] == '0' ? first : second;
            i += 2;
            continue;
        }
        out += format[i];
    }
    return out;
}
} // namespace httpsignin_detail

std::string HttpSignIn::SignInAddress(const std::string& format, const std::string& first, const std::string& second)
{
    const std::string& used = format.empty() ? std::string(GameLiterals::HttpSignIn::kAddressFormat) : format;
    const bool absolute = used.rfind("http://", 0) == 0 || used.rfind("https://", 0) == 0;
    return (absolute ? std::string() : SessionManager::GetInstance()->GetUrl()) +
           httpsignin_detail::FormatTwo(used, EscapeForAddress(first), EscapeForAddress(second));
}

void HttpSignIn::RegisterPayloadTypes(std::map<std::string, ReplyType>& types)
{
    for (const auto& [name, type] : { std::pair{ ReplyKindName(ReplyKind::WebSignIn), ReplyType::Of<WebSignInReply>() },
                                      std::pair{ ReplyKindName(ReplyKind::Balance), ReplyType::Of<BalanceReply>() } })
    {
        if (types.count(name) != 0)
            IndexedCollectionDetail::RaiseDuplicateKey(name);
        types.emplace(name, type);
    }
}

void HttpSignIn::Awake()
{
    ResourceUtil::LoadLocalization();
    Localization::Init();
}

void HttpSignIn::Start()
{
    StartCoroutine(Prefill());
}

ScriptCoroutine HttpSignIn::Prefill()
{
    firstInput->set_text(firstValue.Get());
    secondInput->set_text(secondValue.Get());
    co_yield ScriptRef<ScriptObject>();
}

void HttpSignIn::OnSignInClicked()
{
    // Empty texts are sent as they are: the service answers them.
    firstValue = firstInput->get_text();
    secondValue = secondInput->get_text();
    StartCoroutine(SignIn());
}

ScriptCoroutine HttpSignIn::SignIn()
{
    namespace L = GameLiterals::HttpSignIn;
    namespace api = OrvexEngine;
    UIManager::GetInstance()->ShowLoading(false, true);
    const std::string address = SignInAddress(httpsignin_detail::Text(addressFormat), httpsignin_detail::Text(firstValue),
                                              httpsignin_detail::Text(secondValue));
    // An empty header map: the sign-in makes the session, it carries none.
    ScriptRef<api::WWW> request = StartGamePost(address, GamePostSession::kNone);
    while (!request->get_isDone())
        co_yield ScriptRef<ScriptObject>();
    const std::string error = RequestError(request.Get());
    if (!error.empty())
    {
        // The address holds both typed values: the line keeps the error without it. The overlay
        // is left to the UI manager's time-out.
        api::Debug::LogError(ScriptStringNew((L::kFailedLog + ErrorForLog(error, address)).c_str()).Get());
        co_return;
    }
    // The answer carries the credentials: read, never logged.
    const QueryValues answer = ParseQueryString(RequestText(request.Get()));
    LoginFlow* flow = LoginFlow::GetInstance();
    flow->userName = answer.Get(L::kAnswerUserName).value_or(std::string());
    flow->password = answer.Get(L::kAnswerPassword).value_or(std::string());
    flow->roomKey = answer.Get(L::kAnswerRoomKey).value_or(std::string());
    PlayerRegistry::GetInstance()->SetLocalPlayer(flow->userName, flow->password);
    flow->Connect();
    LobbyController::currentGameKind = L::kGameMode;
    co_yield NewWaitForSeconds(0.5f);
    SceneLoader::LoadScene(L::kNextScene);
}

void StartupFormPost::Start()
{
    StartCoroutine(Post());
}

ScriptCoroutine StartupFormPost::Post()
{
    namespace L = GameLiterals::HttpSignIn;
    namespace api = OrvexEngine;
    auto outcome = std::make_shared<FormPostOutcome>();
    {
        ScriptRef<ScriptObject> nested(PostForm(SessionManager::avatarImageBase + L::kStartupPath,
                                                FormFields{ { L::kStartupField, std::to_string(L::kStartupValue) } }, outcome)
                                           .ToEnumerator()
                                           .Get());
        co_yield nested;
    }
    UIManager::GetInstance()->HideLoading(false);
    if (!outcome->error.empty())
        api::Debug::LogError(ScriptStringNew((L::kStartupFailedLog + outcome->error).c_str()).Get());
    else
        api::Debug::Log(ScriptStringNew((L::kStartupAnsweredLog + outcome->text).c_str()).Get());
}

void RegisterHttpSignInClasses()
{
    namespace api = OrvexEngine;
    ScriptImage* image = ScriptRegisterImage(kContentAssemblyName);
    if (ScriptClassFromName(image, "", "HttpSignIn") != nullptr)
        return;
    const uint32_t pub = kScriptFieldPublic;
    const ScriptType text = ScriptTypeOf(ScriptGetCorlibClasses().string);
    const ScriptType input = ScriptTypeOf(api::ScriptClassOf<api::UI::InputField>());
    ScriptClass* screen = api::RegisterScriptClassOf<HttpSignIn>(image, "", "HttpSignIn", api::ScriptClassOf<api::MonoBehaviour>());
    ScriptAddField(screen, "addressFormat", text, pub, ScriptFieldOffset(&HttpSignIn::addressFormat));
    ScriptAddField(screen, "firstValue", text, pub, ScriptFieldOffset(&HttpSignIn::firstValue));
    ScriptAddField(screen, "secondValue", text, pub, ScriptFieldOffset(&HttpSignIn::secondValue));
    ScriptAddField(screen, "firstInput", input, pub, ScriptFieldOffset(&HttpSignIn::firstInput));
    ScriptAddField(screen, "secondInput", input, pub, ScriptFieldOffset(&HttpSignIn::secondInput));
    ScriptAddVoidMethod<HttpSignIn, &HttpSignIn::Awake>(screen, "Awake");
    ScriptAddVoidMethod<HttpSignIn, &HttpSignIn::Start>(screen, "Start");
    ScriptAddVoidMethod<HttpSignIn, &HttpSignIn::OnSignInClicked>(screen, "OnSignInClicked");
    ScriptClass* post = api::RegisterScriptClassOf<StartupFormPost>(image, "", "StartupFormPost", api::ScriptClassOf<api::MonoBehaviour>());
    ScriptAddVoidMethod<StartupFormPost, &StartupFormPost::Start>(post, "Start");
}
} // namespace Game
