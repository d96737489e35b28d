// Local notifications for scripts: the cell that holds one platform local-notification object
// (null when the platform has no such class: every getter then answers 0 or null and every
// setter does nothing), its accessors, the calendar-code tables, and the queue of local
// notifications the application received. Stands on Platform/UserNotifications and the script
// runtime (user information). Main thread; the received queue takes its own lock.
#pragma once

#include "Platform/ScriptRuntime/ScriptRuntime.h"
#include "Platform/UserNotifications/UserNotifications.h"

#include <cstdint>
#include <memory>

struct LocalNotificationWrapper
{
    std::shared_ptr<usernotifications::LocalNotification> notification; // held while the cell lives
};

// Calendar codes: 0 Gregorian, 1 Buddhist, 2 Chinese, 3 Hebrew, 4 Islamic, 5 Islamic civil,
// 6 Japanese, 7 Republic of China, 8 Persian, 9 Indian, 10 ISO 8601 (7-10 only on systems from
// version 4.0 on). Null / -1 outside the table.
int32_t GetCalendarCodeCount();
const char* CalendarIdentifierForCode(int32_t code);
int32_t CalendarCodeForIdentifier(const char* identifier);

// The cell operations behind the script class's internal calls.
void CreateLocalNotification(LocalNotificationWrapper& cell);
void ReleaseLocalNotification(LocalNotificationWrapper& cell);
double GetFireDate(const LocalNotificationWrapper& cell); // seconds since 2001-01-01 00:00 UTC
void SetFireDate(LocalNotificationWrapper& cell, double seconds);
// Texts: UTF-8, null when not set; valid until the field is next set. Setting null clears.
const char* GetTimeZoneName(const LocalNotificationWrapper& cell);
void SetTimeZoneName(LocalNotificationWrapper& cell, const char* name);
int32_t GetRepeatInterval(const LocalNotificationWrapper& cell);
void SetRepeatInterval(LocalNotificationWrapper& cell, int32_t calendarUnit);
// The notification's calendar, or the current calendar when it has none.
int32_t GetRepeatCalendar(const LocalNotificationWrapper& cell);
void SetRepeatCalendar(LocalNotificationWrapper& cell, int32_t code); // a code outside the table is ignored
const char* GetAlertBody(const LocalNotificationWrapper& cell);
void SetAlertBody(LocalNotificationWrapper& cell, const char* text);
const char* GetAlertAction(const LocalNotificationWrapper& cell);
void SetAlertAction(LocalNotificationWrapper& cell, const char* text);
const char* GetAlertLaunchImage(const LocalNotificationWrapper& cell);
void SetAlertLaunchImage(LocalNotificationWrapper& cell, const char* text);
const char* GetSoundName(const LocalNotificationWrapper& cell);
void SetSoundName(LocalNotificationWrapper& cell, const char* text);
bool GetHasAction(const LocalNotificationWrapper& cell);
void SetHasAction(LocalNotificationWrapper& cell, bool hasAction);
int32_t GetBadgeNumber(const LocalNotificationWrapper& cell);
void SetBadgeNumber(LocalNotificationWrapper& cell, int32_t number); // negative numbers are stored as 0
const char* GetDefaultSoundName();
// The user information as a script dictionary (null when none) and back (null clears).
ScriptRef<ScriptObject> GetUserInfo(const LocalNotificationWrapper& cell);
void SetUserInfo(LocalNotificationWrapper& cell, ScriptObject* dictionary);

// ---- Received local notifications (the shell's hand-over) -------------------------------------------
// A copy of the notification joins the queue.
void QueueLocalNotification(const usernotifications::LocalNotification& notification);
int32_t GetReceivedLocalNotificationCount();
// A cell over a copy of entry index; false (and the cell left empty) outside the queue.
bool GetReceivedLocalNotification(int32_t index, LocalNotificationWrapper& cell);
void ClearReceivedLocalNotifications();

extern "C" void EngineQueueLocalNotification(const usernotifications::LocalNotification* notification);
