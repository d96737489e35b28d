// Room controller 3's timed effects (popup timers, animator hides, the round's end, the winner
// fade), its bet panel, the chip spots and the classes' registration.
#include "Game/Rooms/Room1/RoomController1Parts.h"
#include "Game/Rooms/Room3/RoomController3.h"
#include "Game/Rooms/Room3/RoomController3Literals.h"
#include "Game/Rooms/Room3/RoomController3Payloads.h"
#include "Game/Rooms/Shared/BetAmountView.h"
#include "Game/Rooms/Room3/RoomController3Scene.h"
#include "Game/Rooms/Shared/RoomSteps.h"
#include "Game/Wallet/WalletScreen.h"

#include "Content/Scripts/ContentScripts.h"
#include "Game/Helpers/AmountSendPanel.h"
#include "Game/Helpers/GameUtility.h"
#include "Game/Network/NetworkEvents.h"
#include "Game/Shared/ResourceUtil.h"
#include "Game/Services/Localization.h"
#include "Game/Services/SessionManager.h"
#include "Game/Tables/Shared/SeatOffsetTables.h"
#include "Game/Rooms/Room3/Room3CardDealer.h"
#include "Runtime/Mono/EngineScriptClasses.h"
#include "ScriptApi/Core/Logging.h"
#include "ScriptApi/Core/ScriptBinding.h"
#include "ServerClient/Legacy/LegacyProtocolLiterals.h"
#include "ServerClient/Legacy/LegacyServerClient.h"

