// OrvexEngine.PlayerPrefs: integers and strings under string keys in the preferences store.
#include "Runtime/Bindings/EngineBindings.h"

#include "Runtime/Bindings/BindingsCommon.h"
#include "Runtime/PlatformLayer/iOS/PlayerPrefsStore.h"

namespace playerprefs_bindings
{
// The store reports its own write failures; a preference write always answers true.
int32_t TrySetInt(ScriptString* key, int32_t value)
{
    PlayerPrefsStore::SetInt(ScriptingStringToCore(key), value);
    return 1;
}

// The doubled Set is also part of the registered script name, and callers resolve by that string,
// so changing it there would leave them without a match.
int32_t TrySetSetString(ScriptString* key, ScriptString* value)
{
    PlayerPrefsStore::SetString(ScriptingStringToCore(key), ScriptingStringToCore(value));
    return 1;
}

int32_t GetInt(ScriptString* key, int32_t defaultValue)
{
    // The default comes back for a missing key and also for one that holds a string: with "name"
    // set to "Ann", a default of 7 gives 7.
    return PlayerPrefsStore::GetInt(ScriptingStringToCore(key), defaultValue);
}

ScriptString* GetString(ScriptString* key, ScriptString* defaultValue)
{
    // A null default reaches the store as empty text.
    const core::string fallback = ScriptingStringToCore(defaultValue);
    return ReturnString(PlayerPrefsStore::GetString(ScriptingStringToCore(key), fallback));
}

int32_t HasKey(ScriptString* key)
{
    // The kind of value does not matter: integers and strings both count as present.
    return ReturnBool(PlayerPrefsStore::HasKey(ScriptingStringToCore(key)));
}

void Save()
{
    // Neither setter above calls Sync; this is the one binding here that asks for it.
    PlayerPrefsStore::Sync();
}
} // namespace playerprefs_bindings

void RegisterPlayerPrefsBindings()
{
    using namespace playerprefs_bindings;
    // Static, so the entries outlive this call.
    static const BindingEntry entries[] = {
        BINDING("OrvexEngine.PlayerPrefs::TrySetInt", TrySetInt),
        BINDING("OrvexEngine.PlayerPrefs::TrySetSetString", TrySetSetString),
        BINDING("OrvexEngine.PlayerPrefs::GetInt", GetInt),
        BINDING("OrvexEngine.PlayerPrefs::GetString", GetString),
        BINDING("OrvexEngine.PlayerPrefs::HasKey", HasKey),
        BINDING("OrvexEngine.PlayerPrefs::Save", Save),
    };
    RegisterBindingTable(entries);
}
