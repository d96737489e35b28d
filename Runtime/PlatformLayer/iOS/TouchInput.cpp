/*
 * Turns the shell's touch events into a table of live touches and, once per frame, into a packed
 * snapshot that the query functions read. Events merge into the table through ProcessTouchSet.
 * ProcessTouchesForFrame then settles the phases, copies the snapshot, advances the frame number
 * and frees finished entries, so events must be handed over before it runs for their frame. The
 * same frame number tells the accelerometer queue when to start afresh. Engine and shell are
 * reached through the function pointers in s_TouchServices, and motion, location, heading and a
 * few cached device answers sit beside the touch state.
 */
#include "Runtime/PlatformLayer/iOS/TouchInput.h"

#include "Platform/AudioKit/SystemSounds.h"
#include "Runtime/Core/Logging.h"
#include "Runtime/PlatformLayer/iOS/ScreenManagerIPhone.h"
#include "Runtime/PlatformLayer/iOS/ShellSettings.h"
#include "Runtime/PlayerLoop/InputEvents.h"
#include "Runtime/PlayerLoop/InputManager.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>
#include <set>
#include <string>
#include <sys/utsname.h>
#include <vector>

namespace touchinput_detail
{
// One slot of the table. Its index doubles as the finger id, and it belongs to one platform touch
// from the first event until the end of the frame that shows the touch as ended or cancelled.
struct TouchEntry
{
    Touch touch;
    const void* identity = nullptr; // null: a free entry
    // Frame number of the last update. Equal to the running frame means the touch has already been
    // handled in this frame; smaller means the next event opens a new frame for it.
    uint32_t lastFrame = 0;
    double timestamp = 0;
    // An end or cancel held back because the touch also began in this frame. 0 means nothing is
    // held back, which works because Finished(0) is false.
    int32_t pendingPhase = 0;
};

struct State
{
    TouchEntry entries[kMaxTouches];
    // One past the highest occupied index, not the number of touches: free holes may lie below it,
    // so loops up to it still test the identity.
    int32_t usedCount = 0;
    // Copies, so a finished touch stays readable after its table entry has been freed.
    TouchEntry snapshot[kMaxTouches];
    int32_t snapshotCount = 0;
    // Starts at 1 so that a lastFrame or sampleFrame of 0 counts as older.
    uint32_t frame = 1;

    std::vector<AccelerationSample> samples;
    float lastAcceleration[3] = { 0, 0, 0 };
    // Not above zero means no earlier sample, and the next one gets a deltaTime of 0.
    double lastSampleTime = -1.0;
    uint32_t sampleFrame = 0;

