// The lobby's JSON replies of the older game server (game kinds 1 to 7): the kind's room list,
// the details and players of the room being joined, the jackpot reply that completes a kind 1
// to 3 entry, and the balance update. The right reply leaves for the kind's table scene through
// the loading scene (a kind-4 dealer room's for room 3's).
#include "Game/Lobby/LobbyController.h"

#include "Game/Helpers/GameUtility.h"
#include "Game/Helpers/TextHelpers.h"
#include "Game/Home/ExtensionReplies.h"
#include "Game/Lobby/LobbyPayloads.h"
#include "Game/Network/GameErrors.h"
#include "Game/Network/NetworkEvents.h"
#include "Game/Rooms/Room3/RoomController3Literals.h"
#include "Game/Rooms/Room4/RoomController4Scene.h"
#include "Game/Rooms/Shared/CardRoomsLiterals.h"
#include "Game/Rooms/Room2/RoomController2.h"
#include "Game/Rooms/Shared/TableSeat.h"
#include "Game/Services/PlayerRegistry.h"
#include "Game/Services/SceneLoading.h"
#include "Game/Services/UIManager.h"
#include "Game/UIFramework/Core/GlobalSettings.h"
#include "Runtime/Mono/EngineScriptClasses.h"
#include "ScriptApi/Core/Logging.h"

#include <algorithm>
#include <optional>

