/*
 * Passes motion, controller and location readings on to the engine through the hooks in
 * s_SensorHooks, turning them to the content orientation where they depend on how the device is
 * held. StartMotionSensors creates the motion manager and its queue; from then on accelerometer
 * samples are pushed from the queue, while ReportMotionSensors and ReportJoystickInput pull the
 * other readings each time they are called. A joystick report clears the combined button states,
 * lets each controller add its own, then sends the combined result, so that order matters. The
 * location delegate only forwards what it is given and records a status.
 */
#include "Classes/iPhone_Sensors.h"

#include "Runtime/Core/Logging.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>
#include <mutex>
#include <span>

bool g_GyroscopeEnabled = false;
// In seconds, handed unchanged to both the gyroscope and the device-motion updates; it is read
// only when StartMotionSensors runs.
float g_GyroscopeUpdateInterval = 0;

namespace iphonesensors_detail
{
using sensors::Quaternion;
using sensors::Vector3;

// Read without a lock on the main thread and, by the accelerometer handler, on the queue's thread,
// so the hooks should be in place before the sensors start and left alone while they run.
SensorEngineHooks s_SensorHooks;
std::unique_ptr<sensors::OperationQueue> s_MotionQueue;
// Declared after the queue because its accelerometer updates refer to it: at exit, statics are
// destroyed in reverse order, so the manager goes first, as in StopMotionSensors.
std::unique_ptr<sensors::MotionManager> s_MotionManager;

bool s_JoysticksInitialized = false;
int s_JoystickButtonKeyCodes[BTN_COUNT] = {};
// The union over all controllers for the current report, rebuilt by every call of
// ReportJoystickInput.
bool s_JoystickButtonPressed[BTN_COUNT] = {};
// Set by a controller's pause handler and cleared once reported, so a pause shows as a button held
// for a single report. Only the first four controllers have a slot.
bool s_PausePressed[4] = {};

Quaternion s_PreviousGravityAttitude;
double s_PreviousGravityTime = 0;

int s_LocationStatus = kLocationStopped;
int s_HeadingStatus = kLocationStopped;

// Sine and cosine of 45 degrees, the half angle that a quaternion needs for a quarter turn.
constexpr float kSqrtHalf = 0.70710677f;

enum
{
    // Axis and button numbers are counted separately, but ReportJoystickButton writes a button's
    // state to the axis of the same number as well. The motion axes come in runs: three each from
    // 15, 18 and 21, then four from 24 to 27 for the attitude.
    kAxisLeftX = 0, kAxisLeftY = 1, kAxisRightX = 2, kAxisRightY = 3,
    kPadUp = 4, kPadRight = 5, kPadDown = 6, kPadLeft = 7,
    kLeftShoulder = 8, kRightShoulder = 9, kLeftTrigger = 10, kRightTrigger = 11,
    kButtonY = 12, kButtonB = 13, kButtonA = 14, kButtonX = 15,
    kPauseButton = 0,
    kAxisGravity = 15, kAxisUserAcceleration = 18, kAxisRotationRate = 21, kAxisAttitude = 24,
};

// Falls back to 1, the orientation for which the conversions change nothing.
int ContentOrientation() { return s_SensorHooks.contentOrientation ? s_SensorHooks.contentOrientation() : 1; }

double SecondsSinceReferenceDate()
{
    if (s_SensorHooks.now)
        return s_SensorHooks.now();
    using namespace std::chrono;
    constexpr double kReferenceDate = 978307200.0; // 2001-01-01 in seconds since 1970
    // Shifts the epoch from 1970 to 2001: a Unix time of 978307260 becomes 60.
    return duration<double>(system_clock::now().time_since_epoch()).count() - kReferenceDate;
}

void SetVector(const std::function<void(float, float, float)>& setter, Vector3 v, int orientation)
{
    // Works on the by-value copy, so the caller's reading keeps the device's frame. z is left out
    // because the turn is about the axis that stands on the screen.
    CompensateForOrientation(orientation, &v.x, &v.y);
    if (setter)
        setter(static_cast<float>(v.x), static_cast<float>(v.y), static_cast<float>(v.z));
}

void SetAxis(int joystick, int axis, double value)
{
    if (s_SensorHooks.setJoystickAxis)
        s_SensorHooks.setJoystickAxis(joystick, axis, static_cast<float>(value));
}

int KeyCode(const char* name) { return s_SensorHooks.keyCodeFromName ? s_SensorHooks.keyCodeFromName(name) : 0; }

void SetKeyState(int code, bool pressed)
{
    if (s_SensorHooks.setKeyState)
        s_SensorHooks.setKeyState(code, pressed);
}

void ReportAggregatedJoystickButton(int joystick, int button, bool pressed)
{
    if (button >= BTN_COUNT)
    {
        LogMessage("buttonNum < BTN_COUNT", 0, __FILE__, __LINE__, kLogModeAssert);
        return;
    }
    char name[64];
    std::snprintf(name, sizeof(name), "joystick %d button %d", joystick, button);
    SetKeyState(KeyCode(name), pressed);
    // OR, not assignment: if joystick 1 holds the button and joystick 2 does not, the later report
    // must not erase the press.
    s_JoystickButtonPressed[button] |= pressed;
}

// Takes the zero-based controller index, while key names and axes count joysticks from 1. Any
// non-zero value is a full press: a trigger at 0.2 is sent as pressed and as 1.0 on its axis.
void ReportJoystickButton(int index, int button, float value)
{
    ReportAggregatedJoystickButton(index + 1, button, value != 0);
    SetAxis(index + 1, button, value != 0 ? 1.0 : 0.0);
}

void InitJoysticks()
{
    if (s_JoysticksInitialized)
        return;
    // The key codes are looked up only once, so keyCodeFromName must be set before the first
    // joystick report; otherwise the codes stay 0 until the flag is cleared again.
    s_JoysticksInitialized = true;
    for (int b = 0; b < BTN_COUNT; ++b)
    {
        char name[64];
        std::snprintf(name, sizeof(name), "joystick button %d", b);
        s_JoystickButtonKeyCodes[b] = KeyCode(name);
        s_JoystickButtonPressed[b] = false;
    }
}

double Length(const Vector3& v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }

Quaternion Normalize(const Quaternion& q)
{
    const double n = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
    if (n == 0)
        return Quaternion{};
    return { q.x / n, q.y / n, q.z / n, q.w / n };
}

// Equals the inverse only for a unit quaternion, which is why the caller normalizes first.
Quaternion Conjugate(const Quaternion& q) { return { -q.x, -q.y, -q.z, q.w }; }

// Rotation rate of a controller whose motion has gravity only: the turn between the attitudes
// that bring successive gravity readings onto straight down.
Vector3 RotationRateFromGravity(const Vector3& gravity, Quaternion* attitudeOut)
{
    const Quaternion current = QuaternionFromTo(gravity, { 0, 0, -1 });
    // The turn from the previous attitude to the current one, inverse(previous) * current. The
    // three angles taken from it below are about y, x and z, in the order in which the result's
    // fields are filled.
    const Quaternion r = QuaternionMultiply(Conjugate(Normalize(s_PreviousGravityAttitude)), current);
    const double a1 = std::atan2(2 * (r.w * r.y + r.x * r.z), 1 - 2 * (r.y * r.y + r.x * r.x));
    // Rounding can push the product slightly past 1, for which asin would return NaN.
    const double a2 = std::asin(std::clamp(2 * (r.w * r.x - r.y * r.z), -1.0, 1.0));
    const double a3 = std::atan2(2 * (r.y * r.x + r.w * r.z), 1 - 2 * (r.x * r.x + r.z * r.z));
    const double now = SecondsSinceReferenceDate();
    const double elapsed = s_PreviousGravityTime - now;
    // Two readings at the same instant give no rate (rather than an infinite one).
    const double scale = elapsed != 0 ? 1.0 / elapsed : 0.0;
    // Stored only after the old attitude and time have been used above. At the first call the old
    // time is 0, so with the system clock the angles are divided by all the seconds since 2001 and
    // the rate is practically nil.
    s_PreviousGravityAttitude = current;
    s_PreviousGravityTime = now;
    *attitudeOut = current;
    return { a1 * scale, a2 * scale, a3 * scale };
}

// A profile's buttons in the order they are reported: the pad, the face buttons, the shoulders
// and, on the extended profile only, the triggers.
struct GamepadButton
{
    int number;
    float sensors::GamepadState::*element;
};
// The two triggers must stay last, since kBasicButtons is this table without its last two entries:
// 10 of the 12.
constexpr GamepadButton kExtendedButtons[] = {
    { kPadUp, &sensors::GamepadState::dpadUp },
    { kPadRight, &sensors::GamepadState::dpadRight },
    { kPadDown, &sensors::GamepadState::dpadDown },
    { kPadLeft, &sensors::GamepadState::dpadLeft },
    { kButtonY, &sensors::GamepadState::buttonY },
    { kButtonB, &sensors::GamepadState::buttonB },
    { kButtonA, &sensors::GamepadState::buttonA },
    { kButtonX, &sensors::GamepadState::buttonX },
    { kLeftShoulder, &sensors::GamepadState::leftShoulder },
    { kRightShoulder, &sensors::GamepadState::rightShoulder },
    { kLeftTrigger, &sensors::GamepadState::leftTrigger },
    { kRightTrigger, &sensors::GamepadState::rightTrigger },
};
// The basic profile has no triggers.
constexpr std::span<const GamepadButton> kBasicButtons(kExtendedButtons, std::size(kExtendedButtons) - 2);

void ReportButtons(int index, const sensors::GamepadState& state, std::span<const GamepadButton> buttons)
{
    for (const GamepadButton& button : buttons)
        ReportJoystickButton(index, button.number, state.*button.element);
}

// Three consecutive axes from first on: x, y, z.
void SetAxes(int joystick, int first, const Vector3& v)
{
    SetAxis(joystick, first + 0, v.x);
    SetAxis(joystick, first + 1, v.y);
    SetAxis(joystick, first + 2, v.z);
}

void ReportController(sensors::Controller& controller, int index)
{
    const int j = index + 1;
    // Installed only if the controller has no handler yet, so repeated reports do not replace it.
    // The index is captured by value because the handler runs long after this call has returned.
    if (!controller.ControllerPausedHandler())
        controller.SetControllerPausedHandler([index](sensors::Controller&) {
            if (index < 4)
                s_PausePressed[index] = !s_PausePressed[index];
        });

    const sensors::GamepadState s = controller.Gamepad();
    if (controller.HasExtendedGamepad())
    {
        SetAxis(j, kAxisLeftX, s.leftStickX);
        // The vertical axes change sign on the way to the engine: a stick pushed up to 0.5 is sent
        // as -0.5.
        SetAxis(j, kAxisLeftY, -s.leftStickY);
        SetAxis(j, kAxisRightX, s.rightStickX);
        SetAxis(j, kAxisRightY, -s.rightStickY);
        ReportButtons(index, s, kExtendedButtons);
    }
    else
    {
        // The basic profile's pad doubles as the first stick.
        SetAxis(j, kAxisLeftX, s.dpadRight - s.dpadLeft);
        SetAxis(j, kAxisLeftY, -(s.dpadUp - s.dpadDown));
        ReportButtons(index, s, kBasicButtons);
    }

    if (const std::optional<sensors::ControllerMotion> motion = controller.Motion())
    {
        Vector3 rotationRate = motion->rotationRate;
        Quaternion attitude = motion->attitude;
        // The estimate is used only when the controller can answer the question and says no. It
        // then replaces both the rate and, through the pointer, the attitude; otherwise the
        // controller's own values are passed on.
        if (motion->answersHasAttitudeAndRotationRate && !motion->hasAttitudeAndRotationRate)
            rotationRate = RotationRateFromGravity(motion->gravity, &attitude);
        SetAxes(j, kAxisGravity, motion->gravity);
        SetAxes(j, kAxisUserAcceleration, motion->userAcceleration);
        SetAxes(j, kAxisRotationRate, rotationRate);
        SetAxis(j, kAxisAttitude + 0, attitude.x);
        SetAxis(j, kAxisAttitude + 1, attitude.y);
        SetAxis(j, kAxisAttitude + 2, attitude.z);
        SetAxis(j, kAxisAttitude + 3, attitude.w);
    }

    const bool pausePressed = index < 4 && s_PausePressed[index];
    // Bypasses ReportJoystickButton on purpose: that would also write axis 0, which is the left
    // stick's x value sent above.
    ReportAggregatedJoystickButton(j, kPauseButton, pausePressed);
    if (index < 4)
        s_PausePressed[index] = false;
}

double HeadingForOrientation(double heading, int orientation)
{
    // Adding 360 first keeps the sum positive, because fmod keeps the sign of its first argument.
    // A heading of 10 becomes 190 for orientation 2, 100 for 3 and 280 for 4.
    const float offset = orientation == 2 ? -180.0f : orientation == 3 ? -270.0f : orientation == 4 ? -90.0f : 0.0f;
    return std::fmod(static_cast<float>(heading) + 360.0f + offset, 360.0f);
}
} // namespace iphonesensors_detail