    std::set<const void*> mainViewCoordinates;
    std::set<const void*> ignored;
    bool forceSupported = false;
    bool stylusSupported = false;
};
State s_Touches;
// Guards the accelerometer queue, location, heading and the resets. The event and frame functions
// do not take it.
std::mutex s_InputMutex;
TouchInputServices s_TouchServices;
MotionState s_Motion;
// Written by the location delegate, read by scripts: kept under the input mutex.
LocationState s_Location;
HeadingState s_Heading;
// -1 until asked, then 0 or 1.
int32_t s_IsIPhone = -1;
bool s_LaunchStoryboardRead = false;
std::string s_LaunchStoryboard;
// Kept apart from the text so that an absent key (null) and an empty value ("") stay
// distinguishable.
bool s_HasLaunchStoryboard = false;

bool Finished(int32_t phase) { return phase == kTouchEnded || phase == kTouchCanceled; }

// Opens a new frame for a touch: the deltas go back to zero because ProcessTouchSet adds to them
// event by event. The timestamp is left alone, since the next deltaTime is measured from it.
void ResetEntry(TouchEntry& e, int32_t phase)
{
    e.touch.deltaTime = 0;
    e.touch.tapCount = 0;
    e.touch.deltaPosition[0] = e.touch.deltaPosition[1] = 0;
    e.touch.phase = phase;
    e.pendingPhase = 0;
    e.touch.pressure = e.touch.maximumPossiblePressure = 1.0f;
    e.touch.altitudeAngle = e.touch.azimuthAngle = 0;
}

// The snapshot records themselves are not wiped; a count of 0 hides them.
void ResetTable()
{
    for (int32_t i = 0; i < kMaxTouches; ++i)
    {
        TouchEntry& e = s_Touches.entries[i];
        e = TouchEntry();
        e.touch.fingerId = i;
        e.touch.phase = kTouchCanceled;
    }
    s_Touches.usedCount = 0;
    s_Touches.snapshotCount = 0;
}

void ResetQueue()
{
    s_Touches.samples.clear();
    s_Touches.lastAcceleration[0] = s_Touches.lastAcceleration[1] = s_Touches.lastAcceleration[2] = 0;
}

// Passes over an entry that finished in this frame or has an end held back. If the platform uses
// the same identity again within the frame, the new touch gets its own entry and the finished one
// is still reported.
TouchEntry* FindEntry(const void* identity, uint32_t frame)
{
    for (int32_t i = 0; i < s_Touches.usedCount; ++i)
    {
        TouchEntry& e = s_Touches.entries[i];
        if (e.identity == identity && (e.lastFrame < frame || !Finished(e.touch.phase)) && !Finished(e.pendingPhase))
            return &e;
    }
    return nullptr;
}

// Takes the lowest free index, so finger ids stay small and are used again: with 0 and 2 occupied
// the next touch becomes finger 1. Returns null when all 128 entries are taken.
TouchEntry* TakeFreeEntry(const void* identity)
{
    for (int32_t i = 0; i < kMaxTouches; ++i)
    {
        TouchEntry& e = s_Touches.entries[i];
        if (e.identity != nullptr)
            continue;
        e.identity = identity;
        e.touch.fingerId = i;
        s_Touches.usedCount = std::max(s_Touches.usedCount, i + 1);
        return &e;
    }
    return nullptr;
}

void CopyVector(const float in[3], float out[3]) { std::memcpy(out, in, sizeof(float) * 3); }
void SetMotionVector(float out[3], float x, float y, float z)
{
    out[0] = x;
    out[1] = y;
    out[2] = z;
}
} // namespace touchinput_detail

using namespace touchinput_detail;

void SetTouchInputServices(const TouchInputServices& services) { s_TouchServices = services; }
const TouchInputServices& GetTouchInputServices() { return s_TouchServices; }

// Scales by screen size over view size and flips y, because view points count from the top. With a
// 100 x 50 view on a 200 x 100 screen, the point (25, 10) becomes x = 200 * 25 / 100 = 50 and y =
// 100 * (1 - 10 / 50) = 80.
void ConvertViewPointToScreen(const float point[2], const float viewSize[2], float out[2])
{
    // Without a screen service the view's own size stands in, so the scale is 1 and just the flip
    // remains.
    const float width = s_TouchServices.screenWidth != nullptr ? static_cast<float>(s_TouchServices.screenWidth()) : viewSize[0];
    const float height = s_TouchServices.screenHeight != nullptr ? static_cast<float>(s_TouchServices.screenHeight()) : viewSize[1];
    // A view of no size would give infinities: its touches land at the origin.
    out[0] = viewSize[0] > 0 ? width * point[0] / viewSize[0] : 0.0f;
    out[1] = viewSize[1] > 0 ? height * (1.0f - point[1] / viewSize[1]) : 0.0f;
}