namespace Game
{
namespace roomcontroller3effects
{
namespace C = roomcontroller1;
namespace R3 = Room3Literals;

// Looks up a pile for a seat number and turns both a number outside the list and a pile that is no
// longer alive into null. The callers depend on this: they pass the local player's number or a
// loop index without checking it against the list first.
OrvexEngine::GameObject* PileAt(const std::vector<ScriptRef<OrvexEngine::GameObject>>& piles, int32_t index)
{
    if (index < 0 || size_t(index) >= piles.size())
        return nullptr;
    OrvexEngine::GameObject* pile = piles[size_t(index)].Get();
    return IsAlive(pile) ? pile : nullptr;
}

// Puts the marker on the pile's local position and shows it.
void MarkPile(const ScriptRef<OrvexEngine::GameObject>& marker, OrvexEngine::GameObject* pile)
{
    OrvexEngine::GameObject* shown = C::Need(marker);
    // A local position is relative to the parent, so the marker lands on the pile only while both
    // sit under the same parent or under parents placed alike.
    shown->get_transform()->set_localPosition(pile->get_transform()->get_localPosition());
    shown->SetActive(true);
}

// A copy of the value's template under the pile, raised 5 for every chip the pile holds; false
// when no template has that value.
bool StackChip(OrvexEngine::GameObject* templates, OrvexEngine::GameObject* pile, int32_t value)
{
    // Integer division builds the template's name: 5000 looks for "Chip5K". A remainder is
    // dropped, so 1500 looks for "Chip1K" and a value below 1000 looks for "Chip0K".
    const std::string name = std::string(R3::kChipNamePrefix) + std::to_string(value / 1000) + R3::kChipNameSuffix;
    ScriptRef<OrvexEngine::Transform> found = C::Need(ScriptRef<OrvexEngine::GameObject>(templates))->get_transform()->Find(C::Text(name).Get());
    // The false result matters to AddChip, which then leaves the amount as it was, so no value is
    // counted without a chip on the pile.
    if (!IsAlive(found.Get()))
        return false;
    OrvexEngine::Transform* parent = C::Need(ScriptRef<OrvexEngine::GameObject>(pile))->get_transform().Get();
    ScriptRef<OrvexEngine::GameObject> chip = ResourceUtil::InstantiateUnder(parent, found->get_gameObject().Get());
    ScriptRef<OrvexEngine::Transform> at = C::Need(chip)->get_transform();
    OrvexEngine::Vector3 position = at->get_localPosition();
    // The children are counted after the copy went under the pile, so the new chip counts itself:
    // on an empty pile the first chip is raised 5 and the third 15. Counting before the copy would
    // lower each chip by one step.
    position.y += R3::kChipRise * float(parent->get_childCount());
    at->set_localPosition(position);
    return true;
}

// An index without a live pile does nothing, which lets Open use one index for both lists even
// where there is no side pile.
void ClearPile(const std::vector<ScriptRef<OrvexEngine::GameObject>>& piles, int32_t index)
{
    if (OrvexEngine::GameObject* pile = PileAt(piles, index))
        ResourceUtil::DestroyChildren(pile);
}
} // namespace roomcontroller3effects

// ---- Timed effects ---------------------------------------------------------------------------

void RoomController3::StartPopupTimer(ScriptRef<OrvexEngine::GameObject> popup, bool addToDealer)
{
    StartCoroutine(PopupTimer(std::move(popup), addToDealer));
}

void RoomController3::ShowPayout(SeatView& seat, const std::string& figure)
{
    namespace C = roomcontroller1;
    C::ShowFigureBadge(seat.resultObject.Get(), C::Need(seat.payoutText), figure);
}

void RoomController3::StartAnimatorHide(ScriptRef<OrvexEngine::Animator> animator, float delay)
{
    StartCoroutine(AnimatorHideTimer(std::move(animator), delay));
}

void RoomController3::StartRoundOver() { StartCoroutine(RoundOverStep()); }

// The popup is taken by value, so the coroutine keeps its own reference during the wait. The popup
// is hidden for either value of the flag; the flag only decides whether this timer may also add to
// the dealer's amount.
ScriptCoroutine RoomController3::PopupTimer(ScriptRef<OrvexEngine::GameObject> popup, bool addToDealer)
{
    namespace C = roomcontroller1;
    co_yield NewWaitForSeconds(Room3Literals::kPopupSeconds);
    C::Show(popup.Get(), false);
    // Only the first timer to fire adds the collected total. A later one would count from the
    // amount still shown (the first count is under way) to that same amount, a count that ends
    // over the first one's and puts the dealer's amount back: with nothing left to add none starts.
    if (!addToDealer || dealerTotal == 0.0)
        co_return;
    OrvexEngine::UI::Text* amount = C::Need(SeatAtIndex(DealerSeat).amountLabel);
    // The label's own text is the starting amount. With 1,000 shown and 500 collected, the count
    // runs from 1,000 to 1,500. The total is read only after the wait, so whatever was added to it
    // during those seconds is included.
    const double from = GameUtility::ParseNumber(C::LabelText(amount));
    GameUtility::TweenNumber(amount, from, from + dealerTotal);
    // Cleared only after the target was worked out from it; from here on a later timer finds zero
    // and leaves the label alone.
    dealerTotal = 0.0;
}

ScriptCoroutine RoomController3::AnimatorHideTimer(ScriptRef<OrvexEngine::Animator> animator, float delay)
{
    namespace C = roomcontroller1;
    co_yield NewWaitForSeconds(delay);
    OrvexEngine::Animator* hidden = C::Need(animator);
    hidden->SetTrigger(C::Text(Room3Literals::kSeatAnimHideTrigger).Get());
    hidden->get_gameObject()->SetActive(false);
}

// Puts the table back to its state between rounds: each live seat loses its result, bets, chips
// and cards, and then the players' flags and the card view are cleared. The whole cleanup stands
// before the only yield, so it is not spread over several frames.
ScriptCoroutine RoomController3::RoundOverStep()
{
    namespace C = roomcontroller1;
    PlayerRegistry* registry = PlayerRegistry::GetInstance();
    for (int32_t i = 0; i < int32_t(seats.size()); ++i)
    {
        // A missing seat is skipped but keeps its index, because the index is also the player
        // number looked up in the registry below.
        if (!IsAlive(seats[size_t(i)].Get()))
            continue;
        SeatView& seat = *seats[size_t(i)];
        C::SetText(C::Need(seat.nameLabel), GameUtility::TruncateText(seat.storedName, 8));
        C::Show(seat.resultObject.Get(), false);
        // The text is emptied as well as hidden, so a label shown again later does not start with
        // this round's figure.
        C::SetText(C::BetText(seat.betLabel.Get()), std::string());
        C::Show(seat.betLabel.Get(), false);
        // This node and the action image are optional on a seat, hence the checks before they are
        // used.
        if (IsAlive(seat.extraNode2.Get()))
        {
            C::SetText(C::BetText(seat.extraNode2.Get()), std::string());
            seat.extraNode2->SetActive(false);
        }
        seat.statusShown = false;
        seat.isSplit = false;
        if (IsAlive(seat.actionImage.Get()))
            seat.actionImage->SetActive(false);
        ResourceUtil::DestroyChildren(C::Need(seat.chipStack));
        ResourceUtil::DestroyChildren(C::Need(seat.cardRowA));
        // A seat nobody holds is emptied even while it still shows a name.
        if (registry->FindPlayerByNumber(i) == nullptr)
        {
            seat.ResetSeat();
            // Done after the reset so that this decision is the last one: while the local player
            // is seated, a freed seat does not offer its sit button.
            if (C::LocalSeated())
                C::Show(seat.sitButton.Get(), false);
        }
    }
    // This goes through the registry and not the seats, so players without a seat are cleared too;
    // empty entries are skipped.
    for (const auto& [name, player] : registry->GetPlayers())
        if (player)
            player->SetOption1(false);
    C::Show(C::Need(cardDealView)->get_gameObject().Get(), false);
    C::LogPlain(Room3Literals::kRoundOverLog);
    // Nothing is waited for here; the yield is what makes this function a coroutine that
    // StartRoundOver can start.
    co_yield ScriptRef<ScriptObject>();
}

void RoomController3::OnWinnerFade(OrvexEngine::UI::Text* text, float value) { roomsteps::FadeBanner(winnerPanel.Get(), text, value); }

// ---- Chip spots ------------------------------------------------------------------------------

OrvexEngine::Vector3 MainBetChipSpot(int32_t seatIndex)
{
    // The negative case must be caught before the cast: -1 as a uint32_t would become 4294967295
    // and be used as a table index.
    return seatIndex < 0 ? OrvexEngine::Vector3(0.0f, 0.0f, 0.0f) : SeatOffsetTableE::GetOffset(uint32_t(seatIndex));
}

OrvexEngine::Vector3 SideBetChipSpot(int32_t seatIndex)
{
    // Only seats 0 and 4 to 7 have a side spot. Every other index, negative ones included, gives
    // the origin, so a caller cannot tell a seat without a spot from a spot at zero.
    switch (seatIndex)
    {
    case 0: return { 224.0f, 50.0f, 0.0f };
    case 4: return { -224.0f, 50.0f, 0.0f };
    case 5: return { -136.0f, 154.0f, 0.0f };
    case 6: return { 0.0f, 192.0f, 0.0f };
    case 7: return { 136.0f, 156.0f, 0.0f };
    default: return { 0.0f, 0.0f, 0.0f };
    }
}

// ---- Bet panel -------------------------------------------------------------------------------

bool RoomBetPanel::IsShown() const { return IsAlive(panelRoot.Get()) && panelRoot->get_activeSelf(); }

// The piles and the area markers go with the panel: left on the felt once the bet was sent, the
// own pile and its marker stood through the round as a control with nothing to do (Open shows
// them again, emptied).
void RoomBetPanel::Hide()
{
    namespace C = roomcontroller1;
    C::Show(panelRoot.Get(), false);
    // The piles are only switched off. Their chips and both amounts stay until Open or ClearBet
    // resets them.
    for (const std::vector<ScriptRef<OrvexEngine::GameObject>>* piles : { &mainPiles, &sidePiles })
        for (const ScriptRef<OrvexEngine::GameObject>& pile : *piles)
            if (IsAlive(pile.Get()))
                pile->SetActive(false);
    C::Show(mainAreaMarker.Get(), false);
    C::Show(sideAreaMarker.Get(), false);
    // No list index equals -1, so this hides every live figure.
    ShowSideFigure(-1);
}

// Shows the side amount at one seat and hides the figures of all others. It prints the stored
// amount, so it has to be called after each change of sideAmount.
void RoomBetPanel::ShowSideFigure(int32_t own)
{
    namespace C = roomcontroller1;
    for (int32_t i = 0; i < int32_t(sideFigures.size()); ++i)
    {
        OrvexEngine::UI::Text* figure = sideFigures[size_t(i)].Get();
        if (!IsAlive(figure))
            continue;
        // The figure also needs a live side pile at the same index; a seat without one shows no
        // figure even when it is the player's own.
        const bool shown = i == own && roomcontroller3effects::PileAt(sidePiles, i) != nullptr;
        if (shown)
            C::SetText(figure, roomsteps::FormatWith(Localization::Get(Room3Literals::kSideFigureKey), { GameUtility::FormatNumber(sideAmount) }));
        figure->get_gameObject()->SetActive(shown);
    }
}

void RoomBetPanel::Open()
{
    namespace C = roomcontroller1;
    namespace E = roomcontroller3effects;
    // Both amounts are reset before the call to ShowSideFigure at the end, which would otherwise
    // print the previous bet's side amount.
    mainAmount = 0.0;
    sideAmount = 0.0;
    C::Show(panelRoot.Get(), true);
    C::SetText(C::Need(totalText), Room3Literals::kZeroAmountText);
    const int32_t own = C::Local()->GetNumber();
    for (int32_t i = 0; i < int32_t(mainPiles.size()); ++i)
    {
        OrvexEngine::GameObject* main = E::PileAt(mainPiles, i);
        if (main == nullptr)
            continue;
        // The chips of every seat are cleared, not just the player's own, before the piles of the
        // other seats are switched off.
        E::ClearPile(mainPiles, i);
        E::ClearPile(sidePiles, i);
        C::Show(sideAreaMarker.Get(), false);
        OrvexEngine::GameObject* side = E::PileAt(sidePiles, i);
        if (side != nullptr)
            side->SetActive(false);
        if (i == own)
        {
            main->SetActive(true);
            if (side != nullptr)
                side->SetActive(true);
            // The main area is thus the one selected on opening: its marker is shown while the
            // side marker was hidden above. If the player's number matches no live main pile, no
            // marker is shown here.
            E::MarkPile(mainAreaMarker, main);
        }
        else
            main->SetActive(false);
    }
    ShowSideFigure(own);
}

void RoomBetPanel::Close()
{
    Hide();
    roomcontroller1::Ui().HideLoading(true);
}

// Adds one chip to the area whose marker is active; the markers themselves are the selection, with
// no separate field for it. The main marker is tested first, so it would win if both were active.
void RoomBetPanel::AddChip(int32_t value)
{
    namespace C = roomcontroller1;
    namespace E = roomcontroller3effects;
    const int32_t n = C::Local()->GetNumber();
    if (IsAlive(mainAreaMarker.Get()) && mainAreaMarker->get_activeSelf())
    {
        // The amount grows only when a chip was really stacked, so a missing pile or template
        // leaves it unchanged.
        if (OrvexEngine::GameObject* pile = E::PileAt(mainPiles, n); pile != nullptr && E::StackChip(mainChipTemplates.Get(), pile, value))
            mainAmount += value;
    }
    else if (IsAlive(sideAreaMarker.Get()) && sideAreaMarker->get_activeSelf())
    {
        if (OrvexEngine::GameObject* pile = E::PileAt(sidePiles, n); pile != nullptr && E::StackChip(sideChipTemplates.Get(), pile, value))
            sideAmount += value;
        ShowSideFigure(n);
    }
    else
        OrvexEngine::Debug::LogError(C::Text(Room3Literals::kNoAreaLog).Get());
    // The label shows both areas together: 10,000 on the main pile and 5,000 on the side pile read
    // as 15,000. It is rewritten even when no chip was added.
    C::SetText(C::Need(totalText), GameUtility::FormatNumber(mainAmount + sideAmount));
}

void RoomBetPanel::ClearBet()
{
    namespace C = roomcontroller1;
    namespace E = roomcontroller3effects;
    C::SetText(C::Need(totalText), Room3Literals::kZeroAmountText);
    mainAmount = 0.0;
    sideAmount = 0.0;
    const int32_t n = C::Local()->GetNumber();
    // Only the player's own piles are emptied, unlike in Open, which clears them for all seats.
    E::ClearPile(mainPiles, n);
    E::ClearPile(sidePiles, n);
    // Selects the main area again. The marker is shown where it last stood, since MarkPile is not
    // called here.
    C::Show(mainAreaMarker.Get(), true);
    C::Show(sideAreaMarker.Get(), false);
    ShowSideFigure(n);
}

void RoomBetPanel::SelectMainArea(int32_t seatIndex)
{
    namespace E = roomcontroller3effects;
    OrvexEngine::GameObject* pile = E::PileAt(mainPiles, seatIndex);
    // A press on another player's pile is ignored, so chips can go only to the player's own seat.
    // Past this check one marker is shown and the other hidden, which keeps a single area selected
    // for AddChip.
    if (pile == nullptr || seatIndex != roomcontroller1::Local()->GetNumber())
        return;
    E::MarkPile(mainAreaMarker, pile);
    roomcontroller1::Show(sideAreaMarker.Get(), false);
}

void RoomBetPanel::SelectSideArea(int32_t seatIndex)
{
    namespace E = roomcontroller3effects;
    OrvexEngine::GameObject* pile = E::PileAt(sidePiles, seatIndex);
    // The same rule as for the main area, and it also covers a seat that has no side pile: the
    // selection then stays as it was.
    if (pile == nullptr || seatIndex != roomcontroller1::Local()->GetNumber())
        return;
    E::MarkPile(sideAreaMarker, pile);
    roomcontroller1::Show(mainAreaMarker.Get(), false);
}

bool RoomBetPanel::SendMainAmount()
{
    namespace C = roomcontroller1;
    namespace L = RoomLiterals;
    // The table's limits are the room's settings (received while joining); without them
    // nothing is sent.
    const std::shared_ptr<RoomSettings> settings = NetworkEvents::GetInstance()->Settings;
    if (!settings)
        return false;
    const double minBet = settings->FirstLow;
    const double maxBet = settings->FirstHigh;
    // Only the main amount is compared, and both limits are allowed values: with limits of 1,000
    // and 50,000, a bet of 1,000 passes while 999 brings up the message.
    if (mainAmount < minBet || mainAmount > maxBet)
    {
        // The maximum is passed first and the minimum second, so the localized text has to number
        // its placeholders in that order.
        C::Ui().ShowMessage(roomsteps::FormatWith(Localization::Get(Room3Literals::kBetLimitMessageKey),
                                                  { GameUtility::FormatNumber(maxBet), GameUtility::FormatNumber(minBet) }));
        return false;
    }
    // Reached with zero only when the limits themselves admit it; with a minimum above zero an
    // empty bet has already got the message.
    if (mainAmount == 0.0)
        return false;
    // The side amount goes along even when it is zero. It is passed by address, so it has to live
    // until the parameters have been built.
    const LegacyValue side(sideAmount);
    roomsteps::SendExtension(L::kRoomActPlaceBet, roomsteps::BetParameters(mainAmount, &side));
    C::Ui().ShowLoading(false, true);
    // True means the request was handed over for sending, not that the server accepted the bet.
    return true;
}

void RoomBetPanel::SendBet()
{
    // A refused bet leaves lastBet alone, so RepeatBet keeps offering the last one that was sent.
    // The side amount is not remembered.
    if (SendMainAmount())
        lastBet = mainAmount;
}

void RoomBetPanel::RepeatBet()
{
    roomcontroller1::SetText(roomcontroller1::Need(totalText), GameUtility::FormatNumber(lastBet));
    // The earlier bet replaces the main amount and is not added to it. The send checks it against
    // the current limits again, so a bet that no longer fits, or one of zero, is not sent.
    mainAmount = lastBet;
    SendMainAmount();
}

// ---- Registration ----------------------------------------------------------------------------

void RegisterRoomController3Classes(ScriptImage* image, ScriptClass* behaviour)
{
    namespace api = OrvexEngine;
    RegisterRoom3PayloadClasses();
    RegisterWalletScreenClass();
    RegisterAmountSendPanelClasses();
    RegisterBetAmountViewClass();
    ScriptClass* room = api::RegisterScriptClassOf<RoomController3>(image, "", "RoomController3", behaviour);
    AddPersistentSingletonMessages<RoomController3>(room);
    ScriptAddVoidMethod<RoomController3, &RoomController3::Start>(room, "Start");
    ScriptAddVoidMethod<RoomController3, &RoomController3::OnDestroy>(room, "OnDestroy");
    ScriptAddVoidMethod<RoomController3, &RoomController3::Update>(room, "Update");
    // The screen's buttons; a seat button passes its seat index.
    OrvexEngine::AddScriptMethod<&RoomController3::SitDown>(room, "SitDown");
    ScriptAddVoidMethod<RoomController3, &RoomController3::LeaveSeat>(room, "LeaveSeat");
    ScriptAddVoidMethod<RoomController3, &RoomController3::SendTurnAction>(room, "SendTurnAction");
    ScriptAddVoidMethod<RoomController3, &RoomController3::SendEndTurn>(room, "SendEndTurn");
    ScriptAddVoidMethod<RoomController3, &RoomController3::SendChatFromInput>(room, "SendChatFromInput");
    ScriptAddVoidMethod<RoomController3, &RoomController3::SendQuickChat>(room, "SendQuickChat");
    ScriptAddVoidMethod<RoomController3, &RoomController3::ToggleChatInput>(room, "ToggleChatInput");
    ScriptAddVoidMethod<RoomController3, &RoomController3::ToggleMenu>(room, "ToggleMenu");
    ScriptAddVoidMethod<RoomController3, &RoomController3::ToggleSound>(room, "ToggleSound");
    ScriptAddVoidMethod<RoomController3, &RoomController3::RunSelectedButton>(room, "RunSelectedButton");
    ScriptAddVoidMethod<RoomController3, &RoomController3::RefreshSeatNames>(room, "RefreshSeatNames");
    OrvexEngine::AddScriptMethod<&RoomController3::UpdateSeatBets>(room, "UpdateSeatBets");
    // The chat field's text-submit binding: class-wide, it needs no room to send the text.
    const ScriptCorlibClasses& c = ScriptGetCorlibClasses();
    // The handler casts args[0] to a string because the list here declares exactly one string
    // parameter; the two must be changed together. The object pointer is ignored since the method
    // is static, and the empty reference stands for the void result.
    ScriptAddMethod(room, "SendChatText", { ScriptTypeOf(c.string) }, ScriptTypeOf(c.voidClass), kScriptMethodStatic, [](void*, void** args) {
        RoomController3::SendChatText(roomcontroller1::TextOf(static_cast<const ScriptString*>(args[0])));
        return ScriptRef<ScriptObject>();
    });
    // The bet panel's buttons; the chip and area buttons pass their value or seat.
    ScriptClass* panel = api::RegisterScriptClassOf<RoomBetPanel>(image, "", "RoomBetPanel", behaviour);
    ScriptAddVoidMethod<RoomBetPanel, &RoomBetPanel::Close>(panel, "Close");
    ScriptAddVoidMethod<RoomBetPanel, &RoomBetPanel::ClearBet>(panel, "ClearBet");
    ScriptAddVoidMethod<RoomBetPanel, &RoomBetPanel::SendBet>(panel, "SendBet");
    ScriptAddVoidMethod<RoomBetPanel, &RoomBetPanel::RepeatBet>(panel, "RepeatBet");
    // These three take an int32_t and so are bound through AddScriptMethod, while the four above
    // take no argument.
    api::AddScriptMethod<&RoomBetPanel::AddChip>(panel, "AddChip");
    api::AddScriptMethod<&RoomBetPanel::SelectMainArea>(panel, "SelectMainArea");
    api::AddScriptMethod<&RoomBetPanel::SelectSideArea>(panel, "SelectSideArea");
    RegisterRoom3SceneClass();
}
} // namespace Game
