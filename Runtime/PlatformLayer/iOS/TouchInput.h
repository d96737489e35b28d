// The platform input layer: the shell's touch objects become the engine's touch records (a
// table of 128 entries), the frame's snapshot that scripts read, the accelerometer queue and
// the latest motion readings; and the small device queries (time since launch and boot, the
// system language, the model, the idle timer). The shell feeds it through the C functions
// below; the input manager and the script API read it. Main thread; the accelerometer queue
// and the touch table's reset take the input mutex.
#pragma once

#include "Runtime/Core/CoreString.h"
#include "Runtime/Core/LaunchClock.h"

#include <cstdint>

enum TouchPhase : int32_t
{
    kTouchBegan = 0,
    kTouchMoved = 1,
    kTouchStationary = 2,
    kTouchEnded = 3,
    kTouchCanceled = 4,
};

// The record scripts receive; fields in this order, without gaps.
struct Touch
{
    int32_t fingerId = 0;
    float position[2] = { 0, 0 };
    float rawPosition[2] = { 0, 0 };
    float deltaPosition[2] = { 0, 0 };
    float deltaTime = 0;
    int32_t tapCount = 0;
    int32_t phase = kTouchCanceled;
    int32_t type = 0;
    float pressure = 1.0f;
    float maximumPossiblePressure = 1.0f;
    float radius = 0;
    float radiusVariance = 0;
    float altitudeAngle = 0;
    float azimuthAngle = 0;
};
static_assert(sizeof(Touch) == 68, "the record has no gaps");

// One touch as the shell hands it over: an identity that stays the same for the touch's life
// (the platform touch object), its view, and the readings of this event.
struct PlatformTouch
{
    const void* identity = nullptr;
    const void* view = nullptr;
    int32_t phase = kTouchBegan; // the platform phase, same numbering
    double timestamp = 0;
    float location[2] = { 0, 0 };         // in view points
    float previousLocation[2] = { 0, 0 }; // in view points
    float viewSize[2] = { 1, 1 };          // the view's size in points
    int32_t tapCount = 0;
    int32_t type = 0; // 2: stylus
    float force = 0;
    float maximumPossibleForce = 0;
    float majorRadius = 0;
    float majorRadiusTolerance = 0;
    float altitudeAngle = 0;
    float azimuthAngle = 0;
};

enum { kMaxTouches = 128, kMaxAccelerationSamples = 120 };

struct AccelerationSample
{
    float x, y, z;
    float deltaTime;
};

// Touches. allTouches is the event's complete set of touch identities.
void ProcessTouchSet(const PlatformTouch* touches, int32_t count, const void* const* allTouches, int32_t allCount);
void ProcessTouchesForFrame();
// The input manager's mouse from this frame's snapshot (the touchesToMouse service the engine
// installs): position, tap count and whether each touch has lifted (ended or cancelled), so a
// lifted touch still holds "mouse 0" in its last frame but no longer moves the pointer.
void TouchesToMouse();
void ResetTouchInput();
void ResetInputOnShutdown();
int32_t GetTouchCount();
bool GetTouchSnapshot(int32_t index, Touch& out);
int32_t GetActiveTouchCount();
bool IsMousePresent();
// The main view's multiple-touch flag, as the shell reports it; false without a main view.
bool IsMultiTouchEnabled();
void SetTouchPressureSupport(bool forceSupported, bool stylusSupported);
bool IsTouchPressureSupported();
// mode 1: the view reports in the main view's coordinates; 0: its touches are ignored; other
// modes take the view out of both sets.
void SetTouchViewMode(const void* view, int32_t mode);
// Whether the view's touches are reported in the main view's coordinates (mode 1); the shell,
// which knows the views, converts them so.
bool TouchViewUsesMainViewCoordinates(const void* view);
// Screen pixels from a point in a view of the given size: origin bottom-left.
void ConvertViewPointToScreen(const float point[2], const float viewSize[2], float out[2]);

// Sensors.
void QueueAcceleration(float x, float y, float z, double timestamp);
int32_t GetAccelerationSampleCount();
AccelerationSample GetAccelerationSample(int32_t index);
void GetLastAcceleration(float out[3]);

