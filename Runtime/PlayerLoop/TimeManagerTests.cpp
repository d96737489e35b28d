/*
 * Drives a time manager on a clock moved by hand, so frame lengths are chosen and no test waits. A
 * fixture installs the clock, applies the default settings and turns a clock advance plus an
 * update into the game time it added; the tests check that gain, the fixed steps that follow and
 * the active time. The settings are checked apart from this, through consistency clamping and a
 * write and read back of their stored form.
 */
#include "Runtime/PlayerLoop/TimeManager.h"

#include "Runtime/Serialize/Testing/ValueTransferTestSupport.h"
#include "Runtime/Testing/LogCapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <string>
#include <type_traits>
#include <vector>

namespace timemanagertests
{
double s_Clock = 0.0;
double Clock() { return s_Clock; }

// A time manager with the default settings on a fake clock starting at 50 s.
struct FakeClockTime
{
    // The comma expression puts the clock in place and at 50 s before the constructor reads it for
    // its start time; its last operand, kMemDefault, is the argument passed on.
    FakeClockTime() : time((SetElapsedSecondsFunction(&Clock), s_Clock = 50.0, kMemDefault)) { time.ResetToDefaults(); }
    ~FakeClockTime() { SetElapsedSecondsFunction(nullptr); }

    // Runs one frame update after the clock moved by seconds; returns the time it added.
    double Frame(double seconds)
    {
        s_Clock += seconds;
        const double before = time.GetDynamicTime();
        time.Update();
        return time.GetDynamicTime() - before;
    }
    // Runs the loop to its false answer, which leaves the frame time active again.
    int FixedSteps()
    {
        int steps = 0;
        while (time.StepFixedTime())
            ++steps;
        return steps;
    }

    TimeManager time;
};

// Takes the place of a serialization back end. The vector is needed next to the map because the
// map sorts by name and loses the transfer order.
struct TimeFieldRecorder
{
    std::map<std::string, float> fields;
    std::vector<std::string> order;
    void Transfer(float& value, const char* name)
    {
        fields[name] = value;
        order.push_back(name);
    }
};
} // namespace timemanagertests

using namespace timemanagertests;

// At scale 2 the three frames add 0, 0.04 and 0.2 s: the clock moves 0.5 s before each of the
// first two, and neither gap is measured.
TEST(TimeManager, FirstFramesCountThenUseNominalThenMeasuredTime)
{
    struct Case
    {
        float scale;
        double nominal;
        double measured; // a 0.1 s frame
    };
    const Case kCases[] = { { 1.0f, 0.02, 0.1 }, { 2.0f, 0.04, 0.2 }, { 0.5f, 0.01, 0.05 } };
    for (const Case& c : kCases)
    {
        SCOPED_TRACE(c.scale);
        FakeClockTime t;
        t.time.SetTimeScale(c.scale);
        EXPECT_EQ(0.0, t.Frame(0.5)); // the first frame only counts
        EXPECT_EQ(1, t.time.GetFrameCount());
        EXPECT_NEAR(c.nominal, t.Frame(0.5), 1e-7);
        EXPECT_NEAR(c.measured, t.Frame(0.1), 1e-6);
        EXPECT_EQ(3, t.time.GetFrameCount());
    }
}

TEST(TimeManager, LongFrameIsClampedToTheMaximumTimestepTimesScale)
{
    struct Case
    {
        float scale;
        float expected;
    };
    const Case kCases[] = { { 1.0f, 0.33333334f }, { 2.0f, 0.6666667f }, { 0.0f, 0.0f } };
    for (const Case& c : kCases)
    {
        SCOPED_TRACE(c.scale);
        FakeClockTime t;
        t.time.SetTimeScale(c.scale);
        // Two frames use up the zero step and the nominal step; the third is the first measured
        // one and exceeds the 1/3 s maximum.
        t.Frame(0.0);
        t.Frame(0.016);
        t.Frame(2.0);
        EXPECT_EQ(c.expected, t.time.GetDeltaTime());
        // Time is absorbed: the next short frame is measured from the clamped time.
        EXPECT_NEAR(0.05 * c.scale, t.Frame(0.05), 1e-6);
    }
}

TEST(TimeManager, ScaleOneFollowsTheClockExactly)
{
    FakeClockTime t;
    t.Frame(0.0);
    t.Frame(0.01);
    // Repeats the manager's own subtraction, so the doubles can be compared exactly; a path
    // through a float delta would lose the last digits of the advance.
    const double zeroTime = s_Clock - t.time.GetDynamicTime();
    s_Clock += 0.123456789012345;
    t.time.Update();
    EXPECT_EQ(s_Clock - zeroTime, t.time.GetDynamicTime());
}

