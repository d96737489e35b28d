// Preferences, pings and notifications from the script side, over the engine's calls: the
// preference store in a scratch folder, a stand-in ping service, and the platform layer's
// notification records.
#include "ScriptApi/Platform/Notifications.h"
#include "ScriptApi/Platform/PlayerPrefs.h"

#include "Platform/Foundation/UserDefaults.h"
#include "Platform/UserNotifications/UserNotifications.h"
#include "Runtime/Bindings/IOSNotificationBindings.h"
#include "Runtime/LegacyNetworking/Ping.h"
#include "Runtime/PlatformLayer/iOS/LocalNotifications.h"
#include "Runtime/PlatformLayer/iOS/RemoteNotifications.h"
#include "Runtime/Testing/TimeZoneScope.h"
#include "ScriptApi/Testing/ScriptApiTestSupport.h"

#include <cstdlib>
#include <string>

namespace platformtests
{
using namespace scriptapitest;
namespace api = OrvexEngine;

// The store's integer write, refusable: a store other than the iOS one may refuse.
using TrySetIntCall = int32_t (*)(ScriptString*, int32_t);
// The store's own integer write, looked up by the first PrefsScope and kept for the scopes after
// it. The lookup has to come before FakeNative: a name already leading to RefusableSetInt would
// save that function here, and it would then call itself.
TrySetIntCall s_StoreSetInt = nullptr;
bool s_Refuse = false;
// Returns 0 without touching the store while s_Refuse is set, which PlayerPrefs::SetInt turns into
// a PlayerPrefsException; otherwise the real write's answer is passed on.
int32_t RefusableSetInt(ScriptString* key, int32_t value)
{
    return s_Refuse ? 0 : s_StoreSetInt(key, value);
}

// An ApiScope whose preferences live in a scratch folder and whose integer write can be refused.
// The base is built first and torn down last, so both bodies here run with the script side up.
class PrefsScope : public ApiScope
{
public:
    PrefsScope()
    {
        // A writable array, because mkdtemp puts the folder's real name over the six X characters
        // in place.
        char pattern[] = "/tmp/orvex-scriptapi-prefs-XXXXXX";
        m_Folder = mkdtemp(pattern) ? pattern : "/tmp";
        foundation::UserDefaults::Standard().SetFolder(m_Folder);
        if (s_StoreSetInt == nullptr)
            s_StoreSetInt = reinterpret_cast<TrySetIntCall>(const_cast<void*>(ResolveInternalCall("OrvexEngine.PlayerPrefs::TrySetInt")));
        FakeNative("OrvexEngine.PlayerPrefs::TrySetInt", &RefusableSetInt);
    }
    ~PrefsScope()
    {
        // The flag is a global and outlives the scope; left set, it would refuse the integer
        // writes of the next test that uses PrefsScope.
        s_Refuse = false;
        foundation::UserDefaults::Standard().SetFolder(m_Folder + "/unused");
        std::system(("rm -rf '" + m_Folder + "'").c_str());
    }

private:
    std::string m_Folder;
};

// The record of the ping under way, with a reference of its own that the test has to release.
PingRecord* s_Measuring = nullptr;
// A ping service that never answers by itself, so the test decides when the reply comes by calling
// SetAnswer. Its reference keeps the record readable after the script object is gone. There is
// room for one ping at a time.
void HoldPing(PingRecord* record)
{
    record->Retain();
    s_Measuring = record;
}
} // namespace platformtests

using namespace platformtests;

// One key goes from a string to an integer. A read of the other kind converts nothing and gives
// the caller's default: 7 while "ann" is stored, "none" once 3 is.
TEST(ScriptApiPlatform, PreferencesKeepTheirKindAndTheShortFormsTheirDefaults)
{
    PrefsScope host;
    EXPECT_EQ(0, api::PlayerPrefs::GetInt(Text("unknown").Get()));
    EXPECT_EQ("", Utf8(api::PlayerPrefs::GetString(Text("unknown").Get())));
    EXPECT_FALSE(api::PlayerPrefs::HasKey(Text("unknown").Get()));

    api::PlayerPrefs::SetString(Text("login").Get(), Text("ann").Get());
    EXPECT_EQ(7, api::PlayerPrefs::GetInt(Text("login").Get(), 7)) << "a string is no integer";
    EXPECT_TRUE(api::PlayerPrefs::HasKey(Text("login").Get()));
    api::PlayerPrefs::SetInt(Text("login").Get(), 3);
    EXPECT_EQ("none", Utf8(api::PlayerPrefs::GetString(Text("login").Get(), Text("none").Get()))) << "the integer replaced the string";
    EXPECT_EQ(3, api::PlayerPrefs::GetInt(Text("login").Get()));
    api::PlayerPrefs::Save();

    // Up to here the integer writes went through RefusableSetInt to the real store; from here they
    // answer 0.
    s_Refuse = true;
    const Raised refused = Catch([] { api::PlayerPrefs::SetInt(Text("orientation").Get(), 1); });
    EXPECT_EQ("OrvexEngine.PlayerPrefsException", refused.className);
    EXPECT_FALSE(refused.message.empty());
    EXPECT_FALSE(api::PlayerPrefs::HasKey(Text("orientation").Get())) << "nothing stored";
}

