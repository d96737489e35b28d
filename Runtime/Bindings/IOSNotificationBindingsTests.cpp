// The Device, LocalNotification and RemoteNotification calls as script code makes them:
// resolved by name with their parameter lists and called with managed arguments.
#include "Runtime/Bindings/BindingsTestSupport.h"
#include "Runtime/Bindings/IOSNotificationBindings.h"
#include "Platform/UserNotifications/UserNotifications.h"
#include "Runtime/PlatformLayer/iOS/NotificationUserInfo.h"
#include "Runtime/PlatformLayer/iOS/RemoteNotifications.h"
#include "Runtime/PlatformLayer/iOS/ShellSettings.h"

namespace iosnotificationbindingstest
{
using namespace bindingstest;

#define LN "OrvexEngine.iOS.LocalNotification::"
// Both prefixes are plain literals, so they join the literal written after them at compile time.
#define RN "OrvexEngine.iOS.RemoteNotification::"

class IOSNotificationBindings : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Reset here as well as in TearDown, so that a test starts from empty queues whatever ran
        // before the fixture.
        usernotifications::ResetStandIn();
        ResetNotificationQueuesForTests();
    }
    void TearDown() override
    {
        usernotifications::ResetStandIn();
        ResetNotificationQueuesForTests();
    }

    ScriptRef<ScriptObject> NewLocal()
    {
        // Creating the object is not enough: InitWrapper is called on it by name, and the first
        // test checks that the native field is set afterwards.
        ScriptRef<ScriptObject> n = ScriptObjectNew(GetIOSScriptClass("LocalNotification"));
        Resolve<void(ScriptObject*)>(LN "InitWrapper()")(n.Get());
        return n;
    }
    // A null managed string shows as "<null>", which keeps it apart from an empty one.
    static std::string Text(ScriptString* s) { return AdoptString(s); }

    // A fixture member, so it is built before SetUp runs and goes away only after TearDown; the
    // script objects local to a test body are released before it.
    BindingsScope m_Scope;
};

