// Table C's start-up, seats, the player's input (seat taps, chat, sound, the remote control's
// keys), its requests, the other players' chat lines and the round-over sequence.
#include "Game/Tables/OlderClient/TableControllerC.h"
#include "Game/Tables/OlderClient/TableControllerCScene.h"

#include "Content/Scripts/ContentScripts.h"
#include "Game/Helpers/TextHelpers.h"
#include "Game/Helpers/GameUtility.h"
#include "Game/Literals/OlderTablesLiterals.h"
#include "Game/Network/GameErrors.h"
#include "Game/Network/NetworkEvents.h"
#include "Game/Services/CredentialStore.h"
#include "Game/Services/PlayerRegistry.h"
#include "Game/Services/SessionManager.h"
#include "Game/Services/SoundController.h"
#include "Game/Services/UIManager.h"
#include "Game/Tables/OlderClient/AvatarAddresses.h"
#include "Game/Tables/OlderClient/TableBSteps.h"
#include "Game/Tables/OlderClient/TableControllerB.h"
#include "Game/Tables/Effects/PooledDealEffects.h"
#include "Game/Rooms/Room5/RoomController5.h"
#include "Game/Tables/Shared/TableExits.h"
#include "Game/Tables/Shared/TableScreenElements.h"
#include "Game/UIFramework/Core/GlobalSettings.h"
#include "Game/UIFramework/Core/Messaging.h"
#include "Runtime/Mono/EngineScriptClasses.h"
#include "ScriptApi/Core/Logging.h"
#include "Platform/GameKits/Common/KitScripts.h"
#include "ScriptApi/Core/ScriptBinding.h"
#include "ScriptApi/Core/Transform.h"
#include "ScriptApi/Input/Input.h"
#include "ServerClient/Legacy/LegacyServerClient.h"
#include "ServerClient/Legacy/LegacyRoom.h"
#include "UI/Controls/Selectable.h"
#include "UI/EventSystem/EventSystem.h"
#include "UI/EventSystem/StandaloneInputModule.h"

#include <charconv>
#include <unordered_map>