using namespace iphonesensors_detail;

// Replaces the whole set: an entry left unset in the new hooks is gone even if the old ones had
// it.
void SetSensorEngineHooks(SensorEngineHooks hooks) { s_SensorHooks = std::move(hooks); }

void CompensateForOrientation(int orientation, double* x, double* y)
{
    // Both originals are saved first because each output may need the other input. For (1, 0),
    // orientation 2 gives (-1, 0), 3 gives (0, 1) and 4 gives (0, -1); any other value leaves the
    // pair as it is.
    const double ox = *x, oy = *y;
    switch (orientation)
    {
        case 2: *x = -ox; *y = -oy; break;
        case 3: *x = -oy; *y = ox; break;
        case 4: *x = oy; *y = -ox; break;
        default: break;
    }
}

// The Hamilton product a * b. Order matters: as a rotation it applies b first and then a.
sensors::Quaternion QuaternionMultiply(const sensors::Quaternion& a, const sensors::Quaternion& b)
{
    return {
        a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y,
        a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x,
        a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w,
        a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z,
    };
}

sensors::Quaternion QuaternionFromTo(const sensors::Vector3& from, const sensors::Vector3& to)
{
    constexpr double kEpsilon = 1.0 / 8388608.0; // 2^-23
    const double lf = Length(from), lt = Length(to);
    // A vector this short has no usable direction and would make the divisions below blow up, so
    // the default quaternion is returned.
    if (lf < kEpsilon || lt < kEpsilon)
        return {};
    const Vector3 f{ from.x / lf, from.y / lf, from.z / lf };
    const Vector3 t{ to.x / lt, to.y / lt, to.z / lt };
    const double d = f.x * t.x + f.y * t.y + f.z * t.z;
    if (d >= 0.999999)
        return {};
    if (d < -0.999999)
        return { 0, 0, 1, 0 };
    // With t the angle between the vectors, s is 2 * cos(t / 2), so s / 2 is the w part and the
    // cross product over s is the axis times sin(t / 2). At 90 degrees d is 0, s about 1.414 and w
    // about 0.707. The limits on d above keep s from reaching 0.
    const double s = std::sqrt(2 * (1 + d));
    const Vector3 c{ f.y * t.z - f.z * t.y, f.z * t.x - f.x * t.z, f.x * t.y - f.y * t.x };
    return Normalize({ c.x / s, c.y / s, c.z / s, s / 2 });
}

