// The lobby's handler of the older server's extension replies: the entry (JSON replies go on to
// LobbyJsonReplies.cpp), and the replies in data-object form (notices, jackpot, balance, the lobby list, the kind-8 room list, the players
// and settings of a kind-0 room being joined, and the kind-0 table start).
#include "Game/Lobby/LobbyController.h"

#include "Game/Helpers/TextHelpers.h"
#include "Game/Helpers/GameUtility.h"
#include "Game/Home/RoomCreationAnswer.h"
#include "Game/Network/GameErrors.h"
#include "Game/Network/NetworkEvents.h"
#include "Game/Network/TypedDataHelpers.h"
#include "Game/Services/Localization.h"
#include "Game/Services/PlayerRegistry.h"
#include "Game/Services/SceneLoading.h"
#include "Game/Services/SessionManager.h"
#include "Game/Services/UIManager.h"
#include "Game/UIFramework/Components/WebDownload.h"
#include "Game/UIFramework/Core/GlobalSettings.h"
#include "Game/UIFramework/Core/Messaging.h"
#include "Runtime/Mono/EngineScriptClasses.h"
#include "ScriptApi/Core/Logging.h"
#include "ServerClient/Legacy/LegacyDataObject.h"
#include "ServerClient/Legacy/LegacyJson.h"
#include "ServerClient/Legacy/LegacyProtocolLiterals.h"
#include "ServerClient/Legacy/LegacyServerClient.h"
#include "UI/Graphics/Text.h"

#include <cctype>

