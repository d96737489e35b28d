// Room controller 1's start and tear-down, its server listeners over either client, the room
// snapshot of the newer client, and the seat stake and name helpers.
#include "Game/Rooms/Room1/RoomController1Commands.h"
#include "Game/Rooms/Room1/RoomController1Literals.h"
#include "Game/Rooms/Room1/RoomController1Parts.h"
#include "Game/Rooms/Shared/RoomSteps.h"

#include "Game/Helpers/TextHelpers.h"
#include "Game/Helpers/GameUtility.h"
#include "Game/Network/NetworkEvents.h"
#include "Game/Network/RoomJoinFlows.h"
#include "Game/Services/CredentialStore.h"
#include "Game/Services/Localization.h"
#include "Game/Services/LoginFlow.h"
#include "Game/Services/SceneLoading.h"
#include "Game/Services/SessionManager.h"
#include "Game/Tables/OlderClient/TableBSteps.h"
#include "Game/Tables/Effects/DealSteps.h"
#include "Game/Tables/Shared/TableScreenElements.h"
#include "Game/UIFramework/Core/GlobalSettings.h"
#include "Platform/GameKits/Pool/SpawnPool.h"
#include "ScriptApi/Input/Time.h"
#include "ServerClient/Data/ServerUser.h"
#include "ServerClient/Legacy/LegacyProtocolLiterals.h"
#include "ServerClient/Legacy/LegacyServerClient.h"
#include "ServerClient/Transport/ProtocolLiterals.h"
#include "ServerClient/Transport/ServerEvent.h"
#include "UI/Graphics/Image.h"

#include <charconv>