TEST(ScriptApiPlatform, APingReadsMinusOneUntilItsReplyAndReleasesItsRecordWhenFinalized)
{
    ApiScope host;
    // The ping service is global, so the one found here is put back at the end.
    const PingService saved = GetPingService();
    SetPingService(&HoldPing);
    {
        // The only script reference to the ping ends with this block, which finalizes the object
        // before the count is read again below.
        ScriptRef<api::Ping> ping = api::Ping::New(Text("127.0.0.1").Get());
        ASSERT_NE(nullptr, s_Measuring);
        EXPECT_EQ("127.0.0.1", std::string(s_Measuring->GetAddress().c_str()));
        EXPECT_FALSE(ping->get_isDone());
        EXPECT_EQ(-1, ping->get_time());
        s_Measuring->SetAnswer(23);
        EXPECT_TRUE(ping->get_isDone());
        EXPECT_EQ(23, ping->get_time());
        // One reference is HoldPing's and one the script object's; the finalizer takes the count
        // from 2 to 1.
        EXPECT_EQ(2, s_Measuring->GetReferenceCount());
    }
    EXPECT_EQ(1, s_Measuring->GetReferenceCount()) << "the finalizer gave the object's reference back";
    // Gives back HoldPing's reference, the last one, so the record must not be read after this.
    s_Measuring->Release();
    s_Measuring = nullptr;
    SetPingService(saved);
}

TEST(ScriptApiPlatform, AFireDateCrossesAsSecondsSinceTheReferenceDateAndReadsBackInUtc)
{
    ApiScope host;
    struct Case
    {
        const char* what;
        api::DateTime set;
        double seconds;
    };
    const api::DateTime reference = api::DateTime::FromCalendar(2001, 1, 1, 0, 0, 0, api::DateTimeKind::Utc);
    // Ticks are 100 nanoseconds, so 15000000 of them are 1.5 seconds. The last row is 9481 days
    // and 21 hours after the reference date: 9481 * 86400 + 75600 = 819234000.
    const Case cases[] = {
        { "the reference date", reference, 0.0 },
        { "one and a half seconds later", api::DateTime::FromTicks(reference.get_Ticks() + 15000000, api::DateTimeKind::Utc), 1.5 },
        { "a day before", api::DateTime::FromCalendar(2000, 12, 31, 0, 0, 0, api::DateTimeKind::Utc), -86400.0 },
        { "a table's evening", api::DateTime::FromCalendar(2026, 12, 17, 21, 0, 0, api::DateTimeKind::Utc), 819234000.0 },
    };
    // 2000 Gregorian years are 730485 days; times 86400 seconds and 10000000 ticks, that is this
    // number.
    EXPECT_EQ(631139040000000000LL, api::LocalNotification::GetReferenceTicks());
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        ScriptRef<api::LocalNotification> notification = api::LocalNotification::New();
        notification->set_fireDate(c.set);
        // Reads the platform's record behind m_Ptr, so a setter and getter wrong in the same way
        // would still be caught. The values are whole or half seconds, which a double holds
        // exactly, so plain equality will do.
        EXPECT_EQ(c.seconds, ::GetFireDate(*static_cast<LocalNotificationWrapper*>(notification->m_Ptr)));
        const api::DateTime back = notification->get_fireDate();
        EXPECT_EQ(c.set.get_Ticks(), back.get_Ticks());
        // The value read back is in UTC but does not say so in its kind. Ticks and kind are
        // compared apart because both sit in m_DateData, and the whole words would differ.
        EXPECT_EQ(api::DateTimeKind::Unspecified, back.get_Kind());
    }
    // A local time is the same instant read back in UTC.
    ScriptRef<api::LocalNotification> local = api::LocalNotification::New();
    {
        // In this zone notation the sign counts westward: "UTC+3" is three hours behind UTC, so
        // local midnight is 03:00 UTC, 10800 seconds after the reference date.
        testsupport::TimeZoneScope zone("UTC+3");
        local->set_fireDate(api::DateTime::FromCalendar(2001, 1, 1, 0, 0, 0, api::DateTimeKind::Local));
        EXPECT_EQ(3 * 3600.0, ::GetFireDate(*static_cast<LocalNotificationWrapper*>(local->m_Ptr)));
    }

    // A negative badge number is stored as 0.
    local->set_applicationIconBadgeNumber(-4);
    EXPECT_EQ(0, local->get_applicationIconBadgeNumber());
    local->set_alertBody(Text("Your seat is ready").Get());
    EXPECT_EQ("Your seat is ready", Utf8(local->get_alertBody()));
    EXPECT_EQ(nullptr, local->get_timeZone().Get());
}

