// Two scene components that watch a ConnectionManager and log what it reports, one per client
// kind: LegacyClientMonitor (older client, kind 0) and ServerClientMonitor (newer client,
// kind 1). Each signs in once the connection is ready and sends a first request after a
// successful sign-in; Connect (for a button) asks the manager to connect. A monitor of another
// kind than the manager's switches itself off when enabled. Main thread.
#pragma once

#include "Platform/ScriptRuntime/ScriptRuntime.h"
#include "ScriptApi/Core/MonoBehaviour.h"

#include <memory>
#include <string>

class LegacyDataObject;

namespace Game
{
struct ConnectionManager;

struct LegacyClientMonitor : OrvexEngine::MonoBehaviour
{
    // ---- Fields, in declaration order ----
    ScriptRef<ConnectionManager> WatchedManager;
    ScriptRef<ScriptString> Note; // empty after construction; not read here

    void Construct();
    void OnEnable();
    void OnDisable();
    void Connect();

    // The reactions, public for the tests. The sign-in reaction logs its four values (the data
    // object's printable text third), whether the event or the sign-in reply check runs it.
    void OnLoginResult(bool success, const std::string& userName, const std::string& dataText, const std::string& error);
    // The sign-in reply check of a data-object reply (a null object raises the null-reference error).
    void CheckSignInReply(const std::shared_ptr<LegacyDataObject>& reply);
    ConnectionManager& RequireManager();
};

struct ServerClientMonitor : OrvexEngine::MonoBehaviour
{
    ScriptRef<ConnectionManager> WatchedManager;

    void OnEnable();
    void OnDisable();
    void Connect();

    void OnLoginResult(bool success);
    ConnectionManager& RequireManager();
};

// The sign-in name and password of both monitors, read from the environment at each sign-in
// (kMonitorUserVariable, kMonitorPasswordVariable).
struct MonitorCredentials
{
    std::string userName;
    std::string password;
};
MonitorCredentials ReadMonitorCredentials();

void RegisterConnectionMonitorClasses();
} // namespace Game
