// Fuzz target: the first room's older-client reply handler and its newer-client command objects,
// and the fifth room's reply handler, on random input. The first byte picks the room's command (one of its 28, or none: the text's
// own command stands) and the format (JSON or another); the rest is the reply's JSON text, which
// is also read into every payload class, and, as a typed object, parsed and run by the command
// object of the message kind the first byte picks (the room snapshot is then applied) and by the
// table texts' reply.
// The room has seat views (a free seat list of eight) without their elements, so every command
// that reaches a seat ends at its first missing element or at a seat number outside the room:
// the handler logs that failure and returns. The fifth room gets the same text with its command
// picked by the first byte too (one of its 26, or the text's own), and reads it into its payloads;
// its six seats are empty as well. Any escaping failure, or a crash, is a finding.
#include "Content/Scripts/ContentScripts.h"
#include "Game/GameScripts.h"
#include "Game/Network/PayloadReader.h"
#include "Game/Network/NetworkEvents.h"
#include "Game/Rooms/Room1/RoomController1Commands.h"
#include "Game/Rooms/Room1/RoomController1Literals.h"
#include "Game/Services/LoginFlow.h"
#include "Game/Rooms/Room1/RoomController1Payloads.h"
#include "Game/Rooms/Shared/RoomControllers.h"
#include "Game/Services/SceneLoading.h"
#include "Game/Rooms/Room5/RoomController5.h"
#include "Game/Rooms/Room5/RoomController5Literals.h"
#include "Game/Rooms/Room5/RoomController5Payloads.h"
#include "Game/Tables/Shared/TableTextsRecords.h"
#include "Game/Testing/FuzzGameScripts.h"
#include "Runtime/Bindings/EngineBindings.h"
#include "Runtime/Core/Logging.h"
#include "Runtime/Mono/EngineScriptClasses.h"
#include "Runtime/Mono/ScriptingBridge.h"
#include "Runtime/Mono/ScriptingManager.h"
#include "ServerClient/Legacy/LegacyJson.h"
#include "ServerClient/Legacy/LegacyProtocolLiterals.h"
#include "ScriptApi/ScriptApi.h"
#include "ServerClient/Data/TypedObject.h"
#include "UI/Core/UICore.h"

#include <memory>
#include <string>

namespace roomsfuzz_detail
{
// Kept for the whole run and never released: the script runtime's storage is gone by the time
// static destructors would run.
Game::RoomController1* Room()
{
    static Game::RoomController1* room = [] {
        ScriptRef<Game::RoomController1> made = OrvexEngine::NewScriptObject<Game::RoomController1>();
        made->seats.resize(8);
        return made.Detach();
    }();
    return room;
}

Game::RoomController5* FifthRoom()
{
    static Game::RoomController5* room = [] {
        ScriptRef<Game::RoomController5> made = OrvexEngine::NewScriptObject<Game::RoomController5>();
        made->seats.resize(6);
        return made.Detach();
    }();
    return room;
}

void Payloads(const std::string& text)
{
    gametest::CheckPayloadRead<Game::SeatTakenPayload>(text);
    gametest::CheckPayloadRead<Game::BetsOpenedPayload>(text);
    gametest::CheckPayloadRead<Game::RoundResetPayload>(text);
    gametest::CheckPayloadRead<Game::InitialDealPayload>(text);
    gametest::CheckPayloadRead<Game::SeatInfoTextPayload>(text);
    gametest::CheckPayloadRead<Game::SeatAmountsPayload>(text);
    gametest::CheckPayloadRead<Game::CardDealtPayload>(text);
    gametest::CheckPayloadRead<Game::BankCollectedPayload>(text);
    gametest::CheckPayloadRead<Game::WinnerShownPayload>(text);
    Game::Room5::RegisterPayloadClasses();
    gametest::CheckPayloadRead<Game::Room5::RoundStartPayload>(text);
    gametest::CheckPayloadRead<Game::Room5::ThreeCardDealPayload>(text);
    gametest::CheckPayloadRead<Game::Room5::FourCardDealPayload>(text);
    gametest::CheckPayloadRead<Game::Room5::ActionPayload>(text);
    gametest::CheckPayloadRead<Game::Room5::ShowdownPayload>(text);
    gametest::CheckPayloadRead<Game::Room5::RoomNoticePayload>(text);
}

// The same reply to the fifth room, its command replaced by the one the pick names (none past
// the last: the text's own command stands).
void FifthRoomReply(const std::string& json, int32_t pick, const char* format)
{
    auto reply = std::make_shared<LegacyJsonObject>();
    reply->document.Parse(json.c_str(), json.size());
    if (pick < GameLiterals::FifthRoom::kReplyCommandCount && reply->document.IsObject())
    {
        auto& allocator = reply->document.GetAllocator();
        reply->document.RemoveMember("_cmd");
        reply->document.AddMember("_cmd", rapidjson::Value(GameLiterals::FifthRoom::kReplyCommands[pick], allocator), allocator);
    }
    FifthRoom()->HandleExtensionResponse(std::any(reply), format);
}
// The message kind's command object reads the typed object and acts; a pending snapshot is then
// applied to the room. Failures (a value of another kind, a seat outside the room) are expected.
void Commands(const std::string& json, int32_t kind)
{
    TypedObjectRef typed;
    try
    {
        typed = TypedObject::FromJson(json);
    }
    catch (...)
    {
        return;
    }
    if (!typed)
        return;
    try
    {
        Game::TableTextsReply(0).Parse(typed.get());
    }
    catch (...)
    {
    }
    try
    {
        std::unique_ptr<Game::ResponseMessage> command = Game::Room1Messages::TypeOf(kind).make(0);
        command->ReadFields(typed);
        command->Handle();
    }
    catch (...)
    {
    }
    Game::NetworkEvents* events = Game::NetworkEvents::GetInstance();
    if (std::shared_ptr<Game::Room1Snapshot> snapshot = events->PendingSnapshot)
    {
        events->PendingSnapshot.reset();
        try
        {
            Room()->ApplyRoomSnapshot(*snapshot);
        }
        catch (...)
        {
        }
    }
}
} // namespace roomsfuzz_detail

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool started = gametest::StartGameScriptsForFuzzing();
    (void)started;
    if (size == 0)
        return 0;
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    auto reply = std::make_shared<LegacyJsonObject>();
    reply->document.Parse(text.c_str(), text.size());
    if (reply->document.HasParseError())
        return 0;
    const int32_t pick = data[0] % 32;
    if (pick < Game::Room1Literals::kCommandCount && reply->document.IsObject())
    {
        auto& allocator = reply->document.GetAllocator();
        reply->document.RemoveMember("_cmd");
        reply->document.AddMember("_cmd", rapidjson::Value(Game::Room1Literals::kCommands[pick], allocator), allocator);
    }
    const std::string& json = JsonValueToText(*reply);
    roomsfuzz_detail::Payloads(json);
    const char* format = (data[0] & 0x20) != 0 ? LegacyLiterals::kXmlFormat : LegacyLiterals::kJsonFormat;
    roomsfuzz_detail::Room()->OnExtensionResponse(std::any(reply), format);
    roomsfuzz_detail::FifthRoomReply(json, data[0] % 29, format);
    roomsfuzz_detail::Commands(json, data[0] % Game::Room1Messages::kKindCount);
    return 0;
}