// Multiplies on the right, so the turn is about the attitude's own z axis. A quaternion and its
// negative are the same rotation: case 3 is a turn of -90 degrees about z, case 4 one of +90.
sensors::Quaternion TurnAttitudeForOrientation(int orientation, const sensors::Quaternion& attitude)
{
    switch (orientation)
    {
        case 2: return QuaternionMultiply(attitude, { 0, 0, 1, 0 });
        case 3: return QuaternionMultiply(attitude, { 0, 0, kSqrtHalf, -kSqrtHalf });
        case 4: return QuaternionMultiply(attitude, { 0, 0, -kSqrtHalf, -kSqrtHalf });
        default: return attitude;
    }
}

// Ownership stays here and StopMotionSensors destroys the object, so callers should ask again
// rather than keep the pointer.
sensors::MotionManager* SensorsMotionManager() { return s_MotionManager.get(); }

extern "C" void StartMotionSensors()
{
    if (!s_MotionQueue)
        s_MotionQueue = std::make_unique<sensors::OperationQueue>();
    // Remembered before the manager is made. A repeated start still applies the current gyroscope
    // flag and interval, then returns before the accelerometer set-up.
    const bool created = !s_MotionManager;
    if (created)
        s_MotionManager = std::make_unique<sensors::MotionManager>();

    sensors::MotionManager& manager = *s_MotionManager;
    if (g_GyroscopeEnabled)
    {
        if (manager.IsGyroAvailable())
        {
            manager.StartGyroUpdates();
            manager.SetGyroUpdateInterval(g_GyroscopeUpdateInterval);
        }
        if (manager.IsDeviceMotionAvailable())
        {
            manager.SetDeviceMotionUpdateInterval(g_GyroscopeUpdateInterval);
            manager.StartDeviceMotionUpdates();
        }
    }

    // A second start leaves the accelerometer as it is.
    if (!created)
        return;
    // A missing hook counts as 0, which leaves the accelerometer off and also avoids dividing by
    // zero. A frequency of 60 gives an interval of about 0.0167 seconds.
    const int frequency = s_SensorHooks.accelerometerFrequency ? s_SensorHooks.accelerometerFrequency() : 0;
    if (manager.IsAccelerometerAvailable() && frequency >= 1)
    {
        manager.SetAccelerometerUpdateInterval(1.0f / static_cast<float>(frequency));
        // Runs on the motion queue's thread, so the contentOrientation hook is called from there
        // too, not just reportAcceleration.
        manager.StartAccelerometerUpdates(*s_MotionQueue, [](const sensors::AccelerometerData& sample) {
            double x = sample.acceleration.x, y = sample.acceleration.y;
            CompensateForOrientation(ContentOrientation(), &x, &y);
            if (s_SensorHooks.reportAcceleration)
                s_SensorHooks.reportAcceleration(static_cast<float>(x), static_cast<float>(y),
                    static_cast<float>(sample.acceleration.z), sample.timestamp);
        });
    }
}

