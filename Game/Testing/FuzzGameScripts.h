// The game's fuzz targets that run its script classes start the script runtime as the player
// does, with every game class registered, the log silent (bad input is the point) and scene
// loads going nowhere. A fuzz target has no test program's registrations, so it calls this once.
#pragma once

#include "Game/GameScripts.h"
#include "Game/Network/PayloadReader.h"
#include "Game/Services/SceneLoading.h"
#include "Runtime/Bindings/EngineBindings.h"
#include "Runtime/Core/Logging.h"
#include "Runtime/Mono/ScriptingBridge.h"
#include "Runtime/Mono/ScriptingManager.h"
#include "ScriptApi/Core/ScriptBinding.h"
#include "ServerClient/Legacy/LegacyJson.h"
#include "ScriptApi/ScriptApi.h"
#include "UI/Core/UICore.h"

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

namespace gametest
{
inline bool SilentLog(const LogEntry&, void*) { return true; }

inline bool StartGameScriptsForFuzzing()
{
    AddLogListener(&SilentLog, nullptr);
    RegisterScriptApiClasses();
    RegisterEngineBindings();
    InstallScriptingObjectInterface();
    StartScriptRuntime("Managed", "Managed", 0, nullptr);
    OrvexEngine::UI::RegisterUILibraryClasses();
    RegisterGameScriptClasses();
    Game::SetSceneLoadCall(+[](const std::string&) {});
    return true;
}

// The room fuzz targets' input as an older-client reply: the text after the first byte read as
// JSON (none when it is not), its command replaced by commands[first byte % 32] when that picks
// one of the count and the reply is an object.
inline std::shared_ptr<LegacyJsonObject> RoomReplyFromInput(const uint8_t* data, size_t size, const char* const* commands, int32_t count)
{
    if (size == 0)
        return nullptr;
    auto reply = std::make_shared<LegacyJsonObject>();
    reply->document.Parse(reinterpret_cast<const char*>(data + 1), size - 1);
    if (reply->document.HasParseError())
        return nullptr;
    const int32_t pick = data[0] % 32;
    if (pick < count && reply->document.IsObject())
    {
        auto& allocator = reply->document.GetAllocator();
        reply->document.RemoveMember("_cmd");
        reply->document.AddMember("_cmd", rapidjson::Value(commands[pick], allocator), allocator);
    }
    return reply;
}

// The text read into the payload class: a result of another class is a finding.
template<class T>
void CheckPayloadRead(const std::string& text)
{
    ScriptRef<ScriptObject> object = Game::PayloadReader::FromJson(text, OrvexEngine::ScriptClassOf<T>());
    if (object && !ScriptClassIsSubclassOf(object->m_Class, OrvexEngine::ScriptClassOf<T>(), false))
        abort();
}
} // namespace gametest
