// Sections: start-up and teardown; switches; carousel; replies; downloads; entering the game;
// panels and tabs; registration.
#include "Game/Home/HomeScreen.h"

#include "Content/Scripts/ContentScripts.h"
#include "Game/Carousel/GameCarousel.h"
#include "Game/Components/DownloadedRows.h"
#include "Game/Components/GameWebRequests.h"
#include "Game/Components/SmallComponents.h"
#include "Game/Components/TextRowList.h"
#include "Game/GameScripts.h"
#include "Game/Helpers/GameUtility.h"
#include "Game/Helpers/TextHelpers.h"
#include "Game/Home/BalanceLine.h"
#include "Game/Home/HomeReplies.h"
#include "Game/Home/NoticePanel.h"
#include "Game/Home/RoomCreationAnswer.h"
#include "Game/Home/ServerList.h"
#include "Game/Literals/ComponentsLiterals.h"
#include "Game/Literals/HomeLiterals.h"
#include "Game/Literals/NetworkLiterals.h"
#include "Game/Network/GameErrors.h"
#include "Game/Services/CredentialStore.h"
#include "Game/Services/Localization.h"
#include "Game/Services/PlayerRegistry.h"
#include "Game/Services/SceneLoading.h"
#include "Game/Services/SessionManager.h"
#include "Game/Services/SoundController.h"
#include "Game/Services/UIManager.h"
#include "Game/Shared/AvatarScreen.h"
#include "Game/SignIn/ProfileLoginScreen.h"
#include "Game/UIFramework/Core/GlobalSettings.h"
#include "Platform/GameKits/Tween/SequenceKit.h"
#include "Runtime/Mono/EngineScriptClasses.h"
#include "ScriptApi/Core/Application.h"
#include "ScriptApi/Core/Events.h"
#include "ScriptApi/Core/GameObject.h"
#include "ScriptApi/Core/Logging.h"
#include "ScriptApi/Core/StringDictionary.h"
#include "ScriptApi/Platform/PlayerPrefs.h"
#include "ScriptApi/Web/WWW.h"
#include "ServerClient/Legacy/LegacyJson.h"
#include "ServerClient/Legacy/LegacyProtocolLiterals.h"
#include "ServerClient/Legacy/LegacyServerClient.h"
#include "UI/Controls/Selectable.h"
#include "UI/Controls/Slider.h"
#include "UI/Core/Button.h"
#include "UI/Graphics/Text.h"
#include "Game/UIFramework/Core/Messaging.h"

#include <cmath>

