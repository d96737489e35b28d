// Room controller 2's timed sequences (the table reset, the delayed hides, the bets' opening,
// the local hand's deal, a seat's reveal, the result capture), the player's actions and the
// classes' registration.
#include "Game/Rooms/Room1/RoomController1Parts.h"
#include "Game/Rooms/Room2/RoomController2.h"
#include "Game/Rooms/Room2/RoomController2Literals.h"
#include "Game/Rooms/Room2/RoomController2Payloads.h"
#include "Game/Rooms/Shared/RoomSteps.h"
#include "Game/Rooms/Room2/RoomCardViews.h"
#include "Game/Rooms/Room2/Room2Scene.h"
#include "Game/Rooms/Room2/TableBuyInView.h"

#include "Content/Scripts/ContentScripts.h"
#include "Game/Helpers/GameUtility.h"
#include "Game/Helpers/TextHelpers.h"
#include "Game/Shared/ResourceUtil.h"
#include "Game/Services/CredentialStore.h"
#include "Game/Services/Localization.h"
#include "Game/Rooms/Room5/RoomController5.h"
#include "Runtime/Mono/EngineScriptClasses.h"
#include "ScriptApi/Core/Logging.h"
#include "ScriptApi/Core/ScriptBinding.h"
#include "ServerClient/Legacy/LegacyDataObject.h"

