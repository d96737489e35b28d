// The script classes Device, LocalNotification and RemoteNotification (namespace
// "OrvexEngine.iOS"): their registration, and the managed objects of received notifications
// (the queues' readers: a new script object over a copy of entry index, null outside the
// queue). Main thread.
#pragma once

#include "Platform/ScriptRuntime/ScriptRuntime.h"

#include <cstdint>

#define IOS_NAMESPACE "OrvexEngine.iOS"

// The three classes in the engine image, the native record's address in their first field (+16).
void RegisterIOSScriptClasses();
ScriptClass* GetIOSScriptClass(const char* name); // "LocalNotification", "RemoteNotification", "Device"

ScriptRef<ScriptObject> NewScriptLocalNotificationFromQueue(int32_t index);
ScriptRef<ScriptObject> NewScriptRemoteNotificationFromQueue(int32_t index);

void RegisterDeviceBindings();
void RegisterLocalNotificationBindings();
void RegisterRemoteNotificationBindings();
