/*
 * Schedules script calls by method name on behaviours in a test host, steps the host's frames by
 * hand and checks what ran and what is still pending. Each test builds its own host. CountOf tells
 * how often a method was recorded, while the IsInvoking calls look at the pending schedule.
 */
#include "Runtime/Mono/MonoBehaviour.h"

#include "Runtime/Mono/Testing/ScriptHostTestSupport.h"

#include <gtest/gtest.h>

using namespace scripthosttest;

TEST(MonoBehaviourInvoke, RepeatRatesOutOfBoundsRaiseAndScheduleNothing)
{
    ScriptHostScope host;
    MonoBehaviour* b = host.Add(Classes().lifecycle);
    struct Case { float rate; bool accepted; };
    // A rate of 0 means no repeat and passes. Any other rate has to be above the limit, so
    // 0.00001f itself is refused and 0.00002f goes through.
    const Case cases[] = { { -1.0f, false }, { 0.000001f, false }, { 0.00001f, false }, { 0.0f, true }, { 0.00002f, true } };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.rate);
        b->CancelInvokeAll();
        if (c.accepted)
        {
            b->InvokeDelayed("Ping", 1.0f, c.rate);
            EXPECT_TRUE(b->IsInvokingAll());
            continue;
        }
        try
        {
            b->InvokeDelayed("Ping", 1.0f, c.rate);
            ADD_FAILURE() << "no exception";
        }
        catch (const ScriptExceptionError& error)
        {
            EXPECT_EQ("OrvexException", error.GetException()->m_Class->name);
            EXPECT_EQ("Invoke repeat rate has to be larger than 0.00001F)", ScriptStringToUtf8(error.GetException()->m_Message.Get()));
        }
        EXPECT_FALSE(b->IsInvokingAll());
    }
    b->CancelInvokeAll();
}

TEST(MonoBehaviourInvoke, RateZeroRunsOnceAndRepeatsRunPerPeriod)
{
    ScriptHostScope host;
    MonoBehaviour* b = host.Add(Classes().lifecycle);
    b->InvokeDelayed("Ping", 0.0f, 0.0f);
    b->InvokeDelayed("Pong", 0.0f, 0.05f);
    host.Frames(4, 0.125); // 0.5 s: the repeating one is due ten times
    EXPECT_EQ(1u, CountOf(b, "Ping"));
    EXPECT_FALSE(b->IsInvokingByName("Ping"));
    // Due times run 0, 0.05, 0.10 and so on. The one at 0.5 falls on the very end of the stepped
    // time, so ten and eleven runs are both right.
    EXPECT_GE(CountOf(b, "Pong"), 10u);
    EXPECT_LE(CountOf(b, "Pong"), 11u);
    EXPECT_TRUE(b->IsInvokingByName("Pong"));
    b->CancelInvokeAll();
}

TEST(MonoBehaviourInvoke, CancelByNameCancelsOnlyThatMethodOfThatBehaviour)
{
    ScriptHostScope host;
    MonoBehaviour* a = host.Add(Classes().lifecycle);
    MonoBehaviour* other = host.Add(Classes().lifecycle);
    a->InvokeDelayed("Ping", 0.1f, 0.0f);
    a->InvokeDelayed("Ping", 0.2f, 0.0f);
    a->InvokeDelayed("Pong", 0.1f, 0.0f);
    other->InvokeDelayed("Ping", 0.1f, 0.0f);
    a->CancelInvokeByName("Ping");
    EXPECT_FALSE(a->IsInvokingByName("Ping"));
    EXPECT_TRUE(a->IsInvokingByName("Pong"));
    EXPECT_TRUE(other->IsInvokingByName("Ping"));
    // Three steps make 0.375 s, past both 0.1 and 0.2, so a Ping that outlived the cancel would
    // have run by now.
    host.Frames(3, 0.125);
    EXPECT_EQ(0u, CountOf(a, "Ping"));
    EXPECT_EQ(1u, CountOf(a, "Pong"));
    EXPECT_EQ(1u, CountOf(other, "Ping"));
}

TEST(MonoBehaviourInvoke, InvokesRunOnDisabledBehavioursAndUnknownNamesDoNothing)
{
    ScriptHostScope host;
    MonoBehaviour* b = host.Add(Classes().lifecycle);
    b->SetEnabled(false);
    // Opened before the scheduling, so a message from there would be caught too.
    LogCapture log;
    b->InvokeDelayed("Ping", 0.0f, 0.0f);
    b->InvokeDelayed("NoSuchMethod", 0.0f, 0.0f);
    host.Frames(1);
    EXPECT_EQ(1u, CountOf(b, "Ping"));
    EXPECT_TRUE(log.Entries().empty());
    EXPECT_FALSE(b->IsInvokingAll());
}