TEST_F(IOSNotificationBindings, LocalNotificationValuesRoundTripThroughTheCalls)
{
    ScriptRef<ScriptObject> n = NewLocal();
    ASSERT_NE(GetNativePointerField(n.Get()), nullptr);

    auto setBadge = Resolve<void(ScriptObject*, int32_t)>(LN "set_applicationIconBadgeNumber(System.Int32)");
    auto getBadge = Resolve<int32_t(ScriptObject*)>(LN "get_applicationIconBadgeNumber()");
    // A negative badge number is kept as 0: -5 reads back as 0, while 9 comes back unchanged.
    setBadge(n.Get(), -5);
    EXPECT_EQ(getBadge(n.Get()), 0);
    setBadge(n.Get(), 9);
    EXPECT_EQ(getBadge(n.Get()), 9);

    auto setFire = Resolve<void(ScriptObject*, double)>(LN "SetFireDate(System.Double)");
    auto getFire = Resolve<double(ScriptObject*)>(LN "GetFireDate()");
    // This value is exact in a double but not in a float, so exact equality also shows that the
    // date is neither narrowed nor rounded to whole seconds.
    setFire(n.Get(), 5.0e8 + 0.125);
    EXPECT_EQ(getFire(n.Get()), 5.0e8 + 0.125);

    // Every text property: set, read back, cleared with null.
    struct TextCase
    {
        const char* property;
    } texts[] = { { "alertBody" }, { "alertAction" }, { "alertLaunchImage" }, { "soundName" }, { "timeZone" } };
    for (const TextCase& t : texts)
    {
        SCOPED_TRACE(t.property);
        // The name is put together at run time; the temporary string lives to the end of the
        // statement, by which time Resolve has used it.
        auto set = Resolve<void(ScriptObject*, ScriptString*)>((std::string(LN "set_") + t.property + "(System.String)").c_str());
        auto get = Resolve<ScriptString*(ScriptObject*)>((std::string(LN "get_") + t.property + "()").c_str());
        // Read before the first set: a new notification has none of these texts.
        EXPECT_EQ(Text(get(n.Get())), "<null>");
        set(n.Get(), NewScriptingString("v\xc3\xa9").Get());
        // Two UTF-8 bytes form the one accented letter, so an equal result covers the conversion
        // in both directions.
        EXPECT_EQ(Text(get(n.Get())), "v\xc3\xa9");
        set(n.Get(), nullptr);
        EXPECT_EQ(Text(get(n.Get())), "<null>");
    }

    auto setHas = Resolve<void(ScriptObject*, int32_t)>(LN "set_hasAction(System.Boolean)");
    auto getHas = Resolve<int32_t(ScriptObject*)>(LN "get_hasAction()");
    setHas(n.Get(), 0);
    EXPECT_EQ(getHas(n.Get()), 0);
    // Booleans cross as 32-bit integers, and a non-zero one is brought down to 1: 7 reads back as
    // 1.
    setHas(n.Get(), 7);
    EXPECT_EQ(getHas(n.Get()), 1);

    auto setCalendar = Resolve<void(ScriptObject*, int32_t)>(LN "set_repeatCalendar(OrvexEngine.iOS.CalendarIdentifier)");
    auto getCalendar = Resolve<int32_t(ScriptObject*)>(LN "get_repeatCalendar()");
    EXPECT_EQ(getCalendar(n.Get()), 0); // the current calendar
    setCalendar(n.Get(), 3);
    // An identifier outside the accepted ones is ignored and does not reset the property, so the 3
    // set before it stays.
    setCalendar(n.Get(), 99);
    EXPECT_EQ(getCalendar(n.Get()), 3);
    auto setInterval = Resolve<void(ScriptObject*, int32_t)>(LN "set_repeatInterval(OrvexEngine.iOS.CalendarUnit)");
    setInterval(n.Get(), 16);
    EXPECT_EQ(Resolve<int32_t(ScriptObject*)>(LN "get_repeatInterval()")(n.Get()), 16);

    EXPECT_EQ(Text(Resolve<ScriptString*()>(LN "get_defaultSoundName()")()), usernotifications::kDefaultSoundName);

    // User information crosses as a script dictionary.
    ScriptRef<ScriptObject> info = ConvertToScriptDictionary(usernotifications::ParseJson(R"({"level":3,"tag":"t"})"));
    Resolve<void(ScriptObject*, ScriptObject*)>(LN "set_userInfo(System.Collections.IDictionary)")(n.Get(), info.Get());
    // The call hands back a reference that the caller must release; Adopt takes it over.
    ScriptRef<ScriptObject> back = Adopt(Resolve<ScriptObject*(ScriptObject*)>(LN "get_userInfo()")(n.Get()));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->m_Class->name, "Hashtable");
    // Compared in platform form with a fresh parse of the same text, so the check covers the way
    // in and the way out.
    EXPECT_TRUE(usernotifications::Equal(ConvertToPlatformDictionary(back.Get()), usernotifications::ParseJson(R"({"level":3,"tag":"t"})")));
    Raised bad = Catch([&] {
        // A managed string is a valid object but not a dictionary, so the setter has to look at
        // the type and raise.
        Resolve<void(ScriptObject*, ScriptObject*)>(LN "set_userInfo(System.Collections.IDictionary)")(n.Get(), NewScriptingString("x").Get());
    });
    EXPECT_TRUE(bad.raised);
    EXPECT_EQ(bad.message, "Invalid key/value type.");

    // Destroy frees once and clears the field; the calls after it answer neutral values.
    auto destroy = Resolve<void(ScriptObject*)>(LN "Destroy()");
    destroy(n.Get());
    EXPECT_EQ(GetNativePointerField(n.Get()), nullptr);
    // The second call finds the field clear and has nothing to free.
    destroy(n.Get());
    EXPECT_EQ(getBadge(n.Get()), 0);
    // A setter on a destroyed object must return without touching the freed record.
    setBadge(n.Get(), 4);
    EXPECT_EQ(Text(Resolve<ScriptString*(ScriptObject*)>(LN "get_alertBody()")(n.Get())), "<null>");
    EXPECT_EQ(getFire(n.Get()), 0.0);
}

