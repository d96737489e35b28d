// Table A2's life cycle, room texts, reply dispatch and balance prompt.
#include "Game/Tables/OlderClient/TableControllerA2.h"

#include "Content/Scripts/ContentScripts.h"
#include "Game/Helpers/GameUtility.h"
#include "Game/Helpers/TextHelpers.h"
#include "Game/Literals/OlderTablesLiterals.h"
#include "Game/Network/GameErrors.h"
#include "Game/Network/NetworkEvents.h"
#include "Game/Services/CredentialStore.h"
#include "Game/Services/Localization.h"
#include "Game/Services/PlayerRegistry.h"
#include "Game/Services/SessionManager.h"
#include "Game/Services/SoundController.h"
#include "Game/Services/UIManager.h"
#include "Game/Tables/OlderClient/AvatarAddresses.h"
#include "Game/Tables/OlderClient/TableBSteps.h"
#include "Game/Tables/OlderClient/TableControllerA2Parts.h"
#include "Game/Tables/OlderClient/TableControllerAParts.h"
#include "Game/Tables/OlderClient/TableControllerB.h"
#include "Game/Tables/OlderClient/TableSceneKit.h"
#include "Game/Rooms/Room5/FifthRoomCommands.h"
#include "Game/UIFramework/Core/GlobalSettings.h"
#include "Game/UIFramework/Core/Messaging.h"
#include "Platform/GameKits/Pool/SpawnPool.h"
#include "Platform/MediaPlayer/MediaPlayer.h"
#include "Runtime/Mono/EngineScriptClasses.h"
#include "ScriptApi/Core/ScriptBinding.h"
#include "ScriptApi/Core/Transform.h"
#include "ServerClient/Legacy/LegacyDataObject.h"
#include "ServerClient/Legacy/LegacyErrors.h"
#include "ServerClient/Legacy/LegacyRoom.h"
#include "ServerClient/Legacy/LegacyServerClient.h"

