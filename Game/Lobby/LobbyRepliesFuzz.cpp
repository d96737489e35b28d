// Fuzz target: reply text through the lobby's readers. The input goes to the web service's room
// list reader of every game kind, to the JSON room lists of the kinds 1 to 7 (the payload reader
// and its list fields), to every lobby payload class and to the room-name rules of a join. The
// specified failures are expected: the format failure of a text that is no number or record, the
// argument-out-of-range failure of an entry a list does not have, the serialization failure of
// text that is no JSON object and the argument failure of an empty name. Any other failure, or a
// crash, is a finding.
#include "Content/Scripts/ContentScripts.h"
#include "Game/Lobby/LobbyController.h"
#include "Game/Lobby/LobbyPayloads.h"
#include "Game/Network/NetworkEvents.h"
#include "Runtime/Bindings/EngineBindings.h"
#include "Runtime/Core/Logging.h"
#include "Runtime/Mono/EngineScriptClasses.h"
#include "Runtime/Mono/ScriptingBridge.h"
#include "Runtime/Mono/ScriptingManager.h"
#include "ScriptApi/ScriptApi.h"

#include <cstdlib>
#include <string>

namespace lobbyrepliesfuzz_detail
{
bool Silence(const LogEntry&, void*) { return true; }

bool Start()
{
    AddLogListener(&Silence, nullptr);
    RegisterScriptApiClasses();
    RegisterEngineBindings();
    InstallScriptingObjectInterface();
    StartScriptRuntime("Managed", "Managed", 0, nullptr);
    Game::RegisterLobbyPayloadClasses();
    return true;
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
    static const bool started = Start();
    (void)started;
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
