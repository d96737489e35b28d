// The lobby's quick join (a fitting table from the web service), the move of the older client's
// connection to another game server with the room join after it, and the table-entry requests
// once a table room is joined.
#include "Game/Lobby/LobbyController.h"

#include "Game/Components/GameWebRequests.h"
#include "Game/Helpers/GameUtility.h"
#include "Game/Helpers/TextHelpers.h"
#include "Game/Literals/ServicesLiterals.h"
#include "Game/Network/GameErrors.h"
#include "Game/Network/NetworkEvents.h"
#include "Game/Services/Localization.h"
#include "Game/Services/PlayerRegistry.h"
#include "Game/Services/SessionManager.h"
#include "Game/Services/UIManager.h"
#include "Runtime/Mono/EngineScriptClasses.h"
#include "ScriptApi/Core/Logging.h"
#include "ServerClient/Legacy/LegacyProtocolLiterals.h"
#include "ServerClient/Legacy/LegacyServerClient.h"
#include "UI/Controls/InputField.h"

#include <optional>

namespace Game
{
namespace api = OrvexEngine;
namespace JoinLit = GameLiterals::Lobby;

namespace lobbyquickjoin
{
void JoinLog(const std::string& text) { api::Debug::Log(ScriptStringNew(text.c_str()).Get()); }
void JoinWarning(const std::string& text) { api::Debug::LogWarning(ScriptStringNew(text.c_str()).Get()); }
void JoinError(const std::string& text) { api::Debug::LogError(ScriptStringNew(text.c_str()).Get()); }

// The search resumes behind the inserted text, so a replacement that contains the searched part is
// not replaced again: "a" to "ab" in "aa" gives "abab". The searched part must not be empty,
// because an empty one matches at each position and the loop would not end.
std::string ReplaceAll(std::string text, const std::string& from, const std::string& to)
{
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

bool Holds(const std::string& text, const char* part) { return text.find(part) != std::string::npos; }

// Upper-cases the first character (a UTF-8 sequence as one character) by the root locale.
std::string UpperFirst(const std::string& text)
{
    if (text.empty())
        return text;
    size_t length = 1;
    // Bytes of the form 10xxxxxx continue a UTF-8 character, so the loop takes them along with the
    // lead byte. For "éa" (0xC3 0xA9 0x61) length ends at 2, and "é" is upper-cased whole instead
    // of being cut between its bytes.
    while (length < text.size() && (static_cast<unsigned char>(text[length]) & 0xC0) == 0x80)
        ++length;
    return UpperCaseRoot(text.substr(0, length)) + text.substr(length);
}

// The host and port of a room's server address: a host and a port of 1 to 65535, or none.
struct ServerAddress
{
    std::string host;
    int32_t port = 0;
};
// Takes an address already split at its colons. The first two parts count and further ones are
// ignored; a missing or empty host, a port that does not parse, and ports such as 0 or 65536 give
// nullopt.
std::optional<ServerAddress> ReadServerAddress(const std::vector<std::string>& parts)
{
    if (parts.size() < 2 || parts[0].empty())
        return std::nullopt;
    const std::optional<int32_t> port = ParseDecimalInt32(parts[1]);
    if (!port || *port < 1 || *port > 65535)
        return std::nullopt;
    return ServerAddress{ parts[0], *port };
}

void RefuseAddress(const std::vector<std::string>& parts)
{
    // Puts the parts together again with colons for the log, so {"host", "99999"} is logged as
    // "host:99999".
    std::string text;
    for (size_t i = 0; i < parts.size(); ++i)
        text += (i == 0 ? "" : ":") + parts[i];
    JoinError(JoinLit::kBadServerAddressLog + text);
    UIManager::GetInstance()->HideLoading(true);
    UIManager::GetInstance()->ShowMessage(Localization::Get(JoinLit::kQuickJoinFailedKey));
}

// The kind's join-key field (kinds 2 and 3 share one).
std::string* JoinKeyOfKind(int32_t kind)
{
    // The result points into the NetworkEvents singleton, so a write through it changes the shared
    // key itself. Kind 0 and unknown kinds get null, which JoinByName takes as "no join by name".
    NetworkEvents* events = NetworkEvents::GetInstance();
    switch (kind)
    {
    case 1: return &events->SelectedName;
    case 2:
    case 3: return &events->GroupE.Key;
    case 4: return &events->GroupF.Key;
    case 5: return &events->GroupG.Key;
    case 6: return &events->GroupH.Key;
    case 7: return &events->GroupI.Key;
    default: return nullptr;
    }
}

void SendGameRequest(const std::string& extension, const char* command, const LegacyTable& params, const char* format)
{
    SessionManager::GetInstance()->GetClient().SendExtensionMessage(extension, command, params, format, -1);
}

void AddParam(LegacyTable& params, const char* key, LegacyValue value) { params.emplace_back(LegacyKey(std::string(key)), std::move(value)); }

// Stores the upper-cased name as the kind's join key, clears the kind's joined flag and joins
// the room by its normalised name; false for a kind without a join by name.
bool JoinByName(LobbyController& lobby, int32_t kind, const std::string& name, bool afterSwitch)
{
    // Looked up before anything is changed, so a refused kind leaves keys and flags as they were
    // and sends no request. A kind given a key here also needs a joined flag, because the flag's
    // pointer is written through below without a null check.
    std::string* key = JoinKeyOfKind(kind);
    if (key == nullptr)
        return false;
    *key = UpperCaseRoot(name);
    // Kinds 2 and 3 join the banker table, which titles its room with the selected name: left
    // as it was, the title stood blank (or named an earlier kind 1 room).
    if (kind == 2 || kind == 3)
        NetworkEvents::GetInstance()->SelectedName = *key;
    if (kind == 1)
        JoinWarning(JoinLit::kJoinLogKind1 + (afterSwitch ? name : *key));
    else if (kind <= 3 && !afterSwitch)
        JoinWarning(JoinLit::kJoinLogKind2 + *key);
    else if (kind == 5 && !afterSwitch)
        JoinWarning(JoinLit::kJoinLogKind5 + *key);
    else if ((kind == 6 || kind == 7) && afterSwitch)
        JoinError(name);
    *RoomJoinFlags::ForKind(kind) = false;
    // The room name is built from the name as received, not from the upper-cased key stored above;
    // the two may differ in case.
    const std::string joined = LobbyController::JoinRoomName(kind, name, afterSwitch);
    if (kind <= 3 && kind >= 2 && !afterSwitch)
        JoinLog(joined);
    // The joined flag is already cleared at this point. EnterTableRoutine waits for it to turn
    // true, and a value left from an earlier room would let its requests go out before this join
    // is answered.
    SessionManager::GetInstance()->GetClient().JoinRoom(LegacyKey(joined));
    lobby.StartCoroutine(LobbyController::EnterTableRoutine());
    return true;
}

LegacyTable TableRef()
{
    LegacyTable params;
    AddParam(params, JoinLit::kTableRefKey, LegacyValue(SessionManager::GetInstance()->GetServerToken()));
    return params;
}
} // namespace lobbyquickjoin

std::string LobbyController::JoinRoomName(int32_t kind, const std::string& name, bool afterSwitch)
{
    namespace qj = lobbyquickjoin;
    std::string joined = name;
    // The first replacement applies to each kind and excludes the second one: a name holding both
    // parts has just the first replaced.
    const bool first = qj::Holds(name, JoinLit::kRoomNameFrom1);
    if (first)
        joined = qj::ReplaceAll(name, JoinLit::kRoomNameFrom1, JoinLit::kRoomNameTo1);
    else if (kind == 1)
    {
        // A kind 1 name without the first part ends here. Its first letter is raised only if the
        // name holds the mark, and the second replacement is not tried for it.
        if (qj::Holds(name, JoinLit::kRoomNameCapitalMark))
            joined = qj::UpperFirst(name);
        return joined;
    }
    else if (qj::Holds(name, JoinLit::kRoomNameFrom2))
        joined = qj::ReplaceAll(name, JoinLit::kRoomNameFrom2, JoinLit::kFilterAllB);
    // Kind 1 gets this far only after the first replacement, and it skips the capital rule below.
    if (kind == 1)
        return joined;
    // Which kinds get a capital depends on the path. On the current connection they are 2, 3, 4
    // and 7; after a server move they are 2 to 5. So a kind 5 name is capitalized only after a
    // move, a kind 7 name only without one, and a kind 6 name in neither case.
    const bool capital = afterSwitch ? (kind >= 2 && kind <= 5) : (kind >= 2 && kind <= 4) || kind == 7;
    return capital ? GameUtility::CapitalizeFirst(joined) : joined;
}

std::string LobbyController::QuickJoinAddress() const
{
    SessionManager* session = SessionManager::GetInstance();
    const int32_t language = Localization::GetLanguage();
    // A language index outside the name table is sent as its number, so -1 becomes "-1" instead of
    // reading past the table.
    const std::string languageName = language >= 0 && language < GameLiterals::Services::kLanguageCount ? GameLiterals::Services::kLanguageNames[language]
                                                                                                          : std::to_string(language);
    // The variable parts are escaped one by one, so a character with a meaning of its own in an
    // address stays part of its value. The service base and the literal parts go in as they are.
    return session->GetUrl() + JoinLit::kQuickJoinPath + EscapeForAddress(session->accountParam) + JoinLit::kQuickJoinKindPart +
           EscapeForAddress(GameKindName(currentGameKind)) + JoinLit::kQuickJoinFilterAPart + EscapeForAddress(filterValueA) +
           JoinLit::kQuickJoinLanguagePart + EscapeForAddress(languageName) + JoinLit::kUrlFilterGPart + EscapeForAddress(filterValueG) +
           JoinLit::kQuickJoinSeatsPart + EscapeForAddress(filterValueF);
}

ScriptCoroutine LobbyController::QuickJoinRoutine()
{
    namespace qj = lobbyquickjoin;
    UIManager* manager = UIManager::GetInstance();
    manager->ShowLoading(false, true);
    // Copied before the first yield, so the branches after the wait treat the reply as belonging
    // to the kind that was asked for, even if currentGameKind has changed meanwhile.
    const int32_t kind = currentGameKind;
    // Kinds 1, 4 and 5 have a fixed value here, the others keep the chosen one. This must come
    // before QuickJoinAddress, which reads the member; the new value stays in the lobby's filter
    // afterwards.
    if (kind == 1 || kind == 4)
        filterValueF = JoinLit::kKey6;
    else if (kind == 5)
        filterValueF = JoinLit::kKey4;
    const std::string address = QuickJoinAddress();
    ScriptRef<api::WWW> request = StartGamePost(address);
    // The address holds the account value: only the service base is logged.
    qj::JoinError(JoinLit::kQuickJoinLog + AddressForLog(address));
    while (!request->get_isDone())
        co_yield ScriptRef<ScriptObject>();
    const std::string reply = RequestText(request.Get());
    // The error mark is looked for anywhere in the reply and before the request's own error, so a
    // reply carrying it shows the message whatever the request reports.
    if (reply.find(JoinLit::kQuickJoinReplyError) != std::string::npos)
    {
        manager->ShowMessage(Localization::Get(JoinLit::kQuickJoinFailedKey));
        manager->HideLoading(true);
        co_return;
    }
    const std::string error = RequestError(request.Get());
    if (!error.empty())
    {
        qj::JoinError(ErrorForLog(error, address));
        request->Dispose();
        co_return;
    }
    qj::JoinError(reply);
    // The reply reads id#name#host:port. "12#blue#host:9000" gives id 12, name "blue" and the
    // server parts "host" and "9000". Fewer than three fields raise the format error, further ones
    // are ignored.
    const std::vector<std::string> parts = SplitFields(TrimBlanks(reply), '#');
    if (parts.size() < 3)
        RaiseFormatError(reply);
    // The id must be a number for each kind, although only kind 0 joins by it; the other kinds
    // join by the name.
    const std::optional<int32_t> id = ParseDecimalInt32(parts[0]);
    if (!id)
        RaiseFormatError(parts[0]);
    const std::string& name = parts[1];
    const std::vector<std::string> server = SplitFields(parts[2], ':');
    SessionManager* session = SessionManager::GetInstance();
    // The host alone decides between a move and a join on the current connection; the port plays
    // no part in the choice.
    if (session->GetHost() != server[0])
    {
        if (kind != 0)
            StartCoroutine(JoinOnServerRoutine(server, name));
        else
            StartCoroutine(JoinOnServerRoutine0(parts[0], server));
        request->Dispose();
        co_return;
    }
    manager->ShowLoading(false, true);
    if (kind == 0)
    {
        LegacyTable params;
        qj::AddParam(params, JoinLit::kRoomIdKey, LegacyValue(parts[0]));
        qj::AddParam(params, JoinLit::kPlayerRefKey, LegacyValue(PlayerRegistry::GetInstance()->GetLocalPlayer()->SessionKey));
        qj::AddParam(params, JoinLit::kTableRefKey, LegacyValue(session->GetServerToken()));
        // Set before the request goes out, so the chosen id is in place by the time an answer
        // arrives.
        NetworkEvents::GetInstance()->SelectedId = *id;
        qj::SendGameRequest(JoinLit::kGameExtension, JoinLit::kJoinReply, params, LegacyLiterals::kXmlFormat);
    }
    else
    {
        if (kind == 2 || kind == 3)
            manager->ShowLoading(false, true);
        qj::JoinByName(*this, kind, name, false);
    }
    request->Dispose();
}

ScriptCoroutine LobbyController::EnterTableRoutine()
{
    const int32_t kind = currentGameKind;
    // The flag is read again through the pointer at each resume. JoinByName cleared it just before
    // starting this routine; a kind without a flag does not wait.
    if (bool* joined = RoomJoinFlags::ForKind(kind))
        while (!*joined)
            co_yield ScriptRef<ScriptObject>();
    SessionManager* session = SessionManager::GetInstance();
    LegacyTable sessionParams;
    lobbyquickjoin::AddParam(sessionParams, JoinLit::kSessionValueKey, LegacyValue(session->GetSessionKey()));
    // The session value goes out first and the player's name second, both in JSON. ExtensionName
    // is read after the wait, so both requests use the name the session holds once the room is
    // joined.
    lobbyquickjoin::SendGameRequest(session->ExtensionName, JoinLit::kTableJoinSessionCommand, sessionParams, LegacyLiterals::kJsonFormat);
    LegacyTable playerParams;
    lobbyquickjoin::AddParam(playerParams, JoinLit::kJoinPlayerNameKey, LegacyValue(PlayerRegistry::GetInstance()->GetLocalPlayer()->GetName()));
    lobbyquickjoin::SendGameRequest(session->ExtensionName, JoinLit::kTableJoinPlayerCommand, playerParams, LegacyLiterals::kJsonFormat);
}

namespace lobbyquickjoin
{
// The move's first steps: disconnect, point the session at the server, connect and sign in.
// Nothing is done when the address names no usable server (the player stays connected).
bool BeginMove(const std::vector<std::string>& address)
{
    // The address is checked while the old connection still stands; after the disconnect below
    // there would be nothing to fall back on.
    if (!ReadServerAddress(address))
    {
        RefuseAddress(address);
        return false;
    }
    SessionManager* session = SessionManager::GetInstance();
    // Raised before the disconnect, so the drop already counts as part of a move. It stays raised
    // until the calling routine lowers it at its end.
    session->Reconnecting = true;
    session->GetClient().Disconnect();
    return true;
}

void ConnectToServer(const std::vector<std::string>& address)
{
    // Dereferenced without a check: call this only with an address BeginMove has accepted, and
    // once the old connection is down.
    const ServerAddress server = *ReadServerAddress(address);
    SessionManager* session = SessionManager::GetInstance();
    // ConnectClient takes no arguments, so the session must hold the new host and port before it
    // is called.
    session->SetHost(server.host);
    session->Port = server.port;
    session->SetSettingsValue(server.host);
    session->ConnectClient();
}

void SignInAgain(bool keepAlive)
{
    SessionManager* session = SessionManager::GetInstance();
    JoinWarning(JoinLit::kReconnectedLog);
    // Cleared before the login is sent. LobbyReplies raises it on the sign-in confirmation and the
    // callers wait for that; a value left from the earlier sign-in would end their wait at once.
    session->commandFlag = false;
    session->GetClient().SendLogin(session->Zone, PlayerRegistry::GetInstance()->GetLocalPlayer()->GetName(), session->GetLoginCredential());
    if (keepAlive)
        session->StartKeepAlive();
}

void JoinLobbyRoom()
{
    // Emptied before the request, because the callers wait until it holds a room. The room of the
    // old server would otherwise pass for the new lobby.
    NetworkEvents::GetInstance()->JoinedRoom.reset();
    SessionManager::GetInstance()->GetClient().JoinRoom(LegacyKey(NetworkEvents::LobbyRoomName));
}
} // namespace lobbyquickjoin

// Both parameters are taken by value because the routine outlives its caller: QuickJoinRoutine
// ends right after starting it, and references to its locals would dangle across the yields.
ScriptCoroutine LobbyController::JoinOnServerRoutine(std::vector<std::string> address, std::string roomName)
{
    namespace qj = lobbyquickjoin;
    if (!qj::BeginMove(address))
        co_return;
    SessionManager* session = SessionManager::GetInstance();
    // The old connection must be seen to go down first. Otherwise its Connected value, still true,
    // would satisfy the next wait before the new server has answered.
    while (session->Connected)
        co_yield ScriptRef<ScriptObject>();
    qj::ConnectToServer(address);
    while (!session->Connected)
        co_yield ScriptRef<ScriptObject>();
    qj::SignInAgain(false);
    while (!session->commandFlag)
        co_yield ScriptRef<ScriptObject>();
    qj::JoinLobbyRoom();
    NetworkEvents* events = NetworkEvents::GetInstance();
    while (!events->JoinedRoom)
        co_yield ScriptRef<ScriptObject>();
    // The kind is read here, after all the waits, so it is the lobby's kind at this moment that
    // picks the key, the flag and the name rule for a join after a move.
    qj::JoinByName(*this, currentGameKind, roomName, true);
    session->Reconnecting = false;
}

ScriptCoroutine LobbyController::JoinOnServerRoutine0(std::string roomIdText, std::vector<std::string> address)
{
    namespace qj = lobbyquickjoin;
    // Parsed before BeginMove, so an id that is no number raises its error while the player is
    // still connected.
    const std::optional<int32_t> id = ParseDecimalInt32(roomIdText);
    if (!id)
        RaiseFormatError(roomIdText);
    if (!qj::BeginMove(address))
        co_return;
    NetworkEvents* events = NetworkEvents::GetInstance();
    // Fetched only when the catalogue is missing or lacks the id. The fetch runs beside the move,
    // and nothing below waits for it.
    if (!events->IdCatalogueA || events->IdCatalogueA->Tables.find(*id) == events->IdCatalogueA->Tables.end())
        StartCoroutine(FetchRoomDetailsRoutine(*id));
    SessionManager* session = SessionManager::GetInstance();
    while (session->Connected)
        co_yield ScriptRef<ScriptObject>();
    qj::ConnectToServer(address);
    while (!session->Connected)
        co_yield ScriptRef<ScriptObject>();
    qj::SignInAgain(true);
    while (!session->commandFlag)
        co_yield ScriptRef<ScriptObject>();
    qj::JoinLobbyRoom();
    while (!events->JoinedRoom)
        co_yield ScriptRef<ScriptObject>();
    LocalPlayerInfo* player = PlayerRegistry::GetInstance()->GetLocalPlayer();
    // Emptied before the balance request because the wait below ends when the key is filled again.
    // It also keeps the old server's key out of the join request, which sends this field.
    player->SessionKey.clear();
    qj::JoinWarning(JoinLit::kRejoinedLog);
    LegacyTable balance;
    qj::AddParam(balance, JoinLit::kReplyToKey, LegacyValue(std::string(JoinLit::kBalanceJsonCommand)));
    qj::AddParam(balance, JoinLit::kRequestFlagKey, LegacyValue(std::string(JoinLit::kRequestFlagValue)));
    qj::AddParam(balance, JoinLit::kTableRefKey, LegacyValue(session->GetServerToken()));
    qj::SendGameRequest(JoinLit::kGameExtension, JoinLit::kBalanceJsonCommand, balance, LegacyLiterals::kXmlFormat);
    while (player->SessionKey.empty())
        co_yield ScriptRef<ScriptObject>();
    // Lowered before the list is requested, for the same reason as the sign-in flag: the wait
    // below must end on this server's list and not on an earlier one.
    events->TableListReceived = false;
    qj::JoinWarning(JoinLit::kLobbyListLog);
    qj::SendGameRequest(JoinLit::kGameExtension, JoinLit::kLobbyListCommand, qj::TableRef(), LegacyLiterals::kXmlFormat);
    while (!events->TableListReceived)
        co_yield ScriptRef<ScriptObject>();
    qj::JoinWarning(JoinLit::kJoinByIdLog + roomIdText);
    LegacyTable join;
    qj::AddParam(join, JoinLit::kRoomIdKey, LegacyValue(int32_t(*id)));
    // The code is read after many yields, during which the input field may have been destroyed,
    // hence the check that it is alive. A field without text sends an empty code; outside this
    // mode the key is left out altogether.
    if (alternateStatusMode && IsAlive(createCodeInput.Get()))
    {
        ScriptRef<ScriptString> code = createCodeInput->get_text();
        qj::AddParam(join, JoinLit::kRoomCodeKey, LegacyValue(code ? ScriptStringToUtf8(code.Get()) : std::string()));
    }
    qj::AddParam(join, JoinLit::kPlayerRefKey, LegacyValue(player->SessionKey));
    qj::AddParam(join, JoinLit::kTableRefKey, LegacyValue(session->GetServerToken()));
    events->SelectedId = *id;
    qj::SendGameRequest(JoinLit::kGameExtension, JoinLit::kJoinReply, join, LegacyLiterals::kXmlFormat);
    // Lowered once the join request is sent, without waiting for its answer.
    session->Reconnecting = false;
    UIManager::GetInstance()->HideLoading(true);
}

bool LobbyController::AcceptPopup() { return true; }
} // namespace Game
