// Local and remote notifications: payload parsing, the local notification's accessors, the
// user-information conversions between platform values and script objects, and the queues the
// platform's receipts land in.
#include "Platform/UserNotifications/UserNotifications.h"
#include "Runtime/Mono/ScriptingBridge.h"
#include "Runtime/Mono/Testing/ScriptHostTestSupport.h"
#include "Runtime/PlatformLayer/iOS/LocalNotifications.h"
#include "Runtime/PlatformLayer/iOS/NotificationUserInfo.h"
#include "Runtime/PlatformLayer/iOS/RemoteNotifications.h"
#include "Runtime/Testing/HostileInput.h"

#include <gtest/gtest.h>

#include <climits>
#include <limits>
#include <string>

namespace notificationstest
{
namespace un = usernotifications;

// The script object as text: {k:v,...} for hashtables, [..] for lists, numbers with their class.
std::string Describe(ScriptObject* o);

// Finds the method by name and argument count on the target's own class, so an overload with
// another count is not picked up. The result goes straight into Describe, which calls back here
// for list elements; that mutual recursion is why Describe is declared ahead of its definition.
std::string CallText(ScriptObject* target, const char* method, int count, void** args)
{
    ScriptMethod* m = ScriptClassGetMethod(target->m_Class, method, count);
    ScriptRef<ScriptException> e;
    ScriptRef<ScriptObject> r = ScriptRuntimeInvoke(m, target, args, &e);
    return Describe(r.Get());
}

// Invokes a script method that is expected to succeed. A raised script exception is recorded as a
// test failure under the method's name, and the call still returns. The check is EXPECT and not
// ASSERT because gtest's ASSERT macros need a function returning void.
ScriptRef<ScriptObject> Call(ScriptObject* target, const char* method, int count = 0, void** args = nullptr)
{
    ScriptRef<ScriptException> e;
    ScriptRef<ScriptObject> r = ScriptRuntimeInvoke(ScriptClassGetMethod(target->m_Class, method, count), target, args, &e);
    EXPECT_FALSE(e) << method;
    return r;
}

// Builds the text the tests compare against. The letter before a number is its boxed class, so a
// 32-bit 1 ("i1") and a 64-bit 1 ("q1") do not compare equal. Containers are walked through their
// own script methods, recursively, so a collection that contains itself must not be passed in. An
// object of an unlisted class yields its class name.
std::string Describe(ScriptObject* o)
{
    if (o == nullptr)
        return "null";
    const ScriptCorlibClasses& c = ScriptGetCorlibClasses();
    const std::string name = o->m_Class->name;
    if (o->m_Class == c.string)
        return "\"" + ScriptStringToUtf8(static_cast<ScriptString*>(o)) + "\"";
    if (o->m_Class == c.int32)
        return "i" + std::to_string(*static_cast<int32_t*>(ScriptObjectUnbox(o)));
    if (o->m_Class == c.int64)
        return "q" + std::to_string(*static_cast<int64_t*>(ScriptObjectUnbox(o)));
    // std::to_string promotes the byte to int, so 255 prints as "b255" and not as a character.
    if (o->m_Class == c.byte)
        return "b" + std::to_string(*static_cast<uint8_t*>(ScriptObjectUnbox(o)));
    if (o->m_Class == c.boolean)
        return *static_cast<uint8_t*>(ScriptObjectUnbox(o)) ? "true" : "false";
    // std::to_string writes six decimals, which is why 2.5 is expected as "d2.500000" in the
    // tables below.
    if (o->m_Class == c.doubleClass)
        return "d" + std::to_string(*static_cast<double*>(ScriptObjectUnbox(o)));
    if (o->m_Class == c.single)
        return "f" + std::to_string(*static_cast<float*>(ScriptObjectUnbox(o)));
    // Dates, hashtables and lists are recognised by class name, unlike the classes above, which
    // are compared by pointer.
    if (name == "DateTime")
        return "date" + std::to_string(ScriptDateUniversalTicks(o));
    if (name == "Hashtable")
    {
        std::string out = "{";
        ScriptRef<ScriptObject> e = Call(o, "GetEnumerator");
        bool first = true;
        // MoveNext returns a boxed boolean. The temporary reference holding the box lives until
        // the end of the full expression, so the byte is read before the box can be released.
        while (*static_cast<uint8_t*>(ScriptObjectUnbox(Call(e.Get(), "MoveNext").Get())))
        {
            // Entries appear in the enumerator's order, without sorting, so expected texts with
            // several entries depend on that order.
            out += (first ? "" : ",") + Describe(Call(e.Get(), "get_Key").Get()) + ":" + Describe(Call(e.Get(), "get_Value").Get());
            first = false;
        }
        return out + "}";
    }
    if (name == "ArrayList")
    {
        std::string out = "[";
        const int32_t n = *static_cast<int32_t*>(ScriptObjectUnbox(Call(o, "get_Count").Get()));
        for (int32_t i = 0; i < n; ++i)
        {
            // A value-type argument is passed as the address of its raw value, here the int32_t
            // index itself. Object arguments, as in the Add calls further down, are passed as the
            // object pointer.
            void* args[] = { &i };
            out += (i ? "," : "") + CallText(o, "get_Item", 1, args);
        }
        return out + "]";
    }
    return name;
}

// The script host is a member, so it is constructed before SetUp and destroyed after TearDown;
// both resets and the test body, with its local script references, run while it exists.
class Notifications : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The platform state and the notification queues are reached through free functions and
        // not through the fixture, so both are cleared before and after a test to keep one test's
        // receipts from being counted in another.
        un::ResetStandIn();
        ResetNotificationQueuesForTests();
    }
    void TearDown() override
    {
        un::ResetStandIn();
        ResetNotificationQueuesForTests();
    }
    scripthosttest::ScriptHostScope m_Host;
};