namespace Game
{
namespace api = OrvexEngine;
namespace ui = OrvexEngine::UI;
namespace ReplyLit = GameLiterals::Lobby;

namespace
{
// For texts a reply must have: where GetString gives no text this raises the null-reference
// failure, so callers need no check of their own. Texts that may be absent are read through
// GetString directly.
std::string ReplyText(const LegacyDataObject& reply, const char* key)
{
    const std::string* text = reply.GetString(std::string(key));
    if (text == nullptr)
        RaiseNullReferenceError();
    return *text;
}

// Works byte by byte on its own copy. The cast to unsigned char is needed because std::tolower is
// undefined for negative values, which a plain char can hold for bytes above 127.
std::string LowerCase(std::string text)
{
    for (char& c : text)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// A text that is no 32-bit decimal number raises the format failure with that text, so a bad id or
// count is not stored as 0.
int32_t ReplyInt(const std::string& text)
{
    const std::optional<int32_t> value = ParseDecimalInt32(text);
    if (!value)
        RaiseFormatError(text);
    return *value;
}

// An amount of a player group: a text is parsed, a number taken as it is; a missing one fails.
double GroupAmount(const LegacyDataObject& players, const std::string& key)
{
    const LegacyValue value = players.Get(key);
    if (value.Is<std::string>())
        return GameUtility::ParseNumber(value.As<std::string>());
    return players.GetNumber(key);
}
} // namespace

// The format decides which type the std::any has to hold. A payload of another type raises the
// invalid-cast failure and an empty pointer the null-reference failure, while a format that is
// neither JSON nor XML is ignored without a failure.
void LobbyController::OnExtensionResponse(const std::any& data, const std::string& format)
{
    if (format == LegacyLiterals::kJsonFormat)
    {
        // The pointer form of any_cast gives null on a type mismatch instead of throwing
        // std::bad_any_cast, so the failure raised is the game's own. The held type must match
        // exactly: a shared pointer to another class does not pass.
        const auto* json = std::any_cast<std::shared_ptr<LegacyJsonObject>>(&data);
        if (json == nullptr)
            RaiseInvalidCastError("the reply is no JSON value");
        if (!*json)
            RaiseNullReferenceError();
        OnJsonReply(JsonValueToText(**json));
        return;
    }
    if (format != LegacyLiterals::kXmlFormat)
        return;
    const auto* object = std::any_cast<LegacyDataObjectPtr>(&data);
    if (object == nullptr)
        RaiseInvalidCastError("the reply is no data object");
    if (!*object)
        RaiseNullReferenceError();
    OnDataObjectReply(**object);
}

// Looks at the reply twice, first by its command and then by its reply-to key. A notice ends after
// the first look, but a jackpot goes on to the second, so one reply can bring both a jackpot and a
// balance update.
void LobbyController::OnDataObjectReply(const LegacyDataObject& reply)
{
    // A missing command counts as an empty text, as many replies carry the reply-to key alone.
    const std::string* command = reply.GetString(std::string(GameLiterals::Server::kReplyCommandKey));
    const std::string commandText = command != nullptr ? *command : std::string();
    UIManager* manager = UIManager::GetInstance();
    if (commandText == ReplyLit::kNoticeCommand)
    {
        // The log gets the notice as sent; only the localization lookup uses the lower-case form,
        // so its keys have to be lower case.
        const std::string notice = ReplyText(reply, ReplyLit::kKey2);
        api::Debug::LogError(ScriptStringNew(notice.c_str()).Get());
        manager->ShowMessage(Localization::Get(LowerCase(notice)));
        return;
    }
    if (commandText == ReplyLit::kJackpotCommand)
    {
        // The new jackpot is stored before the label is checked, so it is kept even when a missing
        // label ends the reply with a failure. The count starts from the number the label shows:
        // with "0" on the label and 500 in the reply, it runs from 0 to 500.
        GlobalSettings::jackpot = reply.GetNumber(std::string(ReplyLit::kKey2));
        ui::Text* label = jackpotText.Get();
        if (!IsAlive(label))
            RaiseNullReferenceError();
        GameUtility::TweenNumber(label, GameUtility::ParseNumber(ScriptStringToUtf8(label->get_text().Get())), GlobalSettings::jackpot);
    }
    const std::string* replyTo = reply.GetString(std::string(ReplyLit::kReplyToKey));
    if (replyTo == nullptr)
        return;
    SessionManager* session = SessionManager::GetInstance();
    NetworkEvents* events = NetworkEvents::GetInstance();
    if (*replyTo == ReplyLit::kReplySessionFlag)
        session->commandFlag = true;
    else if (*replyTo == ReplyLit::kBalanceUpdate)
    {
        LocalPlayerInfo* player = PlayerRegistry::GetInstance()->GetLocalPlayer();
        player->SetAmount(reply.GetNumber(std::string(ReplyLit::kBalanceAmountKey)));
        player->SessionKey = ReplyText(reply, ReplyLit::kBalanceTextKey);
        manager->RefreshPlayerHeader();
    }
    else if (*replyTo == ReplyLit::kLobbyListCommand)
    {
        // Kind 8 has its rooms in the reply itself. For the other kinds the reply is only the
        // signal to ask the web service for the list.
        if (currentGameKind == 8)
            StoreKind8Rooms(reply);
        else
        {
            // Kind 4's lobby asks for its list itself (it enters no lobby room): here the reply
            // answers a row's join re-entering the lobby room, and a rebuilt list would destroy
            // that row, and with it the join, before the join is announced.
            if (session->Reconnecting)
                session->Reconnecting = false;
            else if (currentGameKind != 4)
                RequestRoomList([this](WebDownload& request) { OnRoomListReply(request); });
            // Set even when no list was requested, and before a requested one has arrived: it
            // tells that the server's reply came, not that rows exist. The kind-8 branch does not
            // set it.
            events->TableListReceived = true;
        }
    }
    else if (*replyTo == ReplyLit::kJoinReply)
    {
        // Two replies share this reply-to value, and the command tells them apart: one brings the
        // players and settings of the room, the other leads to joining the lobby room by name.
        if (commandText == ReplyLit::kRoomPlayersCommand)
            StoreRoomPlayers(reply);
        else
        {
            manager->HideLoading(true);
            session->GetClient().JoinRoom(LegacyKey(NetworkEvents::LobbyRoomName));
        }
    }
    else if (*replyTo == ReplyLit::kReplyIgnoredA)
    {
        // With no room chosen (-1) a table start is ignored.
        if (events->SelectedId == -1)
            return;
        manager->HideLoading(true);
        // pendingRoomText comes from StoreRoomPlayers, so the room-players reply has to be handled
        // before the table start.
        events->SelectById(pendingRoomText);
        // The hold'em table reads its room as the current room: the one chosen for entry.
        events->currentRoom = events->IdSelection;
        // Must be set before the load below, since the loading scene goes on to the scene named
        // here.
        GlobalSettings::nextScene = ReplyLit::kTable0Scene;
        LoadSceneAsync(ReplyLit::kLoadingScene);
    }
}

// Entries sit under the keys "0" to count - 1, each a comma-separated record. The rows are built
// once, after the whole list is stored; a bad entry raises before that, with the earlier entries
// already in the catalogue.
void LobbyController::StoreKind8Rooms(const LegacyDataObject& reply)
{
    UIManager* manager = UIManager::GetInstance();
    LegacyDataObjectPtr list = reply.GetObject(std::string(ReplyLit::kRoomListKey));
    if (!list)
    {
        manager->HideLoading(true);
        return;
    }
    NetworkEvents* events = NetworkEvents::GetInstance();
    // Created only when absent, so rooms from earlier replies stay in the catalogue.
    if (!events->IdCatalogueA)
        events->IdCatalogueA = std::make_shared<TableDirectory0>();
    const int32_t count = list->GetCount();
    for (int32_t i = 0; i < count; ++i)
    {
        const std::string text = ReplyText(*list, std::to_string(i).c_str());
        api::Debug::Log(ScriptStringNew(text.c_str()).Get());
        const std::vector<std::string> fields = SplitFields(text, ',');
        // This check guards the indexed reads below. The highest is fields[12], so the required
        // count must be at least 13.
        if (fields.size() < ReplyLit::kKind8RoomFields)
            RaiseFormatError(text);
        auto room = std::make_shared<TableRecord0>();
        room->RoomName = fields[0];
        room->id = ReplyInt(fields[1]);
        room->amountC = GameUtility::ParseNumber(fields[5]);
        room->amountA = GameUtility::ParseNumber(fields[6]);
        room->amountD = room->amountA;
        room->amountB = GameUtility::ParseNumber(fields[10]);
        room->maxPlayers = ReplyInt(fields[11]);
        room->players = ReplyInt(fields[12]);
        events->IdCatalogueA->Tables.Set(room->id, room);
    }
    BuildRoomList0();
    manager->HideLoading(true);
}

// The players come as one flat list cut into groups of equal size, so each value's key is its
// place in the group plus the group's base: with groups of n, the second player's name is under n
// + 3. The division drops an incomplete group at the end.
void LobbyController::StoreRoomPlayers(const LegacyDataObject& reply)
{
    const int32_t groupSize = ReplyLit::kPlayerGroupSize;
    LegacyDataObjectPtr players = reply.GetObject(std::string(ReplyLit::kRankAliasTarget));
    if (players && players->GetCount() >= groupSize)
    {
        const int32_t groups = players->GetCount() / groupSize;
        for (int32_t g = 0; g < groups; ++g)
        {
            const int32_t base = groupSize * g;
            const std::string* name = players->GetString(std::to_string(3 + base));
            // A group without a name is passed over before its amounts are read, so an empty place
            // raises no failure. In a named group the number and the extra text may be missing (0
            // and empty), but both amounts are required.
            if (name == nullptr)
                continue;
            auto player = std::make_shared<PlayerInfo>(*name);
            const std::string* number = players->GetString(std::to_string(2 + base));
            player->SetNumber(number != nullptr ? ReplyInt(*number) : 0);
            player->SetAmount2(GroupAmount(*players, std::to_string(4 + base)));
            const std::string* extra = players->GetString(std::to_string(5 + base));
            player->SetText1(extra != nullptr ? *extra : std::string());
            player->SetAmount(GroupAmount(*players, std::to_string(7 + base)));
            PlayerRegistry::GetInstance()->AddPlayer(std::move(player));
        }
    }
    // Read independently of the players, so a reply without any still updates the room text.
    // Without settings the earlier pendingRoomText stays.
    LegacyDataObjectPtr settings = reply.GetObject(std::string(ReplyLit::kKey4));
    if (!settings)
        return;
    // Parsing and formatting again gives each number the game's own notation, however the server
    // wrote it. The key constants serve here only as keys of the settings object. All five values
    // are required, and a missing one raises before the assignment, which leaves pendingRoomText
    // unchanged.
    auto value = [&settings](const char* key) { return GameUtility::FormatNumber(GameUtility::ParseNumber(ReplyText(*settings, key))); };
    pendingRoomText = ReplyLit::kRoomTextStart + value(ReplyLit::kKey4) + ReplyLit::kRoomTextSeparator + value(ReplyLit::kKey3) +
                      ReplyLit::kRoomTextSeparator + value(ReplyLit::kKey2) + ReplyLit::kRoomTextSeparator + value(ReplyLit::kRankAliasTarget) +
                      ReplyLit::kRoomTextSeparator + value(GameLiterals::Server::kReplyCommandKey) + ReplyLit::kRoomTextEnd;
}
} // namespace Game
