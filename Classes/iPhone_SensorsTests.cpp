/*
 * Drives the sensor, joystick and location code with hand-fed devices and checks what arrives at
 * the engine's hooks. The fixture installs an injected motion source, an injected controller
 * source and a full set of hooks before a test, and takes them away afterwards. A test edits the
 * fakes' public fields, calls a start or report function, and then reads EngineRecord: sensor and
 * location reports as an ordered list of strings, axes and keys as the last value written.
 * Acceleration arrives on another thread, so its hook locks the record, and a test must stop the
 * sensors before counting those calls.
 */
#include "Classes/iPhone_Sensors.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace
{
using sensors::Quaternion;
using sensors::Vector3;

// A device whose readings the test hands in.
class InjectedMotion : public sensors::MotionSource
{
public:
    bool accelerometer = true, gyro = true, deviceMotion = true;
    std::optional<sensors::GyroData> gyroData;
    std::optional<sensors::DeviceMotion> motionData;
    // Stays at -1 until a start, so an interval read by a test can only have come from the code
    // that started the accelerometer.
    double startedInterval = -1;
    int starts = 0;

    bool HasAccelerometer() const override { return accelerometer; }
    bool HasGyro() const override { return gyro; }
    bool HasDeviceMotion() const override { return deviceMotion; }
    void StartAccelerometer(double interval, std::function<void(const sensors::AccelerometerData&)> deliver) override
    {
        startedInterval = interval;
        ++starts;
        m_Deliver = std::move(deliver);
    }
    void StopAccelerometer() override { m_Deliver = nullptr; }
    std::optional<sensors::GyroData> Gyro() override { return gyroData; }
    std::optional<sensors::DeviceMotion> Motion() override { return motionData; }

    // Runs the callback on the calling thread and returns false when none is installed, which is
    // how the tests see whether the accelerometer is running.
    bool Push(const Vector3& acceleration, double timestamp)
    {
        if (!m_Deliver)
            return false;
        m_Deliver({ acceleration, timestamp });
        return true;
    }

private:
    std::function<void(const sensors::AccelerometerData&)> m_Deliver;
};

class InjectedController : public sensors::Controller
{
public:
    std::string vendor = "Pad Maker";
    bool attached = true;
    bool extended = true;
    sensors::GamepadState state;
    std::optional<sensors::ControllerMotion> motion;

    std::string VendorName() const override { return vendor; }
    bool IsAttachedToDevice() const override { return attached; }
    bool HasExtendedGamepad() const override { return extended; }
    sensors::GamepadState Gamepad() const override { return state; }
    std::optional<sensors::ControllerMotion> Motion() const override { return motion; }
};

class InjectedControllers : public sensors::ControllerSource
{
public:
    // Borrowed pointers: the controllers are locals of the test bodies and are gone before
    // TearDown runs, so the list must not be read after that. Their order here decides the
    // joystick numbers, beginning at 1.
    std::vector<InjectedController*> list;
    int updates = 0;
    void Update() override { ++updates; }
    std::vector<sensors::Controller*> Controllers() override { return { list.begin(), list.end() }; }
};

// What reached the engine, by the name of the entry.
struct EngineRecord
{
    // Guards calls against the motion queue's thread. Only the acceleration hook takes it; the
    // other hooks write without it.
    std::mutex mutex;
    std::vector<std::string> calls;
    // Keyed by joystick number and axis number. A later write replaces an earlier one, so the
    // value left shows which of two writers came last.
    std::map<std::pair<int, int>, float> axes;
    std::map<int, bool> keys;
    std::map<std::string, int> codes; // key name -> code
    std::vector<std::string> keyOrder;
    int frequency = 60;
    int orientation = 1;
    double now = 100;

    // Gives each new name the next code, counting from 1: the size is read before the insertion,
    // so the first name gets 0 + 1. A known name keeps its code, because emplace leaves an
    // existing entry alone.
    int Code(const char* name)
    {
        auto it = codes.emplace(name, static_cast<int>(codes.size()) + 1).first;
        return it->second;
    }
    // A key that was never set reads as released, but the lookup also inserts it into keys. A test
    // that counts the keys must therefore look up only names already reported.
    bool Key(const std::string& name) { return keys[Code(name.c_str())]; }
};

// %g drops trailing zeros but keeps the sign of a negative zero, so -0 and 0 are different strings
// and the expected texts must spell out which one the rotation yields.
std::string Vec(const char* entry, float x, float y, float z)
{
    char text[128];
    std::snprintf(text, sizeof(text), "%s(%g,%g,%g)", entry, x, y, z);
    return text;
}

class SensorsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_Motion = std::make_shared<InjectedMotion>();
        sensors::SetMotionSource(m_Motion);
        m_Controllers = std::make_shared<InjectedControllers>();
        sensors::SetGameControllerFramework(m_Controllers);
        // Joystick and location state is kept outside the fixture, so it is reset here for tests
        // that count on a fresh start, such as a stopped location service.
        ResetJoysticksForTesting();
        ResetLocationServiceForTesting();

        SensorEngineHooks h;
        // The hooks keep this raw pointer into the fixture, so they must be replaced before the
        // fixture is destroyed; TearDown does that.
        EngineRecord* r = &m_Engine;
        h.reportAcceleration = [r](float x, float y, float z, double t) {
            std::lock_guard<std::mutex> lock(r->mutex);
            r->calls.push_back(Vec("accel", x, y, z) + "@" + std::to_string(t));
        };
        // Builds a three-float hook that records under the given name. Only the pointer to the
        // name is captured, so the name must outlive the hook, as string literals do.
        auto vec = [r](const char* name) {
            return [r, name](float x, float y, float z) { r->calls.push_back(Vec(name, x, y, z)); };
        };
        h.setGyroRotationRate = vec("gyro");
        h.setGyroRotationRateUnbiased = vec("unbiased");
        h.setGravity = vec("gravity");
        h.setUserAcceleration = vec("user");
        h.setAttitude = [r](float x, float y, float z, float w) { r->calls.push_back(Vec("attitude", x, y, z) + "," + std::to_string(w)); };
        h.setJoystickAxis = [r](int j, int axis, float v) { r->axes[{ j, axis }] = v; };
        h.setKeyState = [r](int code, bool pressed) { r->keys[code] = pressed; };
        h.keyCodeFromName = [r](const char* name) { return r->Code(name); };
        h.accelerometerFrequency = [r] { return r->frequency; };
        h.contentOrientation = [r] { return r->orientation; };
        h.now = [r] { return r->now; };
        // Records only the time, latitude and longitude; the last three values are dropped.
        h.setLocation = [r](double t, float lat, float lon, float, float, float) {
            r->calls.push_back("location " + std::to_string(t) + " " + std::to_string(lat) + " " + std::to_string(lon));
        };
        h.setHeading = [r](float magnetic, float trueHeading, float x, float y, float, double) {
            r->calls.push_back("heading " + std::to_string(magnetic) + " " + std::to_string(trueHeading) + " " +
                               std::to_string(x) + " " + std::to_string(y));
        };
        SetSensorEngineHooks(h);
        g_GyroscopeEnabled = false;
    }

    void TearDown() override
    {
        // Comes first because stopping drains the motion queue: a sample still waiting there would
        // otherwise reach hooks that have already been cleared.
        StopMotionSensors();
        SetSensorEngineHooks({});
        sensors::SetMotionSource(nullptr);
        sensors::RestoreDefaultGameControllerFramework();
        g_GyroscopeEnabled = false;
    }

    std::shared_ptr<InjectedMotion> m_Motion;
    std::shared_ptr<InjectedControllers> m_Controllers;
    EngineRecord m_Engine;
};

