// Remote (push) notifications for scripts: the record parsed once from a received payload
// ("aps" → "alert" text or "alert" → "body" / "show-view", "badge", "sound"; every other
// top-level entry is user information), the queue of received records, the device token of the
// last registration and the text of the last registration error. The shell hands them over
// through the C functions below. Stands on Platform/UserNotifications. Any thread; one lock.
#pragma once

#include "Platform/ScriptRuntime/ScriptRuntime.h"
#include "Platform/UserNotifications/UserNotifications.h"
#include "Runtime/Core/CoreString.h"

#include <cstdint>
#include <optional>
#include <vector>

struct RemoteNotification
{
    std::optional<core::string> alertBody;
    bool hasAction = true;
    int32_t applicationIconBadgeNumber = 0;
    std::optional<core::string> soundName;
    usernotifications::Property userInfo; // a dictionary, or null when the payload had only "aps"
};

// Parses a payload dictionary (a copy of it is kept in the record).
RemoteNotification ParseRemoteNotification(const usernotifications::Property& payload);

// The record's texts as UTF-8 (null when absent) and its user information as a script
// dictionary, converted on each call (null when there is none).
const char* GetRemoteAlertBody(const RemoteNotification& record);
const char* GetRemoteSoundName(const RemoteNotification& record);
ScriptRef<ScriptObject> GetRemoteUserInfo(const RemoteNotification& record);
// Releases the record's strings and user information; the caller frees the record itself.
void DestroyRemoteNotification(RemoteNotification& record);

// ---- The shell's hand-over -----------------------------------------------------------------------
void QueueRemoteNotification(const usernotifications::Property& payload);
int32_t GetRemoteNotificationCount();
// A new copy of entry index (the caller owns it), or null outside the queue.
RemoteNotification* CopyRemoteNotification(int32_t index);
void ClearRemoteNotifications();

void SetRemoteNotificationDeviceToken(const std::vector<uint8_t>& token);
// The error's localized description; "unknown error" when it has none.
void SetRemoteNotificationError(const std::optional<std::string>& description);
std::vector<uint8_t> GetRemoteNotificationDeviceToken();
core::string GetRemoteNotificationRegistrationError();

// Routes the platform's notification receipts (local and remote notifications, the registration
// result) into the engine's queues. Once at start-up.
void InstallNotificationReceivers();

// For tests: empty queues, no token, no error text.
void ResetNotificationQueuesForTests();

extern "C" {
void EngineQueueRemoteNotification(const usernotifications::Property* payload);
void EngineSetDeviceToken(const uint8_t* bytes, int length);
void EngineSetRemoteRegistrationError(const char* localizedDescription); // null: no description
}