extern "C" void StopMotionSensors()
{
    if (s_MotionManager)
    {
        s_MotionManager->StopGyroUpdates();
        s_MotionManager->StopDeviceMotionUpdates();
        s_MotionManager->StopAccelerometerUpdates();
        // The manager goes before the queue, since it was given a reference to the queue for
        // delivering samples.
        s_MotionManager.reset();
    }
    s_MotionQueue.reset(); // runs the samples already queued, then stops its thread
}

extern "C" void ReportMotionSensors()
{
    const int o = ContentOrientation();
    std::optional<sensors::GyroData> gyro;
    std::optional<sensors::DeviceMotion> motion;
    if (s_MotionManager)
    {
        gyro = s_MotionManager->Gyro();
        motion = s_MotionManager->Motion();
    }
    // Without a manager or a reading, default values are sent instead, so the engine's setters are
    // called on every report and do not keep the last sample after a stop.
    const sensors::DeviceMotion m = motion.value_or(sensors::DeviceMotion{});
    SetVector(s_SensorHooks.setGyroRotationRate, gyro ? gyro->rotationRate : Vector3{}, o);
    SetVector(s_SensorHooks.setGyroRotationRateUnbiased, m.rotationRate, o);
    SetVector(s_SensorHooks.setUserAcceleration, m.userAcceleration, o);
    SetVector(s_SensorHooks.setGravity, m.gravity, o);
    // The attitude is turned by quaternion multiplication; exchanging x and y, as for the vectors,
    // would not rotate it correctly.
    const Quaternion a = TurnAttitudeForOrientation(o, m.attitude);
    if (s_SensorHooks.setAttitude)
        s_SensorHooks.setAttitude(static_cast<float>(a.x), static_cast<float>(a.y), static_cast<float>(a.z), static_cast<float>(a.w));
}