// Merges one event into the table. It may run several times per frame; the phases are combined so
// that scripts see one phase per touch and frame. allTouches must list the touches of other views
// too, because a live entry missing from it is cancelled below.
void ProcessTouchSet(const PlatformTouch* touches, int32_t count, const void* const* allTouches, int32_t allCount)
{
    const uint32_t frame = s_Touches.frame;
    for (int32_t t = 0; t < count; ++t)
    {
        const PlatformTouch& in = touches[t];
        // A null identity must not get further: it marks free entries, so FindEntry could match
        // one of those.
        if (in.identity == nullptr || s_Touches.ignored.count(in.view) != 0)
            continue;
        TouchEntry* e = FindEntry(in.identity, frame);
        if (e == nullptr)
        {
            e = TakeFreeEntry(in.identity);
            if (e == nullptr)
            {
                LogMessage("Out of free touches!", 0, "", __LINE__, kLogModeError);
                continue;
            }
            // Older than the running frame, so a touch whose first event here is not a begin still
            // goes through ResetEntry below.
            e->lastFrame = 0;
        }

        // The first event of a frame sets the phase outright. Later ones in the same frame change
        // it just where they matter more: an end or cancel replaces a move, a move replaces
        // stationary, and a move after a begin leaves the begin standing.
        const int32_t phase = in.phase;
        if (phase == kTouchBegan)
        {
            // Set before the deltaTime sum below, so a begin contributes 0 rather than the time
            // since the entry's former touch.
            e->timestamp = in.timestamp;
            ResetEntry(*e, phase);
        }
        else if (e->lastFrame < frame)
            ResetEntry(*e, phase);
        else if (Finished(phase))
        {
            // Scripts must see the begin before the end. A tap that begins and ends in frame 1
            // reads as began in frame 1; the end waits in pendingPhase and is shown in frame 2.
            if (e->touch.phase == kTouchBegan)
                e->pendingPhase = phase;
            else
                e->touch.phase = phase;
        }
        else if (phase == kTouchMoved && e->touch.phase == kTouchStationary)
            e->touch.phase = phase;

        e->touch.type = in.type;
        const bool stylus = in.type == 2 && s_Touches.stylusSupported;
        if (stylus)
        {
            e->touch.azimuthAngle = in.azimuthAngle;
            e->touch.altitudeAngle = in.altitudeAngle;
        }
        float position[2];
        float previous[2];
        // Both points are converted before they are subtracted, so the delta is in screen pixels
        // with y pointing up. A move from y = 10 to y = 25 in the example view goes from 80 to 50,
        // a delta of -30.
        ConvertViewPointToScreen(in.location, in.viewSize, position);
        ConvertViewPointToScreen(in.previousLocation, in.viewSize, previous);
        e->touch.position[0] = position[0];
        e->touch.position[1] = position[1];
        e->touch.rawPosition[0] = in.location[0];
        e->touch.rawPosition[1] = in.location[1];
        // Added up over the frame's events, while the position simply takes the newest value.
        e->touch.deltaPosition[0] += position[0] - previous[0];
        e->touch.deltaPosition[1] += position[1] - previous[1];
        e->touch.radius = in.majorRadius;
        e->touch.radiusVariance = in.majorRadiusTolerance;
        e->touch.tapCount = in.tapCount;
        // A timestamp earlier than the last one adds 0 instead of a negative time.
        e->touch.deltaTime += static_cast<float>(std::max(0.0, in.timestamp - e->timestamp));
        e->timestamp = in.timestamp;
        // Marks the touch as handled, which keeps ProcessTouchesForFrame from turning it
        // stationary.
        e->lastFrame = frame;
        // Otherwise pressure and its maximum keep the 1.0 that ResetEntry gave them.
        if (stylus || s_Touches.forceSupported)
        {
            e->touch.pressure = in.force;
            e->touch.maximumPossiblePressure = in.maximumPossibleForce;
        }
        if (e->touch.deltaTime < 0)
            e->touch.deltaTime = 0;
        if (e->timestamp < 0)
            e->timestamp = 0;
    }

    // A touch the event no longer knows is cancelled.
    for (int32_t i = 0; i < s_Touches.usedCount; ++i)
    {
        TouchEntry& e = s_Touches.entries[i];
        // Entries already ending are left alone, so a held-back end is not replaced by a cancel.
        if (e.identity == nullptr || Finished(e.touch.phase) || Finished(e.pendingPhase))
            continue;
        bool present = false;
        for (int32_t k = 0; k < allCount && !present; ++k)
            present = allTouches[k] == e.identity;
        if (!present)
            e.touch.phase = kTouchCanceled;
    }
}

