// The iOS classes of the script API (namespace OrvexEngine.iOS): Device, which reports the
// device generation; LocalNotification, a user notification the game fills in, whose fire
// time converts between a date-time and the platform's seconds since 2001-01-01 00:00:00 UTC;
// and RemoteNotification, a read-only received push notification. Each notification owns its
// platform record (at +16), released when the object is finalized. Main thread.
#pragma once

#include "Platform/ScriptRuntime/ScriptRuntime.h"

#include <cstdint>

namespace OrvexEngine
{
enum class DateTimeKind : int32_t
{
    Unspecified = 0,
    Utc = 1,
    Local = 2,
};

// The runtime's date-time: 100-nanosecond ticks since 0001-01-01 in the low 62 bits, the kind
// in the top two.
struct DateTime
{
    uint64_t m_DateData;

    static constexpr int64_t kTicksPerSecond = 10000000;
    static constexpr int64_t kMaxTicks = 3155378975999999999LL; // 9999-12-31 23:59:59.9999999
    static DateTime FromTicks(int64_t ticks, DateTimeKind kind = DateTimeKind::Unspecified);
    // A calendar date and time of day (proleptic Gregorian).
    static DateTime FromCalendar(int32_t year, int32_t month, int32_t day, int32_t hour, int32_t minute, int32_t second,
                                 DateTimeKind kind = DateTimeKind::Unspecified);
    int64_t get_Ticks() const { return int64_t(m_DateData & 0x3FFFFFFFFFFFFFFFull); }
    DateTimeKind get_Kind() const { return DateTimeKind(m_DateData >> 62); }
    // A UTC value is kept; a local or unspecified one is read as the device's local time.
    DateTime ToUniversalTime() const;
    // The device's time zone's reading of a UTC value (kind Local); a local one is kept, an
    // unspecified one is read as UTC. A result outside 0001-01-01 to 9999-12-31 is clamped to
    // the nearer end, as the class library does.
    DateTime ToLocalTime() const;
    // The device's local date-time now (kind Local), or what the now source gives.
    static DateTime get_Now();
    // The clock get_Now reads in place of the device's (null: the device's again). The one seam
    // for "now" of the script side's date-times: tests drive the date and time through it.
    using NowSource = DateTime (*)();
    static void SetNowSource(NowSource source);
};
static_assert(sizeof(DateTime) == 8, "the runtime's date-time is one 64-bit word");


struct Device
{
    static int32_t get_generation();
};

struct LocalNotification : ScriptObject
{
    void* m_Ptr; // the platform notification

    // The ticks of 2001-01-01 00:00:00 UTC, the platform's reference date.
    static int64_t GetReferenceTicks();

    static ScriptRef<LocalNotification> New();
    DateTime get_fireDate();
    void set_fireDate(DateTime value);
    ScriptRef<ScriptString> get_timeZone();
    void set_timeZone(ScriptString* value);
    int32_t get_repeatInterval();
    void set_repeatInterval(int32_t value);
    int32_t get_repeatCalendar();
    void set_repeatCalendar(int32_t value);
    ScriptRef<ScriptString> get_alertBody();
    void set_alertBody(ScriptString* value);
    ScriptRef<ScriptString> get_alertAction();
    void set_alertAction(ScriptString* value);
    bool get_hasAction();
    void set_hasAction(bool value);
    ScriptRef<ScriptString> get_alertLaunchImage();
    void set_alertLaunchImage(ScriptString* value);
    int32_t get_applicationIconBadgeNumber();
    void set_applicationIconBadgeNumber(int32_t value);
    ScriptRef<ScriptString> get_soundName();
    void set_soundName(ScriptString* value);
    static ScriptRef<ScriptString> get_defaultSoundName();
    ScriptRef<ScriptObject> get_userInfo();
    void set_userInfo(ScriptObject* value);
    void Destroy();
};

struct RemoteNotification : ScriptObject
{
    void* m_Ptr; // the parsed payload, bound by the engine

    ScriptRef<ScriptString> get_alertBody();
    bool get_hasAction();
    int32_t get_applicationIconBadgeNumber();
    ScriptRef<ScriptString> get_soundName();
    ScriptRef<ScriptObject> get_userInfo();
    void Destroy();
};

void RegisterNotificationClasses(ScriptImage* engineImage);
} // namespace OrvexEngine
