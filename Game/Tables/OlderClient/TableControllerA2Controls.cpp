// Table A2's controls: the automatic top-up and its labels, the buy-in panel's close, the raise
// test, the table menu, chat, the sound and media switches with the media caption, avatars, the
// fold's cards thrown to the muck, the seats' turn frames and the local player's own cards.
#include "Game/Tables/OlderClient/TableControllerA2.h"

#include "Game/Helpers/GameUtility.h"
#include "Game/Literals/OlderTablesLiterals.h"
#include "Game/Network/GameErrors.h"
#include "Game/Services/CredentialStore.h"
#include "Game/Services/PlayerRegistry.h"
#include "Game/Services/SessionManager.h"
#include "Game/Services/SoundController.h"
#include "Game/Services/UIManager.h"
#include "Game/Tables/OlderClient/TableControllerA2Parts.h"
#include "Game/Rooms/Room5/RoomController5.h"
#include "Game/UIFramework/Core/GlobalSettings.h"
#include "Platform/GameKits/Pool/SpawnPool.h"
#include "Platform/GameKits/Tween/SequenceKit.h"
#include "Platform/MediaPlayer/MediaPlayer.h"
#include "ScriptApi/Animation/Animator.h"
#include "ScriptApi/Core/Transform.h"
#include "ServerClient/Legacy/LegacyServerClient.h"
#include "UI/Controls/InputField.h"
#include "UI/Controls/Selectable.h"

#include <cmath>

