// The shell's feed of motion sensors and game controllers into the engine's input: accelerometer
// samples as they arrive (on the motion queue), gyroscope and device-motion readings once per
// frame, and every controller once per frame as joystick axes and as buttons ("joystick %d
// button %d" per controller, "joystick button %d" over all of them). Values are turned from the
// device's frame into the game view's content orientation. Stands on Platform/Sensors; what it
// hands to the engine goes through SensorEngineHooks. Main thread, except the accelerometer
// handler.
#pragma once

#include "Platform/Sensors/Sensors.h"

#include <cstddef>
#include <functional>

// The engine's side of the input hand-over. Unset entries do nothing (or answer 0).
struct SensorEngineHooks
{
    // May be called from the motion queue's thread.
    std::function<void(float x, float y, float z, double timestamp)> reportAcceleration;
    std::function<void(float x, float y, float z)> setGyroRotationRate;
    std::function<void(float x, float y, float z)> setGyroRotationRateUnbiased;
    std::function<void(float x, float y, float z)> setGravity;
    std::function<void(float x, float y, float z)> setUserAcceleration;
    std::function<void(float x, float y, float z, float w)> setAttitude;
    std::function<void(int joystick, int axis, float value)> setJoystickAxis;
    std::function<void(int keyCode, bool pressed)> setKeyState;
    std::function<int(const char* keyName)> keyCodeFromName;
    std::function<int()> accelerometerFrequency;
    std::function<void(double timestamp, float latitude, float longitude, float altitude, float horizontalAccuracy,
        float verticalAccuracy)> setLocation;
    std::function<void(float magneticHeading, float trueHeading, float x, float y, float z, double timestamp)> setHeading;
    // The game view's content orientation (1-4).
    std::function<int()> contentOrientation;
    // Seconds since the reference date, for the controllers' gravity-based rotation estimate.
    std::function<double()> now;
};
void SetSensorEngineHooks(SensorEngineHooks hooks);

enum { BTN_COUNT = 17 };

// Cleared by main at start-up; gyroscope and device-motion updates start only when set.
extern bool g_GyroscopeEnabled;
extern float g_GyroscopeUpdateInterval;

extern "C"
{
void StartMotionSensors();
void StopMotionSensors();
void ReportMotionSensors();
bool IsGyroAvailable();
void ReportJoystickInput();
int GetJoystickCount();
void GetJoystickName(int index, char* buffer, int bufferSize);
bool IsHeadingAvailable();
}

// The motion manager while the sensors run (null otherwise), for the engine's queries.
sensors::MotionManager* SensorsMotionManager();
// Forgets the controller set-up, the pause flags and the gravity-motion memory (for tests).
void ResetJoysticksForTesting();

// Helpers of the conversions, exposed for tests.
void CompensateForOrientation(int orientation, double* x, double* y);
sensors::Quaternion QuaternionMultiply(const sensors::Quaternion& a, const sensors::Quaternion& b);
sensors::Quaternion QuaternionFromTo(const sensors::Vector3& from, const sensors::Vector3& to);
sensors::Quaternion TurnAttitudeForOrientation(int orientation, const sensors::Quaternion& attitude);

// The location service's delegate: what the system reports goes to the engine. Nothing here
// starts location updates, so the statuses stay 0 (stopped) unless a report arrives.
enum { kLocationStopped = 0, kLocationRunning = 2, kLocationFailed = 3 };
struct LocationReading
{
    double timestamp; // seconds since 1970
    double latitude, longitude, altitude, horizontalAccuracy, verticalAccuracy;
};
struct HeadingReading
{
    double magneticHeading, trueHeading; // degrees
    double x, y, z;
    double timestamp; // seconds since 1970
};
class LocationServiceDelegate
{
public:
    void DidUpdateLocations(const LocationReading* locations, size_t count);
    void DidUpdateHeading(const HeadingReading& heading);
    bool ShouldDisplayHeadingCalibration() const { return false; }
    void DidFailWithError();
};
int LocationServiceStatus();
int HeadingServiceStatus();
void ResetLocationServiceForTesting();
