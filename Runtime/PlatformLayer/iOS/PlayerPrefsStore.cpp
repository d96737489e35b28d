#include "Runtime/PlatformLayer/iOS/PlayerPrefsStore.h"

#include "Platform/Foundation/UserDefaults.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace PlayerPrefsStore
{
namespace playerprefs_detail
{
std::string DefaultsKey(const core::string& key)
{
    std::string text(key.c_str(), key.size());
    for (char& c : text)
        if (c == '@')
            c = '_';
    return text;
}

// Number objects of the integer kinds: signed and unsigned char, int, short, long, long long.
bool IsIntegerTypeCode(char code)
{
    return code != 0 && std::strchr("cCiIsSlLqQ", code) != nullptr;
}
} // namespace playerprefs_detail

core::string MakeDefaultsKey(const core::string& key)
{
    const std::string text = playerprefs_detail::DefaultsKey(key);
    return core::string(text.c_str(), text.size());
}

bool SetInt(const core::string& key, int32_t value)
{
    foundation::UserDefaults::Standard().SetInteger(playerprefs_detail::DefaultsKey(key), value);
    return true;
}

bool SetString(const core::string& key, const core::string& value)
{
    foundation::UserDefaults::Standard().SetString(playerprefs_detail::DefaultsKey(key), std::string(value.c_str(), value.size()));
    return true;
}

int32_t GetInt(const core::string& key, int32_t defaultValue)
{
    foundation::DefaultsValue value;
    if (!foundation::UserDefaults::Standard().ValueForKey(playerprefs_detail::DefaultsKey(key), value) ||
        value.kind != foundation::DefaultsValue::kNumber || !playerprefs_detail::IsIntegerTypeCode(value.typeCode))
        return defaultValue;
    return value.IntValue();
}

core::string GetString(const core::string& key, const core::string& defaultValue)
{
    foundation::DefaultsValue value;
    if (!foundation::UserDefaults::Standard().ValueForKey(playerprefs_detail::DefaultsKey(key), value) ||
        value.kind != foundation::DefaultsValue::kString)
        return defaultValue;
    return core::string(value.text.c_str(), value.text.size());
}

bool HasKey(const core::string& key)
{
    foundation::DefaultsValue value;
    return foundation::UserDefaults::Standard().ValueForKey(playerprefs_detail::DefaultsKey(key), value);
}

void Sync()
{
    foundation::UserDefaults::Standard().Synchronize();
}

namespace
{
// Made on first use: services register from their static initialisation.
std::vector<SaveRestoreHook>& SaveRestoreHooks()
{
    static std::vector<SaveRestoreHook> hooks;
    return hooks;
}
} // namespace

void AddSaveRestoreHook(SaveRestoreHook hook)
{
    std::vector<SaveRestoreHook>& hooks = SaveRestoreHooks();
    if (hook != nullptr && std::find(hooks.begin(), hooks.end(), hook) == hooks.end())
        hooks.push_back(hook);
}

void RemoveSaveRestoreHook(SaveRestoreHook hook)
{
    std::vector<SaveRestoreHook>& hooks = SaveRestoreHooks();
    hooks.erase(std::remove(hooks.begin(), hooks.end(), hook), hooks.end());
}

void RunSaveRestoreHooks(uint32_t flags)
{
    // A copy: a hook may remove itself.
    const std::vector<SaveRestoreHook> hooks = SaveRestoreHooks();
    for (SaveRestoreHook hook : hooks)
        hook(flags);
}
} // namespace PlayerPrefsStore
