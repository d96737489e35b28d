// Sections: class-wide helpers; start-up and teardown; jackpot, refresh and sign-out; account
// refresh; registration.
#include "Game/Lobby/LobbyController.h"

#include <algorithm>

#include "Game/Components/GameWebRequests.h"
#include "Content/Scripts/ContentScripts.h"
#include "Game/GameScripts.h"
#include "Game/Helpers/TextHelpers.h"
#include "Game/Helpers/GameUtility.h"
#include "Game/Helpers/SmallHelpers.h"
#include "Game/Helpers/TableListResponse.h"
#include "Game/Home/RoomCreationAnswer.h"
#include "Game/Lobby/LobbyPayloads.h"
#include "Game/Network/GameErrors.h"
#include "Game/Network/NetworkEvents.h"
#include "Game/Services/CredentialStore.h"
#include "Game/Services/Localization.h"
#include "Game/Services/LoginFlow.h"
#include "Game/Services/PlayerRegistry.h"
#include "Game/Services/SceneLoading.h"
#include "Game/Services/SessionManager.h"
#include "Game/Services/SoundController.h"
#include "Game/Services/UIManager.h"
#include "Game/SignIn/ProfileLoginScreen.h"
#include "Game/UIFramework/Core/GlobalSettings.h"
#include "Game/UIFramework/Components/WebDownload.h"
#include "Game/UIFramework/Core/Messaging.h"
#include "Platform/GameKits/Tween/SequenceKit.h"
#include "Runtime/Mono/EngineScriptClasses.h"
#include "ScriptApi/Core/Events.h"
#include "ScriptApi/Core/GameObject.h"
#include "ScriptApi/Core/Logging.h"
#include "ScriptApi/Platform/PlayerPrefs.h"
#include "ScriptApi/Web/WWW.h"
#include "ServerClient/Legacy/LegacyProtocolLiterals.h"
#include "ServerClient/Legacy/LegacyServerClient.h"
#include "ScriptApi/Rendering/Canvas.h"
#include "ScriptApi/Rendering/Texture.h"
#include "UI/Controls/InputField.h"
#include "UI/Controls/Toggle.h"
#include "UI/Core/Button.h"
#include "UI/Graphics/Image.h"
#include "UI/Graphics/Text.h"