// The rows cover an alert given as a string or as a dictionary with "body", a badge given as a
// number or as the text "12", and an action that is present unless "show-view" is false or "NO". A
// missing badge reads as 0.
TEST_F(Notifications, RemotePayloadsParseIntoTheirRecord)
{
    struct Case
    {
        const char* json;
        const char* alertBody; // null: none
        bool hasAction;
        int32_t badge;
        const char* sound;
        // Text from Describe: the payload's entries other than "aps", or "null" when nothing else
        // is there. JSON integers arrive as 64-bit values, hence "q7" for 7.
        const char* userInfo;
    } cases[] = {
        { R"({"aps":{"alert":"Hi","badge":3},"id":7})", "Hi", true, 3, nullptr, R"({"id":q7})" },
        { R"({"aps":{"alert":{"body":"B","loc-key":"x"}}})", "B", true, 0, nullptr, "null" },
        { R"({"aps":{"alert":{"body":"B","show-view":false},"sound":"ding.caf"}})", "B", false, 0, "ding.caf", "null" },
        { R"({"aps":{"alert":{"show-view":"NO"},"badge":"12"}})", nullptr, false, 12, nullptr, "null" },
        { R"({"id":1,"tags":["a",2],"flag":true})", nullptr, true, 0, nullptr, R"({"id":q1,"tags":["a",q2],"flag":true})" },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.json);
        RemoteNotification r = ParseRemoteNotification(un::ParseJson(c.json));
        EXPECT_EQ(GetRemoteAlertBody(r) ? std::string(GetRemoteAlertBody(r)) : "<none>", c.alertBody ? c.alertBody : "<none>");
        EXPECT_EQ(r.hasAction, c.hasAction);
        EXPECT_EQ(r.applicationIconBadgeNumber, c.badge);
        EXPECT_EQ(GetRemoteSoundName(r) ? std::string(GetRemoteSoundName(r)) : "<none>", c.sound ? c.sound : "<none>");
        EXPECT_EQ(Describe(GetRemoteUserInfo(r).Get()), c.userInfo);
    }
}

