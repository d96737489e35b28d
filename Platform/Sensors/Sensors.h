// Stand-in for the device's motion sensors and game controllers, over SDL2's sensor and game
// controller subsystems. A motion manager hands accelerometer samples to an operation queue
// (its own thread) and answers gyroscope and device-motion readings on request; the controller
// list is read once per frame. Where the readings come from is a source that tests replace.
// Headless machines have no devices: no accelerometer, no gyroscope, no controllers.
// Thread: the main thread, except the accelerometer handler (the queue's thread).
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace sensors
{
struct Vector3
{
    double x = 0, y = 0, z = 0;
};
struct Quaternion
{
    double x = 0, y = 0, z = 0, w = 1;
};

// A serial queue running its operations in order on one thread of its own.
class OperationQueue
{
public:
    OperationQueue();
    ~OperationQueue(); // runs what is queued, then stops
    OperationQueue(const OperationQueue&) = delete;
    OperationQueue& operator=(const OperationQueue&) = delete;

    void AddOperation(std::function<void()> operation);
    void WaitUntilAllOperationsAreFinished();

private:
    void Run();
    std::mutex m_Mutex;
    std::condition_variable m_Wake;
    std::condition_variable m_Idle;
    std::deque<std::function<void()>> m_Operations;
    bool m_Running = false;
    bool m_Stop = false;
    std::thread m_Thread;
};

struct AccelerometerData
{
    Vector3 acceleration; // units of g, the device's frame (y up the screen, z out of it)
    double timestamp = 0; // seconds since boot
};
struct GyroData
{
    Vector3 rotationRate; // radians per second
};
struct DeviceMotion
{
    Vector3 rotationRate;
    Vector3 userAcceleration;
    Vector3 gravity;
    Quaternion attitude;
};

// Where motion readings come from. Accelerometer samples may be delivered on any thread.
class MotionSource
{
public:
    virtual ~MotionSource() = default;
    virtual bool HasAccelerometer() const = 0;
    virtual bool HasGyro() const = 0;
    virtual bool HasDeviceMotion() const = 0;
    virtual void StartAccelerometer(double interval, std::function<void(const AccelerometerData&)> deliver) = 0;
    virtual void StopAccelerometer() = 0;
    virtual std::optional<GyroData> Gyro() = 0;
    virtual std::optional<DeviceMotion> Motion() = 0;
};

// Replaces the motion source of managers created from now on; null restores SDL2's.
void SetMotionSource(std::shared_ptr<MotionSource> source);

class MotionManager
{
public:
    MotionManager();
    ~MotionManager();
    MotionManager(const MotionManager&) = delete;
    MotionManager& operator=(const MotionManager&) = delete;

    bool IsAccelerometerAvailable() const { return m_Source->HasAccelerometer(); }
    bool IsGyroAvailable() const { return m_Source->HasGyro(); }
    bool IsDeviceMotionAvailable() const { return m_Source->HasDeviceMotion(); }

    void SetAccelerometerUpdateInterval(double seconds) { m_AccelerometerInterval = seconds; }
    double AccelerometerUpdateInterval() const { return m_AccelerometerInterval; }
    // Each sample runs the handler on the queue.
    void StartAccelerometerUpdates(OperationQueue& queue, std::function<void(const AccelerometerData&)> handler);
    void StopAccelerometerUpdates();
    bool IsAccelerometerActive() const { return m_AccelerometerActive; }

    void SetGyroUpdateInterval(double seconds) { m_GyroInterval = seconds; }
    double GyroUpdateInterval() const { return m_GyroInterval; }
    void StartGyroUpdates() { m_GyroActive = true; }
    void StopGyroUpdates() { m_GyroActive = false; }
    bool IsGyroActive() const { return m_GyroActive; }
    void SetDeviceMotionUpdateInterval(double seconds) { m_MotionInterval = seconds; }
    void StartDeviceMotionUpdates() { m_MotionActive = true; }
    void StopDeviceMotionUpdates() { m_MotionActive = false; }
    bool IsDeviceMotionActive() const { return m_MotionActive; }

    // The latest readings while their updates run; none otherwise.
    std::optional<GyroData> Gyro() const;
    std::optional<DeviceMotion> Motion() const;

private:
    std::shared_ptr<MotionSource> m_Source;
    double m_AccelerometerInterval = 0.01;
    double m_GyroInterval = 0;
    double m_MotionInterval = 0;
    bool m_AccelerometerActive = false;
    bool m_GyroActive = false;
    bool m_MotionActive = false;
};

// Element values of a gamepad: sticks -1..1 with y up, pad and buttons 0..1 (pressed when
// non-zero).
struct GamepadState
{
    float leftStickX = 0, leftStickY = 0, rightStickX = 0, rightStickY = 0;
    float dpadUp = 0, dpadRight = 0, dpadDown = 0, dpadLeft = 0;
    float leftShoulder = 0, rightShoulder = 0, leftTrigger = 0, rightTrigger = 0;
    float buttonA = 0, buttonB = 0, buttonX = 0, buttonY = 0;
};

struct ControllerMotion
{
    // Whether the motion answers the attitude-and-rotation-rate question at all, and its answer.
    bool answersHasAttitudeAndRotationRate = false;
    bool hasAttitudeAndRotationRate = false;
    Vector3 gravity, userAcceleration, rotationRate;
    Quaternion attitude;
};

class Controller
{
public:
    virtual ~Controller() = default;
    virtual std::string VendorName() const = 0;
    virtual bool IsAttachedToDevice() const = 0;
    // Extended profile: sticks and triggers; basic: pad, face buttons and shoulders only.
    virtual bool HasExtendedGamepad() const = 0;
    virtual GamepadState Gamepad() const = 0;
    virtual std::optional<ControllerMotion> Motion() const = 0;

    // Called when the controller's pause (menu) button is pressed.
    using PausedHandler = std::function<void(Controller&)>;
    const PausedHandler& ControllerPausedHandler() const { return m_PausedHandler; }
    void SetControllerPausedHandler(PausedHandler handler) { m_PausedHandler = std::move(handler); }
    void PressPause()
    {
        if (m_PausedHandler)
            m_PausedHandler(*this);
    }

private:
    PausedHandler m_PausedHandler;
};

// The game controller framework: the list of connected controllers, refreshed by Update.
class ControllerSource
{
public:
    virtual ~ControllerSource() = default;
    virtual void Update() = 0;
    virtual std::vector<Controller*> Controllers() = 0;
};

// The controller framework, or null when it is missing. By default SDL2's game controllers,
// opened on first use; a test installs its own (or null for a missing framework).
ControllerSource* GameControllerFramework();
void SetGameControllerFramework(std::shared_ptr<ControllerSource> source);
void RestoreDefaultGameControllerFramework();

// SDL2's raw reading of a mapped controller (axes -32768..32767 with y down, triggers
// 0..32767, buttons 0/1), turned into element values.
struct SdlControllerReading
{
    int16_t leftX = 0, leftY = 0, rightX = 0, rightY = 0, leftTrigger = 0, rightTrigger = 0;
    bool a = false, b = false, x = false, y = false, leftShoulder = false, rightShoulder = false;
    bool dpadUp = false, dpadDown = false, dpadLeft = false, dpadRight = false;
};
GamepadState GamepadStateFromSdl(const SdlControllerReading& reading);
// SDL2 reports accelerations in m/s² with gravity pointing away from the earth; the motion
// readings here are in units of g with gravity pointing down.
Vector3 AccelerationFromSdl(const float metresPerSecondSquared[3]);
} // namespace sensors