namespace Game
{
namespace api = OrvexEngine;
namespace ui = OrvexEngine::UI;

namespace room2sequences
{
namespace C = roomcontroller1;
namespace api = OrvexEngine;
namespace ui = OrvexEngine::UI;

// A label's backing plate is its direct parent: the colour, the animation and the visibility all
// go to that object. A label moved under another parent in the layout would have the wrong object
// coloured and shown.
api::GameObject* ParentOf(const ScriptRef<ui::Text>& text) { return C::Need(C::Need(text)->get_transform()->get_parent())->get_gameObject().Get(); }

void Colour(api::GameObject* object, api::Color colour) { C::Need(object->GetComponent<ui::Image>())->set_color(colour); }

// The zero arguments start the state at once, on the first layer and from its beginning, so a
// plate shown again in a later round plays its animation from the start.
void CrossFade(api::GameObject* object, const char* state)
{
    // The test host and plain layouts have no animator: the state is the scene's decoration.
    ScriptRef<api::Animator> animator = object->GetComponent<api::Animator>();
    if (IsAlive(animator.Get()))
        animator->CrossFade(C::Text(state).Get(), 0.0f, 0, 0.0f);
}

constexpr api::Color kRed{ 1.0f, 0.0f, 0.0f, 1.0f };
constexpr api::Color kGreen{ 0.0f, 1.0f, 0.0f, 1.0f };
constexpr api::Color kBlue{ 0.0f, 0.0f, 1.0f, 1.0f };
constexpr api::Color kMagenta{ 1.0f, 0.0f, 1.0f, 1.0f };
constexpr api::Color kGrey{ 0.5f, 0.5f, 0.5f, 1.0f };
constexpr api::Color kYellow{ 1.0f, 0.92156863f, 0.015686275f, 1.0f };
constexpr api::Color kOrange{ 0.9411765f, 0.5490196f, 0.0f, 1.0f };

// The colour behind a row's label by its category's number; none for an unknown code.
bool RowColour(int32_t number, api::Color& colour)
{
    // The colour is written only when the result is true. RevealSeatHand declares it without a
    // value, so it must test the result before using it. Several numbers share a colour (0, 1, 9
    // and 10 are green), so the label's text tells the categories apart, not the plate.
    switch (number)
    {
    case 0: case 1: case 9: case 10: colour = kGreen; return true;
    case 2: case 7: case 8: colour = kRed; return true;
    case 3: colour = kBlue; return true;
    case 4: case 5: colour = kMagenta; return true;
    case 6: colour = kGrey; return true;
    default: return false;
    }
}
} // namespace room2sequences

// ---- Timed sequences ---------------------------------------------------------------------------

ScriptCoroutine RoomController2::ResetTable()
{
    namespace C = roomcontroller1;
    roundActive = false;
    roundState = -1;
    // This arms the next round's capture: RevealSeatHand takes one only while the flag is false.
    snapshotTaken = false;
    PlayerRegistry* registry = PlayerRegistry::GetInstance();
    for (int32_t i = 0; i < int32_t(seatViews.size()); ++i)
    {
        if (!IsAlive(seatViews[size_t(i)].Get()))
            continue;
        ArrangeSeatView& seat = *seatViews[size_t(i)];
        C::SetText(C::Need(seat.nameText), GameUtility::TruncateText(seat.playerName, 8));
        C::Need(seat.statusText)->get_gameObject()->SetActive(false);
        C::SetText(C::BetText(C::Need(seat.betObject)), std::string());
        seat.betObject->SetActive(false);
        seat.roundFlagA = false;
        seat.roundFlagB = false;
        ResourceUtil::DestroyChildren(C::Need(seat.chipContainer));
        // Player numbers are matched with the 0-based seat index here, while the seat sent by
        // RequestSeat is 1-based: the player with number 1 sits at index 1, which goes out as seat
        // 2.
        if (registry->FindPlayerByNumber(i) == nullptr)
        {
            seat.ResetSeat();
            // While the local player has a seat, the free ones are not offered. RequestSeat
            // returns early when this object is inactive, so hiding it also stops a request for a
            // second seat.
            if (C::LocalSeated())
                seat.emptySeatObject->SetActive(false);
        }
    }
    // This covers every registered player, seated or not, and the registry may hold empty entries.
    for (auto& [name, player] : registry->GetPlayers())
        if (player)
            player->SetOption1(false);
    cardCache.clear();
    C::LogPlain(Room2Literals::kResetLog);
    // All the work is done before this single yield, so the table is never seen half reset between
    // two steps. The yield is also what makes the function a coroutine.
    co_yield ScriptRef<ScriptObject>();
}

// The total is read after the wait, not when the timer starts, so whatever is collected during
// those three seconds is still counted.
ScriptCoroutine RoomController2::HideAfterDelay(ScriptRef<OrvexEngine::GameObject> object, bool addToBanker)
{
    namespace C = roomcontroller1;
    co_yield NewWaitForSeconds(3.0f);
    C::Show(C::Need(object), false);
    // Only the first timer to fire adds the collected total. The others would count from the
    // amount still shown to that same amount, a count that ends over the first one's and puts
    // the banker's amount back: with nothing left to add none is started.
    if (!addToBanker || dealerRoundTotal == 0.0)
        co_return;
    OrvexEngine::UI::Text* amount = C::Need(SeatAt(DealerSeatIndex).amountText);
    // The count starts from the number the label shows. With 1200 shown and a total of 300 it runs
    // from 1200 to 1500.
    const double from = GameUtility::ParseNumber(C::LabelText(amount));
    GameUtility::TweenNumber(amount, from, from + dealerRoundTotal);
    // Cleared as soon as the count starts, not when it ends, so a timer that fires while the
    // numbers are still running finds 0 and returns above.
    dealerRoundTotal = 0.0;
}

// The second stage of a seat's result: RevealSeatHand starts it for a non-zero second amount, and
// it replaces the first amount two seconds later. It does not activate the plate, because
// RevealSeatHand has already done so, and it leaves the status text as it was.
ScriptCoroutine RoomController2::ShowSeatResult(int32_t seat, double amount)
{
    namespace C = roomcontroller1;
    namespace S = room2sequences;
    co_yield NewWaitForSeconds(2.0f);
    ArrangeSeatView& view = SeatAt(seat);
    OrvexEngine::GameObject* plate = S::ParentOf(view.resultText);
    S::Colour(plate, amount < 0.0 ? S::kRed : S::kGreen);
    C::SetText(view.resultText.Get(), GameUtility::FormatNumber(amount));
    S::CrossFade(plate, Room2Literals::kResultState);
}

// The lists are taken by value so that the coroutine owns them however long it runs.
ScriptCoroutine RoomController2::OpenBets(std::vector<double> amounts, std::vector<std::string> names)
{
    namespace C = roomcontroller1;
    namespace R2 = Room2Literals;
    OrvexEngine::Sprite* back = C::Need(C::Need(cardBackImage)->get_sprite());
    for (int32_t i = 0; i < 4; ++i)
    {
        // Four names are required, even for free seats. With three, the error comes at index 3,
        // after the first three seats have already been set up.
        if (size_t(i) >= names.size())
            RaiseIndexError();
        const std::string& name = names[size_t(i)];
        // A free seat arrives either as an empty name or as the marker text. It keeps its state
        // and needs no amount.
        if (name.empty() || name == R2::kEmptySeatB)
            continue;
        ArrangeSeatView& seat = SeatAt(i);
        seat.inRound = true;
        for (OrvexEngine::GameObject* row : { seat.rowCards1.Get(), seat.rowCards2.Get(), seat.rowCards3.Get() })
        {
            // Every child of a row is taken for a card and must carry an Image; a decorative child
            // without one would break this loop.
            ScriptRef<OrvexEngine::Transform> at = C::Need(ScriptRef<OrvexEngine::GameObject>(row))->get_transform();
            for (int32_t c = 0; c < at->get_childCount(); ++c)
                C::Need(at->GetChild(c)->get_gameObject()->GetComponent<OrvexEngine::UI::Image>())->set_sprite(back);
        }
        C::Show(C::Need(seat.cardsShownObject), true);
        // A bet that is already on show keeps its text, and the dealer's seat gets none. The
        // amounts list is checked only inside this branch, so it may be shorter than four when the
        // later seats do not need it.
        if (!C::Need(seat.betObject)->get_activeSelf() && i != DealerSeatIndex)
        {
            if (size_t(i) >= amounts.size())
                RaiseIndexError();
            seat.betObject->SetActive(true);
            C::SetText(C::BetText(seat.betObject.Get()), GameUtility::FormatNumber(amounts[size_t(i)]));
        }
    }
    if (IsAlive(dealAnimator.Get()))
    {
        dealAnimator->get_gameObject()->SetActive(true);
        dealAnimator->CrossFade(C::Text(R2::kDealState).Get(), 0.0f, 0, 0.0f);
    }
    // DealLocalHand waits the same 2.5 seconds before it opens the arrange panel. Change the two
    // together, or the panel and the deal animation will overlap or leave a gap.
    co_yield NewWaitForSeconds(2.5f);
    if (IsAlive(dealAnimator.Get()))
        dealAnimator->get_gameObject()->SetActive(false);
    if (C::LocalSeated())
        C::Ui().HideLoading(true);
}

ScriptCoroutine RoomController2::DealLocalHand(ScriptRef<ArrangeDealPayload> payload)
{
    namespace C = roomcontroller1;
    co_yield NewWaitForSeconds(2.5f);
    // The local seat as it is now, after the wait, not as it was when the deal arrived.
    std::vector<int32_t> hand;
    // Each list holds one card position for all seats, so the hand is a column through the
    // thirteen lists: for seat index 1 it is entry 1 of cards0, then entry 1 of cards1, and so on
    // to cards12. The position in the hand is the list's number.
    for (const ScriptRef<ScriptArray>& list : payload->cards)
        hand.push_back(C::ListAt<int32_t>(list, localSeat));
    CardArrangePanel* panel = C::Need(arrangePanel);
    // The cards are set before the panel is activated, so its OnEnable runs with the new hand in
    // place and not with the last round's.
    panel->SetCards(hand);
    panel->get_gameObject()->SetActive(true);
}

ScriptCoroutine RoomController2::RevealSeatHand(ScriptRef<HandsRevealedPayload> payload, int32_t seat)
{
    namespace C = roomcontroller1;
    namespace S = room2sequences;
    namespace R2 = Room2Literals;
    // The reference keeps the object reachable across the waits, but the scene may still destroy
    // it meanwhile. That is why it is tested with IsAlive after each wait before a seat is
    // touched.
    ScriptRef<RoomController2> self(this);
    const std::array<std::string, 3> rows = { C::TextAt(payload->rows1, seat), C::TextAt(payload->rows2, seat), C::TextAt(payload->rows3, seat) };
    for (int32_t n = 0; n < 3; ++n)
    {
        // A row without a code is skipped along with its wait. Three rows put the amounts 4.5
        // seconds after the start, two rows 3 seconds, and no rows show them at once.
        if (rows[size_t(n)].empty())
            continue;
        // The seat is looked up anew on each pass, so no reference to it is carried over a wait.
        ArrangeSeatView& view = self->SeatAt(seat);
        const ScriptRef<OrvexEngine::UI::Text>& label = n == 0 ? view.rowLabel1 : (n == 1 ? view.rowLabel2 : view.rowLabel3);
        C::SetText(C::Need(label), GetHandCategoryName(rows[size_t(n)]));
        OrvexEngine::GameObject* back = S::ParentOf(label);
        OrvexEngine::Color colour;
        // With an unknown code the plate keeps the colour it had, and the row is still labelled
        // and shown.
        if (S::RowColour(HandCategoryNumber(rows[size_t(n)]), colour))
            S::Colour(back, colour);
        back->SetActive(true);
        S::CrossFade(back, R2::kRowState);
        co_yield NewWaitForSeconds(1.5f);
        if (!IsAlive(self.Get()))
            co_return;
    }
    // The amounts and the flag are read once the rows are up: a short list ends the reveal with
    // the rows shown.
    const double result = C::ListAt<double>(payload->results, seat);
    const double second = C::ListAt<double>(payload->secondResults, seat);
    const int32_t flag = C::ListAt<int32_t>(payload->flags, seat);
    ArrangeSeatView& view = self->SeatAt(seat);
    OrvexEngine::UI::Text* status = C::Need(view.statusText);
    OrvexEngine::GameObject* plate = S::ParentOf(view.resultText);
    C::SetText(view.resultText.Get(), GameUtility::FormatNumber(result));
    // The flag is tested before the sign because it overrides the status text only. A flag of -1
    // with a result of -50 gives the third outcome's text in orange on a red plate; with 50 the
    // plate is green.
    if (flag == -1)
    {
        C::SetText(status, UpperCaseRoot(Localization::Get(R2::kThirdOutcomeKey)));
        status->set_color(S::kOrange);
        S::Colour(plate, result < 0.0 ? S::kRed : S::kGreen);
    }
    else if (result >= 0.0)
    {
        // Zero counts as a win here: any flag other than -1 with a result of 0 gets the win text
        // and a green plate.
        C::SetText(status, UpperCaseRoot(Localization::Get(R2::kWinKey)));
        status->set_color(S::kYellow);
        S::Colour(plate, S::kGreen);
    }
    else
    {
        C::SetText(status, UpperCaseRoot(Localization::Get(R2::kLoseKey)));
        status->set_color(S::kRed);
        S::Colour(plate, S::kRed);
    }
    // The plate and the status are activated only after their text and colours are set, so the
    // previous round's result does not flash up.
    plate->SetActive(true);
    status->get_gameObject()->SetActive(true);
    if (second != 0.0)
        self->StartCoroutine(self->ShowSeatResult(seat, second));
    // Several seats can be revealed in the same round, each by its own coroutine. The flag is set
    // before the capture starts, so the first one to get here takes the picture and the others
    // skip it. The capture waits one second and ShowSeatResult two, so the picture is requested
    // while this seat still shows its first amount.
    if (C::LocalSeated() && !self->snapshotTaken)
    {
        self->snapshotTaken = true;
        self->StartCoroutine(self->CaptureResultAfter(1.0f));
    }
}

ScriptCoroutine RoomController2::CaptureResultAfter(float seconds)
{
    namespace C = roomcontroller1;
    ScriptRef<RoomController2> self(this);
    // The panels are closed before the wait, not after it, so they have time to go before the
    // screen is captured.
    C::Ui().CloseAllPanels();
    co_yield NewWaitForSeconds(seconds);
    // The picture is delivered through a callback, by which time the room may be gone. The
    // callback holds its own reference and drops the picture if the room is no longer alive.
    C::Ui().CaptureScreen([self](OrvexEngine::Texture2D* texture) {
        if (IsAlive(self.Get()))
            self->KeepSnapshot(texture);
    });
}

void RoomController2::KeepSnapshot(OrvexEngine::Texture2D* texture)
{
    if (!IsAlive(texture))
        return;
    // The newest picture goes to the front, so the oldest is at the back, where the trimming below
    // takes it.
    resultSnapshots.insert(resultSnapshots.begin(), ScriptRef<OrvexEngine::Texture2D>(texture));
    // The history keeps the newest five; a snapshot pushed out is freed, not left to pile up.
    while (resultSnapshots.size() > size_t(Room2Literals::kMaxSnapshots))
    {
        // This reference is taken before the pop, because the list's own reference goes with it
        // and the texture must still be reachable for Destroy.
        ScriptRef<OrvexEngine::Texture2D> dropped = resultSnapshots.back();
        resultSnapshots.pop_back();
        if (IsAlive(dropped.Get()))
            OrvexEngine::Object::Destroy(dropped.Get());
    }
}

ScriptCoroutine RoomController2::TriggerAndHideAfter(ScriptRef<OrvexEngine::Animator> animator, float seconds)
{
    namespace C = roomcontroller1;
    co_yield NewWaitForSeconds(seconds);
    OrvexEngine::Animator* hidden = C::Need(animator);
    hidden->SetTrigger(C::Text(Room2Literals::kHideTrigger).Get());
    hidden->get_gameObject()->SetActive(false);
}

void RoomController2::StartAnimatorHide(ScriptRef<OrvexEngine::Animator> animator, float seconds)
{
    // The reference is moved into the coroutine's own parameter, which holds it through the wait
    // after this call has returned.
    StartCoroutine(TriggerAndHideAfter(std::move(animator), seconds));
}

// ---- The player's actions ----------------------------------------------------------------------

void RoomController2::RequestSeat(int32_t seat)
{
    namespace C = roomcontroller1;
    namespace R2 = Room2Literals;
    C::PlaySound(R2::kClickSound);
    ArrangeSeatView& view = SeatAt(seat);
    // The seat must both offer itself as free and not be shown as occupied; otherwise nothing is
    // sent. The click has already sounded by then, so a refused press is still heard.
    if (!C::Need(view.emptySeatObject)->get_activeSelf() || C::Need(view.occupiedObject)->get_activeSelf())
        return;
    LegacyTable parameters;
    parameters.emplace_back(LegacyKey(std::string(R2::kKeyName)), LegacyValue(C::Local()->GetName()));
    // The server counts seats from 1: index 1 is sent as 2.
    parameters.emplace_back(LegacyKey(std::string(R2::kKeySeat)), LegacyValue(int32_t(seat + 1)));
    C::Ui().ShowLoading(false, true);
    roomsteps::SendExtension(R2::kSitRequest, parameters);
}

void RoomController2::SendChat()
{
    // Platform 2 is the Windows player, where this field sends nothing and keeps its text.
    // SendChatAlt serves the desktop with a field of its own.
    if (RunningPlatform() == 2)
        return;
    const std::string text = roomsteps::FieldText(chatInput.Get());
    if (text.empty())
        return;
    roomsteps::SendRoomChat(text);
    roomsteps::ClearField(chatInput.Get());
}

void RoomController2::SendChatAlt()
{
    if (!roomsteps::OnDesktop())
        return;
    const std::string text = roomsteps::FieldText(chatInputAlt.Get());
    if (text.empty())
        return;
    roomsteps::SendRoomChat(text);
    roomsteps::ClearField(chatInputAlt.Get());
    // The focus is given back after sending, so the next line can be typed without clicking the
    // field again.
    roomsteps::Focus(chatInputAlt.Get());
}

void RoomController2::SendChatText(const std::string& text)
{
    // The same two conditions as in SendChat, but on a text handed in by the caller. No field is
    // cleared, and no member may be used here, since the script binding calls it without a room.
    if (!text.empty() && RunningPlatform() != 2)
        roomsteps::SendRoomChat(text);
}

void RoomController2::ToggleChatInputAlt()
{
    namespace C = roomcontroller1;
    if (!roomsteps::OnDesktop())
        return;
    OrvexEngine::UI::InputField* field = C::Need(chatInputAlt);
    if (field->get_gameObject()->get_activeSelf())
    {
        // Closing the field discards an unsent draft, so it is empty when opened again.
        roomsteps::ClearField(field);
        field->get_gameObject()->SetActive(false);
        return;
    }
    field->get_gameObject()->SetActive(true);
    // The field is activated first, since an inactive one cannot take the focus.
    roomsteps::Focus(field);
}

void RoomController2::ToggleSound()
{
    namespace C = roomcontroller1;
    // The flag is flipped first, and everything below follows the new value: one of the two icons
    // is shown, the controller gets the opposite as its mute state, and the choice is stored as
    // the text True or False.
    effectsOn = !effectsOn;
    C::Show(effectsOnIcon.Get(), effectsOn);
    C::Show(effectsOffIcon.Get(), !effectsOn);
    C::Service<SoundController>().SetEffectsMuted(!effectsOn);
    CredentialStore::GetInstance()->SaveValue(PreferenceSlot::EffectsOn, effectsOn ? "True" : "False");
}

void RoomController2::OnAutoToggleChanged()
{
    namespace C = roomcontroller1;
    // The flag stays off while the confirmations below run. Both ways out set it back to true, and
    // any return added here must do the same.
    ConfirmClickSound = false;
    if (!C::Need(autoToggle)->get_isOn())
    {
        ConfirmClickSound = true;
        return;
    }
    // The local seat is looked up only once the toggle is known to be on, so switching it off
    // needs no seat.
    ArrangeSeatView& own = SeatAt(localSeat);
    // Switching the toggle on also answers what is already open. Only active panels are confirmed,
    // the offers first and then the slots, so a hidden one is not confirmed with old values.
    for (AmountSendPanel* offer : { C::Need(own.sideBetOffer1), C::Need(own.sideBetOffer2) })
        if (offer->get_gameObject()->get_activeSelf())
            offer->Confirm();
    for (AmountConfirmDialog* slot : { C::Need(own.sideBetSlot1), C::Need(own.sideBetSlot2) })
        if (slot->get_gameObject()->get_activeSelf())
            slot->Confirm();
    ConfirmClickSound = true;
}

void RoomController2::OpenResultHistory()
{
    // The panel is given the address of the room's own list, in its order of newest first.
    roomcontroller1::Ui().OpenPanel(Room2Literals::kHistoryPanel, CaptureListArgument::New(&resultSnapshots).Get());
}

// ---- Registration ------------------------------------------------------------------------------

void RegisterRoomController2Classes(ScriptImage* image, ScriptClass* behaviour)
{
    namespace api = OrvexEngine;
    namespace R2 = Room2Literals;
    RegisterRoom2PayloadClasses();
    RegisterAmountSendPanelClasses();
    RegisterAmountConfirmDialogClass();
    ScriptClass* room = api::RegisterScriptClassOf<RoomController2>(image, "", "RoomController2", behaviour);
    AddPersistentSingletonMessages<RoomController2>(room);
    // Script callers find a method by the text given here, not by its C++ name. A method renamed
    // in C++ must keep its text, or the bindings that use it no longer resolve.
    ScriptAddVoidMethod<RoomController2, &RoomController2::Start>(room, "Start");
    ScriptAddVoidMethod<RoomController2, &RoomController2::OnDestroy>(room, "OnDestroy");
    ScriptAddVoidMethod<RoomController2, &RoomController2::RestoreSeats>(room, "RestoreSeats");
    ScriptAddVoidMethod<RoomController2, &RoomController2::SendStandUp>(room, "SendStandUp");
    ScriptAddVoidMethod<RoomController2, &RoomController2::SendChat>(room, "SendChat");
    ScriptAddVoidMethod<RoomController2, &RoomController2::SendChatAlt>(room, "SendChatAlt");
    ScriptAddVoidMethod<RoomController2, &RoomController2::ToggleSound>(room, "ToggleSound");
    ScriptAddVoidMethod<RoomController2, &RoomController2::ToggleChatInputAlt>(room, "ToggleChatInputAlt");
    ScriptAddVoidMethod<RoomController2, &RoomController2::OnAutoToggleChanged>(room, "OnAutoToggleChanged");
    ScriptAddVoidMethod<RoomController2, &RoomController2::OpenResultHistory>(room, "OpenResultHistory");
    api::AddScriptMethod<&RoomController2::RequestSeat>(room, "RequestSeat");
    // The chat field's text-submit binding: class-wide, it needs no room to send the text.
    const ScriptCorlibClasses& c = ScriptGetCorlibClasses();
    // Being static, it is invoked with a null target, so the body uses only the argument. A void
    // script method still has to return an empty reference.
    ScriptAddMethod(room, "SendChatText", { ScriptTypeOf(c.string) }, ScriptTypeOf(c.voidClass), kScriptMethodStatic, [](void*, void** args) {
        RoomController2::SendChatText(roomcontroller1::TextOf(static_cast<const ScriptString*>(args[0])));
        return ScriptRef<ScriptObject>();
    });

    ScriptClass* seat = api::RegisterScriptClassOf<ArrangeSeatView>(image, "", "ArrangeSeatView", behaviour);
    ScriptAddVoidMethod<ArrangeSeatView, &ArrangeSeatView::StopAndHideBubble>(seat, R2::kHideBubbleMethod);
    ScriptAddVoidMethod<ArrangeSeatView, &ArrangeSeatView::HideBubble>(seat, "HideBubble");
    api::AddScriptMethod<&ArrangeSeatView::DestroyChip>(seat, R2::kChipArrivedMethod);
    // The tween kit's update and arrival calls pass their value boxed.
    ScriptAddMethod(seat, R2::kBubbleAlphaMethod, { ScriptTypeOf(c.object) }, ScriptTypeOf(c.voidClass), 0, [](void* target, void** args) {
        // Only a boxed float is accepted. A value of another type yields null and leaves the
        // bubble's alpha unchanged.
        if (const float* value = api::UnboxedExactly<float>(static_cast<ScriptObject*>(args[0])))
            static_cast<ArrangeSeatView*>(target)->SetBubbleAlpha(*value);
        return ScriptRef<ScriptObject>();
    });
    ScriptAddMethod(seat, R2::kChipPiledMethod, { ScriptTypeOf(c.object) }, ScriptTypeOf(c.voidClass), 0, [](void* target, void** args) {
        // Here the boxed object is passed on as it is, and PlaceChipOnPile has to interpret it.
        static_cast<ArrangeSeatView*>(target)->PlaceChipOnPile(static_cast<ScriptObject*>(args[0]));
        return ScriptRef<ScriptObject>();
    });

    ScriptClass* panel = api::RegisterScriptClassOf<CardArrangePanel>(image, "", "CardArrangePanel", behaviour);
    ScriptAddVoidMethod<CardArrangePanel, &CardArrangePanel::OnEnable>(panel, "OnEnable");
    ScriptAddVoidMethod<CardArrangePanel, &CardArrangePanel::ResetSlots>(panel, "ResetSlots");
    ScriptAddVoidMethod<CardArrangePanel, &CardArrangePanel::SortByRank>(panel, "SortByRank");
    ScriptAddVoidMethod<CardArrangePanel, &CardArrangePanel::SortBySuit>(panel, "SortBySuit");
    ScriptAddVoidMethod<CardArrangePanel, &CardArrangePanel::Submit>(panel, "Submit");
    api::AddScriptMethod<&CardArrangePanel::PlaceCard>(panel, "PlaceCard");
    api::AddScriptMethod<&CardArrangePanel::SelectSlot>(panel, "SelectSlot");
    api::AddScriptMethod<&CardArrangePanel::PlaceCardText>(panel, "PlaceCardText");
    api::AddScriptMethod<&CardArrangePanel::SelectSlotText>(panel, "SelectSlotText");
    RegisterRoom2SceneClass(image, behaviour);
    RegisterRoomCardViewClasses(image, behaviour);
    RegisterTableBuyInViewClasses(image);
}
} // namespace Game
