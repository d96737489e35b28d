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

// The steps both notification classes share. A native record is freed in one place whether
// script code destroys the object or it is released without that; the field is cleared first.
struct LocalNotificationWrapper;
struct RemoteNotification;
void FreeLocalNotificationCell(LocalNotificationWrapper* cell);
void FreeRemoteNotificationRecord(RemoteNotification* record);
// Frees the record in the object's first field (nothing when it is clear) and clears the field.
void DestroyLocalNotificationField(ScriptObject* object);
void DestroyRemoteNotificationField(ScriptObject* object);
// A platform text out: a null text gives a null managed string.
ScriptString* ReturnNotificationText(const char* utf8);

void RegisterDeviceBindings();
void RegisterLocalNotificationBindings();
void RegisterRemoteNotificationBindings();
