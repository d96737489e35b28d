/*
 * Delivers motion samples and game controller state from SDL2 behind interfaces whose sources can
 * be replaced. Accelerometer samples are read on a polling thread, converted to multiples of
 * gravity and handed to an OperationQueue, whose own thread runs the handler; gyro values are read
 * on demand. Controllers are instead refreshed by an explicit Update, which also opens and drops
 * devices and reports pause presses, and their state is then read through Controller pointers. The
 * chosen sources live in process-wide variables, and the SDL subsystems are started on first need.
 */
#include "Platform/Sensors/Sensors.h"

#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <map>

namespace sensors
{
// --- Operation queue ---------------------------------------------------------------------

OperationQueue::OperationQueue()
    : m_Thread([this] { Run(); })
{
}

// Operations still queued are run before the thread ends, because Run returns only on an empty
// queue. The queue must not be destroyed from one of its own operations, since the thread would
// then have to join itself.
OperationQueue::~OperationQueue()
{
    {
        // The flag is set under the mutex so that the worker cannot miss it between testing its
        // condition and going to sleep.
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Stop = true;
    }
    m_Wake.notify_all();
    m_Thread.join();
}

// Runs operations one at a time in the order they were added. An operation may add further ones,
// as Run doesn't hold the mutex while it executes.
void OperationQueue::AddOperation(std::function<void()> operation)
{
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Operations.push_back(std::move(operation));
    }
    m_Wake.notify_one();
}

// Blocks until the queue is empty and the current operation has returned. Called from inside an
// operation it would wait for itself for ever.
void OperationQueue::WaitUntilAllOperationsAreFinished()
{
    std::unique_lock<std::mutex> lock(m_Mutex);
    m_Idle.wait(lock, [this] { return m_Operations.empty() && !m_Running; });
}

void OperationQueue::Run()
{
    std::unique_lock<std::mutex> lock(m_Mutex);
    for (;;)
    {
        m_Wake.wait(lock, [this] { return m_Stop || !m_Operations.empty(); });
        if (m_Operations.empty())
            return; // stopping, and nothing is left to run
        std::function<void()> operation = std::move(m_Operations.front());
        m_Operations.pop_front();
        // Covers the time when the queue is already empty but its last operation is still
        // executing; without it a waiter would return too early.
        m_Running = true;
        // Released during the call so that other threads, and the operation itself, can add work
        // meanwhile.
        lock.unlock();
        operation();
        lock.lock();
        m_Running = false;
        if (m_Operations.empty())
            m_Idle.notify_all();
    }
}

// --- Conversions -------------------------------------------------------------------------