// One sample, (1, 0, 0.5), goes through each orientation: 1 leaves it as it is, 2 negates x and y,
// 3 gives (-y, x) and 4 gives (y, -x). z never changes.
TEST_F(SensorsTest, AccelerometerSamplesTurnWithTheContentOrientation)
{
    struct Case
    {
        int orientation;
        const char* expected;
    };
    const Case cases[] = {
        { 1, "accel(1,0,0.5)" },
        { 2, "accel(-1,-0,0.5)" },
        { 3, "accel(-0,1,0.5)" },
        { 4, "accel(0,-1,0.5)" },
    };
    StartMotionSensors();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.orientation);
        // Set before the push, since the sample may be turned on the queue's thread at any moment
        // after it.
        m_Engine.orientation = c.orientation;
        // The sample is handed over on the motion queue's thread, not the caller's.
        ASSERT_TRUE(m_Motion->Push({ 1, 0, 0.5 }, 7.25));
        StopMotionSensors(); // drains the queue
        std::lock_guard<std::mutex> lock(m_Engine.mutex);
        ASSERT_EQ(m_Engine.calls.size(), 1u);
        EXPECT_EQ(m_Engine.calls[0], std::string(c.expected) + "@7.250000");
        m_Engine.calls.clear();
        // The next round's Push needs an installed callback, and clearing the list above keeps the
        // count at one call a round.
        StartMotionSensors();
    }
}