TEST_F(Notifications, ReceiptsReachTheQueuesThroughTheInstalledReceivers)
{
    // Has to come before the injections below, since the receivers are what carry a receipt into
    // the queues.
    InstallNotificationReceivers();
    std::string error;
    // Valid JSON, but an array and not a dictionary; the next text is cut off in the middle.
    // Neither may leave an entry behind, which the count of exactly 1 confirms after the good
    // payload.
    EXPECT_FALSE(un::InjectRemoteNotification("[1,2]", &error));
    EXPECT_FALSE(un::InjectRemoteNotification("{\"aps\":", &error));
    EXPECT_FALSE(error.empty());
    ASSERT_TRUE(un::InjectRemoteNotification(R"({"aps":{"alert":"Hi","badge":3},"id":7})"));
    ASSERT_EQ(GetRemoteNotificationCount(), 1);
    // The caller owns the copy, and it is given up in two steps: DestroyRemoteNotification clears
    // the contents, after which the body reads as null, and delete then frees the record itself.
    RemoteNotification* copy = CopyRemoteNotification(0);
    ASSERT_NE(copy, nullptr);
    EXPECT_STREQ(GetRemoteAlertBody(*copy), "Hi");
    DestroyRemoteNotification(*copy);
    EXPECT_EQ(GetRemoteAlertBody(*copy), nullptr);
    delete copy;
    // With one entry queued, index 0 is the sole valid one; one past the end and a negative index
    // both give null.
    EXPECT_EQ(CopyRemoteNotification(1), nullptr);
    EXPECT_EQ(CopyRemoteNotification(-1), nullptr);

    un::InjectDeviceToken({ 1, 2, 3 });
    un::InjectDeviceToken({ 9 }); // replaces the earlier token
    EXPECT_EQ(GetRemoteNotificationDeviceToken(), std::vector<uint8_t>{ 9 });
    // A registration failure without a description is stored under a fixed text, so the getter has
    // something to report.
    un::InjectRegistrationError(std::nullopt);
    EXPECT_EQ(GetRemoteNotificationRegistrationError(), "unknown error");
    un::InjectRegistrationError(std::string("no network"));
    EXPECT_EQ(GetRemoteNotificationRegistrationError(), "no network");

    un::LocalNotification n;
    n.alertBody = "wake";
    un::PresentLocalNotificationNow(n);
    ASSERT_EQ(GetReceivedLocalNotificationCount(), 1);
    LocalNotificationWrapper cell;
    ASSERT_TRUE(GetReceivedLocalNotification(0, cell));
    EXPECT_STREQ(GetAlertBody(cell), "wake");
    SetAlertBody(cell, "changed"); // the cell holds a copy, not the queued entry
    // A second cell, filled afresh from the queue, shows whether the change made through the first
    // cell reached the queued entry.
    LocalNotificationWrapper again;
    ASSERT_TRUE(GetReceivedLocalNotification(0, again));
    EXPECT_STREQ(GetAlertBody(again), "wake");
}

