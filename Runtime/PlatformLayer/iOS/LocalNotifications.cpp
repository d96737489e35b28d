/*
 * Gives scripts access to one notification object per cell, translates calendar codes to
 * identifiers and back, and keeps a queue of received notifications. Accessors test the cell's
 * pointer first, so an empty cell reads as 0, false or null and ignores writes. User information
 * passes through the conversions of NotificationUserInfo in both directions. Received
 * notifications are copied into a mutex-guarded queue and copied out again into cells, so a cell
 * never points into the queue.
 */
#include "Runtime/PlatformLayer/iOS/LocalNotifications.h"

#include "Runtime/PlatformLayer/iOS/NotificationUserInfo.h"
#include "Runtime/PlatformLayer/iOS/TouchInput.h"

#include <cstring>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace localnotifications_detail
{
struct CalendarTables
{
    // The position in the vector is the code, so reordering or inserting would change the meaning
    // of codes that scripts use; new entries belong at the end.
    std::vector<const char*> identifiers; // by code
};

// Built once on first use, so the system version is tested a single time and the number of codes
// stays fixed for the process: 7 before 4.0, 11 from then on.
const CalendarTables& Calendars()
{
    // The later calendars exist only on systems from version 4.0 on.
    static const CalendarTables tables = [] {
        CalendarTables t;
        t.identifiers = { "gregorian", "buddhist", "chinese", "hebrew", "islamic", "islamic-civil", "japanese" };
        if (IsSystemVersionAtLeast("4.0"))
            for (const char* id : { "roc", "persian", "indian", "iso8601" })
                t.identifiers.push_back(id);
        return t;
    }();
    return tables;
}

// Keeps "not set" (null) apart from "set to empty" (a pointer to an empty string). The pointer
// leads into the field's own storage.
const char* Text(const std::optional<std::string>& field)
{
    return field ? field->c_str() : nullptr;
}

// Null must be caught here, since a std::string cannot be built from it. The new string is
// complete before the field changes, so text may point into the field itself.
void SetText(std::optional<std::string>& field, const char* text)
{
    if (text == nullptr)
        field.reset();
    else
        field = std::string(text);
}

// Shared by the queue functions below, which hold the mutex for their whole access.
struct Received
{
    std::mutex mutex;
    std::vector<usernotifications::LocalNotification> notifications;
};

Received& ReceivedQueue()
{
    static Received r;
    return r;
}
} // namespace localnotifications_detail

using namespace localnotifications_detail;

int32_t GetCalendarCodeCount() { return int32_t(Calendars().identifiers.size()); }

const char* CalendarIdentifierForCode(int32_t code)
{
    const auto& ids = Calendars().identifiers;
    // The sign is tested before the cast: -1 as size_t would be a huge number.
    return code >= 0 && size_t(code) < ids.size() ? ids[size_t(code)] : nullptr;
}

// An exact, case-sensitive search. Null skips the loop and gives -1, like an unknown identifier.
int32_t CalendarCodeForIdentifier(const char* identifier)
{
    const auto& ids = Calendars().identifiers;
    for (size_t i = 0; identifier && i < ids.size(); ++i)
        if (std::strcmp(ids[i], identifier) == 0)
            return int32_t(i);
    return -1;
}

void CreateLocalNotification(LocalNotificationWrapper& cell)
{
    cell.notification = usernotifications::CreateLocalNotification();
}

void ReleaseLocalNotification(LocalNotificationWrapper& cell)
{
    cell.notification.reset();
}

double GetFireDate(const LocalNotificationWrapper& cell) { return cell.notification ? cell.notification->fireDate : 0.0; }
void SetFireDate(LocalNotificationWrapper& cell, double seconds)
{
    if (cell.notification)
        cell.notification->fireDate = seconds;
}

const char* GetTimeZoneName(const LocalNotificationWrapper& cell) { return cell.notification ? Text(cell.notification->timeZone) : nullptr; }
void SetTimeZoneName(LocalNotificationWrapper& cell, const char* name)
{
    if (cell.notification)
        SetText(cell.notification->timeZone, name);
}

int32_t GetRepeatInterval(const LocalNotificationWrapper& cell) { return cell.notification ? cell.notification->repeatInterval : 0; }
void SetRepeatInterval(LocalNotificationWrapper& cell, int32_t calendarUnit)
{
    if (cell.notification)
        cell.notification->repeatInterval = calendarUnit;
}