namespace Game
{
namespace api = OrvexEngine;
namespace H = GameLiterals::Home;

namespace
{
void HomeClickSound() { SoundController::GetInstance()->PlaySound(1, false, 0.0f); }

void HomeLog(const std::string& line) { api::Debug::Log(ScriptStringNew(line.c_str()).Get()); }
void HomeWarn(const std::string& line) { api::Debug::LogWarning(ScriptStringNew(line.c_str()).Get()); }
void HomeError(const std::string& line) { api::Debug::LogError(ScriptStringNew(line.c_str()).Get()); }

// The text under which a switch is saved. Start reads the same slots back with ReadBool, so the
// two texts have to stay ones that it understands.
const char* HomeBoolText(bool value) { return value ? H::kSwitchOnText : H::kSwitchOffText; }

// Turns a reference that is unset, or whose object was destroyed, into the script null-reference
// error. The pointer returned is borrowed from the reference and owns nothing.
template<class T>
T* HomeNeed(const ScriptRef<T>& ref)
{
    if (!IsAlive(ref.Get()))
        RaiseNullReferenceError();
    return ref.Get();
}

void HomeSetActive(const ScriptRef<api::GameObject>& object, bool active) { HomeNeed(object)->SetActive(active); }

// A label without a text object reads as an empty string.
std::string HomeLabelText(api::UI::Text* label)
{
    ScriptRef<ScriptString> text = label->get_text();
    return text ? ScriptStringToUtf8(text.Get()) : std::string();
}

// The amount label's number: grouping and blanks removed; a label that holds no number yet (an
// empty label at start-up) counts from 0 instead of failing every refresh.
double HomeLabelNumber(api::UI::Text* label)
{
    // A label showing "1,250.5" is read as "1250.5" and gives 1250.5.
    std::string text;
    for (char c : HomeLabelText(label))
        if (c != ',' && c != ' ' && c != '\t')
            text += c;
    return ParseDecimalDouble(text).value_or(0.0);
}

// Boxing copies the value into a script object, so the local variable may go out of scope. The
// panel-closing calls below take their parameter in this form.
ScriptRef<ScriptObject> HomeBoxedFalse()
{
    const bool no = false;
    return ScriptValueBox(ScriptGetCorlibClasses().boolean, &no);
}

// Gives the position of a name in a fixed table, or -1 for no name and for an unknown one.
// OpenPanel and ClosePanel act on the position, so the order of those tables is part of their
// logic.
int32_t HomeNameIndex(const char* const* names, int32_t count, const OptionValue& name)
{
    if (!name)
        return -1;
    for (int32_t i = 0; i < count; ++i)
        if (*name == names[i])
            return i;
    return -1;
}

// A switch is an option row from child 1: the selected button black-texted, the others white.
OptionGroupStyle HomeSwitchStyle(api::GameObject* row, api::Sprite* normal, api::Sprite* selected)
{
    OptionGroupStyle style;
    style.container = ScriptRef<api::GameObject>(row);
    style.firstIndex = 1;
    style.normalSprite = ScriptRef<api::Sprite>(normal);
    style.selectedSprite = ScriptRef<api::Sprite>(selected);
    style.normalText = OptionColors::kWhite;
    style.selectedText = OptionColors::kBlack;
    return style;
}

bool HomeHasChild(api::GameObject* row, const std::string& name)
{
    ScriptRef<api::Transform> child = row->get_transform()->Find(ScriptStringNew(name.c_str()).Get());
    return IsAlive(child.Get());
}
} // namespace

// One value for the whole program, not one per screen: it outlives the scene, so a rebuilt home
// screen finds the last tab. The K3 tab is only the value before the first change.
OptionValue& HomeScreen::SelectedTab()
{
    static OptionValue tab = std::string(H::kTabK3);
    return tab;
}

// Static as well, but Start replaces it with the saved state, so an older value does not last past
// start-up.
OptionValue& HomeScreen::SoundChoice()
{
    static OptionValue choice = std::string(H::kSoundOnButton);
    return choice;
}

OptionValue& HomeScreen::OptionChoice()
{
    static OptionValue choice = std::string(H::kOptionOnButton);
    return choice;
}

// ---- Start-up and teardown ----------------------------------------------------------------------

void HomeScreen::Start()
{
    SessionManager* session = SessionManager::GetInstance();
    // Swaps objectX for objectY when the start-up text matches and the game kind is not the
    // excluded one; in other cases both keep the state the scene gave them.
    if (PlayerRegistry::GetInstance()->startupText1 == H::kHomeStartupText && session->GetGameKind() != H::kHomeStartupExcludedKind)
    {
        HomeSetActive(objectY, true);
        HomeSetActive(objectX, false);
    }
    UIManager* ui = UIManager::GetInstance();
    if (IsAlive(ui->headerObject3.Get()))
        ui->headerObject3->SetActive(false);
    ui->screenFlag = false;

    // The handler lists belong to the session's client and the callbacks hold this screen's
    // pointer. The tokens are kept so that OnDestroy can take the callbacks out before the pointer
    // goes stale.
    LegacyEventHandlers& handlers = session->GetClient().Handlers();
    m_ReplyToken = handlers.ExtensionResponse().Add([this](const std::any& data, const std::string& format) { OnExtensionResponse(data, format); });
    m_SignedOutToken = handlers.SignedOut().Add([this] { OnSignedOut(); });
    m_Subscribed = true;

    // Cancels every repeat of this component, so it has to stay ahead of both InvokeRepeating
    // calls.
    CancelInvoke();
    // This repeat fires at once and then each period; the second one, further down, waits a full
    // period first. Both name their method by text, so that method must be among those registered
    // for the class.
    InvokeRepeating(ScriptStringNew(H::kRepeatAMethod).Get(), 0.0f, H::kRepeatASeconds);

    ui->RefreshPlayerHeader();
    if (IsAlive(ui->versionText.Get()))
        ui->versionText->get_gameObject()->SetActive(false);

    CredentialStore* store = CredentialStore::GetInstance();
    musicOn = store->ReadBool(PreferenceSlot::MusicOn);
    effectsOn = store->ReadBool(PreferenceSlot::EffectsOn);
    ShowSwitch(soundSwitch.Get(), SoundChoice(), musicOn, H::kSoundOnButton, H::kSoundOffButton);
    SoundController* sound = SoundController::GetInstance();
    // Muting is settled before the music starts, so a player who switched it off does not hear its
    // beginning.
    sound->SetEffectsMuted(!effectsOn);
    sound->SetMusicMuted(!musicOn);
    sound->PlayMusic(0, 1.0f);

    option4 = store->ReadBool(PreferenceSlot::Option4);
    ShowSwitch(optionSwitch.Get(), OptionChoice(), option4, H::kOptionOnButton, H::kOptionOffButton);
    // Written back straight away, so from here on the slot holds one of the two switch texts,
    // whatever was stored before.
    store->SaveValue(PreferenceSlot::Option4, HomeBoolText(option4));

    HomeNeed(noticeBadge)->onClick = [this] { ShowNotices(); };
    HomeNeed(noticePanel)->Close();
    InvokeRepeating(ScriptStringNew(H::kRepeatBMethod).Get(), H::kRepeatBSeconds, H::kRepeatBSeconds);
    // The handler is looked up by name and argument count, which works only because
    // RegisterHomeScreenClass adds "OnRefreshClicked" without parameters.
    HomeNeed(refreshButton)->get_onClick()->AddListener(
        api::EventCallback<>::Create(this, api::FindOwnMethod(api::ScriptClassOf<HomeScreen>(), "OnRefreshClicked", 0)).Get());
}

// Undoes the subscriptions made in Start. The flag covers a screen destroyed before Start ran,
// whose tokens were never given out.
void HomeScreen::OnDestroy()
{
    // The session outlives the scene; a session already gone took its client and lists with it.
    if (m_Subscribed && SessionManager::HasInstance())
    {
        LegacyEventHandlers& handlers = SessionManager::GetInstance()->GetClient().Handlers();
        handlers.ExtensionResponse().Remove(m_ReplyToken);
        handlers.SignedOut().Remove(m_SignedOutToken);
    }
    m_Subscribed = false;
    CancelInvoke(ScriptStringNew(H::kRepeatBMethod).Get());
}

// ---- Switches -----------------------------------------------------------------------------------

void HomeScreen::ShowSwitch(api::GameObject* row, OptionValue& choice, bool on, const char* onName, const char* offName)
{
    if (!IsAlive(row))
        RaiseNullReferenceError();
    // The static choice may be left over from an earlier screen, so highlighting begins with an
    // empty one and the outcome then replaces it.
    OptionValue shown;
    HighlightOption(HomeSwitchStyle(row, switchNormalSprite.Get(), switchSelectedSprite.Get()), shown, std::string(on ? onName : offName));
    choice = shown;
    // Both buttons have to exist, not just the one shown as selected; a row that lacks either
    // fails here at start-up instead of at a later tap.
    if (!HomeHasChild(row, on ? onName : offName) || !HomeHasChild(row, on ? offName : onName))
        RaiseNullReferenceError();
}

void HomeScreen::ApplySwitchChoice(api::GameObject* row, OptionValue& choice, const std::string& name)
{
    if (!IsAlive(row))
        RaiseNullReferenceError();
    HighlightOption(HomeSwitchStyle(row, switchNormalSprite.Get(), switchSelectedSprite.Get()), choice, name);
    // Tested after the highlight. For an unknown name the error leaves this method and stops the
    // caller before it saves anything.
    if (!HomeHasChild(row, name))
        RaiseNullReferenceError();
}

void HomeScreen::OnSoundChoice(const std::string& name)
{
    // The state below is flipped, not derived from the name, so a second tap on the selected
    // button must end here or it would reverse the sound.
    if (SoundChoice() == name)
        return;
    // Comes before the flip: if the named button is missing, the error leaves effectsOn as it was.
    ApplySwitchChoice(soundSwitch.Get(), SoundChoice(), name);
    // One switch drives both players.
    effectsOn = !effectsOn;
    SoundController* sound = SoundController::GetInstance();
    sound->SetEffectsMuted(!effectsOn);
    sound->SetMusicMuted(!effectsOn);
    HomeLog(H::kSoundChoiceLog + std::string(HomeBoolText(effectsOn)));
    CredentialStore* store = CredentialStore::GetInstance();
    store->SaveValue(PreferenceSlot::EffectsOn, HomeBoolText(effectsOn));
    store->SaveValue(PreferenceSlot::MusicOn, HomeBoolText(effectsOn));
}

void HomeScreen::OnOptionChoice(const std::string& name)
{
    // The same guard as for the sound: without it, tapping the selected button again would flip
    // the option.
    if (OptionChoice() == name)
        return;
    // Flipped before the named button is looked up: a missing button leaves it flipped in
    // memory but not saved.
    option4 = !option4;
    ApplySwitchChoice(optionSwitch.Get(), OptionChoice(), name);
    CredentialStore::GetInstance()->SaveValue(PreferenceSlot::Option4, HomeBoolText(option4));
}

void HomeScreen::OnOptionSlider()
{
    // The slider works as a switch: 0 is off and any other position is on.
    CredentialStore::GetInstance()->SaveValue(PreferenceSlot::Option4, HomeBoolText(HomeNeed(optionSlider)->get_value() != 0.0f));
}

void HomeScreen::OnMusicSlider()
{
    const bool on = HomeNeed(musicSlider)->get_value() != 0.0f;
    CredentialStore::GetInstance()->SaveValue(PreferenceSlot::MusicOn, HomeBoolText(on));
    SoundController::GetInstance()->SetMusicMuted(!on);
}

// Any position other than 0 counts as on, so 0.4 goes to 0 and 0 goes to 1.
void HomeScreen::FlipOptionSlider()
{
    api::UI::Slider* slider = HomeNeed(optionSlider);
    slider->set_value(slider->get_value() == 0.0f ? 1.0f : 0.0f);
}

void HomeScreen::FlipMusicSlider()
{
    api::UI::Slider* slider = HomeNeed(musicSlider);
    slider->set_value(slider->get_value() == 0.0f ? 1.0f : 0.0f);
}

void HomeScreen::ReturnToEntryScene()
{
    HomeClickSound();
    SceneLoader::GetInstance()->LoadEntryScene();
}

void HomeScreen::OnSignedOut()
{
    HomeLog(H::kSignedOutLog);
    // Stored before the scene changes, so the slot already holds the off text when the entry scene
    // loads.
    CredentialStore::GetInstance()->SaveValue(PreferenceSlot::Option3, H::kSwitchOffText);
    SceneLoader::GetInstance()->LoadEntryScene();
}

void HomeScreen::OpenVersionPanel()
{
    UIManager* ui = UIManager::GetInstance();
    // Runs ahead of the test, so the loading overlay is taken down even when no panel opens.
    ui->HideLoading(true);
    const std::string& version = SessionManager::GetInstance()->GetAppVersion();
    // The version text itself is the preference key. A version without an entry reads as 0 and
    // opens the panel; a nonzero entry under that text, or the global flag, keeps it closed.
    if (api::PlayerPrefs::GetInt(ScriptStringNew(version.c_str()).Get(), 0) != 0 || GlobalSettings::versionPanelFlag)
        return;
    ui->OpenPanel(H::kVersionPanelId, nullptr);
}

// ---- Carousel -----------------------------------------------------------------------------------

void HomeScreen::PlayCentredGame()
{
    HomeClickSound();
    GameCarousel* wheel = GameCarousel::Instance();
    if (wheel == nullptr)
        return;
    // A copy: a launched game may change the list (its routine loads another scene).
    const std::vector<ScriptRef<GameCarouselItem>> items = wheel->items;
    // Every item within reach of the world origin is launched, not only the nearest. The test uses
    // the straight distance: an item at (0.3, 0.4, 0) is 0.5 away.
    for (const ScriptRef<GameCarouselItem>& item : items)
    {
        // The copied list keeps references, not live objects: an item destroyed during an earlier
        // launch has to be skipped.
        if (!IsAlive(item.Get()))
            continue;
        const api::Vector3 p = item->get_transform()->get_position();
        if (std::sqrt(double(p.x) * p.x + double(p.y) * p.y + double(p.z) * p.z) <= H::kCarouselCentreReach)
            item->Launch();
    }
}

// Direction carries both sign and size: 1 and -1 move the items one step in opposite ways, and 2
// moves them two steps. Inactive items stay where they are.
void HomeScreen::ScrollGames(int32_t direction)
{
    GameCarousel* wheel = GameCarousel::Instance();
    if (wheel == nullptr)
        return;
    const std::vector<ScriptRef<GameCarouselItem>> items = wheel->items;
    for (const ScriptRef<GameCarouselItem>& item : items)
        if (IsAlive(item.Get()) && item->get_gameObject()->get_activeSelf())
            item->MoveBy(0.0f, float(direction) * H::kCarouselStep, 0.0f);
}

// ---- Replies ------------------------------------------------------------------------------------

void HomeScreen::OnExtensionResponse(const std::any& data, const std::string& format)
{
    // Sorts replies by format first and by command second. The JSON branch acts on the amount
    // levels alone, the data-object branch on three commands, and a reply in another format is
    // logged and dropped.
    HomeLog(H::kReplyFormatLog + format);
    SessionManager* session = SessionManager::GetInstance();
    LocalPlayerInfo* player = PlayerRegistry::GetInstance()->GetLocalPlayer();
    UIManager* ui = UIManager::GetInstance();
    if (format == LegacyLiterals::kJsonFormat)
    {
        // The pointer form of any_cast gives null on a wrong type instead of throwing, so the
        // mismatch can be raised as a script cast error. An empty pointer of the right type is
        // different: it ends quietly.
        const auto* held = std::any_cast<std::shared_ptr<LegacyJsonObject>>(&data);
        if (held == nullptr)
            RaiseInvalidCastError("The extension response is not a JSON value.");
        if (!*held)
            return;
        // Turned back into text because the two readers in HomeReplies each parse from text.
        const std::string& text = JsonValueToText(**held);
        const std::string command = ReplyCommandOf(text);
        HomeWarn(H::kJsonCommandLog + command);
        if (command != H::kAmountLevelsCommand)
            return;
        const std::optional<AmountLevels> levels = ParseAmountLevelsReply(text);
        // The parse comes before any assignment, so a reply without a readable amount leaves the
        // three levels and the player's amount untouched.
        if (!levels)
        {
            HomeError(H::kAmountLevelsBadLog);
            return;
        }
        GlobalSettings::amountLevel1 = levels->levels[0];
        GlobalSettings::amountLevel2 = levels->levels[1];
        GlobalSettings::amountLevel3 = levels->levels[2];
        player->SetAmount(levels->amount);
        // Follows SetAmount so that the header is redrawn with the new amount.
        ui->RefreshPlayerHeader();
        ui->HideLoading(true);
        return;
    }
    if (format != LegacyLiterals::kXmlFormat)
        return;
    const auto* held = std::any_cast<LegacyDataObjectPtr>(&data);
    if (held == nullptr)
        RaiseInvalidCastError("The extension response is not a data object.");
    if (!*held)
        return;
    const LegacyDataObject& reply = **held;
    const std::string* commandText = reply.GetString(std::string(GameLiterals::Server::kReplyCommandKey));
    const std::string command = commandText ? *commandText : std::string();
    HomeLog(H::kXmlCommandLog + command);
    if (command == H::kHomeSignInReplyCommand)
    {
        HomeLog(H::kSignInReplyLog);
        // This flag is what EnterGame's second wait looks at; setting it lets the routine go on to
        // the lobby.
        session->commandFlag = true;
    }
    else if (command == H::kBalanceUpdateCommand)
    {
        const LegacyValue amount = reply.Get(std::string(H::kUpdateAmountKey));
        // Only a value held as a double is accepted. The check precedes every change, so a wrong
        // type leaves the player as he was.
        if (!amount.Is<double>())
            RaiseInvalidCastError("The balance update holds no amount.");
        player->SetAmount(amount.As<double>());
        const std::string* updateText = reply.GetString(std::string(H::kUpdateTextKey));
        // A reply without the text clears the one kept from an earlier update.
        player->amountUpdateText = updateText ? *updateText : std::string();
        ui->RefreshPlayerHeader();
        ui->HideLoading(true);
    }
    else if (command == H::kServerListCommand)
        ApplyServerList(reply, session->commandTable, session->commandValue, session->GetHost());
}

// ---- Downloads ----------------------------------------------------------------------------------

void HomeScreen::CountUp()
{
    api::UI::Text* label = HomeNeed(amountLabel);
    // Counts from the number on display, so a call in the middle of a count carries on from there.
    // With "1,200" on the label and webNumber at 1500, the text runs from 1200 to 1500 in half a
    // second.
    const double start = HomeLabelNumber(label);
    const double end = double(SessionManager::GetInstance()->webNumber);
    ScriptRef<api::UI::Text> kept(label);
    GameKits::TweenDouble([start] { return start; },
                          [kept](double value) {
                              // The reference held by the callback does not keep the label from
                              // being destroyed with its scene, so each step checks before
                              // writing.
                              if (IsAlive(kept.Get()))
                                  kept->set_text(ScriptStringNew(GameUtility::FormatNumber(value).c_str()).Get());
                          },
                          end, 0.5f)
        ->SetTarget(label->get_gameObject().Get());
}

void HomeScreen::OnRefreshClicked()
{
    // Two full turns in two seconds. The Beyond360 mode is needed because -720 degrees is the same
    // orientation as 0, and a shortest-way turn would not move at all.
    GameKits::TweenRotate(HomeNeed(refreshButton)->get_transform().Get(), api::Vector3(0.0f, 0.0f, -720.0f), 2.0f, GameKits::RotateMode::Beyond360);
    StartCoroutine(LoadBalance());
}

// Counts to the number that the last balance download left in the session; it does not ask for a
// new balance. Only the notices are fetched here.
void HomeScreen::Refresh()
{
    CountUp();
    StartCoroutine(LoadNotices());
}

// Joins the base address, one of two paths and the escaped name. With no saved name the address
// simply ends after the path.
std::string HomeScreen::BalanceAddress(const std::string& userName, bool specialAccount)
{
    // The saved user name is what the player typed: escaped, it cannot change the path.
    return SessionManager::GetInstance()->GetUrl() + (specialAccount ? H::kSpecialBalancePath : H::kBalancePath) + EscapeForPath(userName);
}

// Downloads the balance line, stores its amount and number, then lets the label count. An empty
// yield gives the frame back until the request is done.
ScriptCoroutine HomeScreen::LoadBalance()
{
    ScriptRef<ScriptString> saved = api::PlayerPrefs::GetString(ScriptStringNew(H::kSavedUserNameKey).Get(), ScriptStringNew("").Get());
    const std::string userName = saved ? ScriptStringToUtf8(saved.Get()) : std::string();
    ScriptRef<api::WWW> request = StartGamePost(BalanceAddress(userName, ProfileLoginScreen::specialAccount != 0));
    while (!request->get_isDone())
        co_yield ScriptRef<ScriptObject>();
    // Separates two kinds of unread answer: with the flag set the routine ends in a format error,
    // and with it clear nothing is applied but the label still counts.
    bool malformed = false;
    if (!RequestError(request.Get()).empty())
        HomeError(H::kBalanceFailedLog);
    else if (const std::optional<BalanceLine> line = ParseBalanceLine(RequestText(request.Get()), &malformed))
    {
        PlayerRegistry::GetInstance()->GetLocalPlayer()->SetAmount(line->amount);
        // Has to be stored before CountUp at the end, which takes its target from here.
        SessionManager::GetInstance()->webNumber = line->number;
        UIManager::GetInstance()->RefreshPlayerHeader();
    }
    else if (malformed)
        // Fields 4 and 5 that are no numbers end the download here: nothing is applied and the
        // label does not count (the request goes with the routine).
        RaiseFormatError("Input string was not in a correct format.");
    request->Dispose();
    CountUp();
}

ScriptCoroutine HomeScreen::LoadNotices()
{
    // The path is a template: the three characters "{0}" give way to the language code. The
    // constant must contain them, as replace throws when find comes back without a position.
    std::string path = H::kNoticesPath;
    const size_t at = path.find("{0}");
    path.replace(at, 3, Localization::GetLanguageCode());
    ScriptRef<api::WWW> request = StartGamePost(SessionManager::GetInstance()->GetUrl() + path);
    while (!request->get_isDone())
        co_yield ScriptRef<ScriptObject>();
    // A failed request, a wrong content type and an unreadable answer all leave quietly, so the
    // notices and the badge from the last good download stay.
    if (!RequestError(request.Get()).empty())
        co_return;
    ScriptRef<api::StringDictionary> headers = request->get_responseHeaders();
    ScriptString* type = headers ? headers->Find(H::kContentTypeHeader) : nullptr;
    // The whole header value is compared, so an answer of another type, such as an HTML error
    // page, is never given to the parser.
    if (type == nullptr || ScriptStringToUtf8(type) != H::kNoticesContentType)
        co_return;
    std::optional<NoticeList> list = ParseNoticesAnswer(RequestText(request.Get()));
    if (!list)
        co_return;
    // A new list takes the place of the old one as a whole, and the badge is worked out again from
    // it.
    notices = std::make_shared<NoticeList>(std::move(*list));
    UpdateNoticeBadge();
}

ScriptCoroutine HomeScreen::LoadSchedule()
{
    UIManager::GetInstance()->ShowLoading(false, true);
    const std::string address = SessionManager::GetInstance()->GetUrl() + GameLiterals::Components::kDownloadListPath;
    ScriptRef<api::WWW> request = StartGamePost(address);
    while (!request->get_isDone())
        co_yield ScriptRef<ScriptObject>();
    // Taken down as soon as the request ends and before the error check, so neither outcome leaves
    // the overlay up.
    UIManager::GetInstance()->HideLoading(true);
    const std::string error = RequestError(request.Get());
    if (!error.empty())
    {
        HomeError(ErrorForLog(error, address));
        co_return;
    }
    const std::string answer = RequestText(request.Get());
    HomeLog(H::kScheduleAnswerLog + answer);
    std::vector<TextRow> rows = ParseDownloadedRows(answer);
    TextRowList* list = HomeNeed(scheduleList);
    // The rows go in before the object is switched on, so the list appears already filled.
    list->SetRows(std::move(rows));
    list->get_gameObject()->SetActive(true);
}

// Lights the badge only for an unread state of 1. Without a list the badge is set to off and
// unreadState keeps its last value.
void HomeScreen::UpdateNoticeBadge()
{
    bool flag = false;
    if (notices)
    {
        // The count must be refreshed first, since the state copied on the next line is its
        // result.
        notices->RefreshUnread();
        unreadState = notices->unreadState;
        flag = unreadState == 1;
    }
    HomeNeed(noticeBadge)->SetState(flag);
}

void HomeScreen::ShowNotices()
{
    // Three cases do nothing: no download yet, an answer without an item list, and an empty list.
    // The order of the tests matters, as each makes the next one possible.
    if (notices && notices->items && !notices->items->empty())
        HomeNeed(noticePanel)->Open(&*notices->items);
}

void HomeScreen::ShowSchedule() { StartCoroutine(LoadSchedule()); }

// ---- Entering the game --------------------------------------------------------------------------

ScriptCoroutine HomeScreen::EnterGame()
{
    // The state tells StartEnterGame how far the routine is: 0 begun, 1 waiting for the
    // connection, 2 waiting for the sign-in reply, -1 finished.
    enterState = 0;
    UIManager::GetInstance()->ShowLoading(false, true);
    SessionManager* session = SessionManager::GetInstance();
    // A session that is already connected skips this, and the wait below then ends without giving
    // up a frame.
    if (!session->Connected)
        session->ConnectClient();
    enterState = 1;
    while (!session->Connected)
        co_yield ScriptRef<ScriptObject>();
    // Cleared before the login is sent. A flag left from an earlier sign-in would end the wait at
    // once, and clearing it after sending could wipe out a quick reply.
    session->commandFlag = false;
    // The account id and the login credential the account web flow stored; neither is logged.
    session->GetClient().SendLogin(session->Zone, session->accountId, session->GetLoginCredential());
    enterState = 2;
    // Released by OnExtensionResponse when the sign-in reply arrives.
    while (!session->commandFlag)
        co_yield ScriptRef<ScriptObject>();
    if (session->ExtensionName == GameLiterals::Network::kLegacyExtensionName)
        session->StartKeepAlive();
    // The overlay stays up: the lobby's start-up takes over.
    SceneLoader::LoadScene(GameLiterals::Network::kLobbySceneName);
    enterState = -1;
}

void HomeScreen::StartEnterGame()
{
    // One entering at a time: a second press while it waits would sign in twice.
    if (enterState == 1 || enterState == 2)
        return;
    // The routine runs up to its first yield inside this call, so by the next press the state is
    // already 1 or 2 if it is waiting.
    StartCoroutine(EnterGame());
}

// ---- Panels and tabs ----------------------------------------------------------------------------

api::GameObject* HomeScreen::Panel(int32_t number) const { return HomeNeed(panels[size_t(number - 1)]); }

void HomeScreen::OpenSharedPanel()
{
    // The shared panel is the avatar screen, whose parameter is its list of choices: the
    // ready-made avatars the content installs in the streaming-assets folder. (A fixed word there
    // is no list: the screen would stop at it with an index failure each time the panel opens.)
    const std::string folder = ScriptStringToUtf8(api::Application::get_streamingAssetsPath().Get()) + "/" + H::kAvatarChoicesFolder;
    UIManager::GetInstance()->OpenPanel(H::kSharedPanelId, ScriptStringNew(AvatarScreen::FolderChoices(folder).c_str()).Get());
}

// Shows the panel for a name and prepares the tab state that SelectTab will work with.
void HomeScreen::OpenPanel(const OptionValue& name)
{
    HomeClickSound();
    UIManager* ui = UIManager::GetInstance();
    ui->screenFlag = true;
    // The cases are positions in kOpenNames, not panel numbers: case 3 shows panel 7. A missing or
    // unknown name gives -1 and shows no panel, though the click and the screen flag have already
    // happened.
    switch (HomeNameIndex(H::kOpenNames, 8, name))
    {
    case 0:
    {
        Panel(1)->SetActive(true);
        api::UI::Text* label = HomeNeed(aboutLabel);
        label->set_text(ScriptStringNew((HomeLabelText(label) + H::kAboutSeparator + HomeLabelText(HomeNeed(ui->versionText))).c_str()).Get());
        break;
    }
    case 1:
        Panel(2)->SetActive(true);
        // The mode chooses the tab group and the row of SelectTab's table, and the tab name set
        // with it is the one that counts as selected when the panel opens. They must change
        // together, or a tap would be judged against another panel's tab.
        tabMode = 0;
        SelectedTab() = std::string(H::kTabT2);
        OpenSharedPanel();
        break;
    case 2:
        Panel(3)->SetActive(true);
        ShowSchedule();
        break;
    case 3:
        Panel(7)->SetActive(true);
        // Modes do not follow the panel numbers: panel 7 uses 4, panel 6 uses 3, panel 8 uses 2
        // and panel 9 uses 1.
        tabMode = 4;
        SelectedTab() = std::string(H::kTabT7);
        break;
    case 4:
        Panel(6)->SetActive(true);
        tabMode = 3;
        SelectedTab() = std::string(H::kTabT6);
        break;
    case 5:
        Panel(9)->SetActive(true);
        tabMode = 1;
        // An empty text and not "none": this panel starts without a tab name.
        SelectedTab() = std::string();
        break;
    case 6:
        Panel(8)->SetActive(true);
        tabMode = 2;
        SelectedTab() = std::string(H::kTabT8);
        break;
    case 7: Panel(10)->SetActive(true); break;
    default: break;
    }
    // The first open name alone leaves the secondary object as it is; any other name, and a
    // missing one, hides it.
    if (!(name && *name == H::kOpenNames[0]))
        ui->HideSecondaryObject(true);
}

void HomeScreen::ClosePanel(const OptionValue& name)
{
    HomeClickSound();
    UIManager* ui = UIManager::GetInstance();
    // The last two close names stand for panels 4 and 5, which OpenPanel never shows. Closing them
    // leaves the header and the screen flag alone.
    if (!(name && (*name == H::kCloseNames[7] || *name == H::kCloseNames[8])))
    {
        ui->RefreshPlayerHeader();
        ui->screenFlag = false;
    }
    // The close names in order C1-C9 and the panel each closes.
    static constexpr int32_t kClosedPanel[9] = { 1, 2, 3, 7, 6, 9, 8, 4, 5 };
    // Worked through for the fourth name: index 3 gives panel 7, the same panel that OpenPanel
    // shows at its case 3. Both tables have to stay in step.
    const int32_t index = HomeNameIndex(H::kCloseNames, 9, name);
    if (index < 0)
        return;
    Panel(kClosedPanel[index])->SetActive(false);
    // Index 1 is the account panel. The shared panel was opened along with it and is a separate
    // entry in the UI manager, so it has to be closed separately.
    if (index == 1)
        ui->ClosePanel(H::kSharedPanelId, HomeBoxedFalse().Get());
}

// Shows the same panel 1 as the first open name, but without touching the screen flag, the about
// label or the secondary object.
void HomeScreen::OpenSidePanel()
{
    HomeLog(H::kSidePanelLog);
    HomeClickSound();
    Panel(1)->SetActive(true);
}

void HomeScreen::CloseSidePanel()
{
    HomeClickSound();
    CloseSidePanelQuiet();
}

// The closing itself, without the click, for callers that want silence; CloseSidePanel adds the
// sound.
void HomeScreen::CloseSidePanelQuiet()
{
    Panel(1)->SetActive(false);
    // With the input flag set, the selection is handed to a control found by its object's name.
    // That object and its selectable component must then exist, or the null-reference error is
    // raised.
    if (!GlobalSettings::inputFlag)
        return;
    ScriptRef<api::GameObject> focus = api::GameObject::Find(ScriptStringNew(H::kFocusObjectName).Get());
    ScriptRef<api::UI::Selectable> control = HomeNeed(focus)->GetComponent<api::UI::Selectable>();
    HomeNeed(control)->Select();
}

void HomeScreen::OpenExtraPanel()
{
    HomeClickSound();
    HomeSetActive(extraPanel, true);
}

// A missing or unknown name only makes the click sound.
void HomeScreen::OnMenuChoice(const OptionValue& name)
{
    HomeClickSound();
    if (!name)
        return;
    if (*name == H::kMenuEntry)
        SceneLoader::GetInstance()->LoadEntryScene();
    else if (*name == H::kMenuClose)
        Panel(10)->SetActive(false);
}

void HomeScreen::SelectTab(const OptionValue& name)
{
    // The mode is used as an index into the table and the tab groups, so values outside 0 to 4
    // must not get past this line.
    if (tabMode < 0 || tabMode > 4)
        return;
    struct Row
    {
        // Position of the first tab button among the group's children; 1 leaves child 0 out of the
        // highlighting.
        int32_t firstIndex;
        // Which pair of tab sprites the group uses.
        int32_t pair;
        // Whether the selected text is looked for under a named child.
        bool textChild;
        // Whether a selection also runs ShowTabContent.
        bool showsContent;
    };
    // One row per mode. Modes 0 and 1 share sprite pair 0, and modes 2 and 3 share pair 1. Mode 4
    // has pair 2, which means sprites 4 (selected) and 5 (normal).
    static constexpr Row kRows[5] = { { 1, 0, true, true }, { 1, 0, false, true }, { 0, 1, false, false }, { 0, 1, false, false }, { 0, 2, false, false } };
    const Row& row = kRows[tabMode];
    OptionGroupStyle style;
    style.container = tabGroups[size_t(tabMode)];
    style.firstIndex = row.firstIndex;
    // Each pair is stored with the selected sprite first, the order in which the fields are
    // registered below.
    style.selectedSprite = tabSprites[size_t(row.pair * 2)];
    style.normalSprite = tabSprites[size_t(row.pair * 2 + 1)];
    style.normalText = OptionColors::kTabNormal;
    style.selectedText = OptionColors::kTabSelected;
    if (row.textChild)
        style.selectedTextChild = H::kSelectedTabTextChild;
    if (row.showsContent)
        style.afterSelecting = [this](const std::string& value) { ShowTabContent(value); };
    HighlightOption(style, SelectedTab(), name);
}

// The first two names switch contentA together with the shared panel; the other three choose
// between contentB, contentC and neither. A name outside the five changes nothing.
void HomeScreen::ShowTabContent(const OptionValue& name)
{
    if (!name)
        return;
    if (*name == H::kTabK1)
    {
        OpenSharedPanel();
        HomeSetActive(contentA, true);
    }
    else if (*name == H::kTabK2)
    {
        // The counterpart of the K1 branch: the shared panel is not a child handled by contentA,
        // so hiding contentA alone would not close it.
        UIManager::GetInstance()->ClosePanel(H::kSharedPanelId, HomeBoxedFalse().Get());
        HomeSetActive(contentA, false);
    }
    else if (*name == H::kTabK3)
    {
        HomeSetActive(contentB, true);
        HomeSetActive(contentC, false);
    }
    else if (*name == H::kTabK4)
    {
        // For K4 both contents go off.
        HomeSetActive(contentB, false);
        HomeSetActive(contentC, false);
    }
    else if (*name == H::kTabK5)
    {
        HomeSetActive(contentB, false);
        HomeSetActive(contentC, true);
    }
}

// ---- Registration -------------------------------------------------------------------------------

namespace
{
// A string argument arrives as the object pointer itself. Null becomes "none", which the handlers
// can tell apart from an empty text.
OptionValue HomeNameArgument(void** args)
{
    const ScriptString* name = static_cast<ScriptString*>(args[0]);
    return name != nullptr ? OptionValue(ScriptStringToUtf8(name)) : std::nullopt;
}

// The method is a template argument, so the lambda captures nothing and each handler gets its own
// small adapter.
template<void (HomeScreen::*Method)(const OptionValue&)>
void AddHomeNameMethod(ScriptClass* klass, const char* name)
{
    ScriptAddMethod(klass, name, { ScriptTypeOf(ScriptGetCorlibClasses().string) }, ScriptTypeOf(ScriptGetCorlibClasses().voidClass), 0,
                    [](void* target, void** args) {
                        (static_cast<HomeScreen*>(target)->*Method)(HomeNameArgument(args));
                        // The method is registered as void, so an empty reference stands for its
                        // result.
                        return ScriptRef<ScriptObject>();
                    });
}

// For handlers that take a plain string: a null argument reaches them as an empty text.
template<void (HomeScreen::*Method)(const std::string&)>
void AddHomeTextMethod(ScriptClass* klass, const char* name)
{
    ScriptAddMethod(klass, name, { ScriptTypeOf(ScriptGetCorlibClasses().string) }, ScriptTypeOf(ScriptGetCorlibClasses().voidClass), 0,
                    [](void* target, void** args) {
                        (static_cast<HomeScreen*>(target)->*Method)(HomeNameArgument(args).value_or(std::string()));
                        return ScriptRef<ScriptObject>();
                    });
}
} // namespace

void RegisterHomeScreenClass()
{
    ScriptImage* image = ScriptRegisterImage(kContentAssemblyName);
    // Makes a repeated call harmless: once the class is known, nothing is added a second time.
    if (ScriptClassFromName(image, "", "HomeScreen") != nullptr)
        return;
    ScriptClass* klass = api::RegisterScriptClassOf<HomeScreen>(image, "", "HomeScreen", api::ScriptClassOf<api::MonoBehaviour>());
    const ScriptType objectType = ScriptTypeOf(api::ScriptClassOf<api::GameObject>());
    const ScriptType spriteType = ScriptTypeOf(api::ScriptClassOf<api::Sprite>());
    const ScriptType textType = ScriptTypeOf(api::ScriptClassOf<api::UI::Text>());
    const ScriptType sliderType = ScriptTypeOf(api::ScriptClassOf<api::UI::Slider>());
    // The names count from 1 like HomeScreen::Panel, so "panel7" is element 6. Static storage
    // keeps the texts valid after this function returns.
    static const std::string kPanelNames[10] = { "panel1", "panel2", "panel3", "panel4", "panel5", "panel6", "panel7", "panel8", "panel9", "panel10" };
    // Each array element becomes a script field of its own, found by its offset: "panel3" lies two
    // reference sizes after the start of the array. This relies on the elements being plain
    // references side by side.
    for (int32_t i = 0; i < 10; ++i)
        ScriptAddField(klass, kPanelNames[i].c_str(), objectType, kScriptFieldPublic,
                       ScriptFieldOffset(&HomeScreen::panels) + i * int32_t(sizeof(ScriptRef<api::GameObject>)));
    static const std::string kGroupNames[5] = { "tabGroup1", "tabGroup2", "tabGroup3", "tabGroup4", "tabGroup5" };
    // Element order is the tab mode: "tabGroup1" serves mode 0 and "tabGroup5" serves mode 4.
    for (int32_t i = 0; i < 5; ++i)
        ScriptAddField(klass, kGroupNames[i].c_str(), objectType, kScriptFieldPublic,
                       ScriptFieldOffset(&HomeScreen::tabGroups) + i * int32_t(sizeof(ScriptRef<api::GameObject>)));
    // Selected before normal in each pair, as SelectTab computes its indices; changing the order
    // here would swap the two looks.
    static const std::string kSpriteNames[6] = { "tab1Selected", "tab1Normal", "tab2Selected", "tab2Normal", "tab3Selected", "tab3Normal" };
    for (int32_t i = 0; i < 6; ++i)
        ScriptAddField(klass, kSpriteNames[i].c_str(), spriteType, kScriptFieldPublic,
                       ScriptFieldOffset(&HomeScreen::tabSprites) + i * int32_t(sizeof(ScriptRef<api::Sprite>)));
    ScriptAddField(klass, "contentA", objectType, kScriptFieldPublic, ScriptFieldOffset(&HomeScreen::contentA));
    ScriptAddField(klass, "contentB", objectType, kScriptFieldPublic, ScriptFieldOffset(&HomeScreen::contentB));
    ScriptAddField(klass, "contentC", objectType, kScriptFieldPublic, ScriptFieldOffset(&HomeScreen::contentC));
    ScriptAddField(klass, "extraPanel", objectType, kScriptFieldPublic, ScriptFieldOffset(&HomeScreen::extraPanel));
    ScriptAddField(klass, "aboutLabel", textType, kScriptFieldPublic, ScriptFieldOffset(&HomeScreen::aboutLabel));
    ScriptAddField(klass, "soundSwitch", objectType, kScriptFieldPublic, ScriptFieldOffset(&HomeScreen::soundSwitch));
    ScriptAddField(klass, "optionSwitch", objectType, kScriptFieldPublic, ScriptFieldOffset(&HomeScreen::optionSwitch));
    ScriptAddField(klass, "objectX", objectType, kScriptFieldPublic, ScriptFieldOffset(&HomeScreen::objectX));
    ScriptAddField(klass, "objectY", objectType, kScriptFieldPublic, ScriptFieldOffset(&HomeScreen::objectY));
    ScriptAddField(klass, "amountLabel", textType, kScriptFieldPublic, ScriptFieldOffset(&HomeScreen::amountLabel));
    ScriptAddField(klass, "optionSlider", sliderType, kScriptFieldPublic, ScriptFieldOffset(&HomeScreen::optionSlider));
    ScriptAddField(klass, "musicSlider", sliderType, kScriptFieldPublic, ScriptFieldOffset(&HomeScreen::musicSlider));
    ScriptAddField(klass, "scheduleList", ScriptTypeOf(api::ScriptClassOf<TextRowList>()), kScriptFieldPublic, ScriptFieldOffset(&HomeScreen::scheduleList));
    ScriptAddField(klass, "switchSelectedSprite", spriteType, kScriptFieldPublic, ScriptFieldOffset(&HomeScreen::switchSelectedSprite));
    ScriptAddField(klass, "switchNormalSprite", spriteType, kScriptFieldPublic, ScriptFieldOffset(&HomeScreen::switchNormalSprite));
    ScriptAddField(klass, "noticeBadge", ScriptTypeOf(api::ScriptClassOf<ToggleImageButton>()), kScriptFieldPublic, ScriptFieldOffset(&HomeScreen::noticeBadge));
    ScriptAddField(klass, "noticePanel", ScriptTypeOf(api::ScriptClassOf<NoticePanel>()), kScriptFieldPublic, ScriptFieldOffset(&HomeScreen::noticePanel));
    ScriptAddField(klass, "refreshButton", ScriptTypeOf(api::ScriptClassOf<api::UI::Button>()), kScriptFieldPublic, ScriptFieldOffset(&HomeScreen::refreshButton));
    // The texts are what callers by name look up, so they must match the names used elsewhere:
    // Start, for one, finds "OnRefreshClicked" this way. A method missing from this list cannot be
    // reached by name.
    ScriptAddVoidMethod<HomeScreen, &HomeScreen::Start>(klass, "Start");
    ScriptAddVoidMethod<HomeScreen, &HomeScreen::OnDestroy>(klass, "OnDestroy");
    ScriptAddVoidMethod<HomeScreen, &HomeScreen::OnOptionSlider>(klass, "OnOptionSlider");
    ScriptAddVoidMethod<HomeScreen, &HomeScreen::OnMusicSlider>(klass, "OnMusicSlider");
    ScriptAddVoidMethod<HomeScreen, &HomeScreen::FlipOptionSlider>(klass, "FlipOptionSlider");
    ScriptAddVoidMethod<HomeScreen, &HomeScreen::FlipMusicSlider>(klass, "FlipMusicSlider");
    ScriptAddVoidMethod<HomeScreen, &HomeScreen::ReturnToEntryScene>(klass, "ReturnToEntryScene");
    ScriptAddVoidMethod<HomeScreen, &HomeScreen::OpenVersionPanel>(klass, "OpenVersionPanel");
    ScriptAddVoidMethod<HomeScreen, &HomeScreen::PlayCentredGame>(klass, "PlayCentredGame");
    ScriptAddVoidMethod<HomeScreen, &HomeScreen::OnRefreshClicked>(klass, "OnRefreshClicked");
    ScriptAddVoidMethod<HomeScreen, &HomeScreen::Refresh>(klass, "Refresh");
    ScriptAddVoidMethod<HomeScreen, &HomeScreen::UpdateNoticeBadge>(klass, "UpdateNoticeBadge");
    ScriptAddVoidMethod<HomeScreen, &HomeScreen::ShowNotices>(klass, "ShowNotices");
    ScriptAddVoidMethod<HomeScreen, &HomeScreen::ShowSchedule>(klass, "ShowSchedule");
    ScriptAddVoidMethod<HomeScreen, &HomeScreen::StartEnterGame>(klass, "StartEnterGame");
    ScriptAddVoidMethod<HomeScreen, &HomeScreen::OpenSidePanel>(klass, "OpenSidePanel");
    ScriptAddVoidMethod<HomeScreen, &HomeScreen::CloseSidePanel>(klass, "CloseSidePanel");
    ScriptAddVoidMethod<HomeScreen, &HomeScreen::CloseSidePanelQuiet>(klass, "CloseSidePanelQuiet");
    ScriptAddVoidMethod<HomeScreen, &HomeScreen::OpenExtraPanel>(klass, "OpenExtraPanel");
    // The routines are registered as coroutines and not as void methods, because calling one gives
    // a routine that still has to be run.
    ScriptAddCoroutineMethod<HomeScreen, &HomeScreen::EnterGame>(klass, "EnterGame");
    ScriptAddCoroutineMethod<HomeScreen, &HomeScreen::LoadBalance>(klass, "LoadBalance");
    ScriptAddCoroutineMethod<HomeScreen, &HomeScreen::LoadNotices>(klass, "LoadNotices");
    ScriptAddCoroutineMethod<HomeScreen, &HomeScreen::LoadSchedule>(klass, "LoadSchedule");
    // These five receive "none" for a null argument, while the two text methods after them receive
    // an empty string.
    AddHomeNameMethod<&HomeScreen::OpenPanel>(klass, "OpenPanel");
    AddHomeNameMethod<&HomeScreen::ClosePanel>(klass, "ClosePanel");
    AddHomeNameMethod<&HomeScreen::OnMenuChoice>(klass, "OnMenuChoice");
    AddHomeNameMethod<&HomeScreen::SelectTab>(klass, "SelectTab");
    AddHomeNameMethod<&HomeScreen::ShowTabContent>(klass, "ShowTabContent");
    AddHomeTextMethod<&HomeScreen::OnSoundChoice>(klass, "OnSoundChoice");
    AddHomeTextMethod<&HomeScreen::OnOptionChoice>(klass, "OnOptionChoice");
    ScriptAddMethod(klass, "ScrollGames", { ScriptTypeOf(ScriptGetCorlibClasses().int32) }, ScriptTypeOf(ScriptGetCorlibClasses().voidClass), 0,
                    [](void* target, void** args) {
                        // A number arrives as a pointer to its value, unlike a string, whose
                        // argument is the object pointer itself.
                        static_cast<HomeScreen*>(target)->ScrollGames(*static_cast<int32_t*>(args[0]));
                        return ScriptRef<ScriptObject>();
                    });
}
} // namespace Game
