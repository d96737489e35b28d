/*
 * Forwards the properties of iOS local and remote notifications to engine calls that are found by
 * their script signature, and does the DateTime arithmetic that fire dates need. A fire date
 * crosses to the engine as a double, in seconds from the start of 2001 UTC; the setter converts a
 * local time to UTC first, and the getter adds the seconds back onto the same reference. Objects
 * and strings that the engine returns are adopted into references. Registration makes the classes
 * known to the script side and gives both notification classes a finalizer that destroys the
 * native part.
 */
#include "ScriptApi/Platform/Notifications.h"

#include "ScriptApi/Core/InternalCall.h"
#include "ScriptApi/Core/Logging.h"
#include "ScriptApi/Core/ScriptBinding.h"

#include <cmath>
#include <ctime>

// Joins two adjacent string literals, so the argument has to be a literal: "Destroy()" gives
// "OrvexEngine.iOS.LocalNotification::Destroy()".
#define ORVEX_LN_CALL(method) "OrvexEngine.iOS.LocalNotification::" method
#define ORVEX_RN_CALL(method) "OrvexEngine.iOS.RemoteNotification::" method

namespace OrvexEngine
{
namespace notifications_detail
{
// Days from 1970-01-01 to the date, proleptic Gregorian.
int64_t DaysFromCivil(int64_t y, int64_t m, int64_t d)
{
    // January and February count as months of the year before, which puts the leap day at the very
    // end of the counted year.
    y -= m <= 2;
    // Division truncates toward zero, so negative years are shifted by 399 to round down: year -1
    // lands in era -1, not 0.
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const int64_t yoe = y - era * 400;
    // Day of a year that starts in March. For 2001-01-01 the year is now 2000 and the month index
    // 10, giving 306; with era 5 the result is 730485 + 306 - 719468 = 11323.
    const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468; // days since 1970-01-01
}

constexpr int64_t kUnixEpochTicks = 621355968000000000LL; // 1970-01-01 in ticks

// Takes over the reference that an engine call returns, without adding another one.
template<class T>
ScriptRef<T> Adopted(T* object)
{
    return ScriptRef<T>::Adopt(object);
}

// Shared finalizer body for both notification classes. A null m_Ptr means there is no native part,
// so Destroy is skipped.
template<class Self>
void FinalizeNotification(ScriptObject* object)
{
    auto* self = static_cast<Self*>(object);
    if (self->m_Ptr == nullptr)
        return;
    RunFinalizerCleanup([&] { self->Destroy(); });
}
} // namespace notifications_detail

using namespace notifications_detail;

// Packs the kind into the top two bits and the ticks into the lower 62. Ticks must not be
// negative, because the mask would cut off their sign bits.
DateTime DateTime::FromTicks(int64_t ticks, DateTimeKind kind)
{
    return DateTime{ (uint64_t(ticks) & 0x3FFFFFFFFFFFFFFFull) | (uint64_t(kind) << 62) };
}

// Counts whole days, then seconds, then ticks. 2001-01-01 is day 11323, so 978307200 seconds, and
// comes out as 631139040000000000 ticks.
DateTime DateTime::FromCalendar(int32_t year, int32_t month, int32_t day, int32_t hour, int32_t minute, int32_t second, DateTimeKind kind)
{
    const int64_t days = DaysFromCivil(year, month, day);
    const int64_t seconds = days * 86400 + hour * 3600 + minute * 60 + second;
    return FromTicks(kUnixEpochTicks + seconds * kTicksPerSecond, kind);
}

namespace
{
DateTime::NowSource s_NowSource = nullptr;
}

// The source replaces the device clock for the whole process; nullptr brings the clock back.
void DateTime::SetNowSource(NowSource source) { s_NowSource = source; }

// Any kind but Local is read as UTC, so an unspecified time is shifted too.
DateTime DateTime::ToLocalTime() const
{
    if (get_Kind() == DateTimeKind::Local)
        return *this;
    const int64_t sinceEpoch = get_Ticks() - kUnixEpochTicks;
    int64_t wholeSeconds = sinceEpoch / kTicksPerSecond;
    // Rounds down for times before 1970: half a second before the epoch divides to 0 and must
    // become -1.
    if (sinceEpoch % kTicksPerSecond < 0)
        --wholeSeconds;
    const time_t instant = time_t(wholeSeconds);
    tm local{};
    // The zone's offset at that very instant, daylight saving included. If the lookup fails the
    // reading stays unshifted.
    const int64_t offset = localtime_r(&instant, &local) != nullptr ? int64_t(local.tm_gmtoff) : 0;
    const int64_t ticks = get_Ticks() + offset * kTicksPerSecond;
    // Near either end of the calendar the offset can push the ticks out of range, so they are held
    // between 0 and the maximum.
    return FromTicks(ticks < 0 ? 0 : ticks > kMaxTicks ? kMaxTicks : ticks, DateTimeKind::Local);
}

DateTime DateTime::get_Now()
{
    if (s_NowSource != nullptr)
        return s_NowSource();
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    const time_t seconds = now.tv_sec;
    tm local{};
    localtime_r(&seconds, &local);
    // Adds the zone offset to the UTC seconds, so the ticks hold the wall-clock reading that the
    // Local kind promises.
    const int64_t wall = int64_t(seconds) + int64_t(local.tm_gmtoff);
    return FromTicks(kUnixEpochTicks + wall * kTicksPerSecond + int64_t(now.tv_nsec) / 100, DateTimeKind::Local);
}

// Mirror of ToLocalTime: here any kind but Utc is read as local time.
DateTime DateTime::ToUniversalTime() const
{
    if (get_Kind() == DateTimeKind::Utc)
        return *this;
    // The wall-clock reading taken apart, then the device's time zone gives its instant.
    const int64_t sinceEpoch = get_Ticks() - kUnixEpochTicks;
    int64_t wholeSeconds = sinceEpoch / kTicksPerSecond;
    int64_t fraction = sinceEpoch % kTicksPerSecond;
    // Keeps the fraction positive. One tick before 1970 becomes second -1 with 9999999 ticks left
    // over, and that remainder is put back after mktime, which works in whole seconds.
    if (fraction < 0)
        fraction += kTicksPerSecond, --wholeSeconds;
    const time_t wall = time_t(wholeSeconds);
    tm broken{};
    // Used just to split the reading into calendar fields, since gmtime_r applies no zone.
    gmtime_r(&wall, &broken);
    // Lets mktime decide whether daylight saving applies on that date. The 0 left by gmtime_r
    // would read summer times as standard time.
    broken.tm_isdst = -1;
    const time_t instant = mktime(&broken);
    return FromTicks(kUnixEpochTicks + int64_t(instant) * kTicksPerSecond + fraction, DateTimeKind::Utc);
}

int32_t Device::get_generation() { return ORVEX_ICALL("OrvexEngine.iOS.Device::get_generation()", int32_t())(); }

// Start of 2001 in UTC, the zero point of Apple's reference dates, worked out on the first call
// and kept.
int64_t LocalNotification::GetReferenceTicks()
{
    static const int64_t ticks = DateTime::FromCalendar(2001, 1, 1, 0, 0, 0, DateTimeKind::Utc).get_Ticks();
    return ticks;
}

// The script object has to exist first, because the engine's init call takes it as its argument.
ScriptRef<LocalNotification> LocalNotification::New()
{
    ScriptRef<LocalNotification> notification = NewScriptObject<LocalNotification>();
    ORVEX_ICALL(ORVEX_LN_CALL("InitWrapper()"), void(ScriptObject*))(notification.Get());
    return notification;
}

DateTime LocalNotification::get_fireDate()
{
    const double seconds = ORVEX_ICALL(ORVEX_LN_CALL("GetFireDate()"), double(ScriptObject*))(this);
    // Truncated toward zero, as the conversion to a 64-bit integer does.
    return DateTime::FromTicks(GetReferenceTicks() + int64_t(seconds * double(DateTime::kTicksPerSecond)));
}

void LocalNotification::set_fireDate(DateTime value)
{
    // Subtracts as integers before going to double: full tick counts are too large for a double to
    // hold exactly. One minute past the reference gives 60.0.
    const double seconds = double(value.ToUniversalTime().get_Ticks() - GetReferenceTicks()) / double(DateTime::kTicksPerSecond);
    ORVEX_ICALL(ORVEX_LN_CALL("SetFireDate(System.Double)"), void(ScriptObject*, double))(this, seconds);
}

// Defines a getter and a setter for one string property. The property name also becomes part of
// the engine call's name, so it must match the script spelling.
#define ORVEX_LN_TEXT(property)                                                                                                 \
    ScriptRef<ScriptString> LocalNotification::get_##property()                                                                \
    {                                                                                                                          \
        return Adopted(ORVEX_ICALL(ORVEX_LN_CALL("get_" #property "()"), ScriptString*(ScriptObject*))(this));                 \
    }                                                                                                                          \
    void LocalNotification::set_##property(ScriptString* value)                                                                \
    {                                                                                                                          \
        ORVEX_ICALL(ORVEX_LN_CALL("set_" #property "(System.String)"), void(ScriptObject*, ScriptString*))(this, value);        \
    }
ORVEX_LN_TEXT(timeZone)
ORVEX_LN_TEXT(alertBody)
ORVEX_LN_TEXT(alertAction)
ORVEX_LN_TEXT(alertLaunchImage)
ORVEX_LN_TEXT(soundName)
#undef ORVEX_LN_TEXT

int32_t LocalNotification::get_repeatInterval() { return ORVEX_ICALL(ORVEX_LN_CALL("get_repeatInterval()"), int32_t(ScriptObject*))(this); }

void LocalNotification::set_repeatInterval(int32_t value)
{
    // The enum travels as a plain int32_t, but the lookup name still has to spell the script enum
    // type.
    ORVEX_ICALL(ORVEX_LN_CALL("set_repeatInterval(OrvexEngine.iOS.CalendarUnit)"), void(ScriptObject*, int32_t))(this, value);
}

int32_t LocalNotification::get_repeatCalendar() { return ORVEX_ICALL(ORVEX_LN_CALL("get_repeatCalendar()"), int32_t(ScriptObject*))(this); }

void LocalNotification::set_repeatCalendar(int32_t value)
{
    ORVEX_ICALL(ORVEX_LN_CALL("set_repeatCalendar(OrvexEngine.iOS.CalendarIdentifier)"), void(ScriptObject*, int32_t))(this, value);
}

// Booleans cross as int32_t: any non-zero value reads as true, and the setter sends exactly 1 or
// 0.
bool LocalNotification::get_hasAction() { return ORVEX_ICALL(ORVEX_LN_CALL("get_hasAction()"), int32_t(ScriptObject*))(this) != 0; }

void LocalNotification::set_hasAction(bool value)
{
    ORVEX_ICALL(ORVEX_LN_CALL("set_hasAction(System.Boolean)"), void(ScriptObject*, int32_t))(this, value ? 1 : 0);
}

int32_t LocalNotification::get_applicationIconBadgeNumber()
{
    return ORVEX_ICALL(ORVEX_LN_CALL("get_applicationIconBadgeNumber()"), int32_t(ScriptObject*))(this);
}

void LocalNotification::set_applicationIconBadgeNumber(int32_t value)
{
    ORVEX_ICALL(ORVEX_LN_CALL("set_applicationIconBadgeNumber(System.Int32)"), void(ScriptObject*, int32_t))(this, value);
}

// Takes no object, as the default sound belongs to no single notification.
ScriptRef<ScriptString> LocalNotification::get_defaultSoundName()
{
    return Adopted(ORVEX_ICALL(ORVEX_LN_CALL("get_defaultSoundName()"), ScriptString*())());
}

ScriptRef<ScriptObject> LocalNotification::get_userInfo() { return Adopted(ORVEX_ICALL(ORVEX_LN_CALL("get_userInfo()"), ScriptObject*(ScriptObject*))(this)); }

void LocalNotification::set_userInfo(ScriptObject* value)
{
    // The lookup name says IDictionary while the value goes through as a plain object, with no
    // type check here.
    ORVEX_ICALL(ORVEX_LN_CALL("set_userInfo(System.Collections.IDictionary)"), void(ScriptObject*, ScriptObject*))(this, value);
}

void LocalNotification::Destroy() { ORVEX_ICALL(ORVEX_LN_CALL("Destroy()"), void(ScriptObject*))(this); }

// Received notifications are read-only here: getters and Destroy, with no setters.
ScriptRef<ScriptString> RemoteNotification::get_alertBody() { return Adopted(ORVEX_ICALL(ORVEX_RN_CALL("get_alertBody()"), ScriptString*(ScriptObject*))(this)); }
bool RemoteNotification::get_hasAction() { return ORVEX_ICALL(ORVEX_RN_CALL("get_hasAction()"), int32_t(ScriptObject*))(this) != 0; }

int32_t RemoteNotification::get_applicationIconBadgeNumber()
{
    return ORVEX_ICALL(ORVEX_RN_CALL("get_applicationIconBadgeNumber()"), int32_t(ScriptObject*))(this);
}

ScriptRef<ScriptString> RemoteNotification::get_soundName() { return Adopted(ORVEX_ICALL(ORVEX_RN_CALL("get_soundName()"), ScriptString*(ScriptObject*))(this)); }
ScriptRef<ScriptObject> RemoteNotification::get_userInfo() { return Adopted(ORVEX_ICALL(ORVEX_RN_CALL("get_userInfo()"), ScriptObject*(ScriptObject*))(this)); }
void RemoteNotification::Destroy() { ORVEX_ICALL(ORVEX_RN_CALL("Destroy()"), void(ScriptObject*))(this); }

void RegisterNotificationClasses(ScriptImage* image)
{
    // DateTime belongs to the core library's System namespace, so it goes into the corlib image
    // and not the one passed in.
    RegisterScriptValueTypeOf<DateTime>(ScriptGetCorlib(), "System", "DateTime");
    const ScriptType intPtr{ kScriptTypeI, ScriptGetCorlibClasses().intPtr };
    RegisterStaticScriptClassOf<Device>(image, "OrvexEngine.iOS", "Device");
    ScriptClass* local = RegisterScriptClassOf<LocalNotification>(image, "OrvexEngine.iOS", "LocalNotification", nullptr);
    EnsureScriptField(local, "m_Ptr", intPtr, kScriptFieldPrivate, 16);
    // Without a finalizer, collecting the script object would leave its native notification
    // behind.
    local->finalizer = &FinalizeNotification<LocalNotification>;
    ScriptClass* remote = RegisterScriptClassOf<RemoteNotification>(image, "OrvexEngine.iOS", "RemoteNotification", nullptr);
    EnsureScriptField(remote, "m_Ptr", intPtr, kScriptFieldPrivate, 16);
    remote->finalizer = &FinalizeNotification<RemoteNotification>;
}
} // namespace OrvexEngine