// Closes the frame. The order matters: held-back ends first, then idle touches, then the snapshot,
// and the freeing after that, so that a finished touch is seen for exactly one frame.
void ProcessTouchesForFrame()
{
    const uint32_t frame = s_Touches.frame;
    for (int32_t i = 0; i < s_Touches.usedCount; ++i)
    {
        TouchEntry& e = s_Touches.entries[i];
        // An entry updated in this frame is skipped, which is what delays a held-back end: it
        // began with lastFrame equal to this frame and is picked up here one frame later.
        if (e.identity == nullptr || e.lastFrame == frame || Finished(e.touch.phase))
            continue;
        if (Finished(e.pendingPhase))
        {
            e.touch.phase = e.pendingPhase;
            e.pendingPhase = 0;
            e.touch.deltaPosition[0] = e.touch.deltaPosition[1] = 0;
            e.lastFrame = frame;
        }
    }
    for (int32_t i = 0; i < s_Touches.usedCount; ++i)
    {
        TouchEntry& e = s_Touches.entries[i];
        if (e.identity == nullptr || e.lastFrame == frame || Finished(e.touch.phase))
            continue;
        // Whatever is left had no event in this frame, so the finger rests.
        e.touch.phase = kTouchStationary;
        e.touch.deltaPosition[0] = e.touch.deltaPosition[1] = 0;
        e.lastFrame = frame;
    }
    // The copy is packed, so a snapshot index is not a finger id: with entries 0 and 2 live, index
    // 1 holds finger 2.
    s_Touches.snapshotCount = 0;
    for (int32_t i = 0; i < s_Touches.usedCount; ++i)
        if (s_Touches.entries[i].identity != nullptr)
            s_Touches.snapshot[s_Touches.snapshotCount++] = s_Touches.entries[i];

    // Events arriving from here on belong to the next frame.
    ++s_Touches.frame;
    int32_t highest = -1;
    for (int32_t i = 0; i < s_Touches.usedCount; ++i)
    {
        TouchEntry& e = s_Touches.entries[i];
        if (e.identity == nullptr || Finished(e.touch.phase))
        {
            // Clearing the identity is enough to free the entry. One with a held-back end
            // survives, since its phase still reads began.
            e.identity = nullptr;
            continue;
        }
        highest = i;
    }
    // Shrinks to the highest live entry: with 0 and 2 live it becomes 3, and the hole at 1 stays
    // inside the range.
    s_Touches.usedCount = highest + 1;

    // Called last because TouchesToMouse reads the snapshot built above.
    if (s_TouchServices.touchesToMouse != nullptr)
        s_TouchServices.touchesToMouse();
    if (s_TouchServices.pollGameControllers != nullptr)
        s_TouchServices.pollGameControllers();
}

void TouchesToMouse()
{
    InputManager* input = GetInputManagerIfExists();
    if (input == nullptr)
        return;
    // Room for the whole table, which the snapshot count cannot exceed.
    InputTouch touches[kMaxTouches];
    const int32_t count = s_Touches.snapshotCount;
    for (int32_t i = 0; i < count; ++i)
    {
        const Touch& touch = s_Touches.snapshot[i].touch;
        touches[i].x = touch.position[0];
        touches[i].y = touch.position[1];
        touches[i].tapCount = touch.tapCount;
        // The emulation leaves out of the pointer's average the touches whose state is 1.
        touches[i].phase = Finished(touch.phase) ? 1 : 0;
    }
    const float height = s_TouchServices.screenHeight != nullptr ? static_cast<float>(s_TouchServices.screenHeight()) : 0.0f;
    input->ProcessTouches(touches, count, height);
}

void ResetTouchInput()
{
    std::lock_guard<std::mutex> lock(s_InputMutex);
    // Goes back together with the table: an entry left with a larger lastFrame would look as if it
    // had already been handled.
    s_Touches.frame = 1;
    ResetTable();
    ResetQueue();
}

// The lock is released when ResetTouchInput returns, so the service runs without it held.
void ResetInputOnShutdown()
{
    ResetTouchInput();
    if (s_TouchServices.stopOrientationNotifications != nullptr)
        s_TouchServices.stopOrientationNotifications();
}

int32_t GetTouchCount() { return s_Touches.snapshotCount; }