TEST_F(IOSNotificationBindings, WithoutThePlatformClassTheObjectIsInert)
{
    // Switched off before the object is made, so that InitWrapper itself runs without the platform
    // class.
    usernotifications::SetLocalNotificationClassAvailable(false);
    ScriptRef<ScriptObject> n = NewLocal();
    Resolve<void(ScriptObject*, ScriptString*)>(LN "set_alertBody(System.String)")(n.Get(), NewScriptingString("x").Get());
    EXPECT_EQ(Text(Resolve<ScriptString*(ScriptObject*)>(LN "get_alertBody()")(n.Get())), "<null>");
    // The answer is null, not an empty table.
    EXPECT_EQ(Resolve<ScriptObject*(ScriptObject*)>(LN "get_userInfo()")(n.Get()), nullptr);
    Resolve<void(ScriptObject*)>(LN "Destroy()")(n.Get());
}

TEST_F(IOSNotificationBindings, AReceivedRemoteNotificationReadsThroughTheCalls)
{
    // The receivers come first, since they carry the injected notification into the queue.
    InstallNotificationReceivers();
    ASSERT_TRUE(usernotifications::InjectRemoteNotification(R"({"aps":{"alert":"Hi","badge":3},"id":7})"));
    // With one entry queued, index 1 is the first one outside and gives a null reference.
    EXPECT_FALSE(NewScriptRemoteNotificationFromQueue(1));
    ScriptRef<ScriptObject> r = NewScriptRemoteNotificationFromQueue(0);
    ASSERT_TRUE(r);
    EXPECT_EQ(Text(Resolve<ScriptString*(ScriptObject*)>(RN "get_alertBody()")(r.Get())), "Hi");
    // The alert is plain text here, with no action named, and still counts as having an action.
    EXPECT_EQ(Resolve<int32_t(ScriptObject*)>(RN "get_hasAction()")(r.Get()), 1);
    EXPECT_EQ(Resolve<int32_t(ScriptObject*)>(RN "get_applicationIconBadgeNumber()")(r.Get()), 3);
    EXPECT_EQ(Text(Resolve<ScriptString*(ScriptObject*)>(RN "get_soundName()")(r.Get())), "<null>");
    ScriptRef<ScriptObject> info = Adopt(Resolve<ScriptObject*(ScriptObject*)>(RN "get_userInfo()")(r.Get()));
    ASSERT_TRUE(info);
    // The "aps" part is left out of the user information: of the injected text only the "id" entry
    // remains.
    EXPECT_TRUE(usernotifications::Equal(ConvertToPlatformDictionary(info.Get()), usernotifications::ParseJson(R"({"id":7})")));

    auto destroy = Resolve<void(ScriptObject*)>(RN "Destroy()");
    destroy(r.Get());
    destroy(r.Get());
    EXPECT_EQ(GetNativePointerField(r.Get()), nullptr);
    EXPECT_EQ(Resolve<int32_t(ScriptObject*)>(RN "get_applicationIconBadgeNumber()")(r.Get()), 0);
    EXPECT_EQ(Resolve<ScriptObject*(ScriptObject*)>(RN "get_userInfo()")(r.Get()), nullptr);

    // A received local notification becomes a script object over a copy.
    usernotifications::LocalNotification local;
    local.applicationIconBadgeNumber = 2;
    usernotifications::PresentLocalNotificationNow(local);
    // Index 0 again, although a remote notification arrived earlier: the two kinds are counted in
    // separate queues.
    ScriptRef<ScriptObject> l = NewScriptLocalNotificationFromQueue(0);
    ASSERT_TRUE(l);
    EXPECT_EQ(Resolve<int32_t(ScriptObject*)>(LN "get_applicationIconBadgeNumber()")(l.Get()), 2);
    // Released without Destroy: the object's own clean-up frees the cell.
}

TEST_F(IOSNotificationBindings, DeviceGenerationComesFromTheShell)
{
    auto generation = Resolve<int32_t()>("OrvexEngine.iOS.Device::get_generation()");
    SetShellDeviceServices(ShellDeviceServices());
    // With no function installed the generation is 0.
    EXPECT_EQ(generation(), 0);
    ShellDeviceServices shell;
    shell.deviceGeneration = [] { return int32_t(26); };
    SetShellDeviceServices(shell);
    EXPECT_EQ(generation(), 26);
    // The fixture does not touch these services, so the test puts the empty ones back itself.
    SetShellDeviceServices(ShellDeviceServices());
}
} // namespace iosnotificationbindingstest