TEST_F(Notifications, LocalNotificationAccessors)
{
    LocalNotificationWrapper cell;
    CreateLocalNotification(cell);
    ASSERT_TRUE(cell.notification);

    struct BadgeCase
    {
        // Negative badges are stored as 0, down to INT_MIN; zero and positive values are kept as
        // they are, up to INT_MAX.
        int32_t set, stored;
    } badges[] = { { -5, 0 }, { 0, 0 }, { 3, 3 }, { INT_MIN, 0 }, { INT_MAX, INT_MAX } };
    for (const BadgeCase& b : badges)
    {
        SCOPED_TRACE(b.set);
        SetBadgeNumber(cell, b.set);
        EXPECT_EQ(GetBadgeNumber(cell), b.stored);
    }

    EXPECT_EQ(GetAlertBody(cell), nullptr);
    SetAlertBody(cell, "Body");
    EXPECT_STREQ(GetAlertBody(cell), "Body");
    // Setting null removes the text, so the getter goes back to null and does not return an empty
    // string. The time zone name below follows the same rule.
    SetAlertBody(cell, nullptr);
    EXPECT_EQ(GetAlertBody(cell), nullptr);
    SetTimeZoneName(cell, "Europe/Paris");
    EXPECT_STREQ(GetTimeZoneName(cell), "Europe/Paris");
    SetTimeZoneName(cell, nullptr);
    EXPECT_EQ(GetTimeZoneName(cell), nullptr);
    SetFireDate(cell, 123456.75);
    // Exact equality is sound here because 123456.75 has an exact binary representation.
    EXPECT_EQ(GetFireDate(cell), 123456.75);
    EXPECT_STREQ(GetDefaultSoundName(), un::kDefaultSoundName);

    // The calendar: the current one until set; codes outside the table change nothing.
    struct CalendarCase
    {
        // The rows depend on their order, since they share one cell: 11 and -1 are rejected, so
        // both still read the 6 stored by the first row.
        int32_t set, read;
    } calendars[] = { { 6, 6 }, { 11, 6 }, { -1, 6 }, { 10, 10 }, { 0, 0 } };
    EXPECT_EQ(GetRepeatCalendar(cell), 0);
    for (const CalendarCase& c : calendars)
    {
        SCOPED_TRACE(c.set);
        SetRepeatCalendar(cell, c.set);
        EXPECT_EQ(GetRepeatCalendar(cell), c.read);
    }
    // Eleven codes means 0 to 10, so 10 is the highest accepted value in the table above and 11
    // the first one refused.
    EXPECT_EQ(GetCalendarCodeCount(), 11);
    EXPECT_STREQ(CalendarIdentifierForCode(7), "roc");
    EXPECT_EQ(CalendarCodeForIdentifier("iso8601"), 10);

    ReleaseLocalNotification(cell);
    EXPECT_FALSE(cell.notification);
}

// An empty cell is a valid argument throughout: setters do nothing, and getters return null, 0,
// false or 0.0.
TEST_F(Notifications, WithoutThePlatformClassTheCellIsInert)
{
    // Must precede CreateLocalNotification, which leaves the cell empty when the class is
    // unavailable.
    un::SetLocalNotificationClassAvailable(false);
    LocalNotificationWrapper cell;
    CreateLocalNotification(cell);
    EXPECT_FALSE(cell.notification);
    SetAlertBody(cell, "x");
    SetBadgeNumber(cell, 4);
    SetHasAction(cell, true);
    SetRepeatCalendar(cell, 3);
    EXPECT_EQ(GetAlertBody(cell), nullptr);
    EXPECT_EQ(GetBadgeNumber(cell), 0);
    EXPECT_FALSE(GetHasAction(cell));
    EXPECT_EQ(GetRepeatCalendar(cell), 0);
    EXPECT_EQ(GetFireDate(cell), 0.0);
    EXPECT_FALSE(GetUserInfo(cell));
}