// Leaves out unchanged when the index is outside the snapshot.
bool GetTouchSnapshot(int32_t index, Touch& out)
{
    if (index < 0 || index >= s_Touches.snapshotCount)
        return false;
    out = s_Touches.snapshot[index].touch;
    return true;
}

int32_t GetActiveTouchCount()
{
    int32_t n = 0;
    for (int32_t i = 0; i < s_Touches.snapshotCount; ++i)
    {
        const Touch& t = s_Touches.snapshot[i].touch;
        // The conditional covers the whole && expression: 1 for a touch that is neither finished
        // nor of type 1, otherwise 0.
        n += !Finished(t.phase) && t.type != 1 ? 1 : 0;
    }
    return n;
}

bool IsMousePresent() { return false; }

bool IsMultiTouchEnabled() { return s_TouchServices.mainViewMultipleTouch != nullptr && s_TouchServices.mainViewMultipleTouch(); }

void SetTouchPressureSupport(bool forceSupported, bool stylusSupported)
{
    s_Touches.forceSupported = forceSupported;
    s_Touches.stylusSupported = stylusSupported;
}

bool IsTouchPressureSupported() { return s_Touches.forceSupported || s_Touches.stylusSupported; }

// Both sets are cleared of the view first, so it is in one of them at most. The pointer serves as
// a key and is not dereferenced; ResetTouchInput leaves these sets as they are.
void SetTouchViewMode(const void* view, int32_t mode)
{
    s_Touches.mainViewCoordinates.erase(view);
    s_Touches.ignored.erase(view);
    if (mode == 1)
        s_Touches.mainViewCoordinates.insert(view);
    else if (mode == 0)
        s_Touches.ignored.insert(view);
}

bool TouchViewUsesMainViewCoordinates(const void* view) { return view != nullptr && s_Touches.mainViewCoordinates.count(view) != 0; }

// Samples pile up within a frame, and the first one of a later frame discards the older ones.
// Until that sample arrives, the previous frame's samples stay readable.
void QueueAcceleration(float x, float y, float z, double timestamp)
{
    std::lock_guard<std::mutex> lock(s_InputMutex);
    if (s_Touches.sampleFrame != s_Touches.frame)
    {
        s_Touches.samples.clear();
        s_Touches.sampleFrame = s_Touches.frame;
    }
    // Samples beyond the limit are not stored, yet the last reading and its time below still move
    // on. Of 130 samples, numbers 0 to 119 are kept and the last acceleration is that of number
    // 129.
    if (s_Touches.samples.size() < kMaxAccelerationSamples)
    {
        const float delta = s_Touches.lastSampleTime > 0 ? static_cast<float>(timestamp - s_Touches.lastSampleTime) : 0.0f;
        s_Touches.samples.push_back(AccelerationSample{ x, y, z, delta });
    }
    s_Touches.lastAcceleration[0] = x;
    s_Touches.lastAcceleration[1] = y;
    s_Touches.lastAcceleration[2] = z;
    s_Touches.lastSampleTime = timestamp;
}

int32_t GetAccelerationSampleCount()
{
    std::lock_guard<std::mutex> lock(s_InputMutex);
    return static_cast<int32_t>(s_Touches.samples.size());
}

// Count and sample are fetched under separate locks, so the queue may shrink in between; an index
// that no longer exists yields zeros.
AccelerationSample GetAccelerationSample(int32_t index)
{
    std::lock_guard<std::mutex> lock(s_InputMutex);
    if (index < 0 || static_cast<size_t>(index) >= s_Touches.samples.size())
        return AccelerationSample{ 0, 0, 0, 0 };
    return s_Touches.samples[static_cast<size_t>(index)];
}

void GetLastAcceleration(float out[3])
{
    std::lock_guard<std::mutex> lock(s_InputMutex);
    CopyVector(s_Touches.lastAcceleration, out);
}

// A reference to the live state, so later sensor updates show through it.
const MotionState& GetMotionState() { return s_Motion; }