TEST(TimeManager, FixedStepsCatchUpWithoutPassingTheFrameTime)
{
    FakeClockTime t;
    t.Frame(0.0);
    EXPECT_EQ(1, t.FixedSteps()); // one step at time 0 after the reset
    EXPECT_EQ(0.0, t.time.GetFixedTime());
    t.time.SetTimeScale(0.5f);
    t.Frame(0.01); // nominal 0.02 x 0.5: time 0.01, no step due
    EXPECT_FALSE(t.time.IsFixedStepDue());
    EXPECT_EQ(0, t.FixedSteps());
    t.time.SetTimeScale(1.0f);
    t.Frame(0.04); // time 0.05: steps at 0.02 and 0.04, 0.06 is past it
    EXPECT_TRUE(t.time.IsFixedStepDue());
    EXPECT_TRUE(t.time.StepFixedTime());
    EXPECT_TRUE(t.time.IsInFixedStep());
    EXPECT_NEAR(0.02, t.time.GetCurTime(), 1e-9);
    EXPECT_EQ(0.02f, t.time.GetDeltaTime()); // the fixed timestep is the active delta
    EXPECT_TRUE(t.time.StepFixedTime());
    EXPECT_FALSE(t.time.StepFixedTime());
    EXPECT_FALSE(t.time.IsInFixedStep());
    EXPECT_NEAR(0.04, t.time.GetFixedTime(), 1e-9);
    EXPECT_NEAR(0.05, t.time.GetCurTime(), 1e-9); // the frame time is active again
}

// The fixed time gets its one step at 0, and after that the next step at 0.02 lies past a frame
// time that stays 0. Real time still adds up four frames of 0.1 s to 0.4.
TEST(TimeManager, ZeroScaleStandsStillAndLeavesFixedUnscaledTime)
{
    FakeClockTime t;
    t.time.SetTimeScale(0.0f);
    t.Frame(0.0);
    EXPECT_EQ(1, t.FixedSteps());
    for (int frame = 0; frame < 4; ++frame)
    {
        EXPECT_EQ(0.0, t.Frame(0.1));
        EXPECT_EQ(0, t.FixedSteps());
    }
    EXPECT_EQ(0.0, t.time.GetFixedTimeHolder().unscaledTime);
    EXPECT_NEAR(0.4, t.time.GetDynamicTimeHolder().unscaledTime, 1e-9);
}

TEST(TimeManager, TimeScaleOutsideTheRangeIsRefused)
{
    struct Case
    {
        float value;
        bool accepted;
    };
    const Case kCases[] = {
        { 0.0f, true }, { 100.0f, true }, { 3.5f, true }, { 101.0f, false }, { -0.001f, false },
        { std::numeric_limits<float>::quiet_NaN(), false }, { std::numeric_limits<float>::infinity(), false },
    };
    FakeClockTime t;
    for (const Case& c : kCases)
    {
        SCOPED_TRACE(c.value);
        // Starts from 7 so that a refused value shows as an unchanged scale; the capture opens
        // after this call and sees the second one alone.
        t.time.SetTimeScale(7.0f);
        LogCapture log;
        t.time.SetTimeScale(c.value);
        if (c.accepted)
        {
            EXPECT_EQ(c.value, t.time.GetTimeScale());
            EXPECT_TRUE(log.Entries().empty());
        }
        else
        {
            EXPECT_EQ(7.0f, t.time.GetTimeScale());
            ASSERT_EQ(1u, log.Entries().size());
            EXPECT_EQ("Time.timeScale is out of range. Needs to be between 0 and 100.", log.Entries()[0].message);
            EXPECT_EQ(kLogTypeError, log.Entries()[0].type);
        }
    }
}

TEST(TimeManager, ConsistencyClampsTheFixedTimestepAndRaisesTheMaximums)
{
    struct Case
    {
        float fixed;
        float maximum;
        float expectedFixed;
        float expectedMaximum;
    };
    // With 50 the step is cut to 10 first and both maximums of 0.1 then rise to 10; with 0.5 the
    // step stands and the maximums rise to it.
    const Case kCases[] = {
        { 0.02f, 0.33333334f, 0.02f, 0.33333334f },
        { 0.00001f, 0.1f, 0.0001f, 0.1f },
        { std::numeric_limits<float>::quiet_NaN(), 0.1f, 0.0001f, 0.1f },
        { 50.0f, 0.1f, 10.0f, 10.0f },
        { 0.5f, 0.1f, 0.5f, 0.5f },
    };
    for (const Case& c : kCases)
    {
        SCOPED_TRACE(c.fixed);
        FakeClockTime t;
        // The setters store without checks, which lets NaN and 50 reach CheckConsistency().
        t.time.SetFixedDeltaTime(c.fixed);
        t.time.SetMaximumDeltaTime(c.maximum);
        t.time.SetMaximumParticleDeltaTime(c.maximum);
        LogCapture log;
        t.time.CheckConsistency();
        EXPECT_EQ(c.expectedFixed, t.time.GetFixedDeltaTime());
        EXPECT_EQ(c.expectedMaximum, t.time.GetMaximumDeltaTime());
        EXPECT_EQ(c.expectedMaximum, t.time.GetMaximumParticleDeltaTime());
        EXPECT_TRUE(log.Entries().empty());
    }
}

