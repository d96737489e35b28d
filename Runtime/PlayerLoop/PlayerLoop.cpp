#include "Runtime/PlayerLoop/PlayerLoop.h"

#include "Runtime/Core/Logging.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/PlayerLoop/TimeManager.h"

namespace playerloop_detail
{
// constexpr-constructed, so the table is empty before any static constructor of a module
// could store into it, whatever the order of the program's units.
constinit PlayerLoopCallbacks s_Callbacks;

bool s_Running = false;
bool s_WorldPlayingThisFrame = false;
bool s_RenderingFrame = true;
bool s_PresentRequested = true;
bool s_FramePendingPresent = true;
WorldPlayingFunction s_WorldPlaying = nullptr;

const char* const kEntryNames[kPlayerLoopEntryCount] = {
#define ORVEX_PLAYER_LOOP_ENTRY(number, name) #name,
#include "Runtime/PlayerLoop/PlayerLoopSlots.def"
#undef ORVEX_PLAYER_LOOP_ENTRY
};

// Slot 3 before 2; the rest ascend to 33.
const uint8_t kEarlyOrder[] = { 0, 1, 3, 2, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16,
                                17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32, 33 };
// Slot 46 right after 34.
const uint8_t kFixedOrder[] = { 34, 46, 35, 36, 37, 38, 39, 40, 41, 42, 43, 44, 45 };
const uint8_t kLateOrder[] = { 47, 48, 49, 50, 55, 51, 52, 53, 54, 56, 57, 58, 59, 60, 61, 62, 63, 64, 65, 66, 67, 68, 69,
                               74, 75, 108, 76, 70, 71, 72, 77, 78, 79, 80, 81, 82, 83, 84, 85, 86, 73, 87, 88, 89, 109,
                               90, 91, 92, 93, 94, 95, 107, 97, 98, 99, 100, 101, 102, 103, 104, 105, 106 };
static_assert(sizeof(kEarlyOrder) + sizeof(kFixedOrder) + sizeof(kLateOrder) == kPlayerLoopSlotCount - 1,
              "every slot but 96 is called once per pass");

// Clears the guard on every way out of the frame, an exception from a slot included.
struct RunningScope
{
    RunningScope() { s_Running = true; }
    ~RunningScope() { s_Running = false; }
    RunningScope(const RunningScope&) = delete;
    RunningScope& operator=(const RunningScope&) = delete;
};

inline void CallInOrder(const PlayerLoopCallbacks& callbacks, const uint8_t* order, size_t count)
{
    for (size_t i = 0; i < count; ++i)
    {
        const PlayerLoopFunction function = callbacks.entries[order[i]];
        if (function != nullptr)
            function();
    }
}

bool StepTimeManager(void*)
{
    TimeManager* timeManager = GetTimeManagerIfExists();
    return timeManager != nullptr && timeManager->StepFixedTime();
}
} // namespace playerloop_detail

using namespace playerloop_detail;

void PlayerLoopCallbacks::Clear()
{
    for (PlayerLoopFunction& entry : entries)
        entry = nullptr;
}

PlayerLoopCallbacks& GetPlayerLoopCallbacks() { return s_Callbacks; }

const char* GetPlayerLoopEntryName(int32_t entry)
{
    return entry >= 0 && entry < kPlayerLoopEntryCount ? kEntryNames[entry] : "";
}

PlayerLoopOrder GetPlayerLoopEarlyOrder() { return { kEarlyOrder, static_cast<int32_t>(sizeof(kEarlyOrder)) }; }
PlayerLoopOrder GetPlayerLoopFixedOrder() { return { kFixedOrder, static_cast<int32_t>(sizeof(kFixedOrder)) }; }
PlayerLoopOrder GetPlayerLoopLateOrder() { return { kLateOrder, static_cast<int32_t>(sizeof(kLateOrder)) }; }

void RunPlayerLoopFrame(const PlayerLoopCallbacks& callbacks, PlayerLoopFixedStepFunction stepFixed, void* userData)
{
    if (s_Running)
    {
        LogMessage("An abnormal situation has occurred: the PlayerLoop internal function has been called recursively. "
                   "Please contact Customer Support with a sample project so that we can reproduce the problem and "
                   "troubleshoot it.",
                   0, "", __LINE__, kLogModeError);
        return;
    }
    RunningScope running;
    s_WorldPlayingThisFrame = s_WorldPlaying != nullptr ? s_WorldPlaying() : IsWorldPlaying();

    CallInOrder(callbacks, kEarlyOrder, sizeof(kEarlyOrder));
    if (stepFixed != nullptr)
        while (stepFixed(userData))
            CallInOrder(callbacks, kFixedOrder, sizeof(kFixedOrder));
    CallInOrder(callbacks, kLateOrder, sizeof(kLateOrder));
}

void PlayerLoop() { RunPlayerLoopFrame(s_Callbacks, &StepTimeManager, nullptr); }

bool IsPlayerLoopRunning() { return s_Running; }
bool IsWorldPlayingThisFrame() { return s_WorldPlayingThisFrame; }
void SetIsWorldPlayingThisFrame(bool playing) { s_WorldPlayingThisFrame = playing; }
bool IsRenderingFrame() { return s_RenderingFrame; }
void SetIsRenderingFrame(bool rendering) { s_RenderingFrame = rendering; }
bool IsPresentRequested() { return s_PresentRequested; }
void SetPresentRequested(bool requested) { s_PresentRequested = requested; }
bool IsFramePendingPresent() { return s_FramePendingPresent; }
void SetFramePendingPresent(bool pending) { s_FramePendingPresent = pending; }
void SetWorldPlayingFunction(WorldPlayingFunction function) { s_WorldPlaying = function; }