// Names known from earlier controllers are kept and merely marked disconnected, so their indices
// hold when a controller comes back.
void RefreshJoystickNames()
{
    JoystickNames& names = GetJoystickNames();
    const int count = s_TouchServices.joystickCount != nullptr ? s_TouchServices.joystickCount() : 0;
    std::vector<core::string> connected;
    for (int i = 0; i < count && s_TouchServices.joystickName != nullptr; ++i)
    {
        char name[128] = {};
        s_TouchServices.joystickName(i, name, static_cast<int>(sizeof(name)));
        connected.emplace_back(name);
        names.Find(name, true);
    }
    for (int32_t i = 0; i < names.Count(); ++i)
    {
        const core::string name(names.GetName(i));
        const bool isConnected = std::find(connected.begin(), connected.end(), name) != connected.end();
        names.SetConnected(name.c_str(), isConnected);
    }
}

bool IsShellGyroAvailable() { return s_TouchServices.isGyroAvailable != nullptr && s_TouchServices.isGyroAvailable(); }

void SetLastLocation(const LocationState& location)
{
    std::lock_guard<std::mutex> lock(s_InputMutex);
    s_Location = location;
}
void SetLastHeading(const HeadingState& heading)
{
    std::lock_guard<std::mutex> lock(s_InputMutex);
    s_Heading = heading;
}
// Returned by value: the copy is made under the lock, so fields of two reports cannot mix.
LocationState GetLastLocation()
{
    std::lock_guard<std::mutex> lock(s_InputMutex);
    return s_Location;
}
HeadingState GetLastHeading()
{
    std::lock_guard<std::mutex> lock(s_InputMutex);
    return s_Heading;
}

// ---- Device queries ----------------------------------------------------------------------------

bool IsIPhoneModel()
{
    // Compares the first six characters: "iPhone10,3" matches, "iPhon" and "iPad7,5" do not. A
    // null model is remembered as no.
    if (s_IsIPhone < 0)
    {
        const char* model = EngineGetDeviceModel();
        s_IsIPhone = model != nullptr && std::strncmp(model, "iPhone", 6) == 0 ? 1 : 0;
    }
    return s_IsIPhone == 1;
}

const char* GetLaunchStoryboardName()
{
    // The flag is set whatever the answer, so an absent key, or a call before the service is
    // installed, is remembered as null. The returned pointer refers to the stored string, which is
    // not rewritten until the test reset.
    if (!s_LaunchStoryboardRead)
    {
        s_LaunchStoryboardRead = true;
        const char* name = s_TouchServices.bundleInfoValue != nullptr ? s_TouchServices.bundleInfoValue("UILaunchStoryboardName") : nullptr;
        s_HasLaunchStoryboard = name != nullptr;
        s_LaunchStoryboard = name != nullptr ? name : "";
    }
    return s_HasLaunchStoryboard ? s_LaunchStoryboard.c_str() : nullptr;
}

// "7.0.1" against "7.1" is decided at the second part, 0 < 1, so false. "8.4.1" against "8.4" is
// decided at the third, 1 > 0, so true. Texts equal to the end give true, and a null on either
// side gives false.
bool CompareVersionAtLeast(const char* have, const char* want)
{
    if (have == nullptr || want == nullptr)
        return false;
    // Part by part as numbers; a missing part counts as 0 ("7" equals "7.0").
    const char* a = have;
    const char* b = want;
    while (*a != '\0' || *b != '\0')
    {
        // The ends start at the current position, so a text that has run out stays on its
        // terminator while the other goes on.
        char* endA = const_cast<char*>(a);
        char* endB = const_cast<char*>(b);
        const long x = *a != '\0' ? std::strtol(a, &endA, 10) : 0;
        const long y = *b != '\0' ? std::strtol(b, &endB, 10) : 0;
        if (x != y)
            return x > y;
        // Text that is not a number ends the comparison: equal so far.
        if ((*a != '\0' && endA == a) || (*b != '\0' && endB == b))
            break;
        a = *endA == '.' ? endA + 1 : endA;
        b = *endB == '.' ? endB + 1 : endB;
        // strtol accepts a sign, so a suffix must stop the loop here. In "6.1.0-25-amd64" the
        // "-25" would otherwise read as minus 25 and put the version below "6.1".
        if ((*a != '\0' && (*a < '0' || *a > '9')) || (*b != '\0' && (*b < '0' || *b > '9')))
            break;
    }
    return true;
}