namespace Game
{
// Entering runs as a coroutine because the newer client's path may wait many frames for its
// snapshot.
void RoomController1::Start() { StartCoroutine(EnterRoom()); }

// The older client only adds its listeners and goes straight on; the newer one waits until the
// snapshot has been applied. Both then end in BuildEnteredTable, which is skipped only when the
// wait times out.
ScriptCoroutine RoomController1::EnterRoom()
{
    namespace C = roomcontroller1;
    namespace R1 = Room1Literals;
    NetworkEvents* events = NetworkEvents::GetInstance();
    if (!UseNewerClient)
    {
        // m_Listening keeps the two handlers from being added twice, and tells OnDestroy that the
        // tokens are valid to remove.
        if (!m_Listening && SessionManager::HasInstance())
        {
            // The handlers hold a script reference and test it on each call, so a message that
            // arrives after the room is gone is dropped.
            ScriptRef<RoomController1> self(this);
            LegacyEventHandlers& handlers = SessionManager::GetInstance()->GetClient().Handlers();
            m_ReplyToken = handlers.ExtensionResponse().Add([self](const std::any& data, const std::string& format) {
                if (IsAlive(self.Get()))
                    self->OnExtensionResponse(data, format);
            });
            m_ChatToken = handlers.RoomMessage().Add([self](const std::string& text, const LegacyUserPtr& sender, int32_t roomId) {
                if (IsAlive(self.Get()))
                    self->OnRoomMessage(text, sender, roomId);
            });
            m_Listening = true;
        }
    }
    else
    {
        // The newer server seats the room's six server seats (`SeatTable`), the layout's seat
        // indexes 0 and 3 to 7: the two seat views no server seat maps to are hidden. Shown, the
        // room drew eight places where its lobby row counts six, and their free seats offered a
        // sit the server could not number.
        for (size_t index = 0; index < seats.size(); ++index)
            if (IsAlive(seats[index].Get()) && ToServerSeat(int32_t(index) + 1) < 0)
                seats[index]->get_gameObject()->SetActive(false);
        RegisterNewerClientHandlers();
        // The limit is 15 seconds of fixed time: a room entered at 40 gives up once the clock
        // passes 55.
        snapshotDeadline = OrvexEngine::Time::get_fixedTime() + R1::kSnapshotSeconds;
        while (true)
        {
            // The snapshot is looked for before the deadline, so one that arrives in the last
            // frame still counts. If it is already waiting, the loop ends on its first pass
            // without yielding. The local pointer keeps it alive while it is applied.
            if (std::shared_ptr<Room1Snapshot> snapshot = events->PendingSnapshot)
            {
                ApplyRoomSnapshot(*snapshot);
                C::Ui().HideLoading(true);
                break;
            }
            if (OrvexEngine::Time::get_fixedTime() > snapshotDeadline)
            {
                snapshotDeadline = 0.0f;
                // The player leaves for the lobby when this message is closed; the coroutine ends
                // here and the table is not built.
                C::Ui().ShowMessageWithCallback(Localization::Get(R1::kSnapshotTimeoutKey), &RoomController1::OnSnapshotTimeoutClosed);
                co_return;
            }
            // Giving up the frame lets the rest of the game run, including whatever delivers the
            // snapshot; without it the loop would hold the thread.
            co_yield OrvexEngine::WaitForEndOfFrame::New();
        }
    }
    BuildEnteredTable();
}

// Runs once the entry path has filled the shared settings and the player registry, and draws the
// table from them. The settings may be missing; the limits, cards and results are then left out.
void RoomController1::BuildEnteredTable()
{
    namespace C = roomcontroller1;
    namespace R1 = Room1Literals;
    NetworkEvents* events = NetworkEvents::GetInstance();
    if (SessionManager::HasInstance())
        if (const int32_t kind = SessionManager::GetInstance()->GetGameKind(); kind == 14 || kind == 17)
            C::Show(extraPanel.Get(), true);
    // The room's layout of the shared header.
    UIManager& manager = C::Ui();
    manager.HideSecondaryObject(true);
    if (IsAlive(manager.headerObject1.Get()))
        manager.headerObject1->SetActive(false);
    if (IsAlive(manager.headerObject2.Get()))
        manager.headerObject2->SetActive(true);
    if (IsAlive(manager.headerObject3.Get()))
        manager.headerObject3->SetActive(false);
    roomfamily::LoadSoundSettings(effectsOn, musicOn, effectsOnIcon.Get(), effectsOffIcon.Get());
    if (!GlobalSettings::inputFlag)
        tablebsteps::KeepKeysOffNavigation(this);
    // The hand buttons start disabled and the local bet at zero; nothing later in this method
    // enables them.
    for (const ScriptRef<OrvexEngine::UI::Selectable>* button : { &twoCardButtonA, &twoCardButtonB })
        C::Interactable(*button, false);
    C::Interactable(insuranceButton, false);
    C::Interactable(splitButton, false);
    C::Interactable(seatedButton, false);
    LocalBet = 0.0;
    const std::shared_ptr<RoomSettings> settings = events->Settings;
    if (settings)
    {
        // The first half of the lines goes to column B and the second half to column A: of 6
        // lines, 0 to 2 go to B and 3 to 5 to A. Each line is appended to the text the label
        // already has.
        const std::vector<std::string>& lines = GlobalSettings::infoPairs;
        const size_t half = lines.size() / 2;
        for (size_t i = 0; i < half; ++i)
        {
            C::SetText(infoColumnTextB.Get(), C::LabelText(infoColumnTextB.Get()) + lines[i] + R1::kInfoLineEnd);
            C::SetText(infoColumnTextA.Get(), C::LabelText(infoColumnTextA.Get()) + lines[i + half] + R1::kInfoLineEnd);
        }
        C::SetText(minBetText.Get(), roomsteps::ThousandsLimitText(Localization::Get(R1::kMinBetKey), settings->FirstLow));
        C::SetText(maxBetText.Get(), roomsteps::ThousandsLimitText(Localization::Get(R1::kMaxBetKey), settings->FirstHigh));
    }
    PlayerRegistry* registry = PlayerRegistry::GetInstance();
    for (auto& entry : registry->GetPlayers())
    {
        PlayerInfo* player = entry.second.get();
        if (player == nullptr)
            continue;
        // A flagged player holds no seat here: the number is set to -1 and no view is touched.
        if (player->GetFlag())
        {
            player->SetNumber(-1);
            continue;
        }
        // The player's number indexes the seat views directly, so one outside their range is
        // raised as an error before it is used.
        const int32_t k = player->GetNumber();
        if (k < 0 || size_t(k) >= seats.size())
            RaiseIndexError();
        SeatView* view = seats[size_t(k)].Get();
        if (!IsAlive(view))
            continue;
        // The plate shows the name cut by TruncateText with a limit of 8, while storedName below
        // keeps it whole.
        C::SetText(view->nameLabel.Get(), GameUtility::TruncateText(player->GetName(), 8));
        C::SetText(view->amountLabel.Get(), GameUtility::FormatNumber(player->GetAmount2()));
        C::Show(view->occupiedMarker.Get(), true);
        C::Show(view->sitButton.Get(), false);
        view->storedName = player->GetName();
        if (!settings)
            continue;
        // When PlaceSeatCards returns false the seat is finished: it gets no hand value, bust
        // badge or result.
        if (!roomsteps::PlaceSeatCards(settings->SeatCards, k, [this, k](int32_t card) { return DealCardToSeat(card, k, true, true); }))
            continue;
        bool bust = false;
        // The value and result lists may be shorter than the number of seats, so each is checked
        // before it is indexed.
        if (size_t(k) < settings->HandValueTexts.size())
        {
            const std::string& value = settings->HandValueTexts[size_t(k)];
            // Both an empty text and "0" mean that there is no value to show, and the marker is
            // then left as it is.
            if (value != R1::kEmptyValueA && value != R1::kEmptyValueB)
            {
                C::SetText(C::LabelOn(view->labelledMarkers[0].Get()), value);
                C::Show(view->labelledMarkers[0].Get(), true);
            }
        }
        if (size_t(k) < settings->ResultTexts.size() && settings->ResultTexts[size_t(k)] == R1::kBustText)
        {
            if (IsAlive(view->hiddenBadge1.Get()))
                view->hiddenBadge1->get_gameObject()->SetActive(true);
            bust = true;
        }
        // The result badge needs a finished round and a hand that beats the dealer's. Bust is
        // tested apart, so a bust hand gets no such badge whatever its value says.
        if (settings->Finished && roomsteps::OutscoresDealer(settings->HandValueTexts, DealerSeat, k) && !bust)
        {
            C::ShowFigureBadge(view->resultObject.Get(), view->resultText.Get(), std::string());
        }
    }
    ShowPendingNotice();
    tableparts::SetBalanceFigure(C::Need(balanceText), GameUtility::FormatNumber(GlobalSettings::lastWinAmount));
    // The room's caption as the room-list entry that joined it wrote it, as the other card rooms
    // show it (the snapshot of the newer client carries no name).
    C::SetText(roomNameText.Get(), NetworkEvents::GetInstance()->RoomCaption);
    LocalPlayerInfo* local = C::Local();
    C::SetText(seatInfoText.Get(), GameUtility::FormatNumber(local->GetAmount()));
    C::SetText(playerNameText.Get(), local->GetName());
}

void RoomController1::OnDestroy()
{
    // The same flag that chose the set-up in EnterRoom chooses the tear-down, so it must not
    // change while the room is open, or the wrong set of handlers would be removed.
    if (UseNewerClient)
        UnregisterNewerClientHandlers();
    else if (m_Listening && SessionManager::HasInstance())
    {
        LegacyEventHandlers& handlers = SessionManager::GetInstance()->GetClient().Handlers();
        handlers.ExtensionResponse().Remove(m_ReplyToken);
        handlers.RoomMessage().Remove(m_ChatToken);
    }
    m_Listening = false;
    if (UIManager* manager = UIManager::GetInstance(); manager != nullptr && manager->IsPanelOpen(Room1Literals::kBetPanel))
        manager->ClosePanel(Room1Literals::kBetPanel, nullptr);
    // EnterRoom accepts any pending snapshot at once, so one left here would be applied to the
    // next room entered.
    NetworkEvents::GetInstance()->PendingSnapshot.reset();
    // ShowChat is cleared only by the current instance, so a controller that has already been
    // replaced does not remove its successor's callback.
    if (FindInstance() == this)
        ShowChat = nullptr;
    ClearInstance();
}

void RoomController1::RegisterNewerClientHandlers()
{
    LoginFlow* flow = LoginFlow::GetInstance();
    if (flow == nullptr)
        RaiseNullReferenceError();
    std::map<std::string, ReplyType>& types = flow->GetReplyTypes();
    // Assigning by key overwrites an existing entry, so registering again leaves one type per
    // message name.
    for (int32_t kind : Room1Messages::kRegisterOrder)
        types[Room1Messages::kKindNames[kind]] = Room1Messages::TypeOf(kind);
    // The tables' chat line and balance update too: the room shows the chat on the sender's seat
    // (ShowChat) and the balance in its header, as the lobby's row read them while it joined.
    RoomJoinFlowSupport::PutTableReplyTypes(*flow);
    // Unlike the reply types, the event listener is guarded by m_NewerListening, so a repeated
    // call does not add it a second time.
    if (IsAlive(flow) && flow->GetClient() != nullptr && !m_NewerListening)
    {
        flow->GetClient()->AddEventListener(ProtocolLiterals::ClientEventType::kUserLeftRoom, ServerEventListener::Of<&RoomController1::OnUserLeftRoom>(this));
        m_NewerListening = true;
    }
}

void RoomController1::UnregisterNewerClientHandlers()
{
    // A missing login flow is accepted during tear-down, whereas RegisterNewerClientHandlers
    // raises an error for it.
    LoginFlow* flow = LoginFlow::FindInstance();
    if (flow == nullptr)
        return;
    std::map<std::string, ReplyType>& types = flow->GetReplyTypes();
    // The same order list is used as for registering, so a kind added to it is also removed here.
    // Erasing a name that is not in the map does nothing.
    for (int32_t kind : Room1Messages::kRegisterOrder)
        types.erase(Room1Messages::kKindNames[kind]);
    RoomJoinFlowSupport::TakeTableReplyTypes(*flow);
    // The listener is built again from the same method and object as when it was added; the two
    // expressions have to be changed together.
    if (IsAlive(flow) && flow->GetClient() != nullptr)
        flow->GetClient()->RemoveEventListener(ProtocolLiterals::ClientEventType::kUserLeftRoom, ServerEventListener::Of<&RoomController1::OnUserLeftRoom>(this));
    m_NewerListening = false;
}

// The text appears on the seat found through the sender's name, and the room id is ignored. The
// local player is matched separately, and only while seated.
void RoomController1::OnRoomMessage(const std::string& text, const LegacyUserPtr& sender, int32_t)
{
    namespace C = roomcontroller1;
    if (!sender)
        return;
    // A failure in finding the seat or showing the text is logged here, so a single chat line
    // cannot throw into the client's message dispatch.
    try
    {
        LocalPlayerInfo* local = C::Local();
        if (sender->GetName() == local->GetName() && local->seated)
            SeatAtIndex(local->GetNumber()).ShowAndTweenNode(text);
        if (PlayerInfo* player = PlayerRegistry::GetInstance()->FindPlayerByName(sender->GetName()))
            SeatAtIndex(player->GetNumber()).ShowAndTweenNode(text);
    }
    catch (...)
    {
        LogCurrentFailure();
    }
}

void RoomController1::OnUserLeftRoom(ServerEvent& event)
{
    const auto found = event.Params().find(ProtocolLiterals::ClientEventKey::kUser);
    if (found == event.Params().end())
        return;
    // The pointer form of any_cast gives null for a value of another type instead of throwing. The
    // tests below then run in order: wrong type, empty pointer, and a user other than the local
    // one, whose leaving is ignored.
    const auto* user = std::any_cast<std::shared_ptr<ServerUser>>(&found->second);
    if (user == nullptr || !*user || !(*user)->IsItMe())
        return;
    // The room's user list is emptied before the lobby is loaded, so it does not keep the users of
    // a room the player has left.
    if (LegacyRoomPtr room = NetworkEvents::GetInstance()->JoinedRoom)
        room->ClearUsers();
    LoadSceneAsync(Room1Literals::kExitScene);
}

void RoomController1::SendSeatRequest()
{
    // Nothing is sent unless the local player is seated, since the command carries that player's
    // seat number.
    if (!TableExitCommands::LocalPlayerSeated())
        return;
    TableExitCommands::SendSeatCommand(Room1Literals::Requests::kSeatRequest, roomcontroller1::Local()->GetNumber());
}

// Called when the timeout message is closed; it uses no state of the controller.
bool RoomController1::OnSnapshotTimeoutClosed()
{
    LoadSceneAsync(Room1Literals::kExitScene);
    return true;
}

// The names are read first and decide which seats are taken; the later passes look seats up in
// bySeat and skip those without a player. The passes over the lists therefore cannot run before
// the one over the names.
void RoomController1::ApplyRoomSnapshot(const Room1Snapshot& snapshot)
{
    namespace C = roomcontroller1;
    namespace R1 = Room1Literals;
    // A new settings object replaces the shared one. Only the four limits are filled, so its hand
    // lists stay as constructed; the cards come from the snapshot further down.
    auto settings = std::make_shared<RoomSettings>();
    settings->FirstLow = double(snapshot.minBet);
    settings->FirstHigh = double(snapshot.maxBet);
    settings->SecondHigh = double(snapshot.thirdLimit);
    settings->SecondLow = double(snapshot.buyIn);
    NetworkEvents::GetInstance()->Settings = settings;
    C::SetText(minBetText.Get(), roomsteps::ThousandsLimitText(Localization::Get(R1::kMinBetKey), double(snapshot.minBet)));
    C::SetText(maxBetText.Get(), roomsteps::ThousandsLimitText(Localization::Get(R1::kMaxBetKey), double(snapshot.maxBet)));
    PlayerRegistry* registry = PlayerRegistry::GetInstance();
    // Players left from an earlier state are removed before the snapshot's are added. Flagged ones
    // stay, and BuildEnteredTable gives them the number -1.
    registry->RemoveUnflaggedPlayers();
    std::map<int32_t, std::shared_ptr<PlayerInfo>> bySeat;
    // Snapshot positions count from 0 and ToLocalSeat works with numbers from 1, hence the plus
    // and minus one: position 2 becomes ToLocalSeat(3) - 1.
    const auto seatOf = [](size_t p) { return ToLocalSeat(int32_t(p) + 1) - 1; };
    for (size_t p = 0; p < snapshot.names.size(); ++p)
    {
        const std::string& name = snapshot.names[p];
        // An empty name marks a free place; it gets no player and no entry in bySeat.
        if (name.empty())
            continue;
        const int32_t s = seatOf(p);
        SeatView& view = SeatAtIndex(s);
        auto player = std::make_shared<PlayerInfo>(name);
        player->SetNumber(s);
        registry->AddPlayer(player);
        bySeat[s] = player;
        C::Show(view.occupiedMarker.Get(), true);
        C::Show(view.sitButton.Get(), false);
        C::SetText(view.nameLabel.Get(), GameUtility::TruncateText(name, 8));
        view.storedName = name;
    }
    // Each list is walked by its own length, so one shorter than the names simply leaves the
    // remaining seats unchanged.
    for (size_t p = 0; p < snapshot.chips.size(); ++p)
        if (auto it = bySeat.find(seatOf(p)); it != bySeat.end())
        {
            it->second->SetAmount2(double(snapshot.chips[p]));
            C::SetText(SeatAtIndex(it->first).amountLabel.Get(), GameUtility::FormatNumber(it->second->GetAmount2()));
        }
    for (size_t p = 0; p < snapshot.bets.size(); ++p)
        if (auto it = bySeat.find(seatOf(p)); it != bySeat.end() && snapshot.bets[p] >= 1)
        {
            it->second->SetAmount2(double(snapshot.bets[p]));
            if (int32_t(p) == DealerSeat)
                C::SetText(SeatAtIndex(int32_t(p)).amountLabel.Get(), GameUtility::FormatNumber(double(snapshot.bets[p])));
        }
    for (size_t p = 0; p < snapshot.chips.size(); ++p)
        if (auto it = bySeat.find(seatOf(p)); it != bySeat.end() && snapshot.chips[p] >= 1)
        {
            SeatView& view = SeatAtIndex(it->first);
            C::SetText(C::BetText(view.betLabel.Get()), GameUtility::FormatNumber(double(snapshot.chips[p])));
            C::Show(view.betLabel.Get(), true);
        }
    OrvexEngine::GameObject* prefab = C::Need(cardDealer)->cardPrefab.Get();
    for (size_t p = 0; p < snapshot.names.size() && p < snapshot.cards.size(); ++p)
    {
        const int32_t s = seatOf(p);
        if (bySeat.find(s) == bySeat.end())
            continue;
        const std::vector<int32_t>& cards = snapshot.cards[p];
        OrvexEngine::GameObject* hand = C::Need(SeatAtIndex(s).cardRowA);
        for (const int32_t card : cards)
        {
            OrvexEngine::GameObject* face = dealsteps::FindFace(C::Need(cardFaces), dealsteps::DealtFaceName(card));
            // A card whose face is not found is skipped before anything is spawned, so it leaves
            // no blank card in the hand.
            if (!IsAlive(face))
                continue;
            OrvexEngine::Transform* made = roomcontroller1::SpawnCardInto(prefab, hand);
            dealsteps::TakeFace(made->get_gameObject().Get(), face);
            made->get_gameObject()->SetActive(true);
            // A dealer's hand of one card is laid as two objects, while one of two or more shows
            // just the cards sent.
            if (int32_t(p) == DealerSeat && cards.size() == 1)
            {
                // The dealer's second card lies face down in the next slot (the up card's number
                // and place plus one): the prefab's own back, under the name the dealer's reveal
                // looks for.
                roomcontroller1::SpawnCardInto(prefab, hand)->get_gameObject()->SetActive(true);
                break;
            }
        }
    }
    // A seat without cards has no hand: its value (0) said nothing and stood bare on its plate.
    for (size_t p = 0; p < snapshot.handValues.size(); ++p)
        if (auto it = bySeat.find(seatOf(p)); it != bySeat.end() && p < snapshot.cards.size() && !snapshot.cards[p].empty())
        {
            SeatView& view = SeatAtIndex(it->first);
            C::SetText(C::LabelOn(view.labelledMarkers[0].Get()), std::to_string(snapshot.handValues[p]));
            C::Show(view.labelledMarkers[0].Get(), true);
        }
    // The turn comes as a server seat number and SetTurn takes a layout index from 0, so it is
    // converted and lowered by one. This follows the seat passes, so the turn is set on a table
    // already filled.
    SetTurn(ToLocalSeat(snapshot.turnSeat) - 1, nullptr);
    // Round 7 gives the text "Round 7".
    C::SetRoundLine(roundNumberText.Get(), R1::kRoundCaption + std::to_string(snapshot.round));
}

void RoomController1::UpdateSeatStakes(int32_t seat, double bet, double chips)
{
    SeatView& view = SeatAtIndex(seat);
    // The callback holds the view by reference and is meant for use during this call only. It
    // returns the chip stack to the pool; when that happens is decided by the shared step.
    roomsteps::UpdateSeatStakes(view, seat, bet, chips, [&view] { ReturnToPool(view.chipStack.Get(), false); });
}

void RoomController1::RefreshSeatNames()
{
    // The return type is written out because a lambda would otherwise deduce a plain SeatView, and
    // the shared step would work on a copy, not on the seat.
    roomsteps::RefreshSeatNames([this](int32_t seat) -> SeatView& { return SeatAtIndex(seat); });
}
} // namespace Game