TEST_F(SensorsTest, AccelerometerStartsOnceAndOnlyWithAFrequency)
{
    m_Engine.frequency = 0;
    StartMotionSensors();
    EXPECT_EQ(m_Motion->starts, 0);
    EXPECT_FALSE(m_Motion->Push({ 1, 1, 1 }, 0));
    StopMotionSensors();

    m_Engine.frequency = 50;
    StartMotionSensors();
    StartMotionSensors(); // a second start does not restart the accelerometer
    EXPECT_EQ(m_Motion->starts, 1);
    // A frequency of 50 becomes an interval of 1 / 50 = 0.02 seconds; the tolerance leaves room
    // for single-precision rounding.
    EXPECT_NEAR(m_Motion->startedInterval, 0.02, 1e-7);

    m_Motion->accelerometer = false;
    StopMotionSensors();
    StartMotionSensors();
    // The counter runs over the whole test, so an unchanged 1 means that the start without an
    // accelerometer never reached the device.
    EXPECT_EQ(m_Motion->starts, 1);
}

// The source holds a reading from the outset, so the zeros in the first half come from the
// disabled flag and not from missing data. The flag is set before the second start.
TEST_F(SensorsTest, GyroscopeRunsOnlyWhenEnabled)
{
    m_Motion->gyroData = sensors::GyroData{ { 1, 2, 3 } };
    StartMotionSensors();
    EXPECT_TRUE(IsGyroAvailable());
    ReportMotionSensors();
    ASSERT_FALSE(m_Engine.calls.empty());
    EXPECT_EQ(m_Engine.calls[0], "gyro(0,0,0)");
    StopMotionSensors();
    EXPECT_FALSE(IsGyroAvailable());

    g_GyroscopeEnabled = true;
    StartMotionSensors();
    // Without this, index 0 would still be the zero reading from the first report.
    m_Engine.calls.clear();
    ReportMotionSensors();
    EXPECT_EQ(m_Engine.calls[0], "gyro(1,2,3)");
}

// Orientation 3 turns each vector (x, y, z) into (-y, x, z): user acceleration (1, 2, 3) becomes
// (-2, 1, 3), and gravity (0, -1, 0) becomes (1, 0, 0). The identity attitude comes out as a
// quarter turn about z. Comparing whole lists also fixes the number and order of the five reports.
TEST_F(SensorsTest, PerFrameMotionIsCompensatedAndTheAttitudeTurned)
{
    g_GyroscopeEnabled = true;
    m_Motion->gyroData = sensors::GyroData{ { 1, 0, 9 } };
    sensors::DeviceMotion dm;
    dm.rotationRate = { 0, 1, 8 };
    dm.userAcceleration = { 1, 2, 3 };
    dm.gravity = { 0, -1, 0 };
    dm.attitude = { 0, 0, 0, 1 };
    m_Motion->motionData = dm;
    m_Engine.orientation = 3;
    StartMotionSensors();
    ReportMotionSensors();
    const std::vector<std::string> expected = {
        "gyro(-0,1,9)", "unbiased(-1,0,8)", "user(-2,1,3)", "gravity(1,0,0)", "attitude(0,0,0.707107),-0.707107",
    };
    EXPECT_EQ(m_Engine.calls, expected);

    // Without a manager every value is the default.
    StopMotionSensors();
    m_Engine.calls.clear();
    // The source still has its readings, so the zeros and the identity attitude show that a
    // stopped sensor is not read. Orientation 1 keeps any turn out of the defaults.
    m_Engine.orientation = 1;
    ReportMotionSensors();
    const std::vector<std::string> defaults = {
        "gyro(0,0,0)", "unbiased(0,0,0)", "user(0,0,0)", "gravity(0,0,0)", "attitude(0,0,0),1.000000",
    };
    EXPECT_EQ(m_Engine.calls, defaults);
}

