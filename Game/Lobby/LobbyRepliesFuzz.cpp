// Fuzz target: reply text through the lobby's readers. The input goes to the web service's room
// list reader of every game kind, to the JSON room lists of the kinds 1 to 7 (the payload reader
// and its list fields), to every lobby payload class and to the room-name rules of a join. The
// same input is also an older-server reply in data-object form through the lobby's extension
// reply handler: byte 0 picks the reply's command and reply-to keys (bits 0-3), the game kind
// (bits 4-6: 0, 4 or 8, the kinds whose lists the data objects carry) and whether a room is
// chosen (bit 7); the rest is the object's XML text, its own command keys replaced. The specified
// failures are expected: the format failure of a text that is no number or record, the
// argument-out-of-range failure of an entry a list does not have, the serialization failure of
// text that is no JSON object, the argument failure of an empty name, and for a data object the
// null-reference failure of a missing text, the data object's invalid-cast and null-value
// failures of a value of another kind or none. Any other failure, or a crash, is a finding.
#include "Content/Scripts/ContentScripts.h"
#include "Game/Lobby/LobbyController.h"
#include "Game/Lobby/LobbyPayloads.h"
#include "Game/Network/NetworkEvents.h"
#include "Game/Services/PlayerRegistry.h"
#include "Game/Services/SessionManager.h"
#include "Game/Services/SceneLoading.h"
#include "Game/Testing/CanvasSceneClasses.h"
#include "Game/Testing/GameTestSupport.h"
#include "Runtime/Core/Logging.h"
#include "Runtime/Mono/EngineScriptClasses.h"
#include "ScriptApi/ScriptApi.h"
#include "ServerClient/Legacy/LegacyDataObject.h"
#include "ServerClient/Legacy/LegacyErrors.h"
#include "ServerClient/Legacy/LegacyProtocolLiterals.h"
#include "ServerClient/Legacy/LegacyXml.h"
#include "Platform/GameKits/Tween/Tweens.h"
#include "UI/Graphics/Text.h"

#include <any>
#include <cstdlib>
#include <memory>
#include <string>