TEST_F(Notifications, PlatformValuesConvertToScriptObjects)
{
    // A number with type code 's' or 'S' converts to null on its own, but inside a container it is
    // left out: the three-element array becomes "[i1,"x"]" and the "skip" entry disappears. The
    // date of -0.00000005 s is -0.5 tick, which truncates to 0 and so gives the reference date's
    // ticks.
    struct Case
    {
        un::Property value;
        const char* script;
    } cases[] = {
        { un::MakeBool(true), "true" },
        { un::MakeDouble(2.5), "d2.500000" },
        { un::MakeFloat(1.5f), "f1.500000" },
        { un::MakeInt32(-4), "i-4" },
        { un::MakeInt64(int64_t(1) << 40), "q1099511627776" },
        { un::MakeNumber('s', 3), "null" },
        { un::MakeString("text"), "\"text\"" },
        { un::MakeData({ 0, 255 }), "[b0,b255]" },
        { un::MakeDate(0), "date631139040000000000" },
        { un::MakeDate(-0.00000005), "date631139040000000000" }, // truncated toward zero
        { un::MakeArray({ un::MakeInt32(1), un::MakeNumber('s', 2), un::MakeString("x") }), "[i1,\"x\"]" },
        { un::MakeDictionary({ { un::MakeString("a"), un::MakeDictionary({ { un::MakeString("b"), un::MakeInt32(1) } }) },
                               { un::MakeString("skip"), un::MakeNumber('S', 1) } }),
          "{\"a\":{\"b\":i1}}" },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.script);
        EXPECT_EQ(Describe(ConvertToScriptValue(c.value).Get()), c.script);
    }

    // Keys must be strings; values of other kinds are refused.
    for (const un::Property& bad : { un::MakeDictionary({ { un::MakeInt32(1), un::MakeString("v") } }), un::MakeOther() })
    {
        try
        {
            // The result is dropped because the call is expected to throw; reaching the next line
            // is the failure.
            ConvertToScriptValue(bad);
            ADD_FAILURE() << "no exception";
        }
        catch (const ScriptExceptionError& e)
        {
            EXPECT_EQ(ScriptStringToUtf8(e.GetException()->m_Message.Get()), "Invalid key/value type.");
        }
    }
}

TEST_F(Notifications, CollectionEnumeratorsWalkOnceAndRefuseCurrentOutsideTheElements)
{
    struct Case
    {
        const char* name;
        un::Property collection; // two elements, "a" then "b"
    } cases[] = {
        { "Hashtable", un::MakeDictionary({ { un::MakeString("a"), un::MakeInt32(1) }, { un::MakeString("b"), un::MakeInt32(2) } }) },
        { "ArrayList", un::MakeArray({ un::MakeString("a"), un::MakeString("b") }) },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ScriptRef<ScriptObject> collection = ConvertToScriptValue(c.collection);
        ASSERT_TRUE(collection);
        ScriptRef<ScriptObject> e = Call(collection.Get(), "GetEnumerator");
        ASSERT_TRUE(e);
        // Reads the boxed boolean while the temporary reference still holds it, as Describe does.
        auto moveNext = [&] { return *static_cast<uint8_t*>(ScriptObjectUnbox(Call(e.Get(), "MoveNext").Get())) != 0; };
        // Invokes directly and not through Call, which would report the expected exception as a
        // test failure. The message has to match too, so some other exception does not count.
        auto currentRaises = [&] {
            ScriptRef<ScriptException> raised;
            ScriptRuntimeInvoke(ScriptClassGetMethod(e->m_Class, "get_Current", 0), e.Get(), nullptr, &raised);
            return raised && ScriptStringToUtf8(raised->m_Message.Get()) == "Enumeration has either not started or has already finished.";
        };
        EXPECT_TRUE(currentRaises());
        EXPECT_TRUE(moveNext());
        // For a hashtable the enumerator's current object is expected to be the entry's key, and
        // for a list the element, so the same "a" and "b" serve both rows.
        EXPECT_EQ(Describe(Call(e.Get(), "get_Current").Get()), "\"a\"");
        EXPECT_TRUE(moveNext());
        EXPECT_EQ(Describe(Call(e.Get(), "get_Current").Get()), "\"b\"");
        EXPECT_FALSE(moveNext());
        EXPECT_FALSE(moveNext()); // the end stays the end
        EXPECT_TRUE(currentRaises());
        // Reset puts the enumerator back before the first element, so one MoveNext is needed
        // before Current can be read again.
        Call(e.Get(), "Reset");
        EXPECT_TRUE(moveNext());
        EXPECT_EQ(Describe(Call(e.Get(), "get_Current").Get()), "\"a\"");
    }
}