namespace Game
{
namespace api = OrvexEngine;
namespace JsonLit = GameLiterals::Lobby;

namespace lobbyjsonreplies
{
std::string TextOf(const ScriptRef<ScriptString>& text) { return text ? ScriptStringToUtf8(text.Get()) : std::string(); }

int32_t ClampPlayers(int32_t players, int32_t limit) { return std::clamp(players, 0, limit); }

int32_t PlayersText(const std::string& text)
{
    const std::optional<int32_t> value = ParseDecimalInt32(text);
    if (!value)
        RaiseFormatError(text);
    return *value;
}

template<class Directory>
Directory& EmptyTable(std::shared_ptr<Directory>& table)
{
    if (!table)
        table = std::make_shared<Directory>();
    table->Tables.clear();
    return *table;
}

// The list of kinds 2 to 7 into its table: one record per name up to count, the players clamped
// to the kind's limit, the seat count kept as its text.
template<class Directory>
void StoreListB(std::shared_ptr<Directory>& table, const JsonRoomListB& list, int32_t limit)
{
    Directory& rooms = EmptyTable(table);
    for (size_t i = 0; int64_t(i) < int64_t(list.count) && i < PayloadListLength(list.names); ++i)
    {
        auto room = std::make_shared<typename Directory::RecordType>();
        room->RoomName = PayloadText(list.names, i);
        room->amountA = GameUtility::ParseNumber(PayloadText(list.amountsA, i));
        room->amountB = GameUtility::ParseNumber(PayloadText(list.amountsB, i));
        room->amountC = GameUtility::ParseNumber(PayloadText(list.amountsC, i));
        room->players = ClampPlayers(PayloadInt(list.players, i), limit);
        room->maxPlayers = PayloadText(list.maxPlayers, i);
        const std::string name = room->RoomName;
        rooms.Tables.Set(name, std::move(room));
    }
}

// The players of a details reply into the registry, their place in the list as their number;
// empty names are skipped. amountAt gives the i-th player's second amount.
template<class Payload, class AmountAt>
void RegisterPlayers(const Payload& details, AmountAt amountAt)
{
    for (size_t i = 0; i < PayloadListLength(details.playerNames); ++i)
    {
        const std::string name = PayloadText(details.playerNames, i);
        if (name.empty())
            continue;
        auto player = std::make_shared<PlayerInfo>(name);
        player->SetNumber(int32_t(i));
        player->SetAmount2(amountAt(i));
        player->SetText1(PayloadText(details.playerTextsA, i));
        player->SetText2(PayloadText(details.playerTextsB, i));
        PlayerRegistry::GetInstance()->AddPlayer(std::move(player));
    }
}

void RegisterDetailsPlayers(const JsonRoomPlayers& details)
{
    RegisterPlayers(details, [&details](size_t i) { return PayloadDouble(details.playerAmounts, i); });
}

// The entered room, made (with make) when none is set; true when it was made.
template<class Record, class Make>
bool EnsureEntered(std::shared_ptr<Record>& entered, Make make)
{
    if (entered)
        return false;
    entered = std::make_shared<Record>();
    make(*entered);
    return true;
}

template<class Record>
Record& Entered(const std::shared_ptr<Record>& entered)
{
    if (!entered)
        RaiseNullReferenceError();
    return *entered;
}

// Kinds 4 and 6 copy the same settings into the entered room.
void CopySettings(TableRecord& room, const JsonRoomDetails4& details)
{
    room.tableValue = details.baseValue;
    room.optionFlag = details.optionFlag;
    room.settingA = details.settingA;
    room.settingB = details.settingB;
    room.settingC = details.settingC;
    room.settingD = details.settingD;
    room.settingE = details.settingE;
    room.settingF = details.settingF;
    room.settingG = details.settingG;
    room.settingH = details.settingH;
    room.settingText = TextOf(details.settingText);
    room.playerTextList = PayloadTexts(details.playerTextsB);
}

// The values A to G of a details reply kept for the jackpot reply (kinds 2, 3 and 7).
template<class Details>
void StageValues(LobbyController& lobby, const Details& d)
{
    lobby.pendingValueA = d.valueA;
    lobby.pendingValueB = d.valueB;
    lobby.pendingValueC = d.valueC;
    lobby.pendingValueD = d.valueD;
    lobby.pendingValueE = d.valueE;
    lobby.pendingValueF = d.valueF;
    lobby.pendingValueG = d.valueG;
}

// The record of the room a table plays: its name and two stakes, from the entered room.
std::shared_ptr<RoomSettings> StakesOfRoom(const TableRecord& room)
{
    auto settings = std::make_shared<RoomSettings>();
    settings->Name = room.RoomName;
    settings->FirstLow = room.amountA;
    settings->FirstHigh = room.amountB;
    return settings;
}

// The hold'em table's record of the room it plays (its name, stakes, buy-in value and seat
// count), from the entered kind-1 room.
std::shared_ptr<RoomSettings> SettingsOfRoom(const TableRecord1& room)
{
    std::shared_ptr<RoomSettings> settings = StakesOfRoom(room);
    settings->SecondLow = room.amountC;
    settings->Count = room.maxPlayers;
    return settings;
}

// A kind-4 row of a card room (rooms 1, 5 and 2) plays in the room's own scene; its title is the
// row's name. The fifth room reads its limits from the room state: the row's limit ten and a
// hundred times as the buy-in's range (as a kind-4 row's newer join reads its limit), its second
// stake as the minimum bet; the first and the second read their bet limits from the server's
// details; the second room's table size is its seats. The rooms' header balance
// starts as the account's (the local player's amount; the rooms' balance command changes it
// later). Null for any other room.
const char* CardRoomScene(NetworkEvents* events)
{
    for (const auto& room : GameLiterals::CardRooms::kRooms)
    {
        if (events->GroupF.Key != room.name)
            continue;
        events->RoomCaption = room.name;
        GlobalSettings::lastWinAmount = PlayerRegistry::GetInstance()->GetLocalPlayer()->GetAmount();
        if (const auto& entered = events->GroupF.Selection)
        {
            auto state = std::make_shared<RoomInfo>();
            state->turnSeconds = GameLiterals::CardRooms::kRoom5TurnSeconds;
            state->minBuyIn = entered->amountC * 10.0;
            state->maxBuyIn = entered->amountC * 100.0;
            state->minBet = entered->amountB;
            events->RoomInfo = state;
        }
        // The first and the second room check their bets against the limits the server's
        // details carry (settingA the minimum, settingB the maximum): without them no bet goes.
        if (const auto& entered = events->GroupF.Selection; entered && &room != &GameLiterals::CardRooms::kRooms[1])
        {
            auto settings = std::make_shared<RoomSettings>();
            settings->Name = room.name;
            settings->FirstLow = entered->settingA;
            settings->FirstHigh = entered->settingB;
            events->Settings = settings;
            events->SettingsFromLobby = false;
        }
        // The second room's seats (as a kind-5 row's occupancy gives them), and its record as the
        // current room's with the side bet its details carry as settingC (a kind-5 row's details
        // carry it as their extra amount).
        if (&room == &GameLiterals::CardRooms::kRooms[2])
        {
            RoomController2::SetTableSize(room.seats);
            if (const auto& entered = events->GroupF.Selection)
            {
                entered->extraAmount = entered->settingC;
                events->currentRoom = entered;
            }
        }
        return room.scene;
    }
    return nullptr;
}

void LeaveForScene(const char* scene)
{
    UIManager::GetInstance()->HideLoading(true);
    GlobalSettings::nextScene = scene;
    LoadSceneAsync(JsonLit::kLoadingScene);
}

void LeaveForTable(int32_t kind) { LeaveForScene(JsonLit::kTableScenes[kind]); }

// The scene of a kind-4 room that plays in a room of its own, with what that room reads from the
// lobby left in place; null for the kind's tables. A room whose name begins with room 3's prefix
// plays in room 3's scene over this client, its two stakes its bet limits (room 3 and its bet
// panel read them from the room's settings; without them the panel sends no bet); room 4's rows
// in room 4's; the card rooms in their own.
const char* Kind4RoomScene(NetworkEvents* events)
{
    const TableRecord4& entered = Entered(events->GroupF.Selection);
    if (entered.RoomName.rfind(Room3Literals::kRoomNamePrefix, 0) == 0)
    {
        events->Settings = StakesOfRoom(entered);
        events->SettingsFromLobby = true;
        return Room3Literals::kSceneName;
    }
    if (EnterRoom4(events->GroupF.Key, entered))
        return kRoom4SceneName;
    return CardRoomScene(events);
}
} // namespace lobbyjsonreplies

void LobbyController::OnJsonReply(const std::string& text)
{
    const int32_t kind = currentGameKind;
    if (kind < 1 || kind > 7)
        return;
    const std::string command = GameUtility::ReadJsonCommand(text);
    if (command == JsonLit::kRoomListJsonCommand)
        StoreJsonRoomList(text);
    else if (command == JsonLit::kResetTableCommand)
        StoreRoomDetails(text);
    else if (command == JsonLit::kJackpotAmountCommand)
    {
        if (kind <= 3)
            EnterWithJackpot(text);
    }
    else if (command == JsonLit::kBalanceJsonCommand)
        ApplyJsonBalance(text);
}

void LobbyController::StoreJsonRoomList(const std::string& text)
{
    const int32_t kind = currentGameKind;
    StoreJsonRooms(kind, text);
    BuildListOfKind(kind);
    sortDescending[5] = true;
    SortByPlayers();
    // The category's tab is marked again and its list requested over the web service, which
    // replaces these rooms.
    const std::string category = currentCategory;
    currentCategory.clear();
    SelectCategory(category);
    UIManager::GetInstance()->HideLoading(true);
}

void LobbyController::StoreJsonRooms(int32_t kind, const std::string& text)
{
    namespace jr = lobbyjsonreplies;
    NetworkEvents* events = NetworkEvents::GetInstance();
    if (kind < 1 || kind > 7)
        return;
    if (kind == 1)
    {
        TableDirectory1& rooms = jr::EmptyTable(events->NameCatalogueA);
        jr::EmptyTable(events->NameCatalogueB);
        ScriptRef<JsonRoomList1> list = ReadLobbyPayload<JsonRoomList1>(text, "JsonRoomList1");
        for (size_t i = 0; int64_t(i) < int64_t(list->count) && i < PayloadListLength(list->names); ++i)
        {
            auto room = std::make_shared<TableRecord1>();
            room->RoomName = PayloadText(list->names, i);
            room->amountA = GameUtility::ParseNumber(PayloadText(list->amountsA, i));
            room->amountB = GameUtility::ParseNumber(PayloadText(list->amountsB, i));
            room->amountC = GameUtility::ParseNumber(PayloadText(list->amountsC, i));
            room->players = jr::ClampPlayers(jr::PlayersText(PayloadText(list->playersTexts, i)), 6);
            room->markValue = room->RoomName.find(JsonLit::kNameMarkA) != std::string::npos ? JsonLit::kMarkValueMarked : JsonLit::kMarkValuePlain;
            if (events->NameSelection)
                events->NameSelection->markValue = room->markValue;
            const std::string name = room->RoomName;
            rooms.Tables.Set(name, std::move(room));
        }
    }
    else
    {
        const char* className = kind == 5 ? "JsonRoomListD" : kind == 4 || kind == 6 ? "JsonRoomListC" : "JsonRoomListB";
        ScriptRef<JsonRoomListB> list = ReadLobbyPayload<JsonRoomListB>(text, className);
        switch (kind)
        {
        case 2:
        case 3: jr::StoreListB(events->GroupE.Catalogue, *list, 8); break;
        case 4: jr::StoreListB(events->GroupF.Catalogue, *list, 8); break;
        case 5: jr::StoreListB(events->GroupG.Catalogue, *list, 4); break;
        case 6: jr::StoreListB(events->GroupH.Catalogue, *list, 8); break;
        default: jr::StoreListB(events->GroupI.Catalogue, *list, 8); break;
        }
    }
}

void LobbyController::StoreRoomDetails(const std::string& text)
{
    namespace jr = lobbyjsonreplies;
    NetworkEvents* events = NetworkEvents::GetInstance();
    const int32_t kind = currentGameKind;
    const std::string seats = filterValueF;
    switch (kind)
    {
    case 1:
    {
        ScriptRef<JsonRoomDetails1> d = ReadLobbyPayload<JsonRoomDetails1>(text, "JsonRoomDetails1");
        pendingValueA = d->valueA;
        pendingValueB = d->valueB;
        pendingValueC = d->valueC;
        pendingValueD = d->valueD;
        jr::RegisterDetailsPlayers(*d);
        jr::EnsureEntered(events->NameSelection, [&](TableRecord1& room) {
            room.amountA = d->amountA;
            room.amountB = d->amountB;
            room.amountC = d->amountC;
            room.markValue = float(d->markValue);
        });
        return;
    }
    case 2:
    case 3:
    {
        ScriptRef<JsonRoomDetails2> d = ReadLobbyPayload<JsonRoomDetails2>(text, "JsonRoomDetails2");
        jr::StageValues(*this, *d);
        pendingAmountA = d->amountA;
        pendingAmountB = d->amountB;
        jr::RegisterDetailsPlayers(*d);
        jr::EnsureEntered(events->GroupE.Selection, [&](TableRecord2& room) {
            room.amountA = d->amountA;
            room.amountB = d->amountB;
            room.maxPlayers = seats;
        });
        if (kind == 3)
            TableSeat::ownSeatIndex = d->seatNumber - 1;
        return;
    }
    case 4:
    case 6:
    {
        ScriptRef<JsonRoomDetails4> d = ReadLobbyPayload<JsonRoomDetails4>(text, "JsonRoomDetails4");
        jr::RegisterDetailsPlayers(*d);
        TableRecord* room = nullptr;
        auto makeNew = [&](auto& made) {
            made.amountA = d->amountA;
            made.amountB = d->amountB;
            made.maxPlayers = seats;
        };
        if (kind == 4)
        {
            jr::EnsureEntered(events->GroupF.Selection, makeNew);
            events->SelectF();
            room = &jr::Entered(events->GroupF.Selection);
        }
        else
        {
            jr::EnsureEntered(events->GroupH.Selection, makeNew);
            events->SelectH();
            room = &jr::Entered(events->GroupH.Selection);
        }
        jr::CopySettings(*room, *d);
        if (kind == 4)
            room->tableValueTen = d->baseValue * 10.0;
        if (const char* scene = kind == 4 ? jr::Kind4RoomScene(events) : nullptr)
            return jr::LeaveForScene(scene);
        break;
    }
    case 5:
    {
        ScriptRef<JsonRoomDetails5> d = ReadLobbyPayload<JsonRoomDetails5>(text, "JsonRoomDetails5");
        jr::RegisterPlayers(*d, [&d](size_t i) { return GameUtility::ParseNumber(PayloadText(d->playerAmountTexts, i)); });
        jr::EnsureEntered(events->GroupG.Selection, [](TableRecord5&) {});
        events->SelectG();
        TableRecord5& room = jr::Entered(events->GroupG.Selection);
        room.amountA = d->amountA;
        room.amountB = d->amountB;
        room.extraAmount = d->extraAmount;
        room.settingList = PayloadTexts(d->settingList);
        break;
    }
    default:
    {
        ScriptRef<JsonRoomDetails7> d = ReadLobbyPayload<JsonRoomDetails7>(text, "JsonRoomDetails7");
        jr::StageValues(*this, *d);
        jr::RegisterDetailsPlayers(*d);
        jr::EnsureEntered(events->GroupI.Selection, [&](TableRecord7& room) {
            room.amountA = d->amountA;
            room.amountB = d->amountB;
            room.maxPlayers = seats;
        });
        events->SelectI();
        TableRecord7& room = jr::Entered(events->GroupI.Selection);
        room.tableValueD = d->valueD;
        room.tableValueE = d->valueE;
        room.tableValueF = d->valueF;
        room.tableValueG = d->valueG;
        room.tableValueH = d->valueH;
        room.tableValueI = d->valueI;
        break;
    }
    }
    jr::LeaveForTable(kind);
}

void LobbyController::EnterWithJackpot(const std::string& text)
{
    namespace jr = lobbyjsonreplies;
    NetworkEvents* events = NetworkEvents::GetInstance();
    const int32_t kind = currentGameKind;
    ScriptRef<JsonJackpotReply> reply = ReadLobbyPayload<JsonJackpotReply>(text, "JsonJackpotReply");
    const std::string jackpot = jr::TextOf(reply->jackpot);
    GlobalSettings::jackpot = GameUtility::ParseNumber(jackpot);
    if (kind == 1)
    {
        events->SelectByName(jackpot);
        TableRecord1& room = jr::Entered(events->NameSelection);
        room.tableValueA = pendingValueA;
        room.tableValueB = pendingValueB;
        room.tableValueC = pendingValueC;
        room.tableValueD = pendingValueD;
        // Table B reads the room it plays from the table record, not the lobby's list.
        events->Settings = jr::SettingsOfRoom(room);
        events->SettingsFromLobby = true;
    }
    else
    {
        events->SelectE(jackpot);
        TableRecord2& room = jr::Entered(events->GroupE.Selection);
        room.tableValueA = pendingValueA;
        room.tableValueB = pendingValueB;
        room.tableValueC = pendingValueC;
        room.tableValueD = pendingValueD;
        room.tableValueE = pendingValueE;
        room.tableValueF = pendingValueF;
        room.tableValueG = pendingValueG;
        room.amountA = pendingAmountA;
        room.amountB = pendingAmountB;
    }
    jr::LeaveForTable(kind);
}

void LobbyController::ApplyJsonBalance(const std::string& text)
{
    ScriptRef<JsonBalanceReply> reply = ReadLobbyPayload<JsonBalanceReply>(text, "JsonBalanceReply");
    GlobalSettings::accountValueA = reply->accountValueA;
    GlobalSettings::accountValueB = reply->accountValueB;
    GlobalSettings::accountValueC = reply->accountValueC;
    GlobalSettings::infoPairs = PayloadTexts(reply->infoPairs);
    PlayerRegistry::GetInstance()->GetLocalPlayer()->SetAmount(GameUtility::ParseNumber(lobbyjsonreplies::TextOf(reply->amount)));
    if (currentGameKind == 4)
        api::Debug::Log(ScriptStringNew(JsonLit::kBalanceLog).Get());
    UIManager::GetInstance()->RefreshPlayerHeader();
}
} // namespace Game