namespace lobbyrepliesfuzz_detail
{
bool Silence(const LogEntry&, void*) { return true; }

void NoSceneLoad(const std::string&) {}

// The lobby's controller on an inactive game object of a scope kept for the whole run (its
// start-up would sign in and request lists), with its jackpot label; its lists and the labels of
// other replies are missing, so a reply that reaches one ends at the null-reference failure the
// handler's caller logs. The services it reaches (session, players, messages) are the game's
// own, made on first use.
Game::LobbyController* MakeLobby()
{
    AddLogListener(&Silence, nullptr);
    gametest::RegisterCanvasSceneClasses();
    auto* scope = new gametest::GameScope();
    Game::RegisterLobbyPayloadClasses();
    Game::SetSceneLoadCall(&NoSceneLoad);
    auto* made = scope->AddScript<Game::LobbyController>(gametest::GameClass("LobbyController"), false);
    ScriptRef<OrvexEngine::GameObject> label = OrvexEngine::GameObject::New(ScriptStringNew("Jackpot").Get());
    made->jackpotText = label->AddComponent<OrvexEngine::UI::Text>();
    made->jackpotText->set_text(ScriptStringNew("0").Get());
    return made;
}

Game::LobbyController* Lobby()
{
    static Game::LobbyController* lobby = MakeLobby();
    return lobby;
}

namespace L = GameLiterals::Lobby;
// The reply's command (key "_cmd") and reply-to (key "rt") pairs the handler tells apart; an
// empty text leaves the key out.
struct ReplyKeys
{
    const char* command;
    const char* replyTo;
};
const ReplyKeys kReplyKeys[] = {
    { L::kNoticeCommand, "" },       { L::kJackpotCommand, "" },          { L::kJackpotCommand, L::kBalanceUpdate },
    { "", L::kReplySessionFlag },    { "", L::kBalanceUpdate },           { "", L::kLobbyListCommand },
    { L::kRoomPlayersCommand, L::kJoinReply }, { "", L::kJoinReply },     { "", L::kReplyIgnoredA },
    { "", "" },
};
constexpr size_t kReplyKeyCount = sizeof(kReplyKeys) / sizeof(kReplyKeys[0]);
const int32_t kKinds[] = { 0, 4, 8, 0, 4, 8, 8, 0 };

// The failures a data-object reply may end at: a missing text (null reference), a text that is
// no number (format), and the data object's own for a value of another kind or none.
template<class F>
void ExpectingReplyFailures(F&& f)
{
    try
    {
        f();
    }
    catch (const LegacyError& error)
    {
        if (error.Kind() != LegacyErrorKind::InvalidCast && error.Kind() != LegacyErrorKind::NullValue)
            abort();
    }
    catch (const ScriptExceptionError& error)
    {
        const std::string type = ScriptExceptionTypeName(error.GetException().Get());
        if (type != "System.NullReferenceException" && type != "System.FormatException")
            abort();
    }
}

// The input as a data-object reply to the lobby's handler (see the top of the file).
void DataObjectReply(const uint8_t* data, size_t size)
{
    if (size == 0)
        return;
    const ReplyKeys& keys = kReplyKeys[(data[0] & 0x0F) % kReplyKeyCount];
    LegacyDataObjectPtr read = LegacyObjectSerializer::Instance().Deserialize(std::string(reinterpret_cast<const char*>(data + 1), size - 1));
    auto reply = std::make_shared<LegacyDataObject>();
    if (keys.command[0] != 0)
        reply->Put(std::string(GameLiterals::Server::kReplyCommandKey), std::string(keys.command));
    if (keys.replyTo[0] != 0)
        reply->Put(std::string(L::kReplyToKey), std::string(keys.replyTo));
    for (const auto& [key, value] : read->GetKeys())
        if (key != GameLiterals::Server::kReplyCommandKey && key != L::kReplyToKey)
            reply->Put(key, value);

    Game::LobbyController::currentGameKind = kKinds[(data[0] >> 4) & 7];
    Game::NetworkEvents* events = Game::NetworkEvents::GetInstance();
    events->SelectedId = (data[0] & 0x80) != 0 ? 1 : -1;
    // A lobby-list reply outside a reconnection asks the web service for the list: the readers
    // of that answer are fuzzed above, and a fuzz target starts no requests.
    Game::SessionManager::GetInstance()->Reconnecting = true;
    ExpectingReplyFailures([&] { Lobby()->OnExtensionResponse(std::any(LegacyDataObjectPtr(reply)), LegacyLiterals::kXmlFormat); });
    // The players a join reply registered and the jackpot's count: each input starts from the
    // local player alone and no tween.
    Game::PlayerRegistry::GetInstance()->RemoveUnflaggedPlayers();
    GameKits::KillAllTweens();
}

template<class F>
void Expecting(F&& f)
{
    try
    {
        f();
    }
    catch (const ScriptExceptionError& error)
    {
        const std::string type = ScriptExceptionTypeName(error.GetException().Get());
        if (type != "System.FormatException" && type != "System.ArgumentOutOfRangeException" && type != "System.ArgumentException" &&
            type != "System.Runtime.Serialization.SerializationException")
            abort();
    }
}
} // namespace lobbyrepliesfuzz_detail

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace lobbyrepliesfuzz_detail;
    Lobby();
    const std::string text(reinterpret_cast<const char*>(data), size);
    for (int32_t kind = 0; kind <= 8; ++kind)
        Expecting([&] { Game::LobbyController::StoreRoomList(kind, text); });
    for (int32_t kind = 1; kind <= 7; ++kind)
        Expecting([&] { Game::LobbyController::StoreJsonRooms(kind, text); });
    for (const char* name : { "JsonRoomList1", "JsonRoomListB", "JsonRoomDetails1", "JsonRoomDetails2", "JsonRoomDetails4", "JsonRoomDetails5",
                              "JsonRoomDetails7", "JsonJackpotReply", "JsonBalanceReply" })
        Expecting([&] {
            ScriptRef<Game::JsonBalanceReply> reply = Game::ReadLobbyPayload<Game::JsonBalanceReply>(text, name);
            (void)reply;
        });
    for (int32_t kind = 1; kind <= 7; ++kind)
        for (bool afterSwitch : { false, true })
            Expecting([&] { Game::LobbyController::JoinRoomName(kind, text, afterSwitch); });
    DataObjectReply(data, size);
    // Each input starts from empty tables.
    Game::NetworkEvents* events = Game::NetworkEvents::GetInstance();
    events->IdCatalogueA.reset();
    events->NameCatalogueA.reset();
    events->NameCatalogueB.reset();
    events->NameSelection.reset();
    events->GroupE.Catalogue.reset();
    events->GroupF.Catalogue.reset();
    events->GroupG.Catalogue.reset();
    events->GroupH.Catalogue.reset();
    events->GroupI.Catalogue.reset();
    return 0;
}