// A UTC value read on the local clock: the zone's offset (its summer time included) is added; a
// local value is kept, an unspecified one counts as UTC, and the result stays within the years
// 1 to 9999.
TEST(ScriptApiPlatform, ADateTimeReadsOnTheLocalClockWithinItsRange)
{
    using api::DateTime;
    using api::DateTimeKind;
    testsupport::TimeZoneScope zone("UTC0");
    const struct
    {
        const char* what;
        // The sign counts westward here too: "UTC-10" is ten hours ahead, so 09:30 reads 19:30.
        // "EST5EDT" is five hours behind, four in July, so 12:00 reads 08:00.
        const char* zone;
        DateTime value;
        // Ticks without the kind, which is checked apart. In the last two rows the plain sum would
        // leave the range: tick 0 less three hours is negative, and 20:00 on the last day plus ten
        // hours falls in year 10000.
        int64_t localTicks;
    } cases[] = {
        { "ten hours ahead", "UTC-10", DateTime::FromCalendar(2026, 12, 18, 9, 30, 0, DateTimeKind::Utc),
          DateTime::FromCalendar(2026, 12, 18, 19, 30, 0).get_Ticks() },
        { "summer time", "EST5EDT", DateTime::FromCalendar(2026, 7, 1, 12, 0, 0, DateTimeKind::Utc),
          DateTime::FromCalendar(2026, 7, 1, 8, 0, 0).get_Ticks() },
        { "unspecified counts as UTC", "UTC-10", DateTime::FromCalendar(2026, 12, 18, 9, 30, 0),
          DateTime::FromCalendar(2026, 12, 18, 19, 30, 0).get_Ticks() },
        { "local is kept", "UTC-10", DateTime::FromCalendar(2026, 12, 18, 9, 30, 0, DateTimeKind::Local),
          DateTime::FromCalendar(2026, 12, 18, 9, 30, 0).get_Ticks() },
        { "before the first day", "UTC+3", DateTime::FromTicks(0, DateTimeKind::Utc), 0 },
        { "after the last day", "UTC-10", DateTime::FromCalendar(9999, 12, 31, 20, 0, 0, DateTimeKind::Utc), DateTime::kMaxTicks },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // The zone has to be in place before the conversion, which reads the device's zone at the
        // time of the call.
        zone.Set(c.zone);
        const DateTime local = c.value.ToLocalTime();
        EXPECT_EQ(c.localTicks, local.get_Ticks());
        EXPECT_EQ(DateTimeKind::Local, local.get_Kind());
    }
}

TEST(ScriptApiPlatform, AReceivedRemoteNotificationReadsItsPayloadWithTheDefaults)
{
    ApiScope host;
    // The queues are shared by the whole process; they are emptied first so that indexes 0 and 1
    // below are this test's own payloads, and again at the end.
    ResetNotificationQueuesForTests();
    QueueRemoteNotification(usernotifications::ParseJson(R"({"aps":{"alert":"Your turn at table 4"},"table":"4"})"));
    QueueRemoteNotification(usernotifications::ParseJson(R"({"aps":{"badge":3,"sound":"chips.caf"}})"));
    ScriptRef<ScriptObject> first = NewScriptRemoteNotificationFromQueue(0);
    ScriptRef<ScriptObject> second = NewScriptRemoteNotificationFromQueue(1);
    ASSERT_TRUE(first && second);
    // The casts below are only valid if the engine made its object from the class the script API
    // registered.
    ASSERT_EQ(api::ScriptClassOf<api::RemoteNotification>(), first->m_Class) << "the API's class, not a second one";
    auto* a = static_cast<api::RemoteNotification*>(first.Get());
    auto* b = static_cast<api::RemoteNotification*>(second.Get());
    EXPECT_EQ("Your turn at table 4", Utf8(a->get_alertBody()));
    EXPECT_EQ(0, a->get_applicationIconBadgeNumber());
    // The payload says nothing about an action, and the default is true.
    EXPECT_TRUE(a->get_hasAction());
    // The user information comes from the keys beside "aps", here "table".
    EXPECT_TRUE(a->get_userInfo());
    EXPECT_EQ(3, b->get_applicationIconBadgeNumber());
    EXPECT_EQ("chips.caf", Utf8(b->get_soundName()));
    EXPECT_FALSE(b->get_userInfo()) << "only aps: no user information";
    ResetNotificationQueuesForTests();
}