namespace sensors_detail
{
// Metres per second squared in one g; SDL reports acceleration in that unit.
constexpr double kStandardGravity = 9.80665;

// The int16_t range is lopsided: -32768 / 32767 falls just below -1 and is clamped, while 32767
// gives exactly 1.
float Axis(int16_t value) { return std::max(-1.0f, value / 32767.0f); }
float Trigger(int16_t value) { return std::clamp(value / 32767.0f, 0.0f, 1.0f); }
float Button(bool pressed) { return pressed ? 1.0f : 0.0f; }

// Counts from the steady clock's epoch, which the language leaves open, so only differences
// between two results have a meaning.
double SecondsSinceStart()
{
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

bool InitSubsystem(uint32_t flags)
{
    // The subsystems are started once for the process and kept; a failed start is not retried.
    static std::mutex mutex;
    // Keyed by the flags value; the stored bool remembers failure as well as success. The mutex is
    // held during the SDL call so that two threads cannot both make the first start.
    static std::map<uint32_t, bool> started;
    std::lock_guard<std::mutex> lock(mutex);
    auto it = started.find(flags);
    if (it == started.end())
        it = started.emplace(flags, SDL_InitSubSystem(flags) == 0).first;
    return it->second;
}
} // namespace sensors_detail

GamepadState GamepadStateFromSdl(const SdlControllerReading& r)
{
    using namespace sensors_detail;
    GamepadState s;
    s.leftStickX = Axis(r.leftX);
    // SDL's vertical axes grow downwards, so they are negated to make up positive. The clamp in
    // Axis comes first: fully up, -32768, becomes -1 and then exactly 1.
    s.leftStickY = -Axis(r.leftY);
    s.rightStickX = Axis(r.rightX);
    s.rightStickY = -Axis(r.rightY);
    s.leftTrigger = Trigger(r.leftTrigger);
    s.rightTrigger = Trigger(r.rightTrigger);
    s.dpadUp = Button(r.dpadUp);
    s.dpadRight = Button(r.dpadRight);
    s.dpadDown = Button(r.dpadDown);
    s.dpadLeft = Button(r.dpadLeft);
    s.leftShoulder = Button(r.leftShoulder);
    s.rightShoulder = Button(r.rightShoulder);
    s.buttonA = Button(r.a);
    s.buttonB = Button(r.b);
    s.buttonX = Button(r.x);
    s.buttonY = Button(r.y);
    return s;
}

// Turns SDL's reading into g and reverses it. At rest SDL reports the push against gravity, so a
// reading of 9.80665 on the upward axis becomes -1, which points to the ground.
Vector3 AccelerationFromSdl(const float v[3])
{
    using sensors_detail::kStandardGravity;
    return { -v[0] / kStandardGravity, -v[1] / kStandardGravity, -v[2] / kStandardGravity };
}

// --- SDL2 device sensors -----------------------------------------------------------------

namespace sensors_detail
{
// Uses one polling thread for the accelerometer and direct reads for the gyro. Without the sensor
// subsystem it reports no devices.
class SdlMotionSource final : public MotionSource
{
public:
    SdlMotionSource() { m_Available = InitSubsystem(SDL_INIT_SENSOR); }
    ~SdlMotionSource() override
    {
        // The poller uses this object and must be joined before the members go away.
        StopAccelerometer();
        if (m_Gyro != nullptr)
            SDL_SensorClose(m_Gyro);
    }

    bool HasAccelerometer() const override { return Find(SDL_SENSOR_ACCEL) >= 0; }
    bool HasGyro() const override { return Find(SDL_SENSOR_GYRO) >= 0; }
    // Attitude needs sensor fusion, which SDL2 does not offer.
    bool HasDeviceMotion() const override { return false; }

    void StartAccelerometer(double interval, std::function<void(const AccelerometerData&)> deliver) override
    {
        // The former poller has to be joined first: assigning to a std::thread that is still
        // joinable ends the process. That also makes it possible to clear m_Stop below without
        // reviving the old loop.
        StopAccelerometer();
        const int index = Find(SDL_SENSOR_ACCEL);
        if (index < 0)
            return;
        SDL_Sensor* sensor = SDL_SensorOpen(index);
        if (sensor == nullptr)
            return;
        m_Stop = false;
        // At least one millisecond, so a zero or negative interval doesn't turn the loop into a
        // busy one.
        const auto period = std::chrono::duration<double>(std::max(interval, 0.001));
        // The thread owns the opened sensor and closes it when the loop ends. The callback runs on
        // this thread, not on the caller's.
        m_Poller = std::thread([this, sensor, period, deliver = std::move(deliver)] {
            while (!m_Stop.load())
            {
                SDL_SensorUpdate();
                float v[3] = {};
                if (SDL_SensorGetData(sensor, v, 3) == 0)
                    deliver({ AccelerationFromSdl(v), SecondsSinceStart() });
                // The flag is read again only after the sleep, so stopping can take up to a whole
                // period.
                std::this_thread::sleep_for(period);
            }
            SDL_SensorClose(sensor);
        });
    }

    // Returns once the last delivery is over, and does nothing when no poller runs. It must not be
    // called from the delivery callback, which runs on the thread being joined.
    void StopAccelerometer() override
    {
        if (!m_Poller.joinable())
            return;
        m_Stop = true;
        m_Poller.join();
    }

