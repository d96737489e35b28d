/*
 * Turns native connection events into calls of script methods: EntryPoint picks the method from
 * the class table, a ScriptMethodCall collects the arguments in the order the method takes them,
 * and Send invokes it.
 */
#include "Runtime/Mono/PlayerConnectionCallbacks.h"

#include "Runtime/Mono/ScriptingBridge.h"
#include "Runtime/Mono/ScriptingClassTables.h"
#include "Runtime/Mono/ScriptingManager.h"

namespace playerconnectioncallbacks_detail
{
// Takes a pointer to member, so the table is fetched only after a manager is known to exist.
// Callers treat a null result as nothing to send.
ScriptMethod* EntryPoint(ScriptMethod* EngineScriptClassTable::*entry)
{
    if (FindMonoManager() == nullptr)
        return nullptr;
    return GetEngineScriptClassTable().*entry;
}

// The exception is caught in a local and dropped on return, so callers don't learn of a failure.
void Send(ScriptMethodCall& call)
{
    call.SetLogException(true);
    ScriptRef<ScriptException> exception;
    call.Invoke(&exception);
}

void SendPlayerId(ScriptMethod* EngineScriptClassTable::*entry, int32_t playerId)
{
    ScriptMethod* method = EntryPoint(entry);
    if (method == nullptr)
        return;
    ScriptMethodCall call(method);
    call.AddInt(playerId);
    Send(call);
}
} // namespace playerconnectioncallbacks_detail

using namespace playerconnectioncallbacks_detail;

void SendPlayerConnectionConnected(int32_t playerId) { SendPlayerId(&EngineScriptClassTable::PlayerConnection_ConnectedCallbackInternal, playerId); }

void SendPlayerConnectionDisconnected(int32_t playerId) { SendPlayerId(&EngineScriptClassTable::PlayerConnection_DisconnectedCallback, playerId); }

void SendPlayerConnectionMessage(const void* data, uint64_t size, int32_t playerId, const char* messageId)
{
    ScriptMethod* method = EntryPoint(&EngineScriptClassTable::PlayerConnection_MessageCallbackInternal);
    if (method == nullptr)
        return;
    ScriptMethodCall call(method);
    call.AddRawPointer(const_cast<void*>(data));
    // A size of 2^63 or more turns negative here.
    call.AddInt64(static_cast<int64_t>(size));
    call.AddInt(playerId);
    call.AddString(messageId);
    Send(call);
}