TEST(SensorMath, QuaternionFromTo)
{
    struct Case
    {
        Vector3 from, to;
        Quaternion expected;
    };
    // Sine and cosine of 45 degrees: a quaternion holds half the angle, and the last case turns by
    // 90.
    const double h = std::sqrt(0.5);
    const Case cases[] = {
        { { 0, 0, 1 }, { 0, 0, -1 }, { 0, 0, 1, 0 } }, // opposite directions
        { { 0, 0, 2 }, { 0, 0, 5 }, { 0, 0, 0, 1 } },  // the same direction
        { { 0, 0, 0 }, { 0, 0, 1 }, { 0, 0, 0, 1 } },  // too short to have a direction
        { { 1, 0, 0 }, { 0, 1, 0 }, { 0, 0, h, h } },  // a quarter turn about z
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.expected.x << "," << c.expected.y << "," << c.expected.z << "," << c.expected.w);
        const Quaternion q = QuaternionFromTo(c.from, c.to);
        // Compares component by component, so the sign matters too, although q and -q describe the
        // same rotation.
        EXPECT_NEAR(q.x, c.expected.x, 1e-6);
        EXPECT_NEAR(q.y, c.expected.y, 1e-6);
        EXPECT_NEAR(q.z, c.expected.z, 1e-6);
        EXPECT_NEAR(q.w, c.expected.w, 1e-6);
    }
}

// A button goes out as a key of its own controller, as an aggregate key that is down while either
// controller holds it, and as an axis with the button's number. The trigger at 0.25 already counts
// as pressed, and its axis reads 1, not 0.25. The stick's y changes sign, from 0.5 to -0.5.
TEST_F(SensorsTest, ButtonsReachTheControllerAndTheAggregateKeys)
{
    InjectedController first, second;
    first.state.buttonA = 1;
    first.state.leftStickY = 0.5f;
    second.state.rightTrigger = 0.25f;
    m_Controllers->list = { &first, &second };

    ReportJoystickInput();
    EXPECT_EQ(m_Controllers->updates, 1);
    EXPECT_TRUE(m_Engine.Key("joystick 1 button 14"));
    EXPECT_TRUE(m_Engine.Key("joystick button 14"));
    EXPECT_FALSE(m_Engine.Key("joystick 2 button 14"));
    EXPECT_TRUE(m_Engine.Key("joystick 2 button 11"));
    EXPECT_TRUE(m_Engine.Key("joystick button 11"));
    EXPECT_FALSE(m_Engine.Key("joystick button 12"));
    EXPECT_FLOAT_EQ((m_Engine.axes[{ 1, 1 }]), -0.5f);
    EXPECT_FLOAT_EQ((m_Engine.axes[{ 1, 14 }]), 1.0f);
    EXPECT_FLOAT_EQ((m_Engine.axes[{ 2, 11 }]), 1.0f);

    // Released on the next frame, the aggregate goes up again.
    first.state.buttonA = 0;
    // The aggregate has to be worked out anew in each report; if presses were only added, button
    // 14 would stay down here.
    ReportJoystickInput();
    EXPECT_FALSE(m_Engine.Key("joystick 1 button 14"));
    EXPECT_FALSE(m_Engine.Key("joystick button 14"));
}

// With no sticks to read, left and up on the pad become -1 on axes 0 and 1, while the pad's own
// buttons 4 and 7 are still reported.
TEST_F(SensorsTest, BasicProfileUsesThePadAsTheFirstStick)
{
    InjectedController pad;
    pad.extended = false;
    pad.state.dpadUp = 1;
    pad.state.dpadLeft = 1;
    pad.state.leftTrigger = 1; // a basic gamepad has no triggers
    m_Controllers->list = { &pad };
    ReportJoystickInput();
    EXPECT_FLOAT_EQ((m_Engine.axes[{ 1, 0 }]), -1.0f);
    EXPECT_FLOAT_EQ((m_Engine.axes[{ 1, 1 }]), -1.0f);
    EXPECT_TRUE(m_Engine.Key("joystick 1 button 4"));
    EXPECT_TRUE(m_Engine.Key("joystick 1 button 7"));
    EXPECT_FALSE(m_Engine.Key("joystick 1 button 10"));
    // Uses count because reading through operator[] would insert the axis and hide that it was
    // never written.
    EXPECT_EQ(m_Engine.axes.count({ 1, 2 }), 0u);
}

// Presses between two reports toggle one flag, which the report then clears: one or three presses
// read as pressed, two cancel out. The cases share one pad and run in order, so the case without
// presses proves that the flag was cleared.
TEST_F(SensorsTest, PausePressIsReportedOnTheNextFrameOnly)
{
    InjectedController pad;
    m_Controllers->list = { &pad };
    ReportJoystickInput(); // installs the pause handler
    ASSERT_TRUE(pad.ControllerPausedHandler());

    struct Case
    {
        int presses;
        bool reported;
    };
    for (const Case& c : { Case{ 1, true }, Case{ 0, false }, Case{ 2, false }, Case{ 3, true } })
    {
        SCOPED_TRACE(c.presses);
        for (int i = 0; i < c.presses; ++i)
            pad.PressPause();
        ReportJoystickInput();
        EXPECT_EQ(m_Engine.Key("joystick 1 button 0"), c.reported);
        EXPECT_EQ(m_Engine.Key("joystick button 0"), c.reported);
    }
}

