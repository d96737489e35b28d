// Fuzz target: remote-notification payloads as they arrive (JSON text).
#include "Runtime/PlatformLayer/iOS/RemoteNotifications.h"

#include "Platform/UserNotifications/UserNotifications.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    usernotifications::Property payload = usernotifications::ParseJson(text);
    if (!payload)
        return 0;
    RemoteNotification record = ParseRemoteNotification(payload);
    // Everything that is not "aps" is kept; the record is whole.
    if (record.userInfo && record.userInfo->kind != usernotifications::PropertyValue::kDictionary)
        __builtin_trap();
    if (record.applicationIconBadgeNumber != 0 && payload->kind != usernotifications::PropertyValue::kDictionary)
        __builtin_trap();
    if (!usernotifications::Equal(payload, payload))
        __builtin_trap();
    DestroyRemoteNotification(record);
    return 0;
}