namespace Game
{
namespace api = OrvexEngine;
namespace ui = OrvexEngine::UI;
namespace A2L = GameLiterals::TableA2;

namespace tablecontrollera2
{
// Raised inside the one-time initialiser in CommandTable, so it stays 0 until the first lookup and
// is 1 from then on, however many replies follow.
int32_t s_CommandTableBuilds = 0;

// Show, SetText and TextOf share one rule: a missing or destroyed target raises the null-reference
// failure instead of being skipped, so a scene reference that was not wired shows up at its first
// use.
void Show(api::GameObject* object, bool shown)
{
    if (!IsAlive(object))
        RaiseNullReferenceError();
    object->SetActive(shown);
}

void SetText(ui::Text* text, const std::string& value)
{
    if (!IsAlive(text))
        RaiseNullReferenceError();
    text->set_text(ScriptStringNew(value.c_str()).Get());
}

std::string TextOf(ui::Text* text)
{
    if (!IsAlive(text))
        RaiseNullReferenceError();
    return ScriptStringToUtf8(text->get_text().Get());
}


// The current room's title, name and stakes (the room the lobby entered).
TableRecord* CurrentRoom() { return NetworkEvents::GetInstance()->currentRoom.get(); }

// An address that fails IsFetchableAvatarAddress ends here with no message, and the seat keeps the
// picture it has. Otherwise the download runs as a coroutine of the table, and the picture is
// applied in the callback.
void StartAvatarDownload(TableControllerA2& table, int32_t seat, const std::string& address)
{
    if (!IsFetchableAvatarAddress(address))
        return;
    // The callback runs later, when the table or the seat's view may already be destroyed. It
    // therefore holds a ScriptRef rather than the plain reference, and tests the table, the seat
    // range and the view again before touching them.
    ScriptRef<TableControllerA2> self(&table);
    table.StartCoroutine(UIManager::DownloadTexture(address, [self, seat](api::Texture2D* texture) {
        // The negative test has to come before the cast: -1 turned into size_t would be a huge
        // number. With six views, seats 0 to 5 pass and 6 is dropped quietly.
        if (!IsAlive(self.Get()) || seat < 0 || size_t(seat) >= self->seatViews.size())
            return;
        SeatView* view = self->seatViews[size_t(seat)].Get();
        if (IsAlive(view))
            UIManager::ApplyAvatarTexture(view->avatar.Get(), texture);
    }));
}
} // namespace tablecontrollera2

// ---- Shared parts of the handlers (TableControllerA2Parts.h) ----
namespace tablea2
{
// Callers use the result without a test of their own, because a number with no living view raises
// here and null is not returned.
SeatView* Seat(const TableControllerA2& table, int32_t number)
{
    SeatView* seat = SeatAt(table.seatViews, number);
    if (!IsAlive(seat))
        RaiseNullReferenceError();
    return seat;
}

void RaiseIndexFailure()
{
    api::RaiseScriptException(ScriptGetCorlibClasses().indexOutOfRangeException, "Index was outside the bounds of the array.");
}

void ShowObject(api::GameObject* object, bool shown) { tablecontrollera2::Show(object, shown); }
void ShowComponent(api::Component* component, bool shown)
{
    if (!IsAlive(component))
        RaiseNullReferenceError();
    tablecontrollera2::Show(component->get_gameObject().Get(), shown);
}
void WriteText(ui::Text* text, const std::string& value) { tablecontrollera2::SetText(text, value); }
std::string ReadText(ui::Text* text) { return tablecontrollera2::TextOf(text); }
void WriteSeatName(SeatView* seat, const std::string& name)
{
    // The size goes back to kNameFontSize before the fit, so each name is fitted from the full
    // size and not from whatever size the previous name left on the label.
    ui::Text* label = seat->nameLabel.Get();
    tablecontrollera2::SetText(label, name);
    label->set_fontSize(A2L::kNameFontSize);
    tablescenekit::FitOnOneLine(label, A2L::kNameFontSize);
}
// Reads an amount back from the label that shows it, so the result is only as exact as the
// displayed text. An empty label is parsed as the LitEmptyAmount text instead.
double ShownAmount(ui::Text* text)
{
    const std::string shown = tablecontrollera2::TextOf(text);
    return GameUtility::ParseNumber(shown.empty() ? std::string(A2L::LitEmptyAmount) : shown);
}
void ReturnPooledChips(api::GameObject* holder)
{
    if (!IsAlive(holder))
        RaiseNullReferenceError();
    GameKits::SpawnPool* pool = GameKits::PoolRegistry::Get(A2L::LitChipPool);
    ScriptRef<api::Transform> parent = holder->get_transform();
    // Runs from the last child to the first. A chip that leaves the holder while being despawned
    // then shifts only positions already visited; counting upwards could step over the chip after
    // it.
    for (int32_t i = parent->get_childCount() - 1; i >= 0; --i)
    {
        ScriptRef<api::Transform> chip = parent->GetChild(i);
        // Only children the pool reports as spawned go back to it; anything else under the holder,
        // such as a fixed scene object, stays where it is.
        if (pool->IsSpawned(chip.Get()))
            pool->Despawn(chip.Get());
    }
}

// The pot view that shows pot p: the one holding it, else the free view at list index p (which
// takes it); none when that view holds another pot.
PotView* PotFor(std::vector<ScriptRef<PotView>>& views, int32_t pot)
{
    // The views already in use are searched first, so a pot keeps its view for as long as potIndex
    // stays set, and repeated replies about one pot reach the same view.
    for (const ScriptRef<PotView>& view : views)
        if (IsAlive(view.Get()) && view->potIndex == pot)
            return view.Get();
    // This bound matters only for a pot that no view holds yet. With three views, a new pot 2 can
    // still take a view, while a new pot 3 raises the index failure.
    if (pot < 0 || size_t(pot) >= views.size())
        tablea2::RaiseIndexFailure();
    PotView* atIndex = views[size_t(pot)].Get();
    if (!IsAlive(atIndex))
        RaiseNullReferenceError();
    // A potIndex of -1 marks a free view. If pot 1 is new but the view at index 1 already shows
    // pot 2, the answer is nullptr, so callers must be ready for no view.
    if (atIndex->potIndex != -1)
        return nullptr;
    // Claiming the view is a side effect of the lookup: the next call for this pot finds it in the
    // search above. The view becomes free again only when its potIndex is put back to -1.
    atIndex->potIndex = pot;
    return atIndex;
}

// CollectPotViews looks for the amount and the chips by child name. The loop then fills what is
// still empty: the first Text found in the view or below it becomes the amount, and the view's own
// object becomes the chip holder.
void CollectTablePotViews(api::GameObject* area, const char* chipPool, std::vector<ScriptRef<PotView>>& views)
{
    namespace TCL = GameLiterals::TableControllers;
    CollectPotViews(area, TCL::ChildPotAmount, TCL::ChildPotChips, views);
    for (const ScriptRef<PotView>& view : views)
    {
        if (!IsAlive(view->amountText.Get()))
            view->amountText = view->get_gameObject()->GetComponentInChildren<ui::Text>();
        if (!IsAlive(view->chipHolder.Get()))
            view->chipHolder = view->get_gameObject();
        view->chipPoolName = chipPool;
    }
}

// A key whose value is null counts as absent. OnBetLimits relies on this to choose its fallback,
// and the balance prompt to ignore a reply without a figure.
bool Has(const LegacyDataObject& data, const std::string& key) { return !data.Get(key).IsNull(); }
void DownloadAvatar(TableControllerA2& table, int32_t seat, const std::string& address) { tablecontrollera2::StartAvatarDownload(table, seat, address); }
} // namespace tablea2

// Setup must come first: it adds the listeners, and PopulateTable may send the table-state request
// whose answer arrives through them.
void TableControllerA2::Start()
{
    Setup();
    PopulateTable();
}

void TableControllerA2::Setup()
{
    if (IsAlive(mediaPlayer.Get()))
    {
        mediaPlayer->Play();
        mediaStartPending = true;
        // m_Listening is still false on the first pass and is set only further down, so one flag
        // guards the frame listener as well as the room and reply listeners. A repeated Setup
        // restarts the stream without adding a second listener.
        if (!m_Listening)
            mediaPlayer->FrameReady->AddListener(
                api::EventCallback<>::Create(this, api::FindOwnMethod(api::ScriptClassOf<TableControllerA2>(), "OnMediaFrame", 0)).Get());
    }
    SessionManager* session = SessionManager::GetInstance();
    const int32_t kind = session->GetGameKind();
    // The badge is only ever switched on here; for other kinds it keeps the state the scene gave
    // it.
    if (kind == 14 || kind == 17)
        tablecontrollera2::Show(kindBadge.Get(), true);

    UIManager* manager = UIManager::GetInstance();
    // The table's own top bar (its room lines, the menu, the sound and the jackpot) takes the
    // player header's place.
    manager->ShowPlayerHeader(false);
    manager->screenCounter = 0;
    if (IsAlive(manager->bannerObject.Get()))
        manager->bannerObject->SetActive(false);

    if (!m_Listening)
    {
        // The two tokens filled in here are what Teardown hands back to remove the listeners, so
        // they must be kept unchanged until then.
        tablebsteps::AddTableListeners<TableControllerA2, &TableControllerA2::OnRoomMessage>(this, m_ReplyToken, m_MessageToken);
        m_Listening = true;
    }
    if (IsAlive(manager->headerView.Get()))
        manager->headerView->SetActive(false);

    CredentialStore* store = CredentialStore::GetInstance();
    soundOn = store->ReadBool(PreferenceSlot::EffectsOn);
    musicOn = store->ReadBool(PreferenceSlot::MusicOn);
    SoundController* sound = SoundController::GetInstance();
    // The stored choices are applied in one direction: off mutes the controller, while on makes no
    // call to it. The two icons below are set both ways, so exactly one of them shows.
    if (!soundOn)
        sound->SetEffectsMuted(true);
    if (!musicOn)
        sound->SetMusicMuted(true);
    tablecontrollera2::Show(soundOnIcon.Get(), soundOn);
    tablecontrollera2::Show(soundOffIcon.Get(), !soundOn);
    vibrationOn = store->ReadBool(PreferenceSlot::Option4);

    if (!GlobalSettings::inputFlag)
        tableaparts::TurnNavigationOff(*this, A2L::ObjEventSystem);
}

void TableControllerA2::Teardown()
{
    if (!m_Listening)
        return;
    // Cleared before the removals, so a second call returns at once and a later Setup may add the
    // listeners again.
    m_Listening = false;
    // The listener is removed by the same target and method pair that Setup added, looked up again
    // by name, so the two lookups must stay alike.
    if (IsAlive(mediaPlayer.Get()) && mediaPlayer->FrameReady)
        mediaPlayer->FrameReady->OrvexEventBase::RemoveListener(this, api::FindOwnMethod(api::ScriptClassOf<TableControllerA2>(), "OnMediaFrame", 0));
    // When the game shuts down, the session manager may be gone before the table. Its handlers are
    // reached only while an instance exists.
    if (!SessionManager::HasInstance())
        return;
    LegacyEventHandlers& handlers = SessionManager::GetInstance()->GetClient().Handlers();
    handlers.ExtensionResponse().Remove(m_ReplyToken);
    handlers.RoomMessage().Remove(m_MessageToken);
}

void TableControllerA2::PopulateTable()
{
    PlayerRegistry* registry = PlayerRegistry::GetInstance();
    for (auto& [name, player] : registry->GetPlayers())
    {
        // A flagged player is not drawn. His number becomes -1, which OnRoomMessage later reads as
        // having no seat, so his chat is dropped too.
        if (player->GetFlag())
        {
            player->SetNumber(-1);
            continue;
        }
        const int32_t number = player->GetNumber();
        SeatView* seat = tablea2::Seat(*this, number);
        tablea2::WriteSeatName(seat, GameUtility::TruncateText(name, A2L::kNameLength));
        tablecontrollera2::SetText(seat->amountLabel.Get(), GameUtility::FormatNumber(player->GetAmount2()));
        tablecontrollera2::Show(seat->occupiedMarker.Get(), true);
        tablecontrollera2::Show(seat->sitButton.Get(), false);
        // The full name is kept beside the label, which holds only the text cut to kNameLength;
        // comparing against the label would fail for long names.
        seat->storedName = name;
        tablecontrollera2::StartAvatarDownload(*this, number, player->GetText1());
    }

    tablea2::CollectTablePotViews(potArea.Get(), A2L::LitChipPool, potViews);

    TableRecord* room = tablecontrollera2::CurrentRoom();
    if (room != nullptr)
    {
        // The room's title is its name: the record's own text is the lobby's settings record of
        // the entry (blinds, buy-ins and seats in brackets), raw data that the stakes line and the
        // table's figures already say in words.
        tablecontrollera2::SetText(roomTitleText.Get(), room->RoomName);
        const std::string sep = A2L::LitInfoSeparator;
        tablecontrollera2::SetText(infoText.Get(), sep + Localization::Get(A2L::TextJackpotHandsHeading) + sep + Localization::Get(A2L::TextHandRank9) + sep +
                                    Localization::Get(A2L::TextHandRank8) + sep + Localization::Get(A2L::TextHandRank7) + sep +
                                    Localization::Get(A2L::TextHandRank6));
    }
    tablecontrollera2::SetText(jackpotText.Get(), GameUtility::FormatNumber(GlobalSettings::jackpot));

    // The count takes in every registered player, including those just given -1. With two
    // registered nothing is sent; with three the request goes out, and its answer reaches
    // OnTableStateReply.
    if (registry->GetPlayers().size() > 2)
    {
        SessionManager* session = SessionManager::GetInstance();
        LegacyTable params;
        params.emplace_back(LegacyKey(std::string(A2L::KeyTableRef)), LegacyValue(session->GetSetting(1)));
        session->GetClient().SendExtensionMessage(session->ExtensionName, A2L::CmdTableState, params, A2L::LitFormatDataObject);
    }
    if (room == nullptr)
        RaiseNullReferenceError();
    tablecontrollera2::SetText(stakesText.Get(), room->RoomName + A2L::LitInfoSeparator + GameUtility::FormatNumber(room->amountA) + A2L::LitCountSeparator + GameUtility::FormatNumber(room->amountB));
}

void TableControllerA2::OnRoomMessage(const std::string& message, const LegacyUserPtr& sender, int32_t)
{
    if (!sender)
        RaiseNullReferenceError();
    PlayerInfo* player = PlayerRegistry::GetInstance()->FindPlayerByName(sender->GetName());
    // A sender who is not registered, or who is registered without a seat, is ignored, since there
    // is no seat to show the words at.
    if (player == nullptr || player->GetNumber() < 0)
        return;
    tablea2::Seat(*this, player->GetNumber())->ShowAndTweenNode(message);
}

const std::unordered_map<std::string, int32_t>& TableControllerA2::CommandTable()
{
    // A command's position in this list is its case number and must match its handler's position
    // in kHandlers: CmdFold is entry 10, and kHandlers[10] is OnFold. A new command needs the same
    // place in both lists and both sizes raised.
    static const std::unordered_map<std::string, int32_t> table = [] {
        ++tablecontrollera2::s_CommandTableBuilds;
        const char* const commands[] = { A2L::CmdJackpot, A2L::CmdTopUpArmed, A2L::CmdNewHand,    A2L::CmdRequiredAmount, A2L::CmdTurn,
                                         A2L::CmdBet,     A2L::CmdDeduct,     A2L::CmdHoleCards,  A2L::CmdBetLimits,      A2L::CmdBetPlaced,
                                         A2L::CmdFold,    A2L::CmdRoundEnd,   A2L::CmdCall,       A2L::CmdAllIn,          A2L::CmdPots,
                                         A2L::CmdFlop,    A2L::CmdTurnCard,   A2L::CmdRiver,      A2L::CmdWinner,         A2L::CmdNotice,
                                         A2L::CmdShowdown };
        std::unordered_map<std::string, int32_t> built(21);
        for (int32_t i = 0; i < 21; ++i)
            built.emplace(commands[i], i);
        return built;
    }();
    return table;
}

int32_t TableControllerA2::CommandTableBuilds() { return tablecontrollera2::s_CommandTableBuilds; }

void TableControllerA2::OnExtensionResponse(const std::any& reply, const std::string& format)
{
    // Tested before the cast, so replies in another format are left alone and do not raise the
    // invalid-cast failure.
    if (format != A2L::LitFormatDataObject)
        return;
    // The pointer form of any_cast gives nullptr for another type instead of throwing
    // std::bad_any_cast, which lets the script-side failure be raised. An empty shared_ptr of the
    // right type is a separate case, tested next.
    const auto* held = std::any_cast<std::shared_ptr<LegacyDataObject>>(&reply);
    if (held == nullptr)
        RaiseInvalidCastError("Unable to cast the extension response to LegacyDataObject.");
    if (!*held)
        RaiseNullReferenceError();
    const LegacyDataObject& data = **held;

    // The three key tests are independent, not alternatives: a reply carrying several of these
    // keys runs each matching handler, in this order.
    if (const std::string* replyTo = data.GetString(A2L::KeyReplyTo))
    {
        if (*replyTo == A2L::CmdTableState)
            OnTableStateReply(data);
    }
    if (const std::string* seatEvent = data.GetString(A2L::KeySeatEvent))
    {
        if (*seatEvent == A2L::CmdSitDownReply)
            OnSitDownReply(data);
        else if (*seatEvent == A2L::CmdStandUp)
            OnStandUp(data);
    }
    const std::string* command = data.GetString(A2L::LitEmptyAmount);
    if (command != nullptr)
    {
        const auto& table = CommandTable();
        const auto found = table.find(*command);
        // A command missing from the table is no error. The reply still goes on to the balance
        // prompt below, which tests for CmdBalance itself.
        if (found != table.end())
        {
            using Handler = void (TableControllerA2::*)(const LegacyDataObject&);
            static constexpr Handler kHandlers[21] = {
                &TableControllerA2::OnJackpot,   &TableControllerA2::OnTopUpArmed, &TableControllerA2::OnNewHand,
                &TableControllerA2::OnRequiredAmount, &TableControllerA2::OnTurn,  &TableControllerA2::OnBet,
                &TableControllerA2::OnDeduct,    &TableControllerA2::OnHoleCards,  &TableControllerA2::OnBetLimits,
                &TableControllerA2::OnBetPlaced, &TableControllerA2::OnFold,       &TableControllerA2::OnRoundEnd,
                &TableControllerA2::OnCall,      &TableControllerA2::OnAllIn,      &TableControllerA2::OnPots,
                &TableControllerA2::OnFlop,      &TableControllerA2::OnTurnCard,   &TableControllerA2::OnRiver,
                &TableControllerA2::OnWinner,    &TableControllerA2::OnNotice,     &TableControllerA2::OnShowdown,
            };
            // Case 18 is CmdWinner. The seat is read from the nested object and stored before the
            // dispatch, so winnerSeat is already current while OnWinner runs.
            if (found->second == 18)
            {
                const LegacyDataObjectPtr result = data.GetObject(A2L::Key2);
                if (!result)
                    RaiseNullReferenceError();
                winnerSeat = ReplyInteger(*result, A2L::Key4);
            }
            (this->*kHandlers[found->second])(data);
        }
    }

    // The balance prompt: the player chose a seat; his balance opens the buy-in panel. It is the
    // server's figure for his account, so the header follows it too.
    const std::string* again = data.GetString(A2L::LitEmptyAmount);
    if (!balancePromptPending || again == nullptr || *again != A2L::CmdBalance || !tablea2::Has(data, A2L::Key2))
        return;
    const double amount = ReplyFlexibleNumber(data, A2L::Key2);
    // Written as a negated comparison so that NaN is refused along with zero and negative amounts.
    // The prompt stays pending, and a later balance reply can still open the panel.
    if (!(amount > 0.0))
        return;
    UIManager::GetInstance()->ShowServerBalance(amount);
    TableRecord* room = tablecontrollera2::CurrentRoom();
    if (room == nullptr)
        RaiseNullReferenceError();
    // Two of the figures are multiples of the room's amountB: with amountB at 100 they are 2000
    // and 1000. The seat is the one held in localSeatIndex.
    ScriptRef<BuyInRequest> argument = BuyInRequest::New(localSeatIndex, amount, room->amountB * 20.0, room->amountC, room->amountB * 10.0);
    UIManager::GetInstance()->OpenPanel(A2L::kBuyInPanel, argument.Get());
    // Cleared only once the panel has been opened, so further balance replies do not open it again
    // until a new prompt is set.
    balancePromptPending = false;
}

// ---- Bets and actions ----
void TableControllerA2::OnRequiredAmount(const LegacyDataObject& data)
{
    requiredAmount = ReplyFlexibleNumber(data, A2L::Key2);
    // The flag is kept apart from the amount because 0 can be a real figure; the amount alone
    // could not tell that a reply had come.
    requiredAmountSet = true;
    betInfoChanged = true;
}

void TableControllerA2::OnBetLimits(const LegacyDataObject& data)
{
    currentBet = ReplyFlexibleNumber(data, A2L::Key2);
    minRaise = ReplyFlexibleNumber(data, A2L::Key3);
    // Without an upper limit in the reply the maximum falls back to the minimum just read, so that
    // line must come first. A minimum of 200 with no Key4 gives a range of exactly 200 to 200.
    maxRaise = tablea2::Has(data, A2L::Key4) ? ReplyFlexibleNumber(data, A2L::Key4) : minRaise;
    betInfoChanged = true;
}

void RegisterTableControllerA2Class()
{
    ScriptImage* image = ScriptRegisterImage(kContentAssemblyName);
    // The class is looked up by name first, so a repeated call returns without registering it
    // twice.
    if (ScriptClassFromName(image, "", "TableControllerA2") != nullptr)
        return;
    RegisterSeatViewClasses();
    ScriptClass* controller = api::RegisterScriptClassOf<TableControllerA2>(image, "", "TableControllerA2", api::ScriptClassOf<api::MonoBehaviour>());
    AddPersistentSingletonMessages<TableControllerA2>(controller);
    ScriptAddVoidMethod<TableControllerA2, &TableControllerA2::Start>(controller, "Start");
    ScriptAddVoidMethod<TableControllerA2, &TableControllerA2::OnDestroy>(controller, "OnDestroy");
    // This method is registered under the text of LitDelayedCall, not under its C++ name, so a
    // call by name must use that constant.
    ScriptAddVoidMethod<TableControllerA2, &TableControllerA2::DelayedReset>(controller, A2L::LitDelayedCall);
    ScriptAddVoidMethod<TableControllerA2, &TableControllerA2::OnCallButton>(controller, "OnCallButton");
    ScriptAddVoidMethod<TableControllerA2, &TableControllerA2::OnFoldButton>(controller, "OnFoldButton");
    ScriptAddVoidMethod<TableControllerA2, &TableControllerA2::OpenRaisePanel>(controller, "OpenRaisePanel");
    ScriptAddVoidMethod<TableControllerA2, &TableControllerA2::SendAutoTopUp>(controller, "SendAutoTopUp");
    ScriptAddVoidMethod<TableControllerA2, &TableControllerA2::UpdateTopUpLabels>(controller, "UpdateTopUpLabels");
    ScriptAddVoidMethod<TableControllerA2, &TableControllerA2::ToggleMenu>(controller, "ToggleMenu");
    ScriptAddVoidMethod<TableControllerA2, &TableControllerA2::SendChatFromInput>(controller, "SendChatFromInput");
    ScriptAddVoidMethod<TableControllerA2, &TableControllerA2::ToggleSound>(controller, "ToggleSound");
    ScriptAddVoidMethod<TableControllerA2, &TableControllerA2::ToggleMedia>(controller, "ToggleMedia");
    ScriptAddVoidMethod<TableControllerA2, &TableControllerA2::OnMediaEvent>(controller, "OnMediaEvent");
    // Setup and Teardown find this method by the name "OnMediaFrame" with no parameters; renaming
    // it here alone would break both lookups.
    ScriptAddVoidMethod<TableControllerA2, &TableControllerA2::OnMediaFrame>(controller, "OnMediaFrame");
    api::AddScriptMethod<&TableControllerA2::CloseBuyInPanel>(controller, "CloseBuyInPanel");
    // A button's click takes no answer: the seat buy-in's close runs CloseBuyInPanel through this.
    ScriptAddMethod(controller, A2L::TC::kBuyInCloseMethod, {}, ScriptTypeOf(ScriptGetCorlibClasses().voidClass), 0, [](void* target, void**) {
        static_cast<TableControllerA2*>(target)->CloseBuyInPanel();
        return ScriptRef<ScriptObject>();
    });
    ScriptAddVoidMethod<TableControllerA2, &TableControllerA2::CloseTopUpPanel>(controller, "CloseTopUpPanel");
    api::AddScriptMethod<&TableControllerA2::ClearTopUpToggles>(controller, "ClearTopUpToggles");
    // The argument arrives as a pointer to the int32 value, so the lambda reads through args[0];
    // the declared parameter type and the cast must stay the same.
    ScriptAddMethod(controller, "OnSeatTapped", { ScriptTypeOf(ScriptGetCorlibClasses().int32) }, ScriptTypeOf(ScriptGetCorlibClasses().voidClass), 0,
                    [](void* target, void** args) {
                        static_cast<TableControllerA2*>(target)->OnSeatTapped(*static_cast<int32_t*>(args[0]));
                        return ScriptRef<ScriptObject>();
                    });
}
} // namespace Game