bool IsSystemVersionAtLeast(const char* version)
{
    const char* have = s_TouchServices.systemVersion != nullptr ? s_TouchServices.systemVersion() : nullptr;
    // Static because have may point into it. If uname fails too, have stays null and the answer is
    // false.
    static utsname s_Name{};
    if (have == nullptr && uname(&s_Name) == 0)
        have = s_Name.release;
    return CompareVersionAtLeast(have, version);
}

bool IsScreenSleepEnabled() { return !IsIdleTimerDisabled(); }
void SetScreenSleepEnabled(bool enabled) { SetIdleTimerDisabled(!enabled); }
// Vibration is the system sound 4095 (the sound kit records it: no motor here).
void Vibrate() { audiokit::PlaySystemSound(audiokit::kSystemSoundVibrate); }
int32_t GetVibrationCount() { return audiokit::GetSystemSoundPlayCount(audiokit::kSystemSoundVibrate); }

// Goes further than ResetTouchInput: sample time, view modes, pressure flags, sensor readings and
// cached device answers are cleared as well. The installed services stay, so a test must restore
// them itself.
void ResetTouchInputForTests()
{
    {
        std::lock_guard<std::mutex> lock(s_InputMutex);
        s_Touches.frame = 1;
        ResetTable();
        ResetQueue();
        s_Touches.lastSampleTime = -1.0;
        s_Touches.sampleFrame = 0;
        s_Touches.mainViewCoordinates.clear();
        s_Touches.ignored.clear();
        s_Touches.forceSupported = s_Touches.stylusSupported = false;
        s_Location = LocationState();
        s_Heading = HeadingState();
    }
    s_Motion = MotionState();
    s_IsIPhone = -1;
    s_LaunchStoryboardRead = s_HasLaunchStoryboard = false;
    s_LaunchStoryboard.clear();
}

extern "C" {
// These four share one path; the phase is taken from each PlatformTouch, not from the function
// called.
void EngineSendTouchesBegan(const PlatformTouch* t, int n, const void* const* all, int allCount) { ProcessTouchSet(t, n, all, allCount); }
void EngineSendTouchesMoved(const PlatformTouch* t, int n, const void* const* all, int allCount) { ProcessTouchSet(t, n, all, allCount); }
void EngineSendTouchesEnded(const PlatformTouch* t, int n, const void* const* all, int allCount) { ProcessTouchSet(t, n, all, allCount); }
void EngineSendTouchesCancelled(const PlatformTouch* t, int n, const void* const* all, int allCount) { ProcessTouchSet(t, n, all, allCount); }
void EngineSendKeyDown(int keyCode, unsigned short character, unsigned modifiers)
{
    GUIEvent event;
    event.type = 4;
    // Cut to 16 bits: 65537 would arrive as 1.
    event.keyCode = static_cast<uint16_t>(keyCode);
    event.character = character;
    event.modifiers = modifiers;
    GetGUIEventQueue().Push(event);
}
void EngineSetAcceleration(float x, float y, float z, double timestamp) { QueueAcceleration(x, y, z, timestamp); }
// This and the next three overwrite one vector of s_Motion, so just the newest reading is kept.
void EngineSetGyroRotationRate(float x, float y, float z)
{
    SetMotionVector(s_Motion.gyroRotationRate, x, y, z);
}
void EngineSetMotionRotationRate(float x, float y, float z)
{
    SetMotionVector(s_Motion.motionRotationRate, x, y, z);
}
void EngineSetUserAcceleration(float x, float y, float z)
{
    SetMotionVector(s_Motion.userAcceleration, x, y, z);
}
void EngineSetGravity(float x, float y, float z)
{
    SetMotionVector(s_Motion.gravity, x, y, z);
}
void EngineSetAttitude(float x, float y, float z, float w)
{
    s_Motion.attitude[0] = x;
    s_Motion.attitude[1] = y;
    s_Motion.attitude[2] = z;
    s_Motion.attitude[3] = w;
}
void EngineRecordLaunchTime() { GetElapsedSecondsSinceLaunch(); }
}
