// RemoteSettingsStore: the key-value settings of the configuration's "prefs" section, which
// the server can change without a new build. Each section replaces the whole store, then the
// scripts hear of it through OrvexEngine.RemoteSettings.CallOnUpdate on the main thread. The
// section arrives on the cloud handler's worker; the store's lock guards the map.
#pragma once

#include "Runtime/Core/CoreString.h"

#include <cstdint>
#include <map>
#include <mutex>

class JsonReadTransfer;

namespace OrvexEngine
{
namespace Connect
{
class ConfigHandlerRegistry;

struct RemoteSettingValue
{
    enum Kind : int32_t
    {
        kNone = -1, // null, an array or an object: kept under its key, with no value
        kInteger = 0,
        kFloat = 1,
        kBool = 2,
        kString = 3,
    };
    int32_t kind = kNone;
    union
    {
        int32_t integer;
        double floating;
        bool boolean;
    };
    core::string text;

    RemoteSettingValue() : floating(0.0) {}
};

class RemoteSettingsStore
{
public:
    typedef std::map<core::string, RemoteSettingValue> Values;

    // Enters (once) or removes the store's "prefs" handler; a null registry does nothing.
    void Register(ConfigHandlerRegistry* registry);
    void Unregister(ConfigHandlerRegistry* registry);
    bool IsRegistered() const { return m_Registered; }

    // A dispatched configuration: only "prefs" that is an object replaces the values, and then
    // posts the script notification to the main thread.
    void OnConfig(const core::string& key, JsonReadTransfer& reader);

    // A copy of the values, taken under the lock.
    Values GetValues() const;

private:
    static void Handler(void* store, const core::string& key, JsonReadTransfer& reader);

    Values m_Values;
    mutable std::recursive_mutex m_Mutex;
    bool m_Registered = false;
};

// The main-thread half of a notification: calls the script method when it exists.
void CallRemoteSettingsOnUpdate();
} // namespace Connect
} // namespace OrvexEngine