TEST_F(Notifications, ScriptObjectsConvertToPlatformValues)
{
    // This test creates an ArrayList and calls Add on it before any conversion has run, so the
    // members must be put in place first.
    EnsureUserInfoScriptTypes();
    const ScriptCorlibClasses& c = ScriptGetCorlibClasses();
    // The items are taken by value, so the vector keeps the boxes referenced until they have been
    // added. An empty reference passes a null pointer, which adds a null element.
    auto newList = [](std::vector<ScriptRef<ScriptObject>> items) {
        ScriptRef<ScriptObject> list = ScriptObjectNew(ScriptClassFromName(ScriptGetCorlib(), "System.Collections", "ArrayList"));
        for (auto& item : items)
        {
            void* args[] = { item.Get() };
            Call(list.Get(), "Add", 1, args);
        }
        return list;
    };
    auto byteBox = [&](uint8_t b) { return ScriptValueBox(c.byte, &b); };
    auto intBox = [&](int32_t i) { return ScriptValueBox(c.int32, &i); };

    // A list whose first element is a byte is a data block; otherwise an array.
    EXPECT_TRUE(un::Equal(ConvertToPlatformValue(newList({ byteBox(1), byteBox(2) }).Get()), un::MakeData({ 1, 2 })));
    un::Property mixed = ConvertToPlatformValue(newList({ intBox(1), ScriptRef<ScriptObject>() }).Get());
    EXPECT_TRUE(un::Equal(mixed, un::MakeArray({ un::MakeInt32(1) }))); // the null element is skipped
    // An empty list has no first element to mark it as bytes, so it becomes an empty array and not
    // empty data.
    EXPECT_TRUE(un::Equal(ConvertToPlatformValue(newList({}).Get()), un::MakeArray({})));
    // A byte list with a later non-byte element is refused, and so is a lone byte.
    for (const ScriptRef<ScriptObject>& bad : { newList({ byteBox(1), intBox(2) }), byteBox(7) })
    {
        try
        {
            ConvertToPlatformValue(bad.Get());
            ADD_FAILURE() << "no exception";
        }
        catch (const ScriptExceptionError& e)
        {
            EXPECT_EQ(ScriptStringToUtf8(e.GetException()->m_Message.Get()), "Invalid key/value type.");
        }
    }

    // A date at the reference date is 0 seconds after it; and back again.
    ScriptRef<ScriptObject> date = NewScriptDate(kReferenceDateTicks);
    un::Property platformDate = ConvertToPlatformValue(date.Get());
    ASSERT_TRUE(platformDate);
    EXPECT_EQ(platformDate->kind, un::PropertyValue::kDate);
    EXPECT_EQ(platformDate->date, 0.0);
    // Zero seconds after the reference date maps back to exactly kReferenceDateTicks, so the round
    // trip loses nothing.
    EXPECT_EQ(Describe(ConvertToScriptValue(platformDate).Get()), "date631139040000000000");

    // A dictionary round trip keeps its entries and the kinds of its numbers.
    un::Property info = un::ParseJson(R"({"id":7,"name":"n","list":[1.5,"s"],"on":false,"inner":{"k":"v"}})");
    ScriptRef<ScriptObject> script = ConvertToScriptDictionary(info);
    // The comparison runs on platform values, so a 7 that came back as 32-bit, or a false that
    // came back as a number, is meant to show up here as well as a lost entry.
    EXPECT_TRUE(un::Equal(ConvertToPlatformDictionary(script.Get()), info));
}

TEST_F(Notifications, HostileJsonIsRefusedWithItsError)
{
    for (const HostileJsonShape& shape : HostileJsonShapes())
    {
        SCOPED_TRACE(shape.name);
        std::string error;
        // Starts as true so that the check below fails if the parse never assigns a result.
        bool parsed = true;
        // The parse runs on a small stack, so a parser that recursed with the depth of the input
        // would run out here and not go unnoticed on a large one.
        RunOnSmallStack([&] { parsed = bool(un::ParseJson(shape.text, &error)); });
        EXPECT_FALSE(parsed);
        EXPECT_NE(error.find("Notification JSON: "), std::string::npos) << error;
        EXPECT_NE(error.find(" at offset " + std::to_string(shape.offset)), std::string::npos) << error;
    }
}