namespace Game
{
namespace api = OrvexEngine;
namespace ui = OrvexEngine::UI;
namespace LobbyLit = GameLiterals::Lobby;

namespace
{
template<class T>
T* LobbyNeed(const ScriptRef<T>& ref)
{
    if (!IsAlive(ref.Get()))
        RaiseNullReferenceError();
    return ref.Get();
}

void LobbySetActive(const ScriptRef<api::GameObject>& object, bool active) { LobbyNeed(object)->SetActive(active); }

// The UI manager's objects belong to the start scene's layer; a layer without one passes it over.
void SetActiveIfPresent(api::GameObject* object, bool active)
{
    if (IsAlive(object))
        object->SetActive(active);
}

ScriptRef<ui::Text> FirstChildText(api::Transform* parent)
{
    if (parent->get_childCount() == 0)
        RaiseNullReferenceError();
    return parent->GetChild(0)->GetComponent<ui::Text>();
}

void SetText(ui::Text* text, const std::string& value) { LobbyNeed(ScriptRef<ui::Text>(text))->set_text(ScriptStringNew(value.c_str()).Get()); }

std::string ShownText(ui::Text* text)
{
    ScriptRef<ScriptString> shown = LobbyNeed(ScriptRef<ui::Text>(text))->get_text();
    return shown ? ScriptStringToUtf8(shown.Get()) : std::string();
}

const api::Color kNormalTabLabel{ 197.0f / 255.0f, 126.0f / 255.0f, 242.0f / 255.0f, 1.0f };
} // namespace

// ---- Class-wide helpers -------------------------------------------------------------------------

int32_t LobbyController::ListOfKind(int32_t kind)
{
    static constexpr int32_t kLists[9] = { 0, 1, 2, 2, 3, 4, 5, 6, 0 };
    return kind >= 0 && kind < 9 ? kLists[kind] : -1;
}

void LobbyController::ChooseGameKind(int32_t kind)
{
    currentGameKind = kind;
    GameSelection::Instance().SetGameKind(kind);
}

const char* LobbyController::LobbySceneOfKind(int32_t kind)
{
    return kind == WebLists::kKindTablesA || kind == WebLists::kKindTablesB ? GameLiterals::Network::kLobbyTablesSceneName : LobbyLit::kLobbyScene;
}

bool LobbyController::ReloadLobby()
{
    LoadSceneAsync(LobbyLit::kLobbyScene);
    UIManager::GetInstance()->HideLoading(true);
    return true;
}

// ---- Start-up and teardown ----------------------------------------------------------------------

void LobbyController::Start()
{
    LobbyNeed(refreshButton)->get_onClick()->AddListener(
        api::EventCallback<>::Create(this, api::FindOwnMethod(api::ScriptClassOf<LobbyController>(), "OnRefreshClicked", 0)).Get());

    if (!titleEntries.empty() && IsAlive(titleImage.Get()))
        if (auto entry = std::find_if(titleEntries.begin(), titleEntries.end(), &LobbyController::IsCurrentKind); entry != titleEntries.end())
        {
            titleImage->set_sprite(entry->sprite.Get());
            ScriptRef<ui::Text> title = titleImage->GetComponentInChildren<ui::Text>();
            if (IsAlive(title.Get()))
                title->set_text(ScriptStringNew(UpperCaseRoot(Localization::Get(entry->textKey)).c_str()).Get());
        }

    if (PlayerRegistry::GetInstance()->startupText1 == LobbyLit::kHideForAccount)
        LobbyNeed(nameMatchObject)->get_gameObject()->SetActive(false);

    if (Localization::GetLanguage() == LobbyLit::kSmallFontLanguage)
    {
        LobbyNeed(lobbyTitleText)->set_fontSize(LobbyLit::kSmallTitleFontSize);
        LobbyNeed(FirstChildText(LobbyNeed(nameMatchObject)))->set_fontSize(LobbyLit::kSmallNameFontSize);
    }

    alternateStatusMode = false;

    UIManager* manager = UIManager::GetInstance();
    SetActiveIfPresent(manager->lobbyHiddenObjectA.Get(), false);
    SetActiveIfPresent(manager->lobbyHiddenObjectB.Get(), false);
    if (IsAlive(manager->bannerObject.Get()))
    {
        manager->bannerObject->SetActive(true);
        ScriptRef<api::Transform> badge = manager->bannerObject->get_transform()->Find(ScriptStringNew(LobbyLit::kHeaderBadge).Get());
        if (IsAlive(badge.Get()))
            badge->get_gameObject()->SetActive(true);
    }
    SetActiveIfPresent(manager->lobbyHiddenObjectC.Get(), false);

    NetworkEvents* events = NetworkEvents::GetInstance();
    events->customRoomEntry = false;

    LocalizeFilterLabels();

    CancelInvoke();
    InvokeRepeating(ScriptStringNew(LobbyLit::kAnimateJackpotMethod).Get(), 0.0f, LobbyLit::kAnimateJackpotSeconds);

    StartCoroutine(RefreshAccountInfo());
    manager->RefreshPlayerHeader();

    SessionManager* session = SessionManager::GetInstance();
    LegacyEventHandlers& handlers = session->GetClient().Handlers();
    m_ReplyToken = handlers.ExtensionResponse().Add([this](const std::any& data, const std::string& format) { OnExtensionResponse(data, format); });
    m_SignedOutToken = handlers.SignedOut().Add([this] { OnSignedOut(); });
    m_Subscribed = true;

    SoundController* sound = SoundController::GetInstance();
    sound->SetEffectsMuted(!CredentialStore::GetInstance()->ReadBool(PreferenceSlot::EffectsOn));
    sound->PlayMusic(0, 1.0f);

    const int32_t shownList = ListOfKind(currentGameKind);
    if (shownList >= 0)
        for (int32_t list = 0; list < kListCount; ++list)
            LobbySetActive(listHeaders[size_t(list)], list == shownList);

    searchOpen = true;
    SetActiveIfPresent(manager->headerView.Get(), false);
    // Back from a table with its own top bar, the lobby shows the player header again.
    manager->ShowPlayerHeader(true);
    session->Reconnecting = false;

    if (session->GetServerToken().empty())
        session->GetClient().SendTokenRequest();

    events->SelectedId = -1;
    PlayerRegistry* registry = PlayerRegistry::GetInstance();
    registry->RemoveUnflaggedPlayers();
    registry->GetLocalPlayer()->seated = false;

    if (currentGameKind != 4 && currentGameKind != 8 && currentGameKind != 11)
        session->GetClient().JoinRoom(LegacyKey(NetworkEvents::LobbyRoomName));

    events->entryFlag = false;
    events->NameSelection.reset();
    events->GroupE.Selection.reset();
    events->GroupF.Selection.reset();
    events->GroupG.Selection.reset();
    pendingRoomText.clear();

    switch (currentGameKind)
    {
    case 0:
    case 1:
    {
        const size_t list = size_t(currentGameKind);
        LobbySetActive(openSearchButtons[list], false);
        LobbySetActive(closedSearchObjects[list], false);
        LobbySetActive(closeSearchButtons[list], true);
        LobbySetActive(openSearchObjects[list], true);
        break;
    }
    case 3:
        LobbySetActive(openSearchObjects[2], false);
        LobbySetActive(closedSearchObjects[2], false);
        LobbySetActive(openSearchButtons[2], false);
        LobbySetActive(closeSearchButtons[2], false);
        LobbySetActive(searchAccessory, false);
        break;
    case 4:
        LobbySetActive(searchAccessory, false);
        break;
    default:
        break;
    }

    api::Transform* tabs = LobbyNeed(categoryTabs)->get_transform().Get();
    api::Sprite* normalSprite = LobbyNeed(normalTabImage)->get_sprite().Get();
    for (int32_t i = 0; i < tabs->get_childCount(); ++i)
    {
        ScriptRef<api::Transform> tab = tabs->GetChild(i);
        LobbyNeed(tab->GetComponent<ui::Image>())->set_sprite(normalSprite);
        LobbyNeed(FirstChildText(tab.Get()))->set_color(kNormalTabLabel);
    }
    currentCategory = TrimBlanks(currentCategory);
    if (currentGameKind == 0 && currentCategory == LobbyLit::kDefaultCategoryTab)
        currentCategory = LobbyLit::kFilterAllA;
    const std::string tabName = currentCategory == LobbyLit::kFilterAllA ? std::string(LobbyLit::kDefaultCategoryTab) : currentCategory;
    ScriptRef<api::Transform> selected = tabs->Find(ScriptStringNew(tabName.c_str()).Get());
    LobbyNeed(LobbyNeed(selected)->GetComponent<ui::Image>())->set_sprite(LobbyNeed(selectedTabImage)->get_sprite().Get());
    ScriptRef<api::Transform> label = selected->Find(ScriptStringNew(LobbyLit::kTabLabel).Get());
    LobbyNeed(LobbyNeed(label)->GetComponent<ui::Text>())->set_color(api::Color(1.0f, 1.0f, 1.0f, 1.0f));

    manager->HideLoading(true);
    // The newer client's chat line and balance update are handled while the lobby shows, when the
    // scene has a login flow (OnDestroy takes them back).
    if (LoginFlow::FindInstance() != nullptr)
        RegisterLoginHandlers();
}

void LobbyController::Unsubscribe()
{
    // The session outlives the scene; a session already gone took its client and lists with it.
    if (m_Subscribed && SessionManager::HasInstance())
    {
        LegacyEventHandlers& handlers = SessionManager::GetInstance()->GetClient().Handlers();
        handlers.ExtensionResponse().Remove(m_ReplyToken);
        handlers.SignedOut().Remove(m_SignedOutToken);
    }
    m_Subscribed = false;
}

void LobbyController::OnDestroy()
{
    Unsubscribe();
    if (LoginFlow::FindInstance() != nullptr)
        UnregisterLoginHandlers();
}

void LobbyController::LocalizeFilterLabels()
{
    const std::string word = Localization::Get(LobbyLit::kPlayerNameKey);
    struct Labels
    {
        const ScriptRef<api::GameObject>* group;
        std::vector<const char*> prefixes;
    };
    const Labels labels[] = {
        { &filterGroupF[0], { LobbyLit::kFilterLabelPrefix1, LobbyLit::kFilterLabelPrefix2 } },
        { &filterGroupF[2], { LobbyLit::kFilterLabelPrefix1, LobbyLit::kFilterLabelPrefix3 } },
        { &filterGroupF[6], { LobbyLit::kFilterLabelPrefix4, LobbyLit::kFilterLabelPrefix1, LobbyLit::kFilterLabelPrefix3 } },
        { &filterGroupF[5], { LobbyLit::kFilterLabelPrefix4, LobbyLit::kFilterLabelPrefix1 } },
        { &filterGroupD, { LobbyLit::kFilterLabelPrefix1, LobbyLit::kFilterLabelPrefix2 } },
    };
    for (const Labels& group : labels)
    {
        api::Transform* buttons = LobbyNeed(*group.group)->get_transform().Get();
        for (size_t i = 0; i < group.prefixes.size(); ++i)
        {
            if (int32_t(i) >= buttons->get_childCount())
                RaiseNullReferenceError();
            SetText(FirstChildText(buttons->GetChild(int32_t(i)).Get()).Get(), group.prefixes[i] + word);
        }
    }
}

// ---- Jackpot, refresh and sign-out --------------------------------------------------------------

void LobbyController::AnimateJackpot()
{
    ui::Text* label = LobbyNeed(jackpotText);
    GameUtility::TweenNumber(label, GameUtility::ParseNumber(ShownText(label)), GlobalSettings::jackpot);
}

void LobbyController::OnRefreshClicked()
{
    GameKits::TweenRotate(LobbyNeed(refreshButton)->get_transform().Get(), api::Vector3(0.0f, 0.0f, -720.0f), 2.0f, GameKits::RotateMode::Beyond360);
    StartCoroutine(RefreshAccountInfo());
}

namespace
{
void SendLobbyRequest(const char* command, const LegacyTable& params, const char* format)
{
    SessionManager* session = SessionManager::GetInstance();
    session->GetClient().SendExtensionMessage(session->ExtensionName, command, params, format, -1);
}

LegacyTable TableRefParams()
{
    LegacyTable params;
    params.emplace_back(LegacyKey(std::string(LobbyLit::kTableRefKey)), LegacyValue(SessionManager::GetInstance()->GetServerToken()));
    return params;
}
} // namespace

void LobbyController::OnSignedOut()
{
    api::Debug::LogWarning(ScriptStringNew(LobbyLit::kSignedOutWarning).Get());
    SendLobbyRequest(LobbyLit::kLobbyListCommand, TableRefParams(), LegacyLiterals::kXmlFormat);
}


// ---- Account refresh ----------------------------------------------------------------------------

ScriptCoroutine LobbyController::RefreshAccountInfo()
{
    ScriptRef<ScriptString> saved = api::PlayerPrefs::GetString(ScriptStringNew(LobbyLit::kAccountPreference).Get(), ScriptStringNew("").Get());
    const std::string account = saved ? ScriptStringToUtf8(saved.Get()) : std::string();
    // The account text is a path segment of the address: escaped, so no typed character can
    // change the path or add a query.
    const std::string address = SessionManager::GetInstance()->GetUrl() +
                                (ProfileLoginScreen::specialAccount != 0 ? LobbyLit::kAccountInfoPathB : LobbyLit::kAccountInfoPathA) + EscapeForPath(account);
    ScriptRef<api::WWW> request = StartGamePost(address);
    while (!request->get_isDone())
        co_yield ScriptRef<ScriptObject>();
    if (!RequestError(request.Get()).empty())
    {
        api::Debug::LogError(ScriptStringNew(LobbyLit::kAccountInfoErrorLog).Get());
        request->Dispose();
        co_return;
    }
    const std::vector<std::string> fields = SplitFields(RequestText(request.Get()), LobbyLit::kAccountInfoSeparator);
    if (fields.size() > LobbyLit::kAccountAmountField)
    {
        const std::optional<int32_t> number = ParseDecimalInt32(fields[LobbyLit::kAccountNumberField]);
        if (!number)
            RaiseFormatError(fields[LobbyLit::kAccountNumberField]);
        const double amount = GameUtility::ParseNumber(fields[LobbyLit::kAccountAmountField]);
        PlayerRegistry::GetInstance()->GetLocalPlayer()->SetAmount(amount);
        SessionManager::GetInstance()->accountInfoNumber = *number;
        UIManager::GetInstance()->RefreshPlayerHeader();
        if (fields.size() > LobbyLit::kAccountJackpotField)
        {
            GlobalSettings::jackpot = GameUtility::ParseNumber(fields[LobbyLit::kAccountJackpotField]);
            ui::Text* label = LobbyNeed(jackpotText);
            GameUtility::TweenNumber(label, GameUtility::ParseNumber(ShownText(label)), GlobalSettings::jackpot);
        }
    }
    request->Dispose();
}

// ---- Lobby refresh ------------------------------------------------------------------------------

ScriptCoroutine LobbyController::RefreshLobbyRoutine()
{
    const int32_t kind = currentGameKind;
    if (kind == 11)
        co_return;
    UIManager* manager = UIManager::GetInstance();
    manager->ShowLoading(false, true);
    if (kind >= 0 && kind <= 7)
        RequestRoomList([this](WebDownload& request) { OnRoomListLoaded(request); });
    else if (kind != 8)
        SendLobbyRequest(LobbyLit::kRoomListJsonCommand, TableRefParams(), LegacyLiterals::kJsonFormat);
    if (kind == 0)
    {
        LegacyTable balance;
        balance.emplace_back(LegacyKey(std::string(LobbyLit::kReplyToKey)), LegacyValue(std::string(LobbyLit::kBalanceJsonCommand)));
        balance.emplace_back(LegacyKey(std::string(LobbyLit::kRequestFlagKey)), LegacyValue(std::string(LobbyLit::kRequestFlagValue)));
        balance.emplace_back(LegacyKey(std::string(LobbyLit::kTableRefKey)), LegacyValue(SessionManager::GetInstance()->GetServerToken()));
        SendLobbyRequest(LobbyLit::kBalanceJsonCommand, balance, LegacyLiterals::kXmlFormat);
        LegacyTable status;
        status.emplace_back(LegacyKey(std::string(LobbyLit::kReplyToKey)), LegacyValue(std::string(LobbyLit::kLobbyStatusCommand)));
        status.emplace_back(LegacyKey(std::string(LobbyLit::kTableRefKey)), LegacyValue(SessionManager::GetInstance()->GetServerToken()));
        SendLobbyRequest(LobbyLit::kLobbyStatusCommand, status, LegacyLiterals::kXmlFormat);
        SessionManager::GetInstance()->StartKeepAlive();
    }
    else if (kind != 8)
        SendLobbyRequest(LobbyLit::kBalanceJsonCommand, LegacyTable(), LegacyLiterals::kJsonFormat);
    if (kind == 8)
    {
        NetworkEvents::GetInstance()->TableListReceived = false;
        api::Debug::LogWarning(ScriptStringNew(LobbyLit::kLobbyListLog).Get());
        SendLobbyRequest(LobbyLit::kLobbyListCommand, TableRefParams(), LegacyLiterals::kXmlFormat);
    }
    manager->ShowLoading(false, true);
    co_yield ScriptRef<ScriptObject>();
}

// ---- Registration -------------------------------------------------------------------------------

namespace
{
// A method the scene's controls call with a text argument (a missing text counts as empty).
template<void (LobbyController::*Method)(const std::string&)>
void AddLobbyTextMethod(ScriptClass* klass, const char* name)
{
    ScriptAddMethod(klass, name, { ScriptTypeOf(ScriptGetCorlibClasses().string) }, ScriptTypeOf(ScriptGetCorlibClasses().voidClass), 0,
                    [](void* target, void** args) {
                        auto* text = static_cast<ScriptString*>(args[0]);
                        (static_cast<LobbyController*>(target)->*Method)(text != nullptr ? ScriptStringToUtf8(text) : std::string());
                        return ScriptRef<ScriptObject>();
                    });
}
} // namespace

void RegisterLobbyControllerClass()
{
    ScriptImage* image = ScriptRegisterImage(kContentAssemblyName);
    if (ScriptClassFromName(image, "", "LobbyController") != nullptr)
        return;
    RegisterLobbyPayloadClasses();
    ScriptClass* klass = api::RegisterScriptClassOf<LobbyController>(image, "", "LobbyController", api::ScriptClassOf<api::MonoBehaviour>());
    ScriptAddVoidMethod<LobbyController, &LobbyController::Start>(klass, "Start");
    ScriptAddVoidMethod<LobbyController, &LobbyController::OnDestroy>(klass, "OnDestroy");
    ScriptAddVoidMethod<LobbyController, &LobbyController::Unsubscribe>(klass, "Unsubscribe");
    ScriptAddVoidMethod<LobbyController, &LobbyController::OnRefreshClicked>(klass, "OnRefreshClicked");
    ScriptAddVoidMethod<LobbyController, &LobbyController::AnimateJackpot>(klass, "AnimateJackpot");
    ScriptAddVoidMethod<LobbyController, &LobbyController::OnSignedOut>(klass, "OnSignedOut");
    ScriptAddVoidMethod<LobbyController, &LobbyController::LocalizeFilterLabels>(klass, "LocalizeFilterLabels");
    ScriptAddVoidMethod<LobbyController, &LobbyController::BuildRoomList0>(klass, "BuildRoomList0");
    ScriptAddVoidMethod<LobbyController, &LobbyController::BuildRoomList1>(klass, "BuildRoomList1");
    ScriptAddVoidMethod<LobbyController, &LobbyController::BuildRoomList2>(klass, "BuildRoomList2");
    ScriptAddVoidMethod<LobbyController, &LobbyController::BuildRoomList3>(klass, "BuildRoomList3");
    ScriptAddVoidMethod<LobbyController, &LobbyController::BuildRoomList4>(klass, "BuildRoomList4");
    ScriptAddVoidMethod<LobbyController, &LobbyController::BuildRoomList5>(klass, "BuildRoomList5");
    ScriptAddVoidMethod<LobbyController, &LobbyController::BuildRoomList6>(klass, "BuildRoomList6");
    ScriptAddVoidMethod<LobbyController, &LobbyController::SortById>(klass, "SortById");
    ScriptAddVoidMethod<LobbyController, &LobbyController::SortByName>(klass, "SortByName");
    ScriptAddVoidMethod<LobbyController, &LobbyController::SortByAmountA>(klass, "SortByAmountA");
    ScriptAddVoidMethod<LobbyController, &LobbyController::SortByAmountB>(klass, "SortByAmountB");
    ScriptAddVoidMethod<LobbyController, &LobbyController::SortByAmountC>(klass, "SortByAmountC");
    ScriptAddVoidMethod<LobbyController, &LobbyController::SortByPlayers>(klass, "SortByPlayers");
    AddLobbyTextMethod<&LobbyController::SelectCategory>(klass, "SelectCategory");
    AddLobbyTextMethod<&LobbyController::SelectFilterA>(klass, "SelectFilterA");
    AddLobbyTextMethod<&LobbyController::SelectFilterB>(klass, "SelectFilterB");
    AddLobbyTextMethod<&LobbyController::SelectFilterC>(klass, "SelectFilterC");
    AddLobbyTextMethod<&LobbyController::SelectFilterD>(klass, "SelectFilterD");
    AddLobbyTextMethod<&LobbyController::SelectFilterE>(klass, "SelectFilterE");
    AddLobbyTextMethod<&LobbyController::SelectFilterF>(klass, "SelectFilterF");
    AddLobbyTextMethod<&LobbyController::SelectFilterG>(klass, "SelectFilterG");
    AddLobbyTextMethod<&LobbyController::ShowCustomRoomsMode>(klass, "ShowCustomRoomsMode");
    ScriptAddVoidMethod<LobbyController, &LobbyController::OpenSearch>(klass, "OpenSearch");
    ScriptAddVoidMethod<LobbyController, &LobbyController::CloseSearch>(klass, "CloseSearch");
    ScriptAddVoidMethod<LobbyController, &LobbyController::ApplyHideFullRooms>(klass, "ApplyHideFullRooms");
    ScriptAddVoidMethod<LobbyController, &LobbyController::ApplyRoomSearch>(klass, "ApplyRoomSearch");
    ScriptAddVoidMethod<LobbyController, &LobbyController::OpenCustomRooms>(klass, "OpenCustomRooms");
    ScriptAddVoidMethod<LobbyController, &LobbyController::OnCreateRoomClicked>(klass, "OnCreateRoomClicked");
    ScriptAddCoroutineMethod<LobbyController, &LobbyController::CreateRoomRoutine>(klass, "CreateRoomRoutine");
    ScriptAddCoroutineMethod<LobbyController, &LobbyController::QuickJoinRoutine>(klass, "QuickJoinRoutine");
    ScriptAddCoroutineMethod<LobbyController, &LobbyController::LeaveLobbyRoutine>(klass, "LeaveLobbyRoutine");
    ScriptAddVoidMethod<LobbyController, &LobbyController::LeaveLobby>(klass, "LeaveLobby");
    ScriptAddVoidMethod<LobbyController, &LobbyController::SignOut>(klass, "SignOut");
    ScriptAddVoidMethod<LobbyController, &LobbyController::OnQuickJoinClicked>(klass, "OnQuickJoinClicked");
    ScriptAddCoroutineMethod<LobbyController, &LobbyController::RefreshAccountInfo>(klass, "RefreshAccountInfo");
    ScriptAddCoroutineMethod<LobbyController, &LobbyController::RefreshLobbyRoutine>(klass, "RefreshLobbyRoutine");
}
} // namespace Game