    std::optional<GyroData> Gyro() override
    {
        if (m_Gyro == nullptr)
        {
            const int index = Find(SDL_SENSOR_GYRO);
            // The gyro is opened on first use and then kept until destruction. After a failed open
            // the pointer stays null, so the next call tries again.
            if (index < 0 || (m_Gyro = SDL_SensorOpen(index)) == nullptr)
                return std::nullopt;
        }
        SDL_SensorUpdate();
        float v[3] = {};
        if (SDL_SensorGetData(m_Gyro, v, 3) != 0)
            return std::nullopt;
        // Handed on in SDL's unit, radians per second, without the reversal used for acceleration.
        return GyroData{ { v[0], v[1], v[2] } };
    }

    std::optional<DeviceMotion> Motion() override { return std::nullopt; }

private:
    // Gives the index of the first device of the type, or -1. Indices can change as devices come
    // and go, so the result is used at once and not stored.
    int Find(SDL_SensorType type) const
    {
        if (!m_Available)
            return -1;
        const int count = SDL_NumSensors();
        for (int i = 0; i < count; ++i)
            if (SDL_SensorGetDeviceType(i) == type)
                return i;
        return -1;
    }

    bool m_Available = false;
    SDL_Sensor* m_Gyro = nullptr;
    // Atomic because the controlling thread sets it while the poller reads it.
    std::atomic<bool> m_Stop{ false };
    std::thread m_Poller;
};

std::mutex s_SourceMutex;
std::shared_ptr<MotionSource> s_MotionSource;
} // namespace sensors_detail

// Takes effect for managers created afterwards; existing ones keep the source they took. Null
// brings back the SDL default.
void SetMotionSource(std::shared_ptr<MotionSource> source)
{
    std::lock_guard<std::mutex> lock(sensors_detail::s_SourceMutex);
    sensors_detail::s_MotionSource = std::move(source);
}

MotionManager::MotionManager()
{
    std::lock_guard<std::mutex> lock(sensors_detail::s_SourceMutex);
    m_Source = sensors_detail::s_MotionSource;
    // Each manager gets an SDL source of its own here, whereas a source that was set is shared by
    // all managers that pick it up.
    if (!m_Source)
        m_Source = std::make_shared<sensors_detail::SdlMotionSource>();
}

MotionManager::~MotionManager()
{
    StopAccelerometerUpdates();
}

void MotionManager::StartAccelerometerUpdates(OperationQueue& queue, std::function<void(const AccelerometerData&)> handler)
{
    m_AccelerometerActive = true;
    // The queue is captured by reference, so it must outlive the updates. Samples arrive on the
    // source's thread and are only queued there; the handler runs later on the queue's thread.
    m_Source->StartAccelerometer(m_AccelerometerInterval, [&queue, handler = std::move(handler)](const AccelerometerData& sample) {
        // Handler and sample are copied into the operation, so one already queued can still run
        // after the updates are stopped.
        queue.AddOperation([handler, sample] { handler(sample); });
    });
}

void MotionManager::StopAccelerometerUpdates()
{
    // Keeps a manager that started nothing from stopping a source it may share with another.
    if (!m_AccelerometerActive)
        return;
    m_AccelerometerActive = false;
    m_Source->StopAccelerometer();
}

std::optional<GyroData> MotionManager::Gyro() const
{
    return m_GyroActive ? m_Source->Gyro() : std::nullopt;
}

std::optional<DeviceMotion> MotionManager::Motion() const
{
    return m_MotionActive ? m_Source->Motion() : std::nullopt;
}

// --- SDL2 game controllers ---------------------------------------------------------------

namespace sensors_detail
{
// Owns the SDL handle and closes it on destruction. Its readings are as fresh as the last SDL
// update, which SdlControllerSource::Update performs.
class SdlController final : public Controller
{
public:
    explicit SdlController(SDL_GameController* controller)
        : m_Controller(controller)
    {
        // SDL leaves controller sensors off until they are enabled, so a sensor counts as present
        // only when enabling it succeeded too.
        m_HasAccel = SDL_GameControllerHasSensor(controller, SDL_SENSOR_ACCEL) &&
                     SDL_GameControllerSetSensorEnabled(controller, SDL_SENSOR_ACCEL, SDL_TRUE) == 0;
        m_HasGyro = SDL_GameControllerHasSensor(controller, SDL_SENSOR_GYRO) &&
                    SDL_GameControllerSetSensorEnabled(controller, SDL_SENSOR_GYRO, SDL_TRUE) == 0;
    }
    ~SdlController() override { SDL_GameControllerClose(m_Controller); }

