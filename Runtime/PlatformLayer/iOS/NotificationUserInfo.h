// A notification's user information as it crosses between the platform and scripts: property-
// list values (Platform/UserNotifications) to script objects and back. Dictionaries become the
// runtime's hashtable, arrays a list of objects ("Add"), data a list of boxed bytes, dates the
// script date. Unsupported values raise the script exception "Invalid key/value type.". Main
// thread (or a thread attached to the script runtime).
#pragma once

#include "Platform/ScriptRuntime/ScriptRuntime.h"
#include "Platform/UserNotifications/UserNotifications.h"

#include <cstdint>

// The script date of the platform's reference date (2001-01-01 00:00 UTC), in 100 ns ticks.
constexpr int64_t kReferenceDateTicks = 631139040000000000LL;
constexpr int64_t kTicksPerSecond = 10000000LL;

// Gives the core library's Hashtable, ArrayList and DateTime the members the conversions call
// (Add, get_Count, get_Item, GetEnumerator, MoveNext, get_Key, get_Value, the date's ticks and
// UTC conversion) when the runtime has not given them any. Idempotent.
void EnsureUserInfoScriptTypes();

// Platform value -> script object (null for a number of an unsupported type code).
ScriptRef<ScriptObject> ConvertToScriptValue(const usernotifications::Property& value);
ScriptRef<ScriptObject> ConvertToScriptDictionary(const usernotifications::Property& dictionary);
// Script object -> platform value (null for null).
usernotifications::Property ConvertToPlatformValue(ScriptObject* object);
usernotifications::Property ConvertToPlatformDictionary(ScriptObject* object);

// Script dates: a new date of the given ticks (kind Utc, so that converting it back to UTC
// leaves it as it is), and the ticks of a date box after its conversion to UTC.
ScriptRef<ScriptObject> NewScriptDate(int64_t ticks);
int64_t ScriptDateUniversalTicks(ScriptObject* dateBox);
