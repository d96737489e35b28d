/*
 * Turns push payloads into records and keeps them, with the device token and the registration
 * error, in one process-wide Queues object. Input comes through the receivers that
 * InstallNotificationReceivers sets or through the extern "C" functions, and both routes end in
 * the same setters. Readers get copies made under the lock, so a later clear does not pull a
 * record away from them.
 */
#include "Runtime/PlatformLayer/iOS/RemoteNotifications.h"

#include "Runtime/PlatformLayer/iOS/LocalNotifications.h"
#include "Runtime/PlatformLayer/iOS/NotificationUserInfo.h"

#include <cstdio>
#include <mutex>

namespace remotenotifications_detail
{
using usernotifications::Property;
using usernotifications::PropertyValue;

// A scalar as text: strings as they are, numbers in decimal; nothing for other kinds.
std::optional<core::string> AsText(const Property& value)
{
    // Lets callers pass a failed dictionary lookup straight in.
    if (!value)
        return std::nullopt;
    if (value->kind == PropertyValue::kString)
        return core::string(value->text.c_str(), value->text.size());
    if (value->kind == PropertyValue::kNumber)
    {
        // "%g" keeps six significant digits: 3.0 becomes "3" and 1234567.0 becomes "1.23457e+06".
        // The longest 64-bit integer takes 20 characters, so the buffer is ample.
        char buffer[64];
        if (value->numberType == 'f' || value->numberType == 'd')
            std::snprintf(buffer, sizeof(buffer), "%g", value->real);
        else
            std::snprintf(buffer, sizeof(buffer), "%lld", static_cast<long long>(value->integer));
        return core::string(buffer);
    }
    return std::nullopt;
}

struct Queues
{
    std::mutex mutex;
    std::vector<RemoteNotification> received;
    std::vector<uint8_t> deviceToken;
    core::string registrationError;
};

Queues& GetQueues()
{
    // Built on the first call, with thread-safe initialisation, so it does not depend on the order
    // of static constructors.
    static Queues q;
    return q;
}
} // namespace remotenotifications_detail

using namespace remotenotifications_detail;

RemoteNotification ParseRemoteNotification(const usernotifications::Property& payload)
{
    RemoteNotification record;
    // Anything but a dictionary gives the default record: no texts, hasAction true, badge 0, no
    // user information.
    if (!payload || payload->kind != PropertyValue::kDictionary)
        return record;
    std::vector<std::pair<Property, Property>> userInfo;
    bool hasUserInfo = false;
    for (const auto& [key, value] : payload->entries)
    {
        if (key && key->kind == PropertyValue::kString && key->text == "aps")
        {
            Property alert = usernotifications::DictionaryGet(value, "alert");
            // Two forms are accepted: "alert": "Hi" gives the body directly, while "alert":
            // {"body": "Hi"} gives the same body and may also set hasAction through "show-view".
            // Without "show-view" it stays true.
            if (alert && alert->kind == PropertyValue::kDictionary)
            {
                record.alertBody = AsText(usernotifications::DictionaryGet(alert, "body"));
                if (Property showView = usernotifications::DictionaryGet(alert, "show-view"))
                    record.hasAction = usernotifications::BoolValue(showView);
            }
            else
                record.alertBody = AsText(alert);
            // A missing badge leaves 0, so the record cannot tell it from an explicit zero.
            if (Property badge = usernotifications::DictionaryGet(value, "badge"))
                record.applicationIconBadgeNumber = int32_t(usernotifications::IntegerValue(badge));
            // Only a string counts here, whereas a numeric alert is turned into text.
            if (Property sound = usernotifications::DictionaryGet(value, "sound"); sound && sound->kind == PropertyValue::kString)
                record.soundName = core::string(sound->text.c_str(), sound->text.size());
            continue;
        }
        userInfo.emplace_back(key, value);
        hasUserInfo = true;
    }
    // With no other entries userInfo stays null instead of becoming an empty dictionary.
    if (hasUserInfo)
        record.userInfo = usernotifications::MakeDictionary(std::move(userInfo));
    return record;
}

// The pointer belongs to the record and dies with its string; an empty body gives "" and not null.
const char* GetRemoteAlertBody(const RemoteNotification& record) { return record.alertBody ? record.alertBody->c_str() : nullptr; }
const char* GetRemoteSoundName(const RemoteNotification& record) { return record.soundName ? record.soundName->c_str() : nullptr; }