    SDL_GameController* Handle() const { return m_Controller; }

    std::string VendorName() const override
    {
        const char* name = SDL_GameControllerName(m_Controller);
        // SDL may return null for the name, and a std::string cannot be built from that.
        return name != nullptr ? name : "";
    }
    bool IsAttachedToDevice() const override
    {
        // Judged by the power level: a controller that SDL reports as wired counts as attached.
        return SDL_JoystickCurrentPowerLevel(SDL_GameControllerGetJoystick(m_Controller)) == SDL_JOYSTICK_POWER_WIRED;
    }
    bool HasExtendedGamepad() const override
    {
        // The left stick and the left trigger stand in for the full set of controls.
        return SDL_GameControllerHasAxis(m_Controller, SDL_CONTROLLER_AXIS_LEFTX) &&
               SDL_GameControllerHasAxis(m_Controller, SDL_CONTROLLER_AXIS_TRIGGERLEFT);
    }
    GamepadState Gamepad() const override
    {
        SDL_GameController* c = m_Controller;
        SdlControllerReading r;
        r.leftX = SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_LEFTX);
        r.leftY = SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_LEFTY);
        r.rightX = SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_RIGHTX);
        r.rightY = SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_RIGHTY);
        r.leftTrigger = SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_TRIGGERLEFT);
        r.rightTrigger = SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_TRIGGERRIGHT);
        r.a = SDL_GameControllerGetButton(c, SDL_CONTROLLER_BUTTON_A);
        r.b = SDL_GameControllerGetButton(c, SDL_CONTROLLER_BUTTON_B);
        r.x = SDL_GameControllerGetButton(c, SDL_CONTROLLER_BUTTON_X);
        r.y = SDL_GameControllerGetButton(c, SDL_CONTROLLER_BUTTON_Y);
        r.leftShoulder = SDL_GameControllerGetButton(c, SDL_CONTROLLER_BUTTON_LEFTSHOULDER);
        r.rightShoulder = SDL_GameControllerGetButton(c, SDL_CONTROLLER_BUTTON_RIGHTSHOULDER);
        r.dpadUp = SDL_GameControllerGetButton(c, SDL_CONTROLLER_BUTTON_DPAD_UP);
        r.dpadDown = SDL_GameControllerGetButton(c, SDL_CONTROLLER_BUTTON_DPAD_DOWN);
        r.dpadLeft = SDL_GameControllerGetButton(c, SDL_CONTROLLER_BUTTON_DPAD_LEFT);
        r.dpadRight = SDL_GameControllerGetButton(c, SDL_CONTROLLER_BUTTON_DPAD_RIGHT);
        return GamepadStateFromSdl(r);
    }
    std::optional<ControllerMotion> Motion() const override
    {
        if (!m_HasAccel)
            return std::nullopt;
        ControllerMotion m;
        // Without attitude the shell estimates the rotation from successive gravity readings.
        m.answersHasAttitudeAndRotationRate = true;
        m.hasAttitudeAndRotationRate = false;
        float v[3] = {};
        // If the read fails, gravity keeps the default of ControllerMotion while the other values
        // are still returned.
        if (SDL_GameControllerGetSensorData(m_Controller, SDL_SENSOR_ACCEL, v, 3) == 0)
            m.gravity = AccelerationFromSdl(v);
        if (m_HasGyro && SDL_GameControllerGetSensorData(m_Controller, SDL_SENSOR_GYRO, v, 3) == 0)
            m.rotationRate = { v[0], v[1], v[2] };
        return m;
    }

    // The pause button is the start button; the handler runs when it goes down.
    void PollPause()
    {
        const bool down = SDL_GameControllerGetButton(m_Controller, SDL_CONTROLLER_BUTTON_START) != 0;
        // Reacts to the change from up to down only, so a button held over many updates gives one
        // press.
        if (down && !m_StartDown)
            PressPause();
        m_StartDown = down;
    }