TEST(TimeManager, SettingsTransferInStoredOrderWithDefaults)
{
    FakeClockTime t;
    TimeFieldRecorder recorder;
    t.time.Transfer(recorder);
    // The streamed form is four bare floats, so the order is what ties a stored value to its
    // field.
    EXPECT_EQ((std::vector<std::string>{ "Fixed Timestep", "Maximum Allowed Timestep", "m_TimeScale", "Maximum Particle Timestep" }),
              recorder.order);
    EXPECT_EQ(0.02f, recorder.fields["Fixed Timestep"]);
    EXPECT_EQ(0.33333334f, recorder.fields["Maximum Allowed Timestep"]);
    EXPECT_EQ(1.0f, recorder.fields["m_TimeScale"]);
    EXPECT_EQ(0.03f, recorder.fields["Maximum Particle Timestep"]);
}

// The settings as the global managers' file stores them: written and read through the object's
// own transfers, as the writer and the loader call them.
struct StoredAsObject
{
    // Held by reference: the object must outlive the wrapper.
    Object& object;
    template<class TF>
    void Transfer(TF& transfer)
    {
        // The direction is picked at compile time from the stream type: the write stream goes to
        // the write transfer, any other type to the read transfer, both through the object's
        // virtual functions.
        if constexpr (std::is_same_v<TF, transfer::StreamedWrite>)
            object.TransferStreamedWrite(transfer);
        else
            object.TransferStreamedRead(transfer);
    }
};

TEST(TimeManager, StoredSettingsComeBackThroughTheObjectsTransfers)
{
    FakeClockTime t;
    t.time.SetFixedDeltaTime(0.01f);
    t.time.SetMaximumDeltaTime(0.25f);
    t.time.SetTimeScale(2.0f);
    StoredAsObject written{ t.time };
    const std::vector<uint8_t> bytes = transfertest::WriteStreamed(written);
    // Sixteen bytes: the four settings and nothing of the running times.
    EXPECT_EQ(bytes.size(), 4u * sizeof(float));

    TimeManager loaded(kMemDefault); // a loaded manager starts from nothing but what it reads
    StoredAsObject read{ loaded };
    EXPECT_EQ(transfertest::ReadStreamed<transfer::StreamedRead>(bytes, read), bytes.size());
    EXPECT_EQ(0.01f, loaded.GetFixedDeltaTime());
    EXPECT_EQ(0.25f, loaded.GetMaximumDeltaTime());
    EXPECT_EQ(2.0f, loaded.GetTimeScale());
    // This value was not set above; it comes from the written manager's defaults, and the loaded
    // one held 0 here before the read.
    EXPECT_EQ(0.03f, loaded.GetMaximumParticleDeltaTime());
}

// Game time stands at 0.12 s before the change and at 0.14 s after the two frames that follow it,
// while the time since level load runs from 0 to 0.02.
TEST(TimeManager, LevelChangeRestartsTimeSinceLevelLoadAndTheFirstFrames)
{
    FakeClockTime t;
    t.Frame(0.0);
    t.Frame(0.01);
    t.Frame(0.1);
    const double before = t.time.GetDynamicTime();
    t.time.DidChangeLevel();
    EXPECT_EQ(0.0, t.time.GetTimeSinceLevelLoad());
    EXPECT_EQ(0.0, t.Frame(0.3)); // a first frame again
    EXPECT_NEAR(0.02, t.Frame(0.3), 1e-7);
    EXPECT_NEAR(before + 0.02, t.time.GetDynamicTime(), 1e-7);
    EXPECT_NEAR(0.02, t.time.GetTimeSinceLevelLoad(), 1e-7);
    // The clock moved 0.01 + 0.1 + 0.3 + 0.3 s in all; a level change does not touch real time.
    EXPECT_NEAR(0.71, t.time.GetRealtimeSinceStartup(), 1e-9);
}
