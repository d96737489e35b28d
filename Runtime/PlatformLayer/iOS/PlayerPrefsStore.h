// The player preferences store: integers and strings under string keys that survive a restart,
// kept in the platform's standard user defaults. Every "@" of a key becomes "_", so the two
// name one entry; the two kinds never convert into each other. Main thread.
#pragma once

#include "Runtime/Core/CoreString.h"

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
} // namespace PlayerPrefsStore
