// The player preferences store: integers and strings under string keys that survive a restart,
// kept in the platform's standard user defaults. Every "@" of a key becomes "_", so the two
// name one entry; the two kinds never convert into each other. Main thread.
#pragma once

#include "Runtime/Core/CoreString.h"

#include <cstdint>

namespace PlayerPrefsStore
{
core::string MakeDefaultsKey(const core::string& key);
bool SetInt(const core::string& key, int32_t value);
bool SetString(const core::string& key, const core::string& value);
int32_t GetInt(const core::string& key, int32_t defaultValue);
core::string GetString(const core::string& key, const core::string& defaultValue);
bool HasKey(const core::string& key);
// Writes pending changes to disk; a failure is logged by the defaults.
void Sync();

// The platform layer's save/restore hooks: services that keep values of their own in the store
// register one; the player runs them with bit 0 of the flags set (save) just before it writes
// the preferences, and with it clear (restore) once, when its engine modules start. A hook is
// registered once however often it is added.
using SaveRestoreHook = void (*)(uint32_t flags);
inline constexpr uint32_t kSaveRestoreSave = 1u;
void AddSaveRestoreHook(SaveRestoreHook hook);
void RemoveSaveRestoreHook(SaveRestoreHook hook);
void RunSaveRestoreHooks(uint32_t flags);
} // namespace PlayerPrefsStore