private:
    SDL_GameController* m_Controller;
    bool m_HasAccel = false;
    bool m_HasGyro = false;
    bool m_StartDown = false;
};

// Keeps the list of open controllers in step with the connected devices, once per Update.
class SdlControllerSource final : public ControllerSource
{
public:
    void Update() override
    {
        SDL_GameControllerUpdate();
        // Drop controllers that went away, then open the new ones in device order.
        m_Controllers.erase(std::remove_if(m_Controllers.begin(), m_Controllers.end(),
                                [](const std::unique_ptr<SdlController>& c) { return !SDL_GameControllerGetAttached(c->Handle()); }),
            m_Controllers.end());
        const int count = SDL_NumJoysticks();
        for (int i = 0; i < count; ++i)
        {
            if (!SDL_IsGameController(i))
                continue;
            // Device indices shift when something is unplugged, so open controllers are recognised
            // by the instance id, which stays the same while the device is connected.
            const SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(i);
            const bool open = std::any_of(m_Controllers.begin(), m_Controllers.end(), [id](const std::unique_ptr<SdlController>& c) {
                return SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(c->Handle())) == id;
            });
            if (open)
                continue;
            // A controller that fails to open is not added, so the next Update tries it again.
            if (SDL_GameController* c = SDL_GameControllerOpen(i))
                m_Controllers.push_back(std::make_unique<SdlController>(c));
        }
        for (auto& c : m_Controllers)
            c->PollPause();
    }

    // The pointers stay owned by this source. Each is valid until an Update finds its device
    // detached, or the source is destroyed.
    std::vector<Controller*> Controllers() override
    {
        std::vector<Controller*> list;
        for (auto& c : m_Controllers)
            list.push_back(c.get());
        return list;
    }

private:
    std::vector<std::unique_ptr<SdlController>> m_Controllers;
};

// Two fields tell three states apart: nothing set and no source means not created yet, a source
// means it is in use, and overridden with a null source means there is no framework.
struct FrameworkSlot
{
    bool overridden = false;
    std::shared_ptr<ControllerSource> source;
};
// No mutex guards this slot, so callers of the three functions below have to keep them from
// running at the same time.
FrameworkSlot s_Framework;
} // namespace sensors_detail

ControllerSource* GameControllerFramework()
{
    using namespace sensors_detail;
    if (!s_Framework.overridden && !s_Framework.source)
    {
        // No controller subsystem (no device support at all) is a missing framework.
        if (!InitSubsystem(SDL_INIT_GAMECONTROLLER))
        {
            // Records the failure as a deliberate null, so later calls return null at once.
            s_Framework.overridden = true;
            return nullptr;
        }
        s_Framework.source = std::make_shared<SdlControllerSource>();
    }
    return s_Framework.source.get();
}

// Null is a valid argument and makes the framework appear absent, since the slot is marked as
// overridden either way.
void SetGameControllerFramework(std::shared_ptr<ControllerSource> source)
{
    sensors_detail::s_Framework = { true, std::move(source) };
}

// Only empties the slot; the next GameControllerFramework call creates a new SDL source, which
// opens the connected controllers in its first Update.
void RestoreDefaultGameControllerFramework()
{
    sensors_detail::s_Framework = {};
}
} // namespace sensors
