// Table A's buttons, chat and media controls, the chip throw, seat amounts and the small callbacks.
#include "Game/Tables/OlderClient/TableControllerA.h"

#include "Game/Helpers/GameUtility.h"
#include "Game/Services/CredentialStore.h"
#include "Game/Services/PlayerRegistry.h"
#include "Game/Services/SoundController.h"
#include "Game/Services/UIManager.h"
#include "Game/Tables/OlderClient/TableControllerAParts.h"
#include "Game/Tables/Effects/TableEases.h"
#include "Game/Tables/Shared/TableExits.h"
#include "Game/UIFramework/Core/GlobalSettings.h"
#include "Platform/GameKits/Pool/SpawnPool.h"
#include "Platform/GameKits/Tween/TableTween.h"
#include "Platform/MediaPlayer/MediaPlayer.h"
#include "ScriptApi/Core/Logging.h"
#include "ScriptApi/Math/Mathf.h"
#include "ScriptApi/Core/Transform.h"
#include "UI/Controls/Selectable.h"
#include "UI/EventSystem/EventData.h"
#include "UI/EventSystem/EventSystem.h"

#include <charconv>
#include <unordered_map>

namespace Game
{
namespace tablecontrollerabuttons
{
namespace api = OrvexEngine;
namespace ui = OrvexEngine::UI;
namespace es = OrvexEngine::EventSystems;
namespace AL = GameLiterals::TableA;
namespace Args = GameKits::TableTweenArgs;
using tablebsteps::Need;
using tablebsteps::SetText;
using tablebsteps::Show;

// The desktop player and the editor, where the desktop chat input is used.
constexpr int32_t kDesktopPlayer = 2;
constexpr int32_t kEditor = 0;

void Click() { SoundController::GetInstance()->PlaySound(AL::kSoundClick, false, 0.0f); }

// A field with no text string reads as an empty string, so the chat methods need a single empty
// check before they send.
std::string InputText(ui::InputField* field)
{
    ScriptRef<ScriptString> text = Need(field)->get_text();
    return text ? ScriptStringToUtf8(text.Get()) : std::string();
}

// The field is used without Need here: the chat methods put the same field through Need, directly
// or in InputText, before they clear it.
void ClearInput(ui::InputField* field) { field->set_text(ScriptStringNew("").Get()); }

// The room id is read from the client at the moment of sending, so the text goes to the room that
// is active then, not to one remembered earlier.
void SendToRoom(const std::string& text)
{
    LegacyServerClient& client = SessionManager::GetInstance()->GetClient();
    client.SendRoomMessage(text, client.GetActiveRoomId());
}

// The field takes a click and the selection, so typing goes on at once.
void Refocus(ui::InputField* field)
{
    // With no live event system there is nothing to hold the selection, and the field is left as
    // it is.
    ScriptRef<es::EventSystem> events = es::EventSystem::get_current();
    if (!IsAlive(events.Get()))
        return;
    field->OnPointerClick(es::PointerEventData::New(events.Get()).Get());
    events->SetSelectedGameObject(field->get_gameObject().Get(), es::BaseEventData::New(events.Get()).Get());
}

// The flip goes through set_isOn, so the toggle's change event still runs and the auto option is
// sent again with the new choice.
void Invert(ui::Toggle* toggle) { Need(toggle)->set_isOn(!toggle->get_isOn()); }

// Maps a button's object name to its action number, which is the name's place in the list below.
// OnTableButtonNamed switches on that number, so the list and the switch must keep the same order:
// a name put in the middle shifts the cases after it. The table is built on the first call and
// shared from then on.
const std::unordered_map<std::string, int32_t>& ButtonActions()
{
    static const std::unordered_map<std::string, int32_t> actions = [] {
        std::unordered_map<std::string, int32_t> built(11);
        const char* const names[] = { AL::ObjDialogButton,       AL::ObjSoundButton,       AL::ObjInertButton,       AL::ObjInfoCloseButton,
                                      AL::ObjDialogCloseButton,  AL::ObjDialogConfirmButton, AL::ObjDialogAltButton, AL::ObjRoomCommandButton,
                                      AL::ObjAutoOption1Button,  AL::ObjAutoOption2Button,  AL::ObjAutoOption3Button };
        // The bound is the length of the list above and has to grow with it. Should two entries
        // hold the same text, emplace keeps the first one's number.
        for (int32_t i = 0; i < 11; ++i)
            built.emplace(names[i], i);
        return built;
    }();
    return actions;
}

// The rest of a seat control's name, the prefix taken out wherever it stands, as a seat index;
// none when it is no decimal integer.
std::optional<int32_t> SeatOfControlName(std::string name)
{
    const std::string prefix = AL::ObjSeatPrefix;
    // The search starts again from the front after each removal, so a prefix formed by the joining
    // of the two remaining pieces is taken out as well.
    for (size_t at = name.find(prefix); at != std::string::npos; at = name.find(prefix))
        name.erase(at, prefix.size());
    int32_t value = 0;
    const char* end = name.data() + name.size();
    // from_chars takes a leading minus but no plus sign and no blanks, and reports a number too
    // large for int32_t as an error. The check on the end pointer refuses trailing text: "3" gives
    // 3, while "3b" stops at the b and gives none.
    const auto [ptr, error] = std::from_chars(name.data(), end, value);
    if (name.empty() || error != std::errc() || ptr != end)
        return std::nullopt;
    return value;
}

// Uncovers the picture some time after the media has started. The coroutine holds its own
// reference to the table and asks after the wait whether it is still alive, as the scene may have
// been left in those three seconds.
ScriptCoroutine RevealMedia(ScriptRef<TableControllerA> table)
{
    co_yield NewWaitForSeconds(3.0f);
    if (!IsAlive(table.Get()))
        co_return;
    // ToggleMedia and OnMediaStarted set this image to alpha 0; full white at alpha 1 shows the
    // picture in its own colours. The loading icon and the cover go in the same step, so nothing
    // is left lying over it.
    Need(table->mediaImage.Get())->set_color(api::Color(1.0f, 1.0f, 1.0f, 1.0f));
    tableaparts::ShowComponentObject(table->mediaLoadingIcon.Get(), false);
    Show(table->mediaCover.Get(), false);
}
} // namespace tablecontrollerabuttons

// The button does not say which one it is: the name is taken from the object the event system has
// selected at this moment. With no event system or no selection the press is dropped.
void TableControllerA::OnTableButton()
{
    ScriptRef<OrvexEngine::EventSystems::EventSystem> events = OrvexEngine::EventSystems::EventSystem::get_current();
    if (!IsAlive(events.Get()))
        return;
    ScriptRef<OrvexEngine::GameObject> selected = events->get_currentSelectedGameObject();
    if (!IsAlive(selected.Get()))
        return;
    OnTableButtonNamed(ScriptStringToUtf8(selected->get_name().Get()));
}

// Finds the action by the exact object name first, and treats the name as a seat control only when
// the table does not have it. A name that fits neither is logged and otherwise ignored.
void TableControllerA::OnTableButtonNamed(const std::string& name)
{
    namespace tb = tablecontrollerabuttons;
    OrvexEngine::Debug::Log(ScriptStringNew(name.c_str()).Get());
    const auto& actions = tb::ButtonActions();
    if (const auto found = actions.find(name); found != actions.end())
    {
        // The case numbers are places in the name list of ButtonActions; the default is the last
        // of them, 10.
        switch (found->second)
        {
        case 0: tb::Need(tableDialog.Get())->Open(); break;
        case 1: ToggleSound(); break;
        // A known button without an action. Being in the table, it ends here and is not tried as a
        // seat name.
        case 2: break;
        case 3:
        {
            ScriptRef<OrvexEngine::GameObject> view = OrvexEngine::GameObject::Find(ScriptStringNew(tb::AL::ObjPlayerInfoView).Get());
            ScriptRef<TableViewB> info = tb::Need(view.Get())->GetComponent<TableViewB>();
            tb::Need(info.Get())->Close();
            break;
        }
        case 4: tb::Need(tableDialog.Get())->Close(); break;
        case 5: tb::Need(tableDialog.Get())->SendAndReturn(); break;
        case 6: tb::Need(tableDialog.Get())->SendCommand(); break;
        case 7: tb::Need(roomCommandSender.Get())->SendRoomCommand(); break;
        case 8: tb::Invert(autoOption1Toggle.Get()); break;
        case 9: tb::Invert(autoOption2Toggle.Get()); break;
        default: tb::Invert(autoOption3Toggle.Get()); break;
        }
        return;
    }
    if (name.find(tb::AL::ObjSeatPrefix) == std::string::npos)
        return;
    // A name whose remainder is no number is ignored, and so is -1, the value that stands for no
    // seat in localSeatIndex. Other numbers go on to SeatOf, which raises the index error when
    // they lie outside the table.
    if (const std::optional<int32_t> seat = tb::SeatOfControlName(name); seat && *seat != -1)
        OnSeatClicked(*seat);
}

// Takes the seat's state from what is on screen: the sit button showing without the occupied
// marker means free, the marker without the button means taken. When both or neither show, the
// click does nothing beyond its sound. A free seat is only asked for here; the seat itself is
// filled when SitDown runs.
void TableControllerA::OnSeatClicked(int32_t seatIndex)
{
    namespace tb = tablecontrollerabuttons;
    tb::Click();
    SeatView* seat = SeatOf(seatIndex);
    const bool empty = tb::Need(seat->sitButton.Get())->get_activeSelf();
    const bool occupied = tb::Need(seat->occupiedMarker.Get())->get_activeSelf();
    if (empty && !occupied)
    {
        LegacyTable params;
        tableaparts::Put(params, tb::AL::KeyPlayerName, LegacyValue(PlayerRegistry::GetInstance()->GetLocalPlayer()->GetName()));
        // Seat numbers in messages start at 1 and indexes at 0, so index 0 is sent as 1. SitDown
        // takes the 1 off again.
        tableaparts::Put(params, tb::AL::KeySeatNumber, LegacyValue(seatIndex + 1));
        // The loading display stays up while the answer is awaited; SitDown for the local player
        // or OnSeatRefused takes it down.
        UIManager::GetInstance()->ShowLoading(false, true);
        tableaparts::SendJson(tb::AL::CmdTakeSeat, params);
        return;
    }
    if (!occupied || empty)
        return;
    OrvexEngine::Debug::Log(ScriptStringNew(tb::AL::LitLogSeatOccupied).Get());
    // The registry's player numbers are seat indexes counted from 0, as SitDown stores them, so no
    // 1 is added here. A seat that looks taken but has no record opens nothing.
    PlayerInfo* player = PlayerRegistry::GetInstance()->FindPlayerByNumber(seatIndex);
    if (player == nullptr)
        return;
    TableViewB* info = tb::Need(seat->infoView.Get());
    // The figures and the picture go in before the view is activated, so it does not come up with
    // the last player's details.
    info->SetSeatInfo(player->GetName(), GameUtility::FormatNumber(player->GetAmount()), tb::Need(seat->avatar.Get())->get_texture().Get());
    info->get_gameObject()->SetActive(true);
    // Puts the selection on the view's close button. Each lookup may come back empty, and the view
    // then stays open without a selected button.
    if (GlobalSettings::inputFlag)
        if (ScriptRef<OrvexEngine::GameObject> close = OrvexEngine::GameObject::Find(ScriptStringNew(tb::AL::ObjInfoCloseButton).Get()))
            if (ScriptRef<OrvexEngine::UI::Selectable> control = close->GetComponent<OrvexEngine::UI::Selectable>())
                control->Select();
}

void TableControllerA::ToggleSlidePanel()
{
    namespace tb = tablecontrollerabuttons;
    tb::Click();
    const bool wasShown = slidePanelShown;
    slidePanelShown = !slidePanelShown;
    OrvexEngine::Animator* animator = tb::Need(slidePanelAnimator.Get());
    if (wasShown)
    {
        animator->SetTrigger(ScriptStringNew(tb::AL::AnimSlidePanelHide).Get());
        // The scene's animator has no hiding clip to end hidden: the panel hides itself.
        animator->get_gameObject()->SetActive(false);
    }
    else
    {
        // The object is activated before the trigger is set, because an animator on an inactive
        // object is not running to act on it.
        animator->get_gameObject()->SetActive(true);
        animator->SetTrigger(ScriptStringNew(tb::AL::AnimSlidePanelShow).Get());
    }
}

// Flips the flag, then brings the icons, the mute and the saved preference in line with it. From
// on to off: soundOn becomes false, the on icon hides, the off icon takes the old value true and
// shows, the effects are muted and "False" is saved.
void TableControllerA::ToggleSound()
{
    namespace tb = tablecontrollerabuttons;
    const bool was = soundOn;
    soundOn = !soundOn;
    tb::Show(soundOnIcon.Get(), soundOn);
    tb::Show(soundOffIcon.Get(), was);
    SoundController::GetInstance()->SetEffectsMuted(!soundOn);
    CredentialStore::GetInstance()->SaveValue(PreferenceSlot::EffectsOn, soundOn ? "True" : "False");
}

// The flip animation plays in any case, but the picture changes only when both sprites are there.
// OnDealCards fills them, and the start of a countdown, round or deal sets showingFirstCard back
// to true, so the first flip after that goes to the second card.
void TableControllerA::FlipOwnCard()
{
    namespace tb = tablecontrollerabuttons;
    tb::Click();
    tb::Need(ownCardAnimator.Get())->SetTrigger(ScriptStringNew(tb::AL::AnimCardFlip).Get());
    if (!ownCardSprite1 || !ownCardSprite2)
        return;
    const bool wasFirst = showingFirstCard;
    showingFirstCard = !showingFirstCard;
    tb::Need(ownCardImage.Get())->set_sprite(wasFirst ? ownCardSprite2.Get() : ownCardSprite1.Get());
}

// Only sends the request; no card on the table is touched here. With no seat localSeatIndex is -1,
// and the seat is then sent as 0.
void TableControllerA::RequestRevealCards()
{
    namespace tb = tablecontrollerabuttons;
    tb::Click();
    LegacyTable params;
    tableaparts::Put(params, tb::AL::KeySeat, LegacyValue(localSeatIndex + 1));
    tableaparts::Put(params, tb::AL::KeyRevealPlayer, LegacyValue(PlayerRegistry::GetInstance()->GetLocalPlayer()->GetName()));
    tableaparts::SendJson(tb::AL::CmdRevealCards, params);
}

void TableControllerA::SendChat()
{
    namespace tb = tablecontrollerabuttons;
    const std::string text = tb::InputText(chatInput.Get());
    // On the desktop player this input sends nothing and keeps its text, since SubmitDesktopChat
    // serves that platform. The editor is not excluded, so both inputs work there.
    if (text.empty() || RunningPlatform() == tb::kDesktopPlayer)
        return;
    tb::SendToRoom(text);
    tb::ClearInput(chatInput.Get());
}

bool TableControllerA::UsesDesktopChat()
{
    namespace tb = tablecontrollerabuttons;
    const int32_t platform = RunningPlatform();
    return platform == tb::kEditor || platform == tb::kDesktopPlayer;
}

// Sends the line, empties the field and gives it the focus back, so the next line can be typed
// without a click. An empty field is left untouched.
void TableControllerA::SubmitDesktopChat()
{
    namespace tb = tablecontrollerabuttons;
    if (!UsesDesktopChat())
        return;
    const std::string text = tb::InputText(desktopChatInput.Get());
    if (text.empty())
        return;
    tb::SendToRoom(text);
    tb::ClearInput(desktopChatInput.Get());
    tb::Refocus(desktopChatInput.Get());
}

void TableControllerA::ToggleDesktopChat()
{
    namespace tb = tablecontrollerabuttons;
    if (!UsesDesktopChat())
        return;
    OrvexEngine::UI::InputField* field = tb::Need(desktopChatInput.Get());
    ScriptRef<OrvexEngine::GameObject> object = field->get_gameObject();
    if (object->get_activeSelf())
    {
        // Closing throws away text that was not sent, so the field opens empty the next time.
        tb::ClearInput(field);
        object->SetActive(false);
        return;
    }
    // The field has to be active before Refocus, as an inactive object cannot take the click and
    // the selection.
    object->SetActive(true);
    tb::Refocus(field);
}

// Sends a text given by the caller under the same platform rule as SendChat, with no input field
// read or cleared.
void TableControllerA::SendChatText(const std::string& text)
{
    namespace tb = tablecontrollerabuttons;
    if (text.empty() || RunningPlatform() == tb::kDesktopPlayer)
        return;
    tb::SendToRoom(text);
}

// Switches the media on or off. Switching on does not show the picture yet: the cover and the
// loading icon stay until RevealMedia takes them away, three seconds after OnMediaStarted.
void TableControllerA::ToggleMedia()
{
    namespace tb = tablecontrollerabuttons;
    const bool was = mediaOn;
    mediaOn = !mediaOn;
    mediaplayer::MediaPlayer* player = tb::Need(mediaPlayer.Get());
    if (was)
    {
        player->Stop();
        tableaparts::ShowComponentObject(mediaLoadingIcon.Get(), false);
        tb::SetText(mediaButtonLabel.Get(), tb::AL::LitMediaOffLabel);
        tb::Need(mediaImage.Get())->set_color(OrvexEngine::Color(0.0f, 0.0f, 0.0f, 0.0f));
    }
    else
    {
        player->Play();
        mediaStartPending = true;
        tableaparts::ShowComponentObject(mediaLoadingIcon.Get(), true);
        tb::SetText(mediaButtonLabel.Get(), tb::AL::LitMediaOnLabel);
    }
    // Needed in both directions: after a stop it covers the emptied image, after a start it hides
    // the image until the reveal.
    tb::Show(mediaCover.Get(), true);
}

// Playback having started is not yet enough to show the picture: the image is kept transparent and
// RevealMedia uncovers it after its wait.
void TableControllerA::OnMediaStarted()
{
    namespace tb = tablecontrollerabuttons;
    tb::Need(mediaImage.Get())->set_color(OrvexEngine::Color(0.0f, 0.0f, 0.0f, 0.0f));
    StartCoroutine(tb::RevealMedia(ScriptRef<TableControllerA>(this)));
}

// One tick of the repeating call that OnCountdownStart sets up and OnCountdownEnd cancels. Besides
// counting down, it opens the betting panel for a seated local player whenever it finds it closed.
void TableControllerA::CountdownTick()
{
    namespace tb = tablecontrollerabuttons;
    // The count stops at 0: from 1 it goes to 0, and further ticks write 0 again.
    if (countdownSeconds >= 1)
        --countdownSeconds;
    tb::SetText(countdownText.Get(), std::to_string(countdownSeconds));
    LocalPlayerInfo* local = PlayerRegistry::GetInstance()->GetLocalPlayer();
    if (localSeatIndex == -1 || !local->seated)
        return;
    UIManager* manager = UIManager::GetInstance();
    // The tick comes back every second, so an open panel must be left alone and not opened over
    // again.
    if (!manager->IsPanelOpen(tb::AL::kBettingPanel))
        manager->OpenPanel(tb::AL::kBettingPanel, nullptr);
}

void TableControllerA::ResendAutoOption()
{
    // Set while SendAutoOption runs; a change event caused by its own switching off of the toggles
    // ends here.
    if (sendingAutoOption)
        return;
    // SendAutoOption reads the local player's seat through SeatOf, which raises an error for -1,
    // so both the flag and the index are checked first.
    if (PlayerRegistry::GetInstance()->GetLocalPlayer()->seated && localSeatIndex != -1)
        SendAutoOption();
}

// ---- Chips and callbacks ----
ScriptCoroutine TableControllerA::ThrowChips(ScriptRef<OrvexEngine::Transform> parent, float x, float y, float z)
{
    namespace tb = tablecontrollerabuttons;
    (void)z; // kept with the throw, never read
    // The coroutine runs on over several frames and keeps its own reference to the table, so it
    // can ask on each pass whether table and target are still alive.
    ScriptRef<TableControllerA> self(this);
    // Five chips leave 0.02 seconds apart, the last about 0.08 seconds after the first, so several
    // are in the air at once.
    for (int32_t count = 0; count < 5; ++count)
    {
        if (!IsAlive(self.Get()) || !IsAlive(parent.Get()))
            co_return;
        GameKits::SpawnPool* pool = GameKits::PoolRegistry::Get(tb::AL::LitTablePool);
        // A chip from the pool may have been used before, so parent, position, scale, picture and
        // active state are all set anew for this throw.
        ScriptRef<OrvexEngine::Transform> chip = pool->Spawn(tb::Need(self->chipPrefab.Get())->get_transform().Get());
        chip->SetParent(parent.Get(), true);
        chip->set_localPosition(OrvexEngine::Vector3(0.0f, 0.0f, 0.0f));
        chip->set_localScale(OrvexEngine::Vector3(1.0f, 1.0f, 1.0f));
        // The chip borrows its look from a randomly chosen child of chipSprites: that child's
        // sprite is put on the chip's own image.
        const int32_t face = OrvexEngine::Random::Range(0, 3);
        ScriptRef<OrvexEngine::UI::Image> faceImage =
            tb::Need(self->chipSprites.Get())->get_transform()->GetChild(face)->get_gameObject()->GetComponent<OrvexEngine::UI::Image>();
        ScriptRef<OrvexEngine::UI::Image> chipImage = chip->get_gameObject()->GetComponent<OrvexEngine::UI::Image>();
        tb::Need(chipImage.Get())->set_sprite(tb::Need(faceImage.Get())->get_sprite().Get());
        chip->get_gameObject()->SetActive(true);

        const OrvexEngine::Vector3 p = parent->get_localPosition();
        const int32_t scatterX = OrvexEngine::Random::Range(-45, 45);
        const int32_t scatterY = OrvexEngine::Random::Range(-45, 45);
        // x and y are given in the space the parent itself stands in, but the chip moves in the
        // parent's space, so the parent's position is taken off. With x 300, the parent at 100 and
        // a scatter of 20 the chip flies to 220. The scatter keeps the five chips from landing on
        // one spot.
        const OrvexEngine::Vector3 target(x - p.x + float(scatterX), y - p.y + float(scatterY), 0.0f);
        GameKits::TweenArgs args;
        args.Set(tb::Args::kLocal, GameKits::BoxBool(true).Get());
        args.Set(tb::Args::kPosition, GameKits::BoxVector3(target).Get());
        args.Set(tb::Args::kDuration, GameKits::BoxFloat(0.75f).Get());
        args.Set(tb::Args::kEase, GameKits::BoxEase(TableEase(14)).Get());
        // When the move ends, the named method is called on the table's object with the chip as
        // its argument, which is how a landed chip gets back to the pool.
        args.Set(tb::Args::kOnComplete, GameKits::BoxText(tb::AL::LitDespawnChipMethod).Get());
        args.Set(tb::Args::kOnCompleteTarget, self->get_gameObject().Get());
        args.Set(tb::Args::kOnCompleteArgument, chip->get_gameObject().Get());
        GameKits::TableTweenMoveTo(chip->get_gameObject().Get(), args);
        co_yield NewWaitForSeconds(0.02f);
    }
}

// Hands the chip back to the same pool ThrowChips took it from, by its transform, as it was
// spawned.
void TableControllerA::DespawnChip(OrvexEngine::GameObject* chip)
{
    GameKits::PoolRegistry::Get(GameLiterals::TableA::LitTablePool)->Despawn(tablebsteps::Need(chip)->get_transform().Get());
}

// Counts the seat's bet and stack from the figures on screen to the new ones and stores the stack
// in the player's record. Returns that record, or null when nobody is registered at the seat; the
// labels are updated all the same.
PlayerInfo* TableControllerA::UpdateSeatAmounts(int32_t seatIndex, double bet, double stack)
{
    namespace tb = tablecontrollerabuttons;
    SeatView* seat = SeatOf(seatIndex);
    OrvexEngine::UI::Text* betText = tableaparts::ChildText(seat->betLabel.Get());
    // An empty label gets the empty amount first, so that ParseNumber has a figure to start from.
    if (tablebsteps::TextOf(betText).empty())
        tb::SetText(betText, tb::AL::LitEmptyAmount);
    const double shownBet = GameUtility::ParseNumber(tablebsteps::TextOf(betText));
    if (bet != 0.0)
    {
        tb::Show(seat->betLabel.Get(), true);
        // The count starts at the figure on screen: a label reading 50 with a bet of 200 runs from
        // 50 up to 200.
        GameUtility::TweenNumber(betText, shownBet, bet);
    }
    else
    {
        // A bet of 0 means no bet on the table: the label is reset and hidden, and the chips go
        // back to the pool without a count.
        tb::SetText(betText, tb::AL::LitEmptyAmount);
        tb::Show(seat->betLabel.Get(), false);
        ClearChips(seat->chipStack.Get());
    }
    OrvexEngine::UI::Text* stackText = tb::Need(seat->amountLabel.Get());
    if (tablebsteps::TextOf(stackText).empty())
        tb::SetText(stackText, tb::AL::LitEmptyAmount);
    GameUtility::TweenNumber(stackText, GameUtility::ParseNumber(tablebsteps::TextOf(stackText)), stack);
    PlayerInfo* player = PlayerRegistry::GetInstance()->FindPlayerByNumber(seatIndex);
    // The record takes the final stack at once, while the label is still counting towards it.
    if (player != nullptr)
        player->SetAmount2(stack);
    return player;
}

// Writes the stored names back over whatever the name labels show, cut to the label's length.
// Players with GetOption1 set keep their present label.
void TableControllerA::RefreshSeatNames()
{
    namespace tb = tablecontrollerabuttons;
    for (auto& [name, player] : PlayerRegistry::GetInstance()->GetPlayers())
    {
        // A player with GetFlag set is left out of the loop; the local player is dealt with by
        // itself below.
        if (player->GetFlag() || player->GetOption1())
            continue;
        SeatView* seat = SeatOf(player->GetNumber());
        tb::SetText(seat->nameLabel.Get(), GameUtility::TruncateText(seat->storedName, tb::AL::kNameLength));
    }
    LocalPlayerInfo* local = PlayerRegistry::GetInstance()->GetLocalPlayer();
    // Without a seat the local player's number is -1, which SeatOf would answer with an index
    // error, so seated is asked first.
    if (local->seated && !local->GetOption1())
    {
        SeatView* seat = SeatOf(local->GetNumber());
        tb::SetText(seat->nameLabel.Get(), GameUtility::TruncateText(seat->storedName, tb::AL::kNameLength));
    }
}

void TableControllerA::OnAvatarLoaded(int32_t seatIndex, OrvexEngine::Texture* texture)
{
    // A picture that did not arrive or is already gone leaves the seat's present avatar in place.
    if (!IsAlive(texture))
        return;
    OrvexEngine::UI::RawImage* avatar = tablebsteps::Need(SeatOf(seatIndex)->avatar.Get());
    if (ScriptRef<OrvexEngine::Animator> waiting = avatar->get_gameObject()->GetComponent<OrvexEngine::Animator>())
    {
        // The animator is stopped before the rotation is put straight; left running, it could turn
        // the avatar again, and the new picture would stand askew.
        waiting->set_enabled(false);
        avatar->get_transform()->set_rotation(OrvexEngine::Quaternion::get_identity());
    }
    avatar->set_texture(texture);
}

// One step of the fade begun in OnWinnerBanner, which passes in the current alpha. The banner and
// its text are separate graphics, so the alpha is set on both, with the rest of each colour kept.
void TableControllerA::OnBannerFade(OrvexEngine::UI::Graphic* winnerText, float alpha)
{
    OrvexEngine::GameObject* banner = tablebsteps::Need(winnerBanner.Get());
    ScriptRef<OrvexEngine::UI::Graphic> graphic = banner->GetComponent<OrvexEngine::UI::Graphic>();
    OrvexEngine::Color colour = tablebsteps::Need(graphic.Get())->get_color();
    colour.a = alpha;
    graphic->set_color(colour);
    OrvexEngine::Color textColour = tablebsteps::Need(winnerText)->get_color();
    textColour.a = alpha;
    winnerText->set_color(textColour);
    // The fade counts as finished a little before 0: at 0.06 it goes on, at 0.04 the tweens on the
    // banner are stopped and it is hidden. Stopping them first keeps a late step from working on
    // the hidden banner.
    if (alpha <= 0.05f)
    {
        GameKits::TableTweenStop(banner);
        GameKits::KillTweensOf(banner);
        banner->SetActive(false);
    }
}
} // namespace Game