ScriptRef<ScriptObject> GetRemoteUserInfo(const RemoteNotification& record)
{
    if (!record.userInfo)
        return ScriptRef<ScriptObject>();
    return ConvertToScriptDictionary(record.userInfo);
}

void DestroyRemoteNotification(RemoteNotification& record)
{
    record.alertBody.reset();
    record.soundName.reset();
    record.userInfo.reset();
}

void QueueRemoteNotification(const usernotifications::Property& payload)
{
    // Parsed before the lock is taken, so other threads do not wait on it. A payload that is not a
    // dictionary still adds a default record.
    RemoteNotification record = ParseRemoteNotification(payload);
    Queues& q = GetQueues();
    std::lock_guard<std::mutex> lock(q.mutex);
    q.received.push_back(std::move(record));
}

int32_t GetRemoteNotificationCount()
{
    Queues& q = GetQueues();
    std::lock_guard<std::mutex> lock(q.mutex);
    return int32_t(q.received.size());
}

RemoteNotification* CopyRemoteNotification(int32_t index)
{
    Queues& q = GetQueues();
    std::lock_guard<std::mutex> lock(q.mutex);
    // Another thread may clear the queue after the count was read, so callers must expect null
    // even for an index below that count.
    if (index < 0 || size_t(index) >= q.received.size())
        return nullptr;
    return new RemoteNotification(q.received[size_t(index)]);
}

void ClearRemoteNotifications()
{
    Queues& q = GetQueues();
    std::lock_guard<std::mutex> lock(q.mutex);
    q.received.clear();
}

void SetRemoteNotificationDeviceToken(const std::vector<uint8_t>& token)
{
    Queues& q = GetQueues();
    std::lock_guard<std::mutex> lock(q.mutex);
    // Replaces the previous token and leaves the error text alone; the two are stored
    // independently.
    q.deviceToken = token;
}

void SetRemoteNotificationError(const std::optional<std::string>& description)
{
    Queues& q = GetQueues();
    std::lock_guard<std::mutex> lock(q.mutex);
    // Only an absent description gets the fallback text; an empty one is stored as empty.
    q.registrationError = description ? core::string(description->c_str(), description->size()) : core::string("unknown error");
}

std::vector<uint8_t> GetRemoteNotificationDeviceToken()
{
    Queues& q = GetQueues();
    std::lock_guard<std::mutex> lock(q.mutex);
    // The returned copy is made before the lock is released.
    return q.deviceToken;
}

core::string GetRemoteNotificationRegistrationError()
{
    Queues& q = GetQueues();
    std::lock_guard<std::mutex> lock(q.mutex);
    return q.registrationError;
}

void InstallNotificationReceivers()
{
    usernotifications::Receivers receivers;
    receivers.localNotification = [](const usernotifications::LocalNotification& n) { QueueLocalNotification(n); };
    receivers.remoteNotification = [](const usernotifications::Property& payload) { QueueRemoteNotification(payload); };
    receivers.deviceToken = [](const std::vector<uint8_t>& token) { SetRemoteNotificationDeviceToken(token); };
    receivers.registrationError = [](const std::optional<std::string>& description) { SetRemoteNotificationError(description); };
    usernotifications::SetReceivers(std::move(receivers));
}

void ResetNotificationQueuesForTests()
{
    {
        // The inner scope drops this lock before the local notification queue is cleared.
        Queues& q = GetQueues();
        std::lock_guard<std::mutex> lock(q.mutex);
        q.received.clear();
        q.deviceToken.clear();
        q.registrationError = core::string();
    }
    ClearReceivedLocalNotifications();
}

extern "C" {
void EngineQueueRemoteNotification(const usernotifications::Property* payload)
{
    // A null pointer is ignored, but a pointer to a null Property queues a default record.
    if (payload != nullptr)
        QueueRemoteNotification(*payload);
}

void EngineSetDeviceToken(const uint8_t* bytes, int length)
{
    // Null bytes or a length of zero or less store an empty token, replacing the earlier one.
    SetRemoteNotificationDeviceToken(bytes && length > 0 ? std::vector<uint8_t>(bytes, bytes + length) : std::vector<uint8_t>());
}

void EngineSetRemoteRegistrationError(const char* localizedDescription)
{
    // Null is caught first because a std::string must not be built from it.
    SetRemoteNotificationError(localizedDescription ? std::optional<std::string>(localizedDescription) : std::nullopt);
}
}