// Reads the identifier back as a code: "islamic-civil" gives 5. An identifier outside the table
// falls back to 0, Gregorian, so scripts never see -1; "persian" on a system before 4.0 is such a
// case.
int32_t GetRepeatCalendar(const LocalNotificationWrapper& cell)
{
    if (!cell.notification)
        return 0;
    const char* id = cell.notification->repeatCalendar ? cell.notification->repeatCalendar->c_str()
                                                       : usernotifications::CurrentCalendarIdentifier();
    const int32_t code = CalendarCodeForIdentifier(id);
    return code < 0 ? 0 : code;
}

void SetRepeatCalendar(LocalNotificationWrapper& cell, int32_t code)
{
    const char* id = CalendarIdentifierForCode(code);
    if (cell.notification && id != nullptr)
        cell.notification->repeatCalendar = std::string(id);
}

const char* GetAlertBody(const LocalNotificationWrapper& cell) { return cell.notification ? Text(cell.notification->alertBody) : nullptr; }
void SetAlertBody(LocalNotificationWrapper& cell, const char* text)
{
    if (cell.notification)
        SetText(cell.notification->alertBody, text);
}
const char* GetAlertAction(const LocalNotificationWrapper& cell) { return cell.notification ? Text(cell.notification->alertAction) : nullptr; }
void SetAlertAction(LocalNotificationWrapper& cell, const char* text)
{
    if (cell.notification)
        SetText(cell.notification->alertAction, text);
}
const char* GetAlertLaunchImage(const LocalNotificationWrapper& cell)
{
    return cell.notification ? Text(cell.notification->alertLaunchImage) : nullptr;
}
void SetAlertLaunchImage(LocalNotificationWrapper& cell, const char* text)
{
    if (cell.notification)
        SetText(cell.notification->alertLaunchImage, text);
}
const char* GetSoundName(const LocalNotificationWrapper& cell) { return cell.notification ? Text(cell.notification->soundName) : nullptr; }
void SetSoundName(LocalNotificationWrapper& cell, const char* text)
{
    if (cell.notification)
        SetText(cell.notification->soundName, text);
}

bool GetHasAction(const LocalNotificationWrapper& cell) { return cell.notification && cell.notification->hasAction; }
void SetHasAction(LocalNotificationWrapper& cell, bool hasAction)
{
    if (cell.notification)
        cell.notification->hasAction = hasAction;
}

int32_t GetBadgeNumber(const LocalNotificationWrapper& cell) { return cell.notification ? cell.notification->applicationIconBadgeNumber : 0; }
void SetBadgeNumber(LocalNotificationWrapper& cell, int32_t number)
{
    // The clamp turns -3 into 0.
    if (cell.notification)
        cell.notification->applicationIconBadgeNumber = number < 0 ? 0 : number;
}

const char* GetDefaultSoundName() { return usernotifications::kDefaultSoundName; }

ScriptRef<ScriptObject> GetUserInfo(const LocalNotificationWrapper& cell)
{
    // A null must be answered here, because ConvertToScriptDictionary raises on it.
    if (!cell.notification || !cell.notification->userInfo)
        return ScriptRef<ScriptObject>();
    return ConvertToScriptDictionary(cell.notification->userInfo);
}

void SetUserInfo(LocalNotificationWrapper& cell, ScriptObject* dictionary)
{
    if (!cell.notification)
        return;
    // Converted first: a dictionary that raises leaves the stored information as it was.
    usernotifications::Property converted = ConvertToPlatformDictionary(dictionary);
    cell.notification->userInfo = std::move(converted);
}

void QueueLocalNotification(const usernotifications::LocalNotification& notification)
{
    Received& r = ReceivedQueue();
    std::lock_guard<std::mutex> lock(r.mutex);
    r.notifications.push_back(notification);
}

int32_t GetReceivedLocalNotificationCount()
{
    Received& r = ReceivedQueue();
    std::lock_guard<std::mutex> lock(r.mutex);
    return int32_t(r.notifications.size());
}

// The index is tested under the same lock as the copy, because the queue may have been cleared
// since the caller asked for the count. The cell is written only on success, and its copy survives
// a later clearing of the queue.
bool GetReceivedLocalNotification(int32_t index, LocalNotificationWrapper& cell)
{
    Received& r = ReceivedQueue();
    std::lock_guard<std::mutex> lock(r.mutex);
    if (index < 0 || size_t(index) >= r.notifications.size())
        return false;
    cell.notification = std::make_shared<usernotifications::LocalNotification>(r.notifications[size_t(index)]);
    return true;
}

void ClearReceivedLocalNotifications()
{
    Received& r = ReceivedQueue();
    std::lock_guard<std::mutex> lock(r.mutex);
    r.notifications.clear();
}

// The C entry point takes a pointer, so null is filtered out before it is turned into a reference.
extern "C" void EngineQueueLocalNotification(const usernotifications::LocalNotification* notification)
{
    if (notification != nullptr)
        QueueLocalNotification(*notification);
}
