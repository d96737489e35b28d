// A carousel item's direct way into a game server: the connect-and-join routine and the handler
// of the replies it waits for.
#include "Game/Carousel/GameCarousel.h"

#include "Game/Helpers/GameUtility.h"
#include "Game/Helpers/TextHelpers.h"
#include "Game/Home/ExtensionReplies.h"
#include "Game/Home/RoomCreationAnswer.h"
#include "Game/Literals/CarouselLiterals.h"
#include "Game/Network/GameErrors.h"
#include "Game/Network/NetworkEvents.h"
#include "Game/Network/TableDirectories.h"
#include "Game/Services/Localization.h"
#include "Game/Services/PlayerRegistry.h"
#include "Game/Services/SceneLoading.h"
#include "Game/Services/SessionManager.h"
#include "Game/Services/UIManager.h"
#include "Game/Tables/OlderClient/TableBSteps.h"
#include "ScriptApi/Core/Logging.h"
#include "ServerClient/Legacy/LegacyDataObject.h"
#include "ServerClient/Legacy/LegacyJson.h"
#include "ServerClient/Legacy/LegacyServerClient.h"

#include <memory>
#include <optional>

namespace Game
{
namespace gamecarouselconnect
{
namespace api = OrvexEngine;
namespace CC = GameLiterals::CarouselConnect;

void Warn(const std::string& line) { api::Debug::LogWarning(ScriptStringNew(line.c_str()).Get()); }

// The pointer is null when GetString finds no text under the key; callers test for that before
// they read it.
const std::string* TextUnder(const LegacyDataObject& data, const char* key) { return data.GetString(std::string(key)); }

// Without a local player the name is empty, so the sign-in and the table-join request still go
// out, just with no name.
std::string LocalName()
{
    PlayerRegistry* registry = PlayerRegistry::GetInstance();
    return registry->HasLocalPlayer() ? registry->GetLocalPlayer()->GetName() : std::string();
}

// Wraps the single value in a one-entry table and sends it to the session's extension in the JSON
// format.
void SendJson(const char* command, const char* key, const std::string& value)
{
    SessionManager* session = SessionManager::GetInstance();
    LegacyTable params;
    params.emplace_back(LegacyKey(std::string(key)), LegacyValue(value));
    session->GetClient().SendExtensionMessage(session->ExtensionName, command, params, CC::LitFormatJson);
}

// A player's amount: a text is parsed, a number taken as it is.
double AmountUnder(const LegacyDataObject& players, const std::string& key)
{
    // The raw value is fetched first because the server may send the amount in either type: the
    // text "200" goes through ParseNumber, anything else through GetNumber.
    const LegacyValue value = players.Get(key);
    if (value.Is<std::string>())
        return GameUtility::ParseNumber(value.As<std::string>());
    return players.GetNumber(key);
}

// The notice popup's callback: it only closes the popup. One for the run.
const std::function<bool()>& ClosingCallback()
{
    static const std::function<bool()> callback = [] { return true; };
    return callback;
}

// The room's players (23 fields each under decimal keys) go to the registry, the two extra texts
// to the session, and the default room record becomes the created room.
void RegisterRoom(const LegacyDataObject& reply)
{
    // A reply without the players' object registers nobody, yet the texts and the default room
    // below are still handled.
    if (LegacyDataObjectPtr players = reply.GetObject(std::string(CC::LitRankAliasTarget)))
    {
        // Integer division drops an incomplete last record: 46 fields give two players, 45 give
        // one and 22 none.
        const int32_t records = players->GetCount() / CC::kPlayerFields;
        for (int32_t r = 0; r < records; ++r)
        {
            // Record 1 starts at field 23, so its seat is under "25" and its name under "26".
            const int32_t base = CC::kPlayerFields * r;
            const std::string* name = players->GetString(std::to_string(base + 3));
            // A record without a name is skipped alone; the next one is still found, since its
            // base comes from r and not from what was read.
            if (name == nullptr)
                continue;
            auto player = std::make_shared<PlayerInfo>(*name);
            const std::string* number = players->GetString(std::to_string(base + 2));
            // A missing seat text counts as seat 0, while a text that is no number raises. Players
            // of earlier records are registered by then, but the texts and the room are not set.
            const std::optional<int32_t> seat = number != nullptr ? ParseDecimalInt32(*number) : std::optional<int32_t>(0);
            if (!seat)
                RaiseFormatError(*number);
            player->SetNumber(*seat);
            // Mind the crossing: field 4 fills Amount2, and field 7 further down fills Amount.
            player->SetAmount2(AmountUnder(*players, std::to_string(base + 4)));
            const std::string* extra = players->GetString(std::to_string(base + 5));
            player->SetText1(extra != nullptr ? *extra : std::string());
            player->SetAmount(AmountUnder(*players, std::to_string(base + 7)));
            PlayerRegistry::GetInstance()->AddPlayer(std::move(player));
        }
    }
    SessionManager* session = SessionManager::GetInstance();
    if (LegacyDataObjectPtr texts = reply.GetObject(std::string(CC::Key5)))
    {
        // Only a present, non-empty text replaces the session's value, so an earlier one survives
        // a reply that brings none.
        if (const std::string* first = TextUnder(*texts, CC::KeyExtraText1); first != nullptr && !first->empty())
            session->profileValue1 = *first;
        if (const std::string* second = TextUnder(*texts, CC::KeyExtraText2); second != nullptr && !second->empty())
            session->profileValue2 = *second;
    }
    // A new record is made for each join reply, so a room still held from an earlier one is not
    // changed. All its values are constants; nothing here is read from the reply.
    auto room = std::make_shared<TableRecord0>();
    room->RoomName = CC::LitDefaultRoomName;
    room->id = 92;
    room->amountC = 500.0;
    room->amountD = 5000.0;
    room->amountA = 1000.0;
    room->amountB = 100000.0;
    room->maxPlayers = 6;
    room->Host = CC::LitDefaultRoomHost;
    room->Port = 9339;
    NetworkEvents* events = NetworkEvents::GetInstance();
    // The table-start reply later copies this record into currentRoom, so the join reply has to be
    // handled before it.
    events->IdSelection = room;
    events->customRoomEntry = false;
}

void OnJsonReply(const LegacyJsonObject& json)
{
    // The command is read from the text form, which also serves as the log line. Commands other
    // than the two below are logged by name and otherwise dropped.
    const std::string text = JsonValueToText(json);
    const std::string command = GameUtility::ReadJsonCommand(text);
    Warn(CC::LitReplyLogPrefix + command);
    if (command == CC::CmdJsonLobbyList)
    {
        Warn(text);
        NetworkEvents::GetInstance()->TableListReceived = true;
    }
    else if (command == CC::CmdJsonLogged)
        Warn(text);
}

void OnDataObjectReply(const LegacyDataObject& reply)
{
    const std::string* replyTo = TextUnder(reply, CC::KeyReplyTo);
    Warn(CC::LitReplyToLogPrefix + (replyTo != nullptr ? *replyTo : std::string()));
    // The status is independent of the reply-to command: it marks a notice, and for a join reply
    // it tells a successful join from a refused one.
    const std::string* status = TextUnder(reply, CC::LitEmptyAmount);
    UIManager* manager = UIManager::GetInstance();
    // Mark A is tested before mark B, so a notice holding both shows TextErrorA. Either mark ends
    // the handling here; an unmarked notice shows its popup and goes on to the reply-to command
    // below.
    if (status != nullptr && *status == CC::CmdNotice)
    {
        const std::string* message = TextUnder(reply, CC::Key2);
        const std::string notice = message != nullptr ? *message : std::string();
        api::Debug::LogError(ScriptStringNew(notice.c_str()).Get());
        if (notice.find(CC::LitErrorMarkA) != std::string::npos)
        {
            manager->ShowMessage(Localization::Get(CC::TextErrorA));
            return;
        }
        if (notice.find(CC::LitErrorMarkB) != std::string::npos)
        {
            manager->ShowMessage(Localization::Get(notice));
            return;
        }
        manager->ShowMessageWithCallback(Localization::Get(notice), ClosingCallback());
    }
    // The comparisons below read through replyTo, so a reply that only carried a notice has to
    // stop here.
    if (replyTo == nullptr)
        return;
    SessionManager* session = SessionManager::GetInstance();
    NetworkEvents* events = NetworkEvents::GetInstance();
    // Setting commandFlag is what ends the sign-in wait in ConnectAndJoin.
    if (*replyTo == CC::CmdReplySessionFlag)
        session->commandFlag = true;
    else if (*replyTo == CC::CmdLobbyList)
        events->TableListReceived = true;
    else if (*replyTo == CC::CmdJoinReply)
    {
        Warn(CC::LitJoinReplyLog);
        if (status != nullptr && *status == CC::CmdRoomPlayers)
            RegisterRoom(reply);
        else
        {
            // A join reply with any other status, or none, counts as refused: the overlay goes and
            // the client returns to the lobby room.
            manager->HideLoading(true);
            session->GetClient().JoinRoom(LegacyKey(NetworkEvents::LobbyRoomName));
        }
    }
    else if (*replyTo == CC::CmdReplyIgnoredA)
    {
        // A SelectedId of -1 means no table entry is pending, so the reply changes neither the
        // overlay, the current room nor the scene.
        if (events->SelectedId == -1)
            return;
        manager->HideLoading(true);
        // The current room is set before the scene load is requested, so the loaded table finds it
        // in place.
        events->currentRoom = events->IdSelection;
        LoadSceneAsync(CC::SceneJoinTarget);
    }
}
} // namespace gamecarouselconnect

// The host is taken by value because the coroutine goes on using its parameters after the caller's
// statement has ended. The routine attaches no reply handler itself: the sign-in wait relies on
// commandFlag, which OnExtensionReply sets.
ScriptCoroutine GameCarouselItem::ConnectAndJoin(std::string host, int32_t port)
{
    namespace cc = gamecarouselconnect;
    namespace CC = GameLiterals::CarouselConnect;
    UIManager::GetInstance()->ShowLoading(false, true);
    SessionManager* session = SessionManager::GetInstance();
    // Host and port must be in the session before ConnectClient, which is given neither.
    session->SetHost(host);
    session->Port = port;
    session->SetSettingsValue(host);
    cc::Warn(CC::LitHostLog + host + ":" + std::to_string(port));
    cc::Warn(CC::LitSessionHostLog + session->GetHost());
    cc::Warn(CC::LitPortLog + std::to_string(session->Port));
    cc::Warn(CC::LitSettingsLog + session->settingsValue);
    session->ConnectClient();
    // The session is fetched anew on each pass, and again after the loop, instead of keeping a
    // pointer across the yields.
    while (!SessionManager::GetInstance()->Connected)
        co_yield ScriptRef<ScriptObject>();

    session = SessionManager::GetInstance();
    cc::Warn(CC::LitReconnectedLog);
    // Cleared before the login is sent: a flag left from an earlier sign-in would end the wait at
    // once, and clearing it afterwards could wipe out the reply.
    session->commandFlag = false;
    session->GetClient().SendLogin(session->Zone, cc::LocalName(), session->GetLoginCredential());
    session->StartKeepAlive();
    while (!SessionManager::GetInstance()->commandFlag)
        co_yield ScriptRef<ScriptObject>();

    cc::Warn(CC::LitSignedInLog);
    NetworkEvents* events = NetworkEvents::GetInstance();
    // Emptied before the request, so that the wait ends on this join and not on a room joined
    // earlier.
    events->JoinedRoom.reset();
    SessionManager::GetInstance()->GetClient().JoinRoom(LegacyKey(NetworkEvents::LobbyRoomName));
    while (!NetworkEvents::GetInstance()->JoinedRoom)
        co_yield ScriptRef<ScriptObject>();

    // The second room's join: kind 0 has no join flag of its own, so the wait is for the joined
    // room to be set again.
    NetworkEvents::GetInstance()->JoinedRoom.reset();
    SessionManager::GetInstance()->GetClient().JoinRoom(LegacyKey(std::string(CC::LitRoomSecond)));
    while (!NetworkEvents::GetInstance()->JoinedRoom)
        co_yield ScriptRef<ScriptObject>();

    // The two requests go out back to back with no wait between them; their answers are dealt with
    // in OnExtensionReply.
    cc::SendJson(CC::CmdTableJoinSession, CC::KeySessionValue, SessionManager::GetInstance()->GetSessionKey());
    cc::SendJson(CC::CmdTableJoinPlayer, CC::KeyJoinPlayerName, cc::LocalName());
    // The routine ends with the overlay up. OnDataObjectReply takes it down, on a refused join or
    // on the table start.
    UIManager::GetInstance()->ShowLoading(false, true);
}

// The format alone decides which type is expected in data; every format but JSON is read as a data
// object.
void GameCarouselItem::OnExtensionReply(const std::any& data, const std::string& format)
{
    namespace cc = gamecarouselconnect;
    if (format == GameLiterals::CarouselConnect::LitFormatJson)
    {
        // The pointer form of any_cast yields null on a type mismatch instead of throwing, so the
        // error raised is the script runtime's. A matching type that holds a null pointer is the
        // separate case below.
        const auto* json = std::any_cast<std::shared_ptr<LegacyJsonObject>>(&data);
        if (json == nullptr)
            RaiseInvalidCastError("the reply is no JSON value");
        if (!*json)
            RaiseNullReferenceError();
        cc::OnJsonReply(**json);
        return;
    }
    const auto* object = std::any_cast<LegacyDataObjectPtr>(&data);
    if (object == nullptr)
        RaiseInvalidCastError("the reply is no data object");
    if (!*object)
        RaiseNullReferenceError();
    cc::OnDataObjectReply(**object);
}

void GameCarouselItem::AttachReplyHandler()
{
    if (replyHandlerAttached)
        return;
    ScriptRef<GameCarouselItem> self(this);
    // The lambda holds a reference to the item and checks that it is alive, so a reply arriving
    // after its destruction is dropped. The token is kept because Remove needs it.
    replyToken = SessionManager::GetInstance()->GetClient().Handlers().ExtensionResponse().Add([self](const std::any& data, const std::string& format) {
        if (IsAlive(self.Get()))
            tablebsteps::RunLoggingFailure([&] { self->OnExtensionReply(data, format); });
    });
    replyHandlerAttached = true;
}

void GameCarouselItem::DetachReplyHandler()
{
    if (!replyHandlerAttached)
        return;
    // Cleared whether or not a session still exists, so the item can attach again later.
    // HasInstance is asked first so that a detach does not call GetInstance once the session is
    // gone.
    replyHandlerAttached = false;
    if (SessionManager::HasInstance())
        SessionManager::GetInstance()->GetClient().Handlers().ExtensionResponse().Remove(replyToken);
}
} // namespace Game
