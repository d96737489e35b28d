// The platform's notifications: the local-notification object, the property-list values that
// notifications carry as user information, the application's scheduled local notifications, and
// the receipt of local and remote notifications and of the remote registration's result. On
// this machine nothing arrives by itself: a remote payload (JSON text) or a registration result
// is injected, and a local notification is delivered when presented. Receivers run on the thread
// that delivers (the main thread in the player). Thread-safe.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace usernotifications
{
// ---- Property-list values ------------------------------------------------------------------------
struct PropertyValue;
using Property = std::shared_ptr<const PropertyValue>;

struct PropertyValue
{
    enum Kind
    {
        kDictionary,
        kArray,
        kString,
        kData,
        kDate,
        kNumber,
        kOther, // a value of a kind notifications cannot carry (a null, an unknown object)
    };
    Kind kind = kOther;
    std::vector<std::pair<Property, Property>> entries; // dictionary: keys are usually strings
    std::vector<Property> elements;                      // array
    std::string text;                                    // string
    std::vector<uint8_t> bytes;                          // data
    double date = 0;                                     // seconds since 2001-01-01 00:00 UTC
    // Number: the one-character type code of its storage ('c' boolean, 'i' 32-bit, 'q' 64-bit,
    // 'f' float, 'd' double; others such as 's' short exist), and the value.
    char numberType = 'i';
    int64_t integer = 0;
    double real = 0;
};

Property MakeString(std::string text);
Property MakeData(std::vector<uint8_t> bytes);
Property MakeDate(double secondsSinceReferenceDate);
Property MakeBool(bool value);
Property MakeInt32(int32_t value);
Property MakeInt64(int64_t value);
Property MakeFloat(float value);
Property MakeDouble(double value);
// A number of another storage type (e.g. 's'), holding an integer.
Property MakeNumber(char typeCode, int64_t value);
Property MakeArray(std::vector<Property> elements);
Property MakeDictionary(std::vector<std::pair<Property, Property>> entries);
Property MakeOther();

// The value under a string key of a dictionary; null when absent or not a dictionary.
Property DictionaryGet(const Property& dictionary, const std::string& key);
// The number as an integer (a double truncated), or a string's leading integer; 0 otherwise.
int64_t IntegerValue(const Property& value);
// A number that is not zero, or a string starting with Y, y, T, t or a digit 1-9.
bool BoolValue(const Property& value);
// Deep equality (numbers compare type code and value).
bool Equal(const Property& a, const Property& b);

// JSON as the platform's serialisation reads it: objects become dictionaries, arrays arrays,
// strings strings, true/false numbers of type 'c', integers 'q', other numbers 'd', null kOther.
// Null and the error text when the text is not one JSON value or nests deeper than 64 levels.
Property ParseJson(const std::string& text, std::string* error = nullptr);

// ---- Local notifications ---------------------------------------------------------------------------
// The platform object. Text fields are absent (no value) until set.
struct LocalNotification
{
    double fireDate = 0; // seconds since the reference date; 0: none
    std::optional<std::string> timeZone;
    int32_t repeatInterval = 0; // a calendar-unit value; 0: no repeat
    std::optional<std::string> repeatCalendar; // a calendar identifier ("gregorian", ...)
    std::optional<std::string> alertBody;
    std::optional<std::string> alertAction;
    std::optional<std::string> alertLaunchImage;
    std::optional<std::string> soundName;
    bool hasAction = true;
    int32_t applicationIconBadgeNumber = 0;
    Property userInfo; // a dictionary, or null
};

// The platform's name for its default notification sound.
extern const char* const kDefaultSoundName;
// The calendar the device uses when a notification names none.
const char* CurrentCalendarIdentifier();

// Whether the local-notification class exists (true at start; false is a system without it).
void SetLocalNotificationClassAvailable(bool available);
// A new notification, or null when the class does not exist.
std::shared_ptr<LocalNotification> CreateLocalNotification();

// The application's schedule: each entry is a copy.
void ScheduleLocalNotification(const LocalNotification& notification);
std::vector<LocalNotification> ScheduledLocalNotifications();
void CancelAllLocalNotifications();
// Delivers a copy to the local-notification receiver at once (as when it fires in the foreground).
void PresentLocalNotificationNow(const LocalNotification& notification);

// ---- Receipt ---------------------------------------------------------------------------------------
struct Receivers
{
    std::function<void(const LocalNotification&)> localNotification;
    std::function<void(const Property& payload)> remoteNotification;
    std::function<void(const std::vector<uint8_t>& token)> deviceToken;
    // The error's localized description; no value when the error has none.
    std::function<void(const std::optional<std::string>& description)> registrationError;
};
void SetReceivers(Receivers receivers);

// A remote notification arrives with this payload (a dictionary). False (and nothing delivered)
// when the JSON text is not an object.
bool InjectRemoteNotification(const std::string& json, std::string* error = nullptr);
void InjectRemoteNotification(const Property& payload);
void InjectDeviceToken(const std::vector<uint8_t>& token);
void InjectRegistrationError(const std::optional<std::string>& description);

// Forgets the schedule and the receivers, and makes the class available again (tests).
void ResetStandIn();
} // namespace usernotifications