// The first report comes before the press so that a handler could be installed. The fifth pad's
// press must then show up neither under its own number nor in the aggregate.
TEST_F(SensorsTest, FifthControllerReportsPauseAsNotPressed)
{
    InjectedController pads[5];
    for (auto& p : pads)
        m_Controllers->list.push_back(&p);
    ReportJoystickInput();
    pads[4].PressPause();
    ReportJoystickInput();
    EXPECT_FALSE(m_Engine.Key("joystick 5 button 0"));
    EXPECT_FALSE(m_Engine.Key("joystick button 0"));
}

// Button X alone would leave 1 on axis 15; the expected 0.25 shows that gravity is written later.
// From there gravity takes axes 15 to 17, the rotation rate's y is on 22 and the attitude's w on
// 27.
TEST_F(SensorsTest, ControllerMotionGoesAfterTheButtons)
{
    InjectedController pad;
    pad.state.buttonX = 1; // button 15 shares its number with the gravity x axis
    sensors::ControllerMotion motion;
    // A controller that cannot say whether it has attitude and rate is taken at its word: the
    // values given below are passed on, not estimated.
    motion.answersHasAttitudeAndRotationRate = false;
    motion.gravity = { 0.25, 0.5, -1 };
    motion.rotationRate = { 1, 2, 3 };
    motion.attitude = { 0, 0, 0, 1 };
    pad.motion = motion;
    m_Controllers->list = { &pad };
    ReportJoystickInput();
    EXPECT_FLOAT_EQ((m_Engine.axes[{ 1, 15 }]), 0.25f);
    EXPECT_FLOAT_EQ((m_Engine.axes[{ 1, 17 }]), -1.0f);
    EXPECT_FLOAT_EQ((m_Engine.axes[{ 1, 22 }]), 2.0f);
    EXPECT_FLOAT_EQ((m_Engine.axes[{ 1, 27 }]), 1.0f);
}

TEST_F(SensorsTest, GravityOnlyMotionEstimatesTheRotation)
{
    InjectedController pad;
    sensors::ControllerMotion motion;
    motion.answersHasAttitudeAndRotationRate = true;
    motion.hasAttitudeAndRotationRate = false;
    motion.gravity = { 0, 0, -1 }; // lying flat: no rotation from the identity
    // Copies the motion into the pad, so later changes have to go through pad.motion.
    pad.motion = motion;
    m_Controllers->list = { &pad };
    ReportJoystickInput();
    EXPECT_FLOAT_EQ((m_Engine.axes[{ 1, 21 }]), 0.0f);
    EXPECT_FLOAT_EQ((m_Engine.axes[{ 1, 27 }]), 1.0f);

    // A quarter turn about x within half a second (the rate is divided by previous - current time).
    pad.motion->gravity = { 0, 1, 0 };
    // The rate needs elapsed time, so the clock moves before the report: a quarter turn, asin(1)
    // or about 1.571 radians, over 0.5 seconds gives about 3.142.
    m_Engine.now += 0.5;
    ReportJoystickInput();
    EXPECT_NEAR((m_Engine.axes[{ 1, 22 }]), std::asin(1.0) / 0.5, 1e-5);

    // The same instant again gives no rate, not an infinite one.
    ReportJoystickInput();
    // Neither the clock nor gravity has moved, so a plain division would be 0 / 0; this check
    // fails on NaN as well as on infinity.
    EXPECT_FLOAT_EQ((m_Engine.axes[{ 1, 22 }]), 0.0f);
}