namespace Game
{
namespace api = OrvexEngine;
namespace ui = OrvexEngine::UI;
namespace A2L = GameLiterals::TableA2;
namespace TCL = GameLiterals::TableControllers;

namespace tablecontrollera2controls
{
// Checks that the object still lives before handing out its raw pointer, so a destroyed object
// fails here with the null-reference error and not at some later use. The pointer is meant for use
// at once: after a coroutine's wait it has to be asked for again, as FoldCardsAway does on each
// round.
template <typename T>
T* Need(const ScriptRef<T>& ref)
{
    if (!IsAlive(ref.Get()))
        RaiseNullReferenceError();
    return ref.Get();
}

void Click() { SoundController::GetInstance()->PlaySound(A2L::kSoundClick, false, 0.0f); }

// Looks the label up by its child name under the toggle. A missing child and a child without a
// text both raise, so callers use the result without a check of their own.
ui::Text* ToggleLabel(ui::Toggle* toggle)
{
    ScriptRef<api::Transform> child = toggle->get_transform()->Find(ScriptStringNew(A2L::ObjToggleLabel).Get());
    if (!child)
        RaiseNullReferenceError();
    ScriptRef<ui::Text> text = child->GetComponent<ui::Text>();
    if (!text)
        RaiseNullReferenceError();
    return text.Get();
}

// The three top-up amounts' toggles, first to third.
std::array<ui::Toggle*, 3> TopUpToggles(const TableControllerA2& table)
{
    // All three toggles are checked while the array is built, so one missing toggle raises before
    // a caller has changed any of them.
    return { Need(table.buyInOption1Toggle), Need(table.buyInOption2Toggle), Need(table.buyInOption3Toggle) };
}

void SwitchTopUpsOff(const TableControllerA2& table)
{
    const std::array<ui::Toggle*, 3> toggles = TopUpToggles(table);
    for (int32_t i = 2; i >= 0; --i)
        toggles[size_t(i)]->set_isOn(false);
}

void SendTableRequest(const char* command, LegacyTable params)
{
    SessionManager* session = SessionManager::GetInstance();
    session->GetClient().SendExtensionMessage(session->ExtensionName, command, params, A2L::LitFormatDataObject);
}

// Appends without looking for the key first: a key put twice would stand in the table twice, and
// the entries keep the order of the calls.
void Put(LegacyTable& params, const char* key, LegacyValue value) { params.emplace_back(LegacyKey(std::string(key)), std::move(value)); }

// A missing child raises, while a child that has no selectable control is passed over and the
// focus stays where it was.
void SelectChild(api::Transform* parent, const char* name)
{
    ScriptRef<api::Transform> target = parent->Find(ScriptStringNew(name).Get());
    if (!target)
        RaiseNullReferenceError();
    if (ScriptRef<ui::Selectable> control = target->GetComponent<ui::Selectable>())
        control->Select();
}

// The number of characters of a UTF-8 text (continuation bytes are not counted).
size_t CharacterCount(const std::string& text)
{
    size_t count = 0;
    // A continuation byte has the form 10xxxxxx, so masking with 0xC0 leaves 0x80. The two bytes
    // 0xC3 0xA9 of one accented letter therefore count once: 0xC3 is counted and 0xA9 is not.
    for (unsigned char c : text)
        if ((c & 0xC0) != 0x80)
            ++count;
    return count;
}

// Whether the text holds a rich-text tag: a '<' later closed by '>' (the seat's bubble would
// draw it as markup, not as the words typed).
bool HoldsMarkup(const std::string& text)
{
    // Testing from the first '<' is enough, because a '>' that closes a later '<' also stands
    // after the first one. "a > b" and "a < b" pass, while "<b>" and also "1 < 2 > 0" count as
    // markup.
    const size_t open = text.find('<');
    return open != std::string::npos && text.find('>', open) != std::string::npos;
}
} // namespace tablecontrollera2controls

// Reads the choice from the toggles, checks its amount and sends it to the server. With no toggle
// on, the request still goes out, carrying 0 for the switch and 0 for the amount; a refused amount
// sends nothing.
void TableControllerA2::SendAutoTopUp()
{
    namespace C = tablecontrollera2controls;
    const std::array<ui::Toggle*, 3> toggles = C::TopUpToggles(*this);
    // The three tests are joined before the ?: applies, so any toggle that is on gives 1. The
    // field is a number because it is sent as it stands under KeyTopUpOn.
    autoTopUpOn = toggles[0]->get_isOn() || toggles[1]->get_isOn() || toggles[2]->get_isOn() ? 1 : 0;
    double amount = 0.0;
    if (autoTopUpOn == 1)
    {
        // The first toggle that is on wins. The third needs no test of its own: autoTopUpOn is 1,
        // so with the first two off it must be the one that is on.
        ui::Toggle* chosen = toggles[0]->get_isOn() ? toggles[0] : toggles[1]->get_isOn() ? toggles[1] : toggles[2];
        amount = GameUtility::ParseNumber(tablea2::ReadText(C::ToggleLabel(chosen)));
        // The top-up brings the stack up to the amount between hands: what it adds comes from
        // the balance, and no stack goes past the table's top buy-in.
        LocalPlayerInfo* local = PlayerRegistry::GetInstance()->GetLocalPlayer();
        // The stack is read from the seat's label, so localSeatIndex must be a real seat here; a
        // number outside the seats raises.
        const double stack = tablea2::ShownAmount(tablea2::Seat(*this, localSeatIndex)->amountLabel.Get());
        // A topBuyIn of zero or less sets no upper limit, and an amount equal to the limit is
        // still allowed.
        const bool overTop = topBuyIn > 0.0 && amount > topBuyIn;
        // Only the difference has to come from the balance: an amount of 500 over a stack of 300
        // needs 200, so a balance of 150 refuses it and one of 200 allows it.
        const bool overBalance = amount - stack > local->GetAmount();
        // Written as a negated comparison so that an amount that is not a number is refused as
        // well as zero and negative ones.
        if (!(amount > 0.0) || overTop || overBalance)
        {
            // A refused choice leaves all three toggles off and the switch at 0, so the panel does
            // not go on showing a choice that was not sent.
            C::SwitchTopUpsOff(*this);
            autoTopUpOn = 0;
            return;
        }
    }
    LegacyTable params;
    C::Put(params, A2L::KeyCommand, LegacyValue(TCL::CmdAutoTopUp));
    C::Put(params, A2L::KeyActionCode, LegacyValue(TCL::ActionAutoTopUp));
    C::Put(params, TCL::KeyTopUpOn, LegacyValue(autoTopUpOn));
    C::Put(params, TCL::KeyTopUpAmount, LegacyValue(amount));
    C::Put(params, A2L::KeyTableRef, LegacyValue(SessionManager::GetInstance()->GetSetting(1)));
    C::SendTableRequest(TCL::CmdAutoTopUp, std::move(params));
}

void TableControllerA2::UpdateTopUpLabels()
{
    namespace C = tablecontrollera2controls;
    // Every label gets the resting colour first and then one gets the chosen colour, so the label
    // of an earlier choice never stays lit.
    const std::array<ui::Toggle*, 3> toggles = C::TopUpToggles(*this);
    for (ui::Toggle* toggle : toggles)
        C::ToggleLabel(toggle)->set_color(api::Color{ 115.0f / 255.0f, 101.0f / 255.0f, 173.0f / 255.0f, 1.0f });
    // Stops at the first toggle that is on, the same order in which SendAutoTopUp picks its
    // amount, so the lit label is the one whose amount would be sent even if two toggles were on.
    for (ui::Toggle* toggle : toggles)
        if (toggle->get_isOn())
        {
            C::ToggleLabel(toggle)->set_color(api::Color{ 181.0f / 255.0f, 231.0f / 255.0f, 247.0f / 255.0f, 1.0f });
            break;
        }
}

// The result is true whenever the method returns: a missing toggle or charge text raises and gives
// no false.
bool TableControllerA2::ClearTopUpToggles()
{
    namespace C = tablecontrollera2controls;
    C::SwitchTopUpsOff(*this);
    C::Need(chargeText)->get_gameObject()->SetActive(false);
    return true;
}

bool TableControllerA2::CloseBuyInPanel()
{
    namespace C = tablecontrollera2controls;
    // The balance prompt's buy-in is the UI manager's panel 1; the table's own top-up choices
    // are not touched here.
    UIManager::GetInstance()->ClosePanel(A2L::kBuyInPanel, nullptr);
    // The focus moves only while the global input flag is set, and menuRoot is checked only then,
    // so with the flag clear the panel closes without needing the menu root.
    if (GlobalSettings::inputFlag)
        C::SelectChild(C::Need(menuRoot)->get_transform().Get(), TCL::ChildFocusTargetB);
    return true;
}

// Hides the table's own buyInPanel object, which is separate from the UI manager's panel that
// CloseBuyInPanel closes.
void TableControllerA2::CloseTopUpPanel()
{
    tablecontrollera2controls::Click();
    tablea2::ShowObject(buyInPanel.Get(), false);
}

// Three tests have to pass in turn: another player is left who has neither folded nor gone all-in,
// a raise amount is on offer, and some player holds a stack and did not join in mid-round.
bool TableControllerA2::CanRaise()
{
    PlayerRegistry* registry = PlayerRegistry::GetInstance();
    bool someoneToRaise = false;
    // GetOption1 is the fold mark that OnFold sets, and allInMark is set by OnAllIn. The seat is
    // asked for last, so entries ruled out by the first two tests never reach the seat lookup,
    // which raises on a number outside the seats.
    for (const auto& [name, player] : registry->GetPlayers())
        if (!player->GetFlag() && !player->GetOption1() && !tablea2::Seat(*this, player->GetNumber())->allInMark)
        {
            someoneToRaise = true;
            break;
        }
    if (!someoneToRaise)
        return false;
    // Both limits must be zero or less to refuse: a minimum of 0 with a maximum of 200 still goes
    // on to the last test.
    if (minRaise <= 0.0 && maxRaise <= 0.0)
        return false;
    // GetAmount2 is the stack that UpdateSeatAmounts stores in the registry, so this test does not
    // depend on what the seat's label shows at the moment.
    for (const auto& [name, player] : registry->GetPlayers())
        if (!player->GetFlag() && player->GetAmount2() > 0.0 && !tablea2::Seat(*this, player->GetNumber())->joinedMidRound)
            return true;
    return false;
}

void TableControllerA2::ToggleMenu()
{
    namespace C = tablecontrollera2controls;
    C::Click();
    const bool wasOpen = menuOpen;
    menuOpen = !menuOpen;
    api::Animator* animator = C::Need(menuAnimator);
    if (wasOpen)
    {
        animator->SetTrigger(ScriptStringNew(A2L::TriggerMenuClose).Get());
        // The menu's animator has no closing clip to end hidden: the menu hides itself.
        animator->get_gameObject()->SetActive(false);
    }
    else
    {
        // The object is made active before the trigger is set, so that the animator is running
        // when the trigger reaches it.
        animator->get_gameObject()->SetActive(true);
        animator->SetTrigger(ScriptStringNew(A2L::TriggerMenuOpen).Get());
    }
}

// The limit counts characters and not bytes, so accented text is allowed the same length as plain
// text. A line is taken whole or refused whole; nothing is cut or replaced.
bool TableControllerA2::ChatLineAccepted(const std::string& text)
{
    namespace C = tablecontrollera2controls;
    return !text.empty() && C::CharacterCount(text) <= kChatLength && !C::HoldsMarkup(text);
}

void TableControllerA2::SendChatFromInput()
{
    namespace C = tablecontrollera2controls;
    ui::InputField* input = C::Need(chatInput);
    ScriptRef<ScriptString> value = input->get_text();
    // An input without a text object counts as empty, and ChatLineAccepted then refuses it.
    const std::string text = value ? ScriptStringToUtf8(value.Get()) : std::string();
    // The input is cleared only after the line was passed on, so a refused line stays there for
    // the player to change.
    if (SendChatText(text))
        input->set_text(ScriptStringNew("").Get());
}

bool TableControllerA2::SendChatText(const std::string& text)
{
    // On platform 2 every line is refused whatever its text, and the caller sees the same false as
    // for a bad line.
    if (!ChatLineAccepted(text) || RunningPlatform() == 2)
        return false;
    LegacyServerClient& client = SessionManager::GetInstance()->GetClient();
    // The line goes to the room that is active at this moment. The true that follows means it was
    // handed to the client, not that the server has accepted it.
    client.SendRoomMessage(text, client.GetActiveRoomId());
    return true;
}

void TableControllerA2::ToggleSound()
{
    // Holds the state before the switch: the "on" icon is shown when the sound was off, and the
    // "off" icon when it was on.
    const bool was = soundOn;
    soundOn = !soundOn;
    tablea2::ShowObject(soundOnIcon.Get(), !was);
    tablea2::ShowObject(soundOffIcon.Get(), was);
    // The controller is told the opposite sense: soundOn true means effects are not muted.
    SoundController::GetInstance()->SetEffectsMuted(!soundOn);
    CredentialStore::GetInstance()->SaveValue(PreferenceSlot::EffectsOn, soundOn ? "True" : "False");
}

// Switching on is done in two stages: this method starts the player and shows the caption, and the
// first frame then lets OnMediaFrame start the caption's timeout.
void TableControllerA2::ToggleMedia()
{
    namespace C = tablecontrollera2controls;
    const bool was = mediaOn;
    mediaOn = !mediaOn;
    mediaplayer::MediaPlayer* player = C::Need(mediaPlayer);
    if (was)
    {
        player->Stop();
        tablea2::ShowComponent(mediaLabelHolder.Get(), false);
        tablea2::WriteText(mediaLabel.Get(), A2L::TextMediaOff);
        // Zero alpha makes the picture fully transparent, so the last frame does not stay on the
        // table after the stop.
        C::Need(mediaImage)->set_color(api::Color{ 0.0f, 0.0f, 0.0f, 0.0f });
    }
    else
    {
        player->Play();
        // Arms OnMediaFrame for one frame. Without it the caption would stay up, since nothing
        // else in the frame handler starts the timeout.
        mediaStartPending = true;
        tablea2::ShowComponent(mediaLabelHolder.Get(), true);
        tablea2::WriteText(mediaLabel.Get(), A2L::TextMediaOn);
    }
    tablea2::ShowObject(mediaFrame.Get(), true);
}

void TableControllerA2::OnMediaEvent()
{
    // The stream's events can outlive it: a table whose stream or surface is gone has nothing
    // to clear or to time out.
    if (!IsAlive(mediaPlayer.Get()) || !IsAlive(mediaImage.Get()))
        return;
    // Keeps the picture transparent until RunMediaCaptionTimeout sets it to opaque white after
    // three seconds.
    mediaImage->set_color(api::Color{ 0.0f, 0.0f, 0.0f, 0.0f });
    StartCoroutine(RunMediaCaptionTimeout());
}

void TableControllerA2::OnMediaFrame()
{
    if (!mediaStartPending)
        return;
    // Cleared before the event is handled, so later frames return at once and do not each start
    // another timeout.
    mediaStartPending = false;
    OnMediaEvent();
}

ScriptCoroutine TableControllerA2::RunMediaCaptionTimeout()
{
    // The reference lives in the coroutine and is what gets tested after the wait: the table may
    // be destroyed in those three seconds, and its members must not be touched then.
    ScriptRef<TableControllerA2> self(this);
    co_yield NewWaitForSeconds(3.0f);
    if (!IsAlive(self.Get()))
        co_return;
    // White at full alpha leaves the picture's own colours unchanged and undoes the transparent
    // tint that OnMediaEvent set.
    tablecontrollera2controls::Need(self->mediaImage)->set_color(api::Color{ 1.0f, 1.0f, 1.0f, 1.0f });
    tablea2::ShowComponent(self->mediaLabelHolder.Get(), false);
    tablea2::ShowObject(self->mediaFrame.Get(), false);
}

void TableControllerA2::OnAvatarLoaded(int32_t seat, OrvexEngine::Texture* texture)
{
    // A picture that failed to load or is already destroyed changes nothing: the seat keeps its
    // present avatar, and its animator keeps running.
    if (!IsAlive(texture))
        return;
    ui::RawImage* avatar = tablecontrollera2controls::Need(tablea2::Seat(*this, seat)->avatar);
    if (ScriptRef<api::Animator> spinner = avatar->get_gameObject()->GetComponent<api::Animator>())
    {
        // The animator is switched off before the rotation is reset. In the other order it could
        // turn the avatar again, and the picture would stay tilted at whatever angle it had
        // reached.
        spinner->set_enabled(false);
        avatar->get_transform()->set_rotation(api::Quaternion::get_identity());
    }
    avatar->set_texture(texture);
}

// Flies two pooled card backs from the seat to the muck, while OnFold hides the seat's real cards
// itself. The caller must have checked muckPoint and cardBackPrefab, because a missing one raises
// here.
ScriptCoroutine TableControllerA2::FoldCardsAway(int32_t seatIndex)
{
    namespace C = tablecontrollera2controls;
    ScriptRef<TableControllerA2> self(this);
    const api::Vector3 target = C::Need(muckPoint)->get_transform()->get_position();
    for (int32_t c = 0; c < 2; ++c)
    {
        // The table can be destroyed during the wait of the round before, so it is tested again,
        // and the seat and the pool are looked up anew on each round.
        if (!IsAlive(self.Get()))
            co_return;
        SeatView* seat = tablea2::Seat(*self, seatIndex);
        GameKits::SpawnPool* pool = GameKits::PoolRegistry::Get(A2L::LitChipPool);
        ScriptRef<api::Transform> card = pool->Spawn(C::Need(self->cardBackPrefab)->get_transform().Get());
        // The parent is set first because the scale and the local position that follow are
        // measured against it.
        card->SetParent(C::Need(seat->occupiedMarker)->get_transform().Get(), true);
        card->set_localScale(api::Vector3{ 1.0f, 1.0f, 1.0f });
        card->set_localPosition(C::Need(seat->cardBacks)->get_transform()->get_localPosition());
        card->get_gameObject()->SetActive(true);
        // The card turns along its flight.
        const api::Vector3 at = card->get_localPosition();
        // The difference is taken so that its x is never above zero. An arc cosine gives 0 to 180
        // degrees without telling left from right, and with the side fixed one angle is enough.
        const api::Vector3 direction = at.x > target.x ? api::Vector3{ target.x - at.x, target.y - at.y, target.z - at.z }
                                                       : api::Vector3{ at.x - target.x, at.y - target.y, at.z - target.z };
        const float length = std::sqrt(direction.x * direction.x + direction.y * direction.y + direction.z * direction.z);
        // The angle from the upward axis in degrees, 57.29578 being 180 divided by pi. A direction
        // of (-3, 4, 0) has length 5, so 4 / 5 = 0.8 gives about 36.9 degrees. A zero length gives
        // 0 and avoids the division, and the clamp keeps rounding from leaving the arc cosine's
        // range.
        const float angle = length > 0.0f ? std::acos(std::clamp(direction.y / length, -1.0f, 1.0f)) * 57.29578f : 0.0f;
        card->set_rotation(api::Quaternion::Euler(0.0f, 0.0f, angle));
        ScriptRef<api::Transform> flying = card;
        // The landing step captures only the card, not the table, so the card can go back to the
        // pool even if the table is gone by then.
        GameKits::TweenMove(card.Get(), target, 0.4f)->OnComplete([flying] {
            if (!IsAlive(flying.Get()))
                return;
            GameKits::SpawnPool* cards = GameKits::PoolRegistry::Get(A2L::LitChipPool);
            // The card leaves the seat's marker before it is given back, so a pooled card does not
            // stay attached to a seat. The IsSpawned test keeps a card that was already taken back
            // from being returned twice.
            flying->SetParent(cards->get_transform().Get(), true);
            if (cards->IsSpawned(flying.Get()))
                cards->Despawn(flying.Get());
        });
        // Shorter than the flight of 0.4 seconds, so the cards overlap: the second leaves at about
        // 0.1 and lands at about 0.5 seconds.
        co_yield NewWaitForSeconds(0.1f);
    }
    co_yield ScriptRef<ScriptObject>();
}

// Gives every frame its look afresh, so the seat that acted before needs no separate reset. A
// number that matches no seat, such as the -1 from OnShowdown, turns them all idle.
void TableControllerA2::ShowTurnFrames(int32_t actingSeat)
{
    namespace C = tablecontrollera2controls;
    const int32_t local = PlayerRegistry::GetInstance()->GetLocalPlayer()->GetNumber();
    for (size_t i = 0; i < seatFrames.size(); ++i)
    {
        ui::Image* frame = C::Need(seatFrames[i]);
        api::Sprite* look = nullptr;
        if (int32_t(i) != actingSeat)
            look = C::Need(idleFrame)->get_sprite().Get();
        else if (actingSeat == local)
            look = C::Need(ownTurnFrame)->get_sprite().Get();
        else
            look = otherTurnFrame.Get();
        frame->set_sprite(look);
    }
    // The look and the visibility are separate: the loop above only picks sprites, and this call
    // decides which frames are drawn at all.
    tablea2::ShowSeatFrames(*this);
}

void tablea2::EndTurnLook(TableControllerA2& table, int32_t seat)
{
    // Unlike most steps here, this one returns quietly on a bad seat number or a missing frame, so
    // the answer handlers that call it can go on.
    if (seat < 0 || size_t(seat) >= table.seatFrames.size())
        return;
    ui::Image* frame = table.seatFrames[size_t(seat)].Get();
    if (!IsAlive(frame) || !IsAlive(table.idleFrame.Get()))
        return;
    // The turn look is recognised by the sprite itself, not by a stored state. It therefore has to
    // come from the same two fields that ShowTurnFrames uses; any other sprite is left alone.
    api::Sprite* look = frame->get_sprite().Get();
    const bool ownTurn = IsAlive(table.ownTurnFrame.Get()) && look == table.ownTurnFrame->get_sprite().Get();
    if (ownTurn || look == table.otherTurnFrame.Get())
        frame->set_sprite(table.idleFrame->get_sprite().Get());
}

void tablea2::ShowSeatFrames(TableControllerA2& table)
{
    namespace C = tablecontrollera2controls;
    // Stops at the shorter of the two lists, so a table with fewer frames than seats is allowed.
    for (size_t i = 0; i < table.seatFrames.size() && i < table.seatViews.size(); ++i)
    {
        SeatView* seat = tablea2::Seat(table, int32_t(i));
        // A missing marker or sit button simply counts as not shown, whereas a missing frame
        // raises below.
        const bool taken = IsAlive(seat->occupiedMarker.Get()) && seat->occupiedMarker->get_activeSelf();
        const bool free = IsAlive(seat->sitButton.Get()) && seat->sitButton->get_activeSelf();
        C::Need(table.seatFrames[i])->set_enabled(taken || free);
    }
}

// Turns the seat's own pair face up and hides its backs. Both steps belong together, or the seat
// would show its cards twice.
void TableControllerA2::ShowOwnCards(int32_t number)
{
    SeatView* seat = tablea2::Seat(*this, number);
    tablea2::ShowObject(seat->cards[0].Get(), true);
    tablea2::ShowObject(seat->cards[1].Get(), true);
    tablea2::ShowObject(seat->cardBacks.Get(), false);
    // The others still in the hand hold theirs face down.
    for (const auto& [name, player] : PlayerRegistry::GetInstance()->GetPlayers())
    {
        const int32_t other = player->GetNumber();
        // Folded players and the seat itself are left out. The range is tested here because the
        // seat lookup raises on a number outside the list, and one such player would stop the loop
        // for the rest.
        if (player->GetFlag() || player->GetOption1() || other == number || other < 0 || other >= int32_t(seatViews.size()))
            continue;
        tablea2::ShowObject(tablea2::Seat(*this, other)->cardBacks.Get(), true);
    }
}
} // namespace Game