// What the input layer asks of the rest of the engine and of the shell; every entry may be empty.
struct TouchInputServices
{
    int32_t (*screenWidth)() = nullptr;
    int32_t (*screenHeight)() = nullptr;
    void (*touchesToMouse)() = nullptr;         // the input manager derives mouse state from the touches
    void (*pollGameControllers)() = nullptr;   // the shell's controller poll
    void (*stopOrientationNotifications)() = nullptr;
    // A value of the main bundle's information dictionary (null when the key is absent).
    const char* (*bundleInfoValue)(const char* key) = nullptr;
    const char* (*systemVersion)() = nullptr;      // "7.1.2" etc.; none: the kernel release
    // The shell's controller list and motion manager.
    int (*joystickCount)() = nullptr;
    void (*joystickName)(int index, char* buffer, int bufferSize) = nullptr;
    bool (*isGyroAvailable)() = nullptr;
    bool (*mainViewMultipleTouch)() = nullptr; // the main view's multiple-touch flag
};
void SetTouchInputServices(const TouchInputServices& services);
const TouchInputServices& GetTouchInputServices();

// Rebuilds the input manager's joystick names from the shell's controllers: each controller's
// name (at most 127 characters) is registered and marked connected, every other name is
// marked disconnected.
void RefreshJoystickNames();
// The shell's motion manager has a gyroscope.
bool IsShellGyroAvailable();

// Device queries.
// GetSecondsSinceBoot and GetElapsedSecondsSinceLaunch: the core's launch clock.
// The system language is the core's (Runtime/Core/SystemLanguage.h), from the locale.
// The machine identifier (EngineGetDeviceModel) starts with "iPhone"; asked once.
bool IsIPhoneModel();
// The bundle's "UILaunchStoryboardName", copied once (null when absent).
const char* GetLaunchStoryboardName();
// The system version compared numerically, part by part, is not smaller than the text.
bool IsSystemVersionAtLeast(const char* version);
bool CompareVersionAtLeast(const char* have, const char* want);
bool IsScreenSleepEnabled();
void SetScreenSleepEnabled(bool enabled);
void Vibrate();
// How many vibrations were asked for since start-up (for tests).
int32_t GetVibrationCount();

// For tests: a fresh table, queue and caches.
void ResetTouchInputForTests();

extern "C" {
void EngineSendTouchesBegan(const PlatformTouch* touches, int count, const void* const* allTouches, int allCount);
void EngineSendTouchesMoved(const PlatformTouch* touches, int count, const void* const* allTouches, int allCount);
void EngineSendTouchesEnded(const PlatformTouch* touches, int count, const void* const* allTouches, int allCount);
void EngineSendTouchesCancelled(const PlatformTouch* touches, int count, const void* const* allTouches, int allCount);
// One key press of the shell's keyboard, queued for the GUI as a key-down event (type 4): the
// engine's key code (0 for a typed character alone), the UTF-16 unit it typed (0 for none) and
// the modifier bits (1 shift, 2 control, 4 alt, 8 command). The GUI event queue is emptied at the
// end of every frame.
void EngineSendKeyDown(int keyCode, unsigned short character, unsigned modifiers);
void EngineSetAcceleration(float x, float y, float z, double timestamp);
void EngineSetGyroRotationRate(float x, float y, float z);
void EngineSetMotionRotationRate(float x, float y, float z);
void EngineSetUserAcceleration(float x, float y, float z);
void EngineSetGravity(float x, float y, float z);
void EngineSetAttitude(float x, float y, float z, float w);
void EngineRecordLaunchTime();
}

// The motion readings the shell's per-frame sensor read stored: four vectors and the attitude.
struct MotionState
{
    float gyroRotationRate[3] = { 0, 0, 0 };
    float motionRotationRate[3] = { 0, 0, 0 };
    float userAcceleration[3] = { 0, 0, 0 };
    float gravity[3] = { 0, 0, 0 };
    float attitude[4] = { 0, 0, 0, 1 };
};
const MotionState& GetMotionState();

// The newest location and heading the shell's location delegate reported (zero before any).
struct LocationState
{
    double timestamp = 0; // seconds since 1970
    float latitude = 0, longitude = 0, altitude = 0;
    float horizontalAccuracy = 0, verticalAccuracy = 0;
};
struct HeadingState
{
    float magneticHeading = 0, trueHeading = 0;
    float raw[3] = { 0, 0, 0 };
    double timestamp = 0;
};
void SetLastLocation(const LocationState& location);
void SetLastHeading(const HeadingState& heading);
LocationState GetLastLocation();
HeadingState GetLastHeading();