TEST_F(Notifications, DeepOrSelfContainingValuesAreRefused)
{
    std::string error;
    // The brackets at offsets 0 to 127 open the 128 permitted levels; the one at offset 128 would
    // open the 129th and is refused there, long before the end of the text.
    EXPECT_FALSE(un::ParseJson(std::string(100000, '[') + std::string(100000, ']'), &error));
    EXPECT_EQ(error, "Notification JSON: nesting deeper than 128 levels at offset 128");
    EXPECT_TRUE(un::ParseJson(std::string(60, '[') + std::string(60, ']')));

    ScriptRef<ScriptObject> table = ConvertToScriptDictionary(un::MakeDictionary({}));
    ScriptRef<ScriptObject> key = ScriptRef<ScriptObject>(NewScriptingString("me"));
    // Both arguments are objects, so the pointers are passed as they are; the value is the very
    // table that Add is called on.
    void* args[] = { key.Get(), table.Get() };
    Call(table.Get(), "Add", 2, args); // the table holds itself
    try
    {
        // The conversion has to end with the script exception and not follow the table into itself
        // until the stack is gone.
        ConvertToPlatformDictionary(table.Get());
        ADD_FAILURE() << "no exception";
    }
    catch (const ScriptExceptionError& e)
    {
        EXPECT_EQ(ScriptStringToUtf8(e.GetException()->m_Message.Get()), "Invalid key/value type.");
    }
    // A table holding itself outlives the test: the known cost of reference counting.
}

TEST_F(Notifications, UserInfoOfALocalNotificationRoundTripsAndABadDictionaryKeepsTheOld)
{
    LocalNotificationWrapper cell;
    CreateLocalNotification(cell);
    un::Property info = un::ParseJson(R"({"level":3})");
    ScriptRef<ScriptObject> script = ConvertToScriptDictionary(info);
    SetUserInfo(cell, script.Get());
    EXPECT_EQ(Describe(GetUserInfo(cell).Get()), R"({"level":q3})");

    ScriptRef<ScriptObject> bad = ConvertToScriptDictionary(un::MakeDictionary({}));
    ScriptRef<ScriptObject> key = ScriptRef<ScriptObject>(NewScriptingString("k"));
    // A byte is accepted inside a byte list but not as a value by itself, which makes this
    // dictionary convertible to script form yet not back.
    uint8_t b = 1;
    ScriptRef<ScriptObject> byteValue = ScriptValueBox(ScriptGetCorlibClasses().byte, &b);
    void* args[] = { key.Get(), byteValue.Get() };
    Call(bad.Get(), "Add", 2, args);
    EXPECT_THROW(SetUserInfo(cell, bad.Get()), ScriptExceptionError);
    // The old information is still there, so the failed conversion did not touch what the cell
    // held. Converting before storing is the order that keeps this true.
    EXPECT_EQ(Describe(GetUserInfo(cell).Get()), R"({"level":q3})");

    // Null clears the stored information; it is not treated as a bad dictionary.
    SetUserInfo(cell, nullptr);
    EXPECT_FALSE(GetUserInfo(cell));
}
// A real number's integer value is truncated toward zero and held at the 64-bit range.
TEST(NotificationValues, RealNumbersTruncateToTheIntegerRange)
{
    struct Case
    {
        double value;
        int64_t integer;
    };
    // 1e25 lies far beyond 2^63 (about 9.22e18), so it is held at the maximum, and -1e25 at the
    // minimum. NaN gives 0. -9223372036854775808.0 is exactly -2^63, which a double can represent,
    // so it is the lowest value that converts without being held.
    const Case cases[] = { { 2.9, 2 }, { -2.9, -2 }, { 1e25, std::numeric_limits<int64_t>::max() }, { -1e25, std::numeric_limits<int64_t>::min() },
                           { std::numeric_limits<double>::quiet_NaN(), 0 }, { -9223372036854775808.0, std::numeric_limits<int64_t>::min() } };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(un::IntegerValue(un::MakeDouble(c.value)), c.integer);
    }
}
} // namespace notificationstest