// Indexes start at 0 but the names count from 1. The third pad is attached like the first, yet
// reads "unknown" instead of "wired" because of its vendor name. Indexes past either end give the
// bare name "unknown".
TEST_F(SensorsTest, ControllerNames)
{
    InjectedController wired, wireless, forwarded, basic;
    wireless.attached = false;
    forwarded.vendor = "Forwarded Pad";
    basic.extended = false;
    m_Controllers->list = { &wired, &wireless, &forwarded, &basic };
    EXPECT_EQ(GetJoystickCount(), 4);
    struct Case
    {
        int index;
        const char* expected;
    };
    const Case cases[] = {
        { 0, "[extended,wired] joystick 1 by Pad Maker" },
        { 1, "[extended,wireless] joystick 2 by Pad Maker" },
        { 2, "[extended,unknown] joystick 3 by Forwarded Pad" },
        { 3, "[basic,wired] joystick 4 by Pad Maker" },
        { 4, "unknown" },
        { -1, "unknown" },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.index);
        char name[128];
        GetJoystickName(c.index, name, sizeof(name));
        EXPECT_STREQ(name, c.expected);
    }
    // Eight bytes hold seven characters and the terminator, so the name is cut to "[extend" and
    // still ends properly.
    char small[8];
    GetJoystickName(0, small, sizeof(small));
    EXPECT_STREQ(small, "[extend");
}

TEST_F(SensorsTest, MissingFrameworkHasNoJoysticks)
{
    sensors::SetGameControllerFramework(nullptr);
    EXPECT_EQ(GetJoystickCount(), 0);
    char name[128];
    GetJoystickName(0, name, sizeof(name));
    EXPECT_STREQ(name, "unknown");
    ReportJoystickInput();
    EXPECT_FALSE(m_Engine.Key("joystick button 0"));
    // Even without controllers, each aggregate button is written once as released. The lookup just
    // above adds no entry only because that key was already reported.
    EXPECT_EQ(m_Engine.keys.size(), static_cast<size_t>(BTN_COUNT));
}

// Both ends of the signed 16-bit range must reach exactly 1, though -32768 lies one step further
// out than 32767. The half-pulled trigger has a tolerance because 16384 / 32767 is about 0.500015.
TEST(SdlControllerMapping, RawReadingsBecomeElementValues)
{
    sensors::SdlControllerReading r;
    r.leftX = 32767;
    r.leftY = -32768; // SDL's y points down
    r.rightTrigger = 16384;
    r.leftTrigger = -5; // below rest reads as released
    r.b = true;
    const sensors::GamepadState s = sensors::GamepadStateFromSdl(r);
    EXPECT_FLOAT_EQ(s.leftStickX, 1.0f);
    EXPECT_FLOAT_EQ(s.leftStickY, 1.0f);
    EXPECT_NEAR(s.rightTrigger, 0.5f, 1e-4);
    EXPECT_FLOAT_EQ(s.leftTrigger, 0.0f);
    EXPECT_FLOAT_EQ(s.buttonB, 1.0f);
    EXPECT_FLOAT_EQ(s.buttonA, 0.0f);

    // SDL gives acceleration in metres per second squared, pointing up at rest; the result is in
    // units of standard gravity with the sign reversed, so 9.80665 becomes -1.
    const float atRest[3] = { 0, 9.80665f, 0 };
    const Vector3 g = sensors::AccelerationFromSdl(atRest);
    EXPECT_NEAR(g.y, -1.0, 1e-6);
}

TEST_F(SensorsTest, LocationAndHeadingReports)
{
    EXPECT_EQ(LocationServiceStatus(), kLocationStopped);
    LocationServiceDelegate delegate;
    const LocationReading readings[] = { { 1, 2, 3, 4, 5, 6 }, { 10, 20, 30, 40, 50, 60 } };
    // Of several readings in one delivery only the last is reported, and the delivery itself moves
    // the status from stopped to running.
    delegate.DidUpdateLocations(readings, 2);
    EXPECT_EQ(LocationServiceStatus(), kLocationRunning);
    ASSERT_EQ(m_Engine.calls.size(), 1u);
    EXPECT_EQ(m_Engine.calls[0], "location 10.000000 20.000000 30.000000");

    m_Engine.orientation = 3;
    // Orientation 3 adds 90 degrees and wraps at 360: 100 becomes 190, and 350 becomes 440 - 360 =
    // 80. The x and y parts turn as the motion vectors do, from (1, 2) to (-2, 1).
    delegate.DidUpdateHeading({ 100, 350, 1, 2, 3, 0 });
    EXPECT_EQ(m_Engine.calls.back(), "heading 190.000000 80.000000 -2.000000 1.000000");
    EXPECT_FALSE(delegate.ShouldDisplayHeadingCalibration());

    // One failure marks both the location and the heading service as failed.
    delegate.DidFailWithError();
    EXPECT_EQ(LocationServiceStatus(), kLocationFailed);
    EXPECT_EQ(HeadingServiceStatus(), kLocationFailed);
    EXPECT_FALSE(IsHeadingAvailable());
}
} // namespace