extern "C" bool IsGyroAvailable()
{
    // Also false before StartMotionSensors and after StopMotionSensors, because only a live
    // manager can be asked.
    return s_MotionManager && s_MotionManager->IsGyroAvailable();
}

extern "C" void ReportJoystickInput()
{
    InitJoysticks();
    for (bool& pressed : s_JoystickButtonPressed)
        pressed = false;

    if (sensors::ControllerSource* framework = sensors::GameControllerFramework())
    {
        framework->Update();
        const std::vector<sensors::Controller*> controllers = framework->Controllers();
        for (size_t i = 0; i < controllers.size(); ++i)
            ReportController(*controllers[i], static_cast<int>(i));
    }

    // Sent after every controller has been merged, and also when there is no framework or
    // controller, so the combined buttons are then released.
    for (int b = 0; b < BTN_COUNT; ++b)
        SetKeyState(s_JoystickButtonKeyCodes[b], s_JoystickButtonPressed[b]);
}

extern "C" int GetJoystickCount()
{
    sensors::ControllerSource* framework = sensors::GameControllerFramework();
    return framework != nullptr ? static_cast<int>(framework->Controllers().size()) : 0;
}

extern "C" void GetJoystickName(int index, char* buffer, int bufferSize)
{
    if (buffer == nullptr || bufferSize <= 0)
        return;
    sensors::ControllerSource* framework = sensors::GameControllerFramework();
    std::vector<sensors::Controller*> controllers;
    if (framework != nullptr)
        controllers = framework->Controllers();
    // The sign is tested first, as a negative index cast to size_t would become huge. snprintf
    // cuts the text to the buffer and still terminates it.
    if (index < 0 || static_cast<size_t>(index) >= controllers.size())
    {
        std::snprintf(buffer, static_cast<size_t>(bufferSize), "%s", "unknown");
        return;
    }
    const sensors::Controller& c = *controllers[static_cast<size_t>(index)];
    const std::string vendor = c.VendorName();
    // A forwarded controller is connected through another device, so its attachment says nothing
    // about it. A wireless extended pad at index 0 reads "[extended,wireless] joystick 1 by " and
    // its vendor name.
    const char* connection = vendor.find("Forwarded") != std::string::npos ? "unknown" : c.IsAttachedToDevice() ? "wired" : "wireless";
    std::snprintf(buffer, static_cast<size_t>(bufferSize), "[%s,%s] joystick %d by %s", c.HasExtendedGamepad() ? "extended" : "basic",
        connection, index + 1, vendor.c_str());
}