namespace Game
{
namespace tablecontrollercinput
{
namespace api = OrvexEngine;
namespace ui = OrvexEngine::UI;
namespace es = OrvexEngine::EventSystems;
namespace TC = GameLiterals::TableC;
namespace TCL = GameLiterals::TableControllers;
using tablebsteps::Need;
using tablebsteps::SetText;
using tablebsteps::Show;
using tablebsteps::TextOf;

// These numbers are compared with what RunningPlatform returns. The chat methods treat the two
// platforms differently: DesktopPlatform accepts both, while SendChat and SendChatText turn away
// only the Windows player, so the editor can use either chat field.
constexpr int32_t kEditor = 0;
constexpr int32_t kWindowsPlayer = 2;
// Key codes in the engine's numbering, as Input::GetKeyDown takes them. RemoteKeyActivates lists
// all seven as keys that do not activate the selection, and Update also uses Return on its own to
// send the alternate chat line.
constexpr int32_t kKeyReturn = 13;
constexpr int32_t kKeyEscape = 27;
constexpr int32_t kKeyUp = 273;
constexpr int32_t kKeyDown = 274;
constexpr int32_t kKeyRight = 275;
constexpr int32_t kKeyLeft = 276;
constexpr int32_t kKeyMenu = 319;

bool DesktopPlatform()
{
    const int32_t platform = RunningPlatform();
    return platform == kEditor || platform == kWindowsPlayer;
}

// A field whose text object is null reads as "", so callers need to test only for an empty string
// before sending.
std::string InputText(ui::InputField* input)
{
    ScriptRef<ScriptString> text = Need(input)->get_text();
    return text ? ScriptStringToUtf8(text.Get()) : std::string();
}

// The room id is read from the client at the moment of sending, so the line goes to whichever room
// is active then and no id is stored in the controller.
void SendToRoom(const std::string& text)
{
    LegacyServerClient& client = SessionManager::GetInstance()->GetClient();
    client.SendRoomMessage(text, client.GetActiveRoomId());
}

// Appends without looking for an earlier entry of the same key: putting a key twice leaves two
// entries in the table, in the order they were put.
void Put(LegacyTable& params, const char* key, LegacyValue value) { params.emplace_back(LegacyKey(std::string(key)), std::move(value)); }

// Requests leave in the same JSON format that OnExtensionResponse accepts for replies, addressed
// to the session's extension and the client's active room. Nothing is returned here; an answer
// arrives later through the reply listener and HandleCommand.
void SendRequest(const char* command, const LegacyTable& params)
{
    SessionManager* session = SessionManager::GetInstance();
    LegacyServerClient& client = session->GetClient();
    client.SendExtensionMessage(session->ExtensionName, command, params, TC::FormatJson, client.GetActiveRoomId());
}

// A click on the field, which becomes the selection (typing goes on at once).
void ClickAndSelect(ui::InputField* input)
{
    ScriptRef<es::EventSystem> events = es::EventSystem::get_current();
    if (!IsAlive(events.Get()))
        return;
    // The click and the selection are two separate events built on the same event system. Without
    // a live event system neither is sent and the field is left as it was.
    input->OnPointerClick(es::PointerEventData::New(events.Get()).Get());
    events->SetSelectedGameObject(input->get_gameObject().Get(), es::BaseEventData::New(events.Get()).Get());
}

// The target is looked up by its name at each call, so renaming the object in the scene breaks the
// focus: a name that finds no live object raises the null-reference error instead of being
// skipped.
void FocusObjectNamed(const char* name)
{
    ScriptRef<api::GameObject> target = api::GameObject::Find(ScriptStringNew(name).Get());
    if (!IsAlive(target.Get()))
        RaiseNullReferenceError();
    Need(target->GetComponent<ui::Selectable>().Get())->Select();
}

// Maps an object's exact name to the case number of the switch in ActivateNamed. The two must
// change together: a number without a case there would be taken as handled and do nothing. The
// table is built on the first call and then shared.
const std::unordered_map<std::string, int32_t>& SelectionActions()
{
    static const std::unordered_map<std::string, int32_t> actions = {
        { TC::ChildFocusTargetB, 0 }, { TC::ChildSoundButton, 1 }, { TC::ChildNoAction, 2 },     { TC::ChildFocusTargetA, 3 },
        { TC::ChildDialogClose, 4 },  { TC::ChildDialogFirst, 5 }, { TC::ChildDialogSecond, 6 }, { TC::ChildRoomCommand, 7 },
    };
    return actions;
}
} // namespace tablecontrollercinput

// A listed key wins over any other key pressed in the same frame: with Up and a letter both down,
// the loop returns false at Up and anyKeyDown is not considered. The key test is passed in, so the
// rule itself does not depend on the input class.
bool TableControllerC::RemoteKeyActivates(const std::function<bool(int32_t)>& keyDown, bool anyKeyDown)
{
    namespace I = tablecontrollercinput;
    for (const int32_t key : { I::kKeyUp, I::kKeyDown, I::kKeyLeft, I::kKeyRight, I::kKeyMenu, I::kKeyReturn, I::kKeyEscape })
        if (keyDown(key))
            return false;
    return anyKeyDown;
}

void TableControllerC::Start()
{
    namespace I = tablecontrollercinput;
    const int32_t kind = SessionManager::GetInstance()->GetGameKind();
    // The variant object is only ever switched on here; for other kinds it keeps the state the
    // scene gave it.
    if (kind == 14 || kind == 17)
        I::Show(variantObject.Get(), true);
    UIManager* manager = UIManager::GetInstance();
    manager->HideSecondaryObject(false);
    // The table's own top bar (the room's lines, the balance plate and the sound switch) takes
    // the lobby's player header's place: left on, the header covers them.
    manager->ShowPlayerHeader(false);
    if (IsAlive(manager->headerObject1.Get()))
        if (ScriptRef<I::api::Transform> item = manager->headerObject1->get_transform()->Find(ScriptStringNew(I::TC::ChildHeaderItem).Get()))
            item->get_gameObject()->SetActive(false);
    // Listening starts before SetUpSeats has filled the seats, within the same call, and lasts
    // until OnDestroy.
    AddServerListeners();
    if (IsAlive(manager->headerObject4.Get()))
        manager->headerObject4->SetActive(false);
    CredentialStore* store = CredentialStore::GetInstance();
    effectsOn = store->ReadBool(PreferenceSlot::EffectsOn);
    musicOn = store->ReadBool(PreferenceSlot::MusicOn);
    SoundController* sound = SoundController::GetInstance();
    // Start only mutes. With a preference on, the sound controller is left in its present state,
    // not unmuted; ToggleSound is the method that sets the effects either way. The two icons
    // follow the effects preference alone, not the music.
    if (!effectsOn)
        sound->SetEffectsMuted(true);
    if (!musicOn)
        sound->SetMusicMuted(true);
    I::Show(soundOnIcon.Get(), effectsOn);
    I::Show(soundOffIcon.Get(), !effectsOn);
    if (!GlobalSettings::inputFlag)
        tablebsteps::KeepKeysOffNavigation(this);
    // The last bet belongs to a visit to the table: it starts at 0 and HandleCommand stores the
    // amount when the reply names a bet from the player's own seat.
    GlobalSettings::lastBetAmount = 0.0;
    // The scene's references are set and the registry holds the players known so far: the
    // seats, the room's name, the balance and the player's own line are filled once, here.
    SetUpSeats();
}

void TableControllerC::OnDestroy() { RemoveServerListeners(); }

// Guarded by m_Listening so that a second call does not register again. The two tokens belong to
// this one registration and are what RemoveServerListeners hands back, so a repeated registration
// would lose track of the first.
void TableControllerC::AddServerListeners()
{
    if (m_Listening)
        return;
    tablebsteps::AddTableListeners<TableControllerC, &TableControllerC::OnPublicMessage>(this, m_ReplyToken, m_MessageToken);
    m_Listening = true;
}

void TableControllerC::RemoveServerListeners()
{
    if (!m_Listening)
        return;
    // The flag is cleared together with the registration, which makes a repeated call harmless and
    // lets AddServerListeners register anew afterwards.
    m_Listening = false;
    tablebsteps::RemoveTableListeners(m_ReplyToken, m_MessageToken);
}

void TableControllerC::SetUpSeats()
{
    namespace I = tablecontrollercinput;
    // The list is rebuilt from the container's children in their order, so calling this again does
    // not double the spots. RoundOverSequence walks the same list to free them.
    betSpots.clear();
    ScriptRef<I::api::Transform> container = I::Need(betSpotContainer)->get_transform();
    for (int32_t i = 0; i < container->get_childCount(); ++i)
        betSpots.push_back(container->GetChild(i)->get_gameObject()->GetComponent<TableCBetSpot>());
    PlayerRegistry* registry = PlayerRegistry::GetInstance();
    for (auto& [name, player] : registry->GetPlayers())
    {
        if (!player)
            continue;
        // A flagged record is the one HandleCommand treats as the local player's when a seat is
        // left. Its number goes to -1, meaning no seat, and it is not drawn: the player's own seat
        // is set by the seat-taken reply, not by a record kept from before.
        if (player->GetFlag())
        {
            player->Number = -1;
            continue;
        }
        // A player the registry keeps from another screen, on no seat of this table, is not
        // drawn here (the table's seat replies place the players it has).
        if (player->Number < 0 || player->Number >= int32_t(seats.size()))
            continue;
        SeatView* seat = I::Need(SeatAt(seats, player->Number));
        I::SetText(seat->nameLabel.Get(), player->Name);
        I::SetText(seat->amountLabel.Get(), GameUtility::FormatNumber(player->Amount2));
        I::Show(seat->occupiedMarker.Get(), true);
        I::Show(seat->sitButton.Get(), false);
        seat->storedName = player->Name;
        // The download finishes after this loop has moved on, so the callback takes its own copy
        // of the seat index and a reference to the controller, not the loop's player. It then
        // checks that the controller is still alive before using it.
        const int32_t index = player->Number;
        ScriptRef<TableControllerC> self(this);
        StartCoroutine(UIManager::DownloadTexture(AvatarAddressOf(GlobalSettings::avatarBaseUrl, player->Text1), [self, index](I::api::Texture2D* texture) {
            if (IsAlive(self.Get()))
                self->OnAvatarLoaded(AvatarDownload{ index, ScriptRef<I::api::Texture>(texture) });
        }));
    }
    I::SetText(tableNameText.Get(), NetworkEvents::GetInstance()->RoomName());
    LocalPlayerInfo* local = registry->GetLocalPlayer();
    tableparts::SetBalanceFigure(I::Need(balanceText.Get()), GameUtility::FormatNumber(local->Amount));
    I::SetText(playerNameText.Get(), local->Name);
}

// Runs when a download ends, which may be after the seat or its picture has gone; in that case, or
// when no live texture came, the seat keeps the picture it has. The seat index was checked against
// the seat list in SetUpSeats before the download began.
void TableControllerC::OnAvatarLoaded(const AvatarDownload& result)
{
    if (!IsAlive(result.texture.Get()))
        return;
    SeatView* seat = SeatAt(seats, result.seat);
    if (!IsAlive(seat) || !IsAlive(seat->avatar.Get()))
        return;
    // Upright whether a spin or the layout turned it, as a seat taken during the round comes.
    UIManager::ApplyAvatarTexture(seat->avatar.Get(), result.texture.Get(), UIManager::AvatarUpright::Always);
}

void TableControllerC::Update()
{
    namespace I = tablecontrollercinput;
    // Return sends the alternate field's line only while that field is the selection. The match is
    // made on the objects' names, so the field's name must stay unique among selectable objects.
    // Since RemoteKeyActivates refuses Return, the same key press does not also activate the
    // selection below.
    if (I::api::Input::GetKeyDown(I::kKeyReturn) && IsAlive(chatInputAlt.Get()))
    {
        ScriptRef<I::es::EventSystem> events = I::es::EventSystem::get_current();
        ScriptRef<I::api::GameObject> selected = IsAlive(events.Get()) ? events->get_currentSelectedGameObject() : ScriptRef<I::api::GameObject>();
        if (IsAlive(selected.Get()) &&
            ScriptStringToUtf8(selected->get_name().Get()) == ScriptStringToUtf8(chatInputAlt->get_gameObject()->get_name().Get()))
            SendChatFromKeyboard();
    }
    if (GlobalSettings::inputFlag && RemoteKeyActivates([](int32_t key) { return I::api::Input::GetKeyDown(key); }, I::api::Input::get_anyKeyDown()))
        ActivateSelected();
}

void TableControllerC::LateUpdate()
{
    namespace I = tablecontrollercinput;
    if (!IsAlive(ownChipsText.Get()))
        return;
    // The own line named the player over nothing: it shows her seat's chips as the seat shows
    // them (a count included), and nothing while she does not sit.
    SeatView* seat = mySeat >= 0 ? SeatAt(seats, mySeat) : nullptr;
    // The figure is copied from the seat's label and not from the registry, so during a count it
    // shows the same intermediate number as the seat. With mySeat at -1, or a seat whose label is
    // empty, the string is "" and the line is hidden.
    const std::string shown = IsAlive(seat) && IsAlive(seat->amountLabel.Get()) ? I::TextOf(seat->amountLabel.Get()) : std::string();
    ScriptRef<I::api::GameObject> node = ownChipsText->get_gameObject();
    // Both the active state and the text are compared first and written only when they differ,
    // because this runs every frame and the figure seldom changes.
    if (node->get_activeSelf() != !shown.empty())
        node->SetActive(!shown.empty());
    if (I::TextOf(ownChipsText.Get()) != shown)
        I::SetText(ownChipsText.Get(), shown);
}

void TableControllerC::SendChatFromKeyboard()
{
    namespace I = tablecontrollercinput;
    if (!I::DesktopPlatform())
        return;
    // The text is copied out before the field is emptied. An empty line is dropped without
    // touching the field; after a sent one the field is clicked and selected again so that the
    // next line can be typed straight away.
    const std::string text = I::InputText(chatInputAlt.Get());
    if (text.empty())
        return;
    I::SendToRoom(text);
    chatInputAlt->set_text(ScriptStringNew("").Get());
    I::ClickAndSelect(chatInputAlt.Get());
}

// Only the selected object's name goes on to ActivateNamed, so what the key does depends on how
// the objects are named in the scene and not on which component they carry.
void TableControllerC::ActivateSelected()
{
    namespace I = tablecontrollercinput;
    ScriptRef<I::es::EventSystem> events = I::es::EventSystem::get_current();
    ScriptRef<I::api::GameObject> selected = IsAlive(events.Get()) ? events->get_currentSelectedGameObject() : ScriptRef<I::api::GameObject>();
    if (!IsAlive(selected.Get()))
        return;
    ActivateNamed(ScriptStringToUtf8(selected->get_name().Get()));
}

void TableControllerC::ActivateNamed(const std::string& name)
{
    namespace I = tablecontrollercinput;
    I::api::Debug::Log(ScriptStringNew(name.c_str()).Get());
    const auto& actions = I::SelectionActions();
    const auto found = actions.find(name);
    // An exact name takes precedence and ends the method here, even for the entry that does
    // nothing, so such a name is not tried as a seat button.
    if (found != actions.end())
    {
        switch (found->second)
        {
        case 0: I::Need(roomDialog)->Open(); break;
        case 1: ToggleSound(); break;
        case 2: break;
        // The view is found by name in the scene, since the controller holds no reference to it.
        // This is the counterpart of the focus that OnSeatClicked gives after opening a seat's
        // view, and a missing object raises the null-reference error.
        case 3:
        {
            ScriptRef<I::api::GameObject> info = I::api::GameObject::Find(ScriptStringNew(I::TC::ObjectPlayerInfo).Get());
            if (!IsAlive(info.Get()))
                RaiseNullReferenceError();
            I::Need(info->GetComponent<TableViewB>().Get())->Close();
            break;
        }
        case 4: I::Need(roomDialog)->Close(); break;
        case 5: I::Need(roomDialog)->SendAndReturn(); break;
        case 6: I::Need(roomDialog)->SendCommand(); break;
        case 7: I::Need(roomCommandPanel)->SendRoomCommand(); break;
        }
        return;
    }
    const size_t at = name.find(I::TC::SeatButtonPrefix);
    if (at == std::string::npos)
        return;
    // The prefix is cut out where it was found and all that remains must be one whole number. A
    // name made of the prefix and "4" gives 4 and taps seat index 4; "4x" stops the parse before
    // the end, and an empty rest or a number too large for 32 bits gives an error, so those do
    // nothing. A rest of -1, the value used for no seat, is refused too.
    std::string rest = name;
    rest.erase(at, std::char_traits<char>::length(I::TC::SeatButtonPrefix));
    int32_t number = 0;
    const auto [end, error] = std::from_chars(rest.data(), rest.data() + rest.size(), number);
    if (error != std::errc() || end != rest.data() + rest.size() || rest.empty() || number == -1)
        return;
    OnSeatClicked(number);
}

// Takes the 0-based index. What the tap means is read from the seat's own objects: a visible sit
// button with no occupied marker asks for the seat, the reverse opens the occupant's details, and
// both or neither visible does nothing beyond the click sound.
void TableControllerC::OnSeatClicked(int32_t seatIndex)
{
    namespace I = tablecontrollercinput;
    SoundController::GetInstance()->PlaySound(I::TC::kClickSound, false, 0.0f);
    SeatView* seat = I::Need(SeatAt(seats, seatIndex));
    const bool free = I::Need(seat->sitButton)->get_activeSelf();
    const bool taken = I::Need(seat->occupiedMarker)->get_activeSelf();
    if (free && !taken)
    {
        // Nothing at the seat changes yet. The loading display stays up until a reply takes it
        // down, and it is the seat-taken reply that sets mySeat and moves the buy-in off the
        // balance.
        UIManager::GetInstance()->ShowLoading(false, true);
        LegacyTable params;
        I::Put(params, I::TC::KeyName, LegacyValue(PlayerRegistry::GetInstance()->GetLocalPlayer()->Name));
        // The server counts seats from 1: index 2 is sent as 3, and HandleCommand takes 1 off the
        // number in the reply to get back to 2.
        I::Put(params, I::TC::KeyChosenSeat, LegacyValue(seatIndex + 1));
        I::SendRequest(I::TC::CmdTakeSeat, params);
        return;
    }
    if (!taken || free)
        return;
    I::api::Debug::Log(ScriptStringNew(I::TC::LogSeatInfo).Get());
    // The seat may show an occupant whom the registry does not know by that number; then no
    // details are opened.
    PlayerInfo* player = PlayerRegistry::GetInstance()->FindPlayerByNumber(seatIndex);
    if (player == nullptr)
        return;
    TableViewB* popup = I::Need(seat->infoView);
    // The figure shown is the record's Amount, which is not the Amount2 that SetUpSeats writes on
    // the seat's label.
    popup->SetSeatInfo(player->Name, GameUtility::FormatNumber(player->Amount), I::Need(seat->avatar)->get_texture().Get());
    popup->get_gameObject()->SetActive(true);
    // The view is made active before the focus is moved, as the focus target is looked up by name
    // in the scene. Only the remote-control mode needs this step.
    if (GlobalSettings::inputFlag)
        I::FocusObjectNamed(I::TC::ChildFocusTargetA);
}

// The old value doubles as the off icon's state, since the icons are opposites: going from on to
// off hides the on icon and shows the off icon. The choice is saved as the text "True" or "False",
// which Start reads back as a bool on the next visit. Music is not affected.
void TableControllerC::ToggleSound()
{
    namespace I = tablecontrollercinput;
    const bool was = effectsOn;
    effectsOn = !effectsOn;
    I::Show(soundOnIcon.Get(), effectsOn);
    I::Show(soundOffIcon.Get(), was);
    SoundController::GetInstance()->SetEffectsMuted(!effectsOn);
    CredentialStore::GetInstance()->SaveValue(PreferenceSlot::EffectsOn, effectsOn ? "True" : "False");
}

// Sends the main chat field's line, not the alternate one's. The field is emptied only after a
// line has really been sent, so a refusal on the Windows player leaves the typed text in place.
void TableControllerC::SendChat()
{
    namespace I = tablecontrollercinput;
    const std::string text = I::InputText(chatInput.Get());
    if (text.empty() || RunningPlatform() == I::kWindowsPlayer)
        return;
    I::SendToRoom(text);
    chatInput->set_text(ScriptStringNew("").Get());
}

void TableControllerC::SendChatText(const std::string& text)
{
    if (text.empty() || RunningPlatform() == tablecontrollercinput::kWindowsPlayer)
        return;
    tablecontrollercinput::SendToRoom(text);
}

void TableControllerC::SubmitChatLine()
{
    if (!tablebsteps::EditEndedBySubmit())
        return;
    SendChatText(tablecontrollercinput::InputText(chatInput.Get()));
}

bool TableControllerC::OnDesktopPlatform() { return tablecontrollercinput::DesktopPlatform(); }

// Hiding discards what was typed, so the field opens empty the next time. When showing, the field
// is made active first and then clicked and selected, so that typing can begin without another
// click.
void TableControllerC::ToggleChatInput()
{
    namespace I = tablecontrollercinput;
    if (!I::DesktopPlatform())
        return;
    I::ui::InputField* input = I::Need(chatInputAlt);
    if (input->get_gameObject()->get_activeSelf())
    {
        input->set_text(ScriptStringNew("").Get());
        input->get_gameObject()->SetActive(false);
        return;
    }
    input->get_gameObject()->SetActive(true);
    I::ClickAndSelect(input);
}

void TableControllerC::RequestSeat()
{
    namespace I = tablecontrollercinput;
    LocalPlayerInfo* local = PlayerRegistry::GetInstance()->GetLocalPlayer();
    // Both marks of sitting are required: HandleCommand sets them together when the seat is taken
    // and clears them together, with Number back to -1, when it is left. The check keeps a seat
    // number of 0 from being sent.
    if (!local->seated || local->Number == -1)
        return;
    LegacyTable params;
    I::Put(params, I::TC::KeySeatNo, LegacyValue(local->Number + 1));
    I::Put(params, I::TC::KeyRoomKey, LegacyValue(SessionManager::GetInstance()->GetSetting(1)));
    I::SendRequest(I::TC::CmdSeatRequest, params);
}

// The cards are not turned here. The reply comes back under the same command name, and
// HandleCommand then puts the faces on the seat named in it, so the command literal serves both
// directions.
void TableControllerC::RequestShowCards()
{
    namespace I = tablecontrollercinput;
    LegacyTable params;
    I::Put(params, I::TC::KeySeatNo, LegacyValue(mySeat + 1));
    I::Put(params, I::TC::KeyShowName, LegacyValue(PlayerRegistry::GetInstance()->GetLocalPlayer()->Name));
    I::SendRequest(I::TC::CmdShowCards, params);
}

void TableControllerC::OnPublicMessage(const std::string& text, const std::shared_ptr<LegacyUser>& sender, int32_t roomId)
{
    namespace I = tablecontrollercinput;
    if (!sender)
        RaiseNullReferenceError();
    I::api::Debug::Log(ScriptStringNew((text + I::TC::LogChatSep1 + sender->GetName() + I::TC::LogChatSep2 + std::to_string(roomId)).c_str()).Get());
    LocalPlayerInfo* local = PlayerRegistry::GetInstance()->GetLocalPlayer();
    // The local player's line goes to the seat in the local record, and only while sitting; a
    // spectator's own line is logged but appears at no seat.
    if (sender->GetName() == local->Name && local->seated)
        I::Need(SeatAt(seats, local->Number))->ShowAndTweenNode(text);
    PlayerInfo* player = PlayerRegistry::GetInstance()->FindPlayerByName(sender->GetName());
    // The number is checked before it indexes the list, because the registry can hold players who
    // sit at no seat of this table, with -1 or a number from another screen. Their lines are
    // logged only.
    if (player != nullptr && player->Number >= 0 && size_t(player->Number) < seats.size())
        I::Need(seats[size_t(player->Number)])->ShowAndTweenNode(text);
}

// Counts the seat's bet and stack from the numbers now shown to the new ones: with 200 on the bet
// label and a bet of 500, the label runs from 200 to 500. Empty labels first get the zero text so
// that there is a number to start from.
void TableControllerC::UpdateSeatBet(int32_t seatIndex, double bet, double stack)
{
    namespace I = tablecontrollercinput;
    SeatView* seat = I::Need(SeatAt(seats, seatIndex));
    I::ui::Text* betText = I::Need(FirstChildText(I::Need(seat->betLabel)).Get());
    if (I::TextOf(betText).empty())
        I::SetText(betText, I::TCL::TextZeroAmount);
    const double start = GameUtility::ParseNumber(I::TextOf(betText));
    if (bet != 0.0)
    {
        I::Show(seat->betLabel.Get(), true);
        GameUtility::TweenNumber(betText, start, bet);
    }
    else
    {
        // A bet of 0 is not counted down: the label is set to zero and hidden at once, which
        // leaves a clean start for the next bet.
        I::SetText(betText, I::TCL::TextZeroAmount);
        I::Show(seat->betLabel.Get(), false);
    }
    if (I::TextOf(seat->amountLabel.Get()).empty())
        I::SetText(seat->amountLabel.Get(), I::TCL::TextZeroAmount);
    GameUtility::TweenNumber(seat->amountLabel.Get(), GameUtility::ParseNumber(I::TextOf(seat->amountLabel.Get())), stack);
    // The record takes the final stack immediately while the label may still be counting, so for
    // that time the two can differ. A seat without a registered player changes only on screen.
    if (PlayerInfo* player = PlayerRegistry::GetInstance()->FindPlayerByNumber(seatIndex))
        player->Amount2 = stack;
}

// Puts the stored names back on the name labels, except for players whose Option1 is set. The
// flagged record is skipped in the loop and the local player is handled after it from the local
// record, and only while sitting.
void TableControllerC::RefreshSeatNames()
{
    namespace I = tablecontrollercinput;
    PlayerRegistry* registry = PlayerRegistry::GetInstance();
    for (auto& [name, player] : registry->GetPlayers())
    {
        if (!player || player->GetFlag() || player->Option1)
            continue;
        SeatView* seat = I::Need(SeatAt(seats, player->Number));
        I::SetText(seat->nameLabel.Get(), seat->storedName);
    }
    LocalPlayerInfo* local = registry->GetLocalPlayer();
    if (local->seated && !local->Option1)
    {
        SeatView* seat = I::Need(SeatAt(seats, local->Number));
        I::SetText(seat->nameLabel.Get(), seat->storedName);
    }
}

// Brings the table back to its state between rounds. All the resetting stands before the single
// yield, so it is done in one step and no frame shows a half-cleared table. The reference held in
// the coroutine keeps the controller reachable for as long as the coroutine exists.
ScriptCoroutine TableControllerC::RoundOverSequence()
{
    namespace I = tablecontrollercinput;
    ScriptRef<TableControllerC> self(this);
    // After a reveal this flag stops ShowCountdown from bringing the count-down back; clearing it
    // lets the next count-down be shown.
    cardsRevealed = false;
    roundFlag = false;
    PlayerRegistry* registry = PlayerRegistry::GetInstance();
    const char* const names[3] = { I::TCL::NameHoleCard1, I::TCL::NameHoleCard2, I::TCL::NameShowCard1 };
    for (size_t i = 0; i < seats.size(); ++i)
    {
        SeatView* seat = I::Need(seats[i]);
        I::SetText(seat->nameLabel.Get(), seat->storedName);
        for (size_t c = 0; c < 3; ++c)
        {
            I::api::GameObject* card = I::Need(seat->cards[c]);
            // The cards get back their fixed names, by position, and full scale while being
            // hidden, so that whatever a round did to either does not carry over into the next
            // deal.
            card->set_name(ScriptStringNew(names[c]).Get());
            card->get_transform()->set_localScale(I::api::Vector3(1.0f, 1.0f, 1.0f));
            card->SetActive(false);
        }
        I::SetText(I::Need(FirstChildText(I::Need(seat->labelledMarkers[0])).Get()), std::string());
        seat->labelledMarkers[0]->SetActive(false);
        seat->ResetTimer();
        I::Show(seat->winnerNode.Get(), false);
        I::Show(seat->winnerBadge.Get(), false);
        I::Show(seat->cardBacks.Get(), false);
        I::SetText(I::Need(FirstChildText(I::Need(seat->betLabel)).Get()), std::string());
        seat->betLabel->SetActive(false);
        seat->allInMark = false;
        // Set when the player sat down; from the end of this round the player counts as present
        // from the start.
        seat->joinedMidRound = false;
        seat->hasFolded = false;
        // The stack's parent returns to its place at the seat whether or not chips are on it, so
        // the next round's chips start from there. The chips themselves go back to their pools
        // through ClearChips.
        I::Need(seat->chipStack)->get_transform()->set_localPosition(I::api::Vector3(0.0f, 0.0f, 0.0f));
        ClearChips(seat->chipStack.Get());
        // Occupied seats keep their name and stack and lose only the round's display. A seat no
        // registered player holds is reset completely, and its sit button is then hidden if the
        // local player already sits, since one player takes one seat.
        if (registry->FindPlayerByNumber(int32_t(i)) != nullptr)
            continue;
        seat->ResetSeat();
        if (registry->GetLocalPlayer()->seated)
            I::Show(seat->sitButton.Get(), false);
    }
    // With Option1 cleared, RefreshSeatNames covers these players again in the next round.
    for (auto& [name, player] : registry->GetPlayers())
        if (player)
            player->Option1 = false;
    for (const ScriptRef<TableCBetSpot>& spot : betSpots)
    {
        TableCBetSpot* bet = I::Need(spot);
        // -1 marks the spot as free. Its chips are returned to their pools before the spot is
        // hidden, so a spot shown again later starts empty.
        bet->number = -1;
        I::SetText(bet->amountText.Get(), I::TCL::TextZeroAmount);
        ClearChips(bet->chipParent.Get());
        bet->get_gameObject()->SetActive(false);
    }
    roundObjects.clear();
    // The bets-placed reply activates this object again and starts the next deal.
    I::Show(I::Need(dealEffect)->get_gameObject().Get(), false);
    I::api::Debug::Log(ScriptStringNew(I::TC::LogRoundOver).Get());
    co_yield nullptr;
    (void)self;
}

void RegisterTableControllerCClass()
{
    namespace api = OrvexEngine;
    ScriptImage* image = ScriptRegisterImage(kContentAssemblyName);
    // The controller's class, once present in the image, stands for the whole registration, so
    // later calls return before adding any class, field or method a second time.
    if (ScriptClassFromName(image, "", "TableControllerC") != nullptr)
        return;
    RegisterSeatViewClasses();
    RegisterRoomController5Classes();
    const ScriptCorlibClasses& c = ScriptGetCorlibClasses();
    // The bet spot's class is registered along with the controller because SetUpSeats fetches that
    // component from the container's children.
    ScriptClass* spot = api::RegisterScriptClassOf<TableCBetSpot>(image, "", "TableCBetSpot", api::ScriptClassOf<api::MonoBehaviour>());
    ScriptAddField(spot, "number", ScriptTypeOf(c.int32), kScriptFieldPublic, GameKits::ScriptFieldOffset(&TableCBetSpot::number));
    ScriptClass* controller = api::RegisterScriptClassOf<TableControllerC>(image, "", "TableControllerC", api::ScriptClassOf<api::MonoBehaviour>());
    AddPersistentSingletonMessages<TableControllerC>(controller);
    // The names given as text are what the engine and the scene's objects call by, so they must
    // match the scene exactly. A method added to the class but not listed here cannot be reached
    // by such a name.
    ScriptAddVoidMethod<TableControllerC, &TableControllerC::Start>(controller, "Start");
    ScriptAddVoidMethod<TableControllerC, &TableControllerC::OnDestroy>(controller, "OnDestroy");
    ScriptAddVoidMethod<TableControllerC, &TableControllerC::Update>(controller, "Update");
    ScriptAddVoidMethod<TableControllerC, &TableControllerC::LateUpdate>(controller, "LateUpdate");
    ScriptAddVoidMethod<TableControllerC, &TableControllerC::SetUpSeats>(controller, "SetUpSeats");
    ScriptAddVoidMethod<TableControllerC, &TableControllerC::ToggleSound>(controller, "ToggleSound");
    ScriptAddVoidMethod<TableControllerC, &TableControllerC::SendChat>(controller, "SendChat");
    ScriptAddVoidMethod<TableControllerC, &TableControllerC::SubmitChatLine>(controller, "SubmitChatLine");
    ScriptAddVoidMethod<TableControllerC, &TableControllerC::ToggleChatInput>(controller, "ToggleChatInput");
    ScriptAddVoidMethod<TableControllerC, &TableControllerC::RequestSeat>(controller, "RequestSeat");
    ScriptAddVoidMethod<TableControllerC, &TableControllerC::RequestShowCards>(controller, "RequestShowCards");
    // Registered through the other helper because it takes an argument, the seat index, whereas
    // the methods above take none.
    api::AddScriptMethod<&TableControllerC::OnSeatClicked>(controller, "OnSeatClicked");
    RegisterTableCSceneClass();
}
} // namespace Game