extern "C" bool IsHeadingAvailable()
{
    return false; // no compass on this machine
}

void ResetJoysticksForTesting()
{
    // Clearing the flag is enough to have the next report look up the key codes again.
    s_JoysticksInitialized = false;
    for (bool& p : s_PausePressed)
        p = false;
    s_PreviousGravityAttitude = {};
    s_PreviousGravityTime = 0;
}

void LocationServiceDelegate::DidUpdateLocations(const LocationReading* locations, size_t count)
{
    // Set before the check for an empty list, so even a report without locations marks the service
    // as running.
    s_LocationStatus = kLocationRunning;
    if (locations == nullptr || count == 0)
        return;
    // Locations are delivered oldest first, so the last one is the newest; earlier ones in the
    // batch are dropped.
    const LocationReading& l = locations[count - 1];
    if (s_SensorHooks.setLocation)
        s_SensorHooks.setLocation(l.timestamp, static_cast<float>(l.latitude), static_cast<float>(l.longitude),
            static_cast<float>(l.altitude), static_cast<float>(l.horizontalAccuracy), static_cast<float>(l.verticalAccuracy));
}

void LocationServiceDelegate::DidUpdateHeading(const HeadingReading& h)
{
    s_HeadingStatus = kLocationRunning;
    const int o = ContentOrientation();
    double x = h.x, y = h.y;
    // The field's x and y are turned like any other vector, while the two headings are angles and
    // are shifted by HeadingForOrientation with the same orientation.
    CompensateForOrientation(o, &x, &y);
    if (s_SensorHooks.setHeading)
        s_SensorHooks.setHeading(static_cast<float>(HeadingForOrientation(h.magneticHeading, o)),
            static_cast<float>(HeadingForOrientation(h.trueHeading, o)), static_cast<float>(x), static_cast<float>(y),
            static_cast<float>(h.z), h.timestamp);
}

void LocationServiceDelegate::DidFailWithError()
{
    // The call does not say which service failed, so both are marked. A later update sets its own
    // status back to running.
    s_LocationStatus = kLocationFailed;
    s_HeadingStatus = kLocationFailed;
}

int LocationServiceStatus() { return s_LocationStatus; }
int HeadingServiceStatus() { return s_HeadingStatus; }

void ResetLocationServiceForTesting()
{
    s_LocationStatus = kLocationStopped;
    s_HeadingStatus = kLocationStopped;
}
