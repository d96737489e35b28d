/*
 * Fills the player-loop table with the steps of a frame and registers the object classes they work
 * with. Most steps test the state of the frame, such as whether the world is playing or a frame is
 * being rendered, and then forward to a manager or to a function in the shared services. Absent
 * managers and unset services are skipped, so the loop can run with only some modules present.
 * Rendering and presenting steps communicate through the pending-present flag, and two input steps
 * through a latch.
 */
#include "Runtime/PlayerLoop/CorePlayerLoop.h"

#include "Runtime/Core/CommandLine.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/PlayerLoop/Behaviour.h"
#include "Runtime/PlayerLoop/DelayedCallManager.h"
#include "Runtime/PlayerLoop/InputEvents.h"
#include "Runtime/PlayerLoop/InputManager.h"
#include "Runtime/PlayerLoop/ModuleInterfaces.h"
#include "Runtime/PlayerLoop/PlayerLoop.h"
#include "Runtime/PlayerLoop/TimeManager.h"

namespace coreplayerloop_detail
{
// Steps read this when they run, not when they are registered, so services may be set before or
// after RegisterCorePlayerLoopCallbacks.
PlayerLoopServices s_Services;
// Written by InputResetLatch and read by InputResetOnRequest; it carries the state of the request
// from one step to the other.
bool s_ResetRequestedAtLatch = false;

// With no query set, every frame counts as valid.
bool FrameValid() { return s_Services.isFrameValid == nullptr || s_Services.isFrameValid(); }
bool RenderingOn() { return IsRenderingOnValidDevice(); }
// Args is deduced from both the function and the arguments, so their types must match exactly;
// callers cast to int32_t for that.
template<class... Args>
void Call(void (*function)(Args...), Args... arguments)
{
    if (function != nullptr)
        function(arguments...);
}
// The pending flag is cleared even when no present service is set, so the same frame is not
// presented again.
void Present()
{
    Call(s_Services.presentFrame);
    SetFramePendingPresent(false);
}
void RunDelayedCalls(int32_t mode)
{
    if (DelayedCallManager* calls = GetDelayedCallManagerIfExists())
        calls->Update(mode);
}
// The manager getters return null outside the lifetime of Behaviour's class initialisation, which
// makes the script steps do nothing then.
void UpdateBehaviours(BaseBehaviourManager* manager)
{
    if (manager != nullptr)
        manager->Update();
}
void UpdateGameManager(int32_t slot)
{
    // The cast is unchecked: the slot passed in must hold a GameManager or be empty.
    if (GameManager* manager = static_cast<GameManager*>(GetGameManager(slot)))
        manager->ManagerUpdate();
}
// Gives a slot a callable entry that has no work to do.
void RegisteredEmptyStep() {}

void TimeUpdate()
{
    // Time stands still only when the hook refuses both questions; the camera preparation below is
    // then skipped too. Without a hook the step runs in full.
    if (OptionalFrameHook* hook = GetOptionalFrameHook())
        if (!hook->ShouldContinueFrame() && !hook->ShouldRunTimeUpdateAnyway())
            return;
    if (s_Services.anyCameraRequestsTextureBit4 != nullptr && s_Services.anyCameraRequestsTextureBit4())
    {
        Call(s_Services.countFrameStatistic);
        Call(s_Services.prepareCamerasForFrame);
    }
    if (TimeManager* time = GetTimeManagerIfExists())
        time->Update();
}
void AsyncUploadSettingsUpdate()
{
    // Both functions are needed, since the values read are handed straight back to the setter,
    // with 0 as its third argument.
    if (s_Services.getAsyncUploadSettings == nullptr || s_Services.setAsyncUploadSettings == nullptr)
        return;
    int32_t timeSlice = 0;
    int32_t bufferSize = 0;
    s_Services.getAsyncUploadSettings(&timeSlice, &bufferSize);
    s_Services.setAsyncUploadSettings(timeSlice, bufferSize, 0);
}
void CursorInsideScreenUpdate()
{
    InputManager* input = GetInputManagerIfExists();
    if (IsBatchmode() || input == nullptr || s_Services.setCursorInsideScreen == nullptr || s_Services.screenWidth == nullptr ||
        s_Services.screenHeight == nullptr)
        return;
    const float x = input->GetPointerPositionX();
    const float y = input->GetPointerPositionY();
    // Both edges count as inside: on a screen 800 wide, x = 0 and x = 800 pass, while -1 and 801
    // do not.
    s_Services.setCursorInsideScreen(x >= 0.0f && y >= 0.0f && x <= static_cast<float>(s_Services.screenWidth()) &&
                                     y <= static_cast<float>(s_Services.screenHeight()));
}
void GraphicsFrameValidation()
{
    // RenderFrame leaves a frame pending; if the frame state is no longer valid here, that frame
    // is presented now and the flag cleared. Batch mode never presents from this step.
    if (!IsBatchmode() && !FrameValid() && IsFramePendingPresent())
        Present();
}
void ResetGraphicsFrameStats()
{
    // ResetGraphicsFrameStatsAfterFrame tests the opposite condition, so as long as validity does
    // not change between the two steps, just one of them resets the statistics.
    if (!FrameValid())
        Call(s_Services.resetFrameStats);
}
void RenderNodeStateUpdate()
{
    if (RenderingOn())
        Call(s_Services.updateRenderNodeStates);
}
void TempRenderTextureCleanup()
{
    // The hook below runs even when this service is unset.
    Call(s_Services.ageTempRenderTextures, static_cast<int32_t>(15));
    GetPlayerLoopCallbacks().CallHook(kPlayerLoopTextRenderingHook);
}
void InputUpdate()
{
    // Input advances only while the world plays, but InputEndFrame has no such test and still
    // closes the frame.
    if (InputManager* input = GetInputManagerIfExists(); input != nullptr && IsWorldPlayingThisFrame())
        input->Update();
}
// Unlike the fixed-update calls below, these also run while the world is not playing.
void DelayedCallsBeforeFixedUpdate() { RunDelayedCalls(kDelayedCallBeforeFixed); }
void ScriptFixedUpdate()
{
    if (IsWorldPlayingThisFrame())
        UpdateBehaviours(GetFixedBehaviourManager());
}
void DelayedCallsFixedUpdate()
{
    if (IsWorldPlayingThisFrame())
        RunDelayedCalls(kDelayedCallFixedUpdate);
}
// Records whether a reset was already requested at this point, so that InputResetOnRequest can
// tell an older request from one made later. Without an input manager the latch is false.
void InputResetLatch()
{
    const InputManager* input = GetInputManagerIfExists();
    s_ResetRequestedAtLatch = input != nullptr && input->GetResetRequested();
}
void ScriptFrameHook()
{
    if (IsWorldPlayingThisFrame())
        Call(s_Services.scriptFrameHook);
}
void ScriptUpdate()
{
    if (IsWorldPlayingThisFrame())
        UpdateBehaviours(GetBehaviourManager());
}
void DelayedCallsAfterUpdate() { RunDelayedCalls(kDelayedCallAfterUpdate); }
void NetworkManagerUpdate()
{
    if (IsWorldPlayingThisFrame())
        UpdateGameManager(kNetworkManagerSlot);
}
void MasterServerUpdate()
{
    if (IsWorldPlayingThisFrame())
        UpdateGameManager(kMasterServerInterfaceSlot);
}
// No test for a playing world here, unlike Update and FixedUpdate: late updates run whenever the
// slot does.
void ScriptLateUpdate() { UpdateBehaviours(GetLateBehaviourManager()); }
void VRLateUpdateHook() { GetPlayerLoopCallbacks().CallIndexedHook(kPlayerLoopVRLateUpdateRenderHook, 0); }
void CanvasPreRenderHooks()
{
    GetPlayerLoopCallbacks().CallHook(kPlayerLoopCanvasPreRenderHookFirst);
    GetPlayerLoopCallbacks().CallHook(kPlayerLoopCanvasPreRenderHookSecond);
}
void RenderTargetsFrameUpdate()
{
    if (RenderingOn())
        Call(s_Services.renderTargetsFrameUpdate);
}
void CanvasRenderHooks()
{
    GetPlayerLoopCallbacks().CallHook(kPlayerLoopCanvasRenderHookFirst);
    GetPlayerLoopCallbacks().CallHook(kPlayerLoopCanvasRenderHookSecond);
}
void RenderFrame()
{
    // BatchModeRenderUpdate tests the opposite batch-mode state, so a rendered frame goes through
    // one of the two steps and not both.
    if (!IsRenderingFrame() || IsBatchmode())
        return;
    Call(s_Services.renderFrame);
    // Set even when no render service exists; GraphicsFrameValidation and Present rely on this
    // flag to know that a frame is waiting.
    SetFramePendingPresent(true);
}
void BatchModeRenderUpdate()
{
    if (IsRenderingFrame() && IsBatchmode())
        Call(s_Services.batchModeRender);
}
void DelayedCallsEndOfFrame()
{
    if (!IsRenderingFrame())
        return;
    // Delayed calls come before the VR hook, so the hook sees whatever they changed.
    RunDelayedCalls(kDelayedCallEndOfFrame);
    GetPlayerLoopCallbacks().CallHook(kPlayerLoopVREndOfFrameRenderHook);
}
void CaptureScreenshot()
{
    if (IsRenderingFrame())
        Call(s_Services.captureScreenshot);
}
void EndFrameAndPresent()
{
    if (!IsRenderingFrame() || IsBatchmode())
        return;
    // The service is called for an invalid frame too and learns of it from the argument: 1 for
    // valid, 0 for invalid.
    Call(s_Services.endFrameAndPresent, static_cast<int32_t>(FrameValid() ? 1 : 0));
}
void RenderManagerEndFrame() { Call(s_Services.renderManagerEndFrame); }
void VRPostPresent()
{
    if (IsRenderingFrame())
        GetPlayerLoopCallbacks().CallHook(kPlayerLoopVRPresentHook);
}
void ScreenManagerEndFrame()
{
    // The service both applies a waiting size and reports whether it did. After a change the
    // pending frame is dropped and a new present requested; otherwise both flags stay as they are.
    if (s_Services.applyPendingScreenSize != nullptr && s_Services.applyPendingScreenSize())
    {
        SetFramePendingPresent(false);
        SetPresentRequested(true);
    }
}
void InputEndFrame()
{
    if (InputManager* input = GetInputManagerIfExists())
        input->EndFrame();
}
void ClearInputEventQueue() { GetGUIEventQueue().Clear(); }
void InputResetOnRequest()
{
    InputManager* input = GetInputManagerIfExists();
    // Only a request made after the latch step is acted on. If the latch read false and a script
    // then asks for a reset, the axes are reset here; if the latch already read true, this step
    // leaves them alone.
    if (input != nullptr && input->GetResetRequested() && !s_ResetRequestedAtLatch)
        input->ResetInputAxes();
}
void MemoryFrameMaintenance() { GetMemoryManager().FrameMaintenance(false); }
void ResetGraphicsFrameStatsAfterFrame()
{
    if (FrameValid())
        Call(s_Services.resetFrameStats);
}
} // namespace coreplayerloop_detail

using namespace coreplayerloop_detail;

// Both conditions must hold, but an unset device query counts as a valid device, so the answer
// then depends on IsRenderingFrame alone.
bool IsRenderingOnValidDevice()
{
    const PlayerLoopServices& services = coreplayerloop_detail::s_Services;
    return IsRenderingFrame() && (services.isDeviceStateValid == nullptr || services.isDeviceStateValid());
}

// Replaces the whole set: a function left null in the argument is switched off, even if it was set
// before.
void SetPlayerLoopServices(const PlayerLoopServices& services) { s_Services = services; }
const PlayerLoopServices& GetPlayerLoopServices() { return s_Services; }

void RegisterCorePlayerLoopCallbacks()
{
    // Each entry is placed by its slot index, so the order of these assignments has no effect, and
    // registering again writes the same steps.
    PlayerLoopCallbacks& table = GetPlayerLoopCallbacks();
    table[kPlayerLoopTimeUpdate] = &TimeUpdate;
    table[kPlayerLoopAsyncUploadSettingsUpdate] = &AsyncUploadSettingsUpdate;
    table[kPlayerLoopSlot7] = &RegisteredEmptyStep;
    // The lambdas here capture nothing and look up s_Services on each call, so a service replaced
    // later takes effect without registering again.
    table[kPlayerLoopExecuteMainThreadJobs] = []() { Call(s_Services.executeMainThreadJobs); };
    table[kPlayerLoopCursorInsideScreenUpdate] = &CursorInsideScreenUpdate;
    table[kPlayerLoopSlot15] = &RegisteredEmptyStep;
    table[kPlayerLoopGraphicsFrameValidation] = &GraphicsFrameValidation;
    table[kPlayerLoopResetGraphicsFrameStats] = &ResetGraphicsFrameStats;
    table[kPlayerLoopPlatformQueueUpdate] = []() { Call(s_Services.platformQueueUpdate); };
    table[kPlayerLoopPreloadManagerUpdate] = []() { Call(s_Services.preloadManagerUpdate); };
    table[kPlayerLoopRenderNodeStateUpdate] = &RenderNodeStateUpdate;
    table[kPlayerLoopTempRenderTextureCleanup] = &TempRenderTextureCleanup;
    table[kPlayerLoopInputUpdate] = &InputUpdate;
    table[kPlayerLoopDelayedCallsBeforeFixedUpdate] = &DelayedCallsBeforeFixedUpdate;
    table[kPlayerLoopPlatformPendingEvents] = []() { Call(s_Services.platformPendingEvents); };
    table[kPlayerLoopSlot34] = &RegisteredEmptyStep;
    table[kPlayerLoopScriptFixedUpdate] = &ScriptFixedUpdate;
    table[kPlayerLoopDelayedCallsFixedUpdate] = &DelayedCallsFixedUpdate;
    table[kPlayerLoopInputResetLatch] = &InputResetLatch;
    table[kPlayerLoopScriptFrameHook] = &ScriptFrameHook;
    table[kPlayerLoopScriptUpdate] = &ScriptUpdate;
    table[kPlayerLoopDelayedCallsAfterUpdate] = &DelayedCallsAfterUpdate;
    table[kPlayerLoopNetworkManagerUpdate] = &NetworkManagerUpdate;
    table[kPlayerLoopMasterServerUpdate] = &MasterServerUpdate;
    table[kPlayerLoopScriptLateUpdate] = &ScriptLateUpdate;
    table[kPlayerLoopVRLateUpdateHook] = &VRLateUpdateHook;
    table[kPlayerLoopCanvasPreRenderHooks] = &CanvasPreRenderHooks;
    // The second placement runs the very same step as slot 58.
    table[kPlayerLoopDelayedCallsAfterLateUpdate] = &DelayedCallsAfterUpdate;
    table[kPlayerLoopProceduralMaterialUpdate] = []() { Call(s_Services.proceduralMaterialUpdate); };
    table[kPlayerLoopRenderTargetsFrameUpdate] = &RenderTargetsFrameUpdate;
    table[kPlayerLoopRenderManagerUpdate] = []() { Call(s_Services.renderManagerUpdate); };
    table[kPlayerLoopDeliverNativeSendMessages] = []() { Call(s_Services.deliverNativeSendMessages); };
    table[kPlayerLoopCanvasRenderHooks] = &CanvasRenderHooks;
    table[kPlayerLoopRenderFrame] = &RenderFrame;
    table[kPlayerLoopBatchModeRenderUpdate] = &BatchModeRenderUpdate;
    table[kPlayerLoopDelayedCallsEndOfFrame] = &DelayedCallsEndOfFrame;
    table[kPlayerLoopCaptureScreenshot] = &CaptureScreenshot;
    table[kPlayerLoopPresentFrame] = &EndFrameAndPresent;
    table[kPlayerLoopRenderManagerEndFrame] = &RenderManagerEndFrame;
    table[kPlayerLoopScreenManagerEndFrame] = &ScreenManagerEndFrame;
    table[kPlayerLoopInputEndFrame] = &InputEndFrame;
    table[kPlayerLoopClearInputEventQueue] = &ClearInputEventQueue;
    table[kPlayerLoopMaterialsEndFrame] = []() { Call(s_Services.materialsEndFrame); };
    table[kPlayerLoopInputResetOnRequest] = &InputResetOnRequest;
    table[kPlayerLoopMemoryFrameMaintenance] = &MemoryFrameMaintenance;
    table[kPlayerLoopReleaseQueuedScriptHandles] = []() { Call(s_Services.releaseQueuedScriptHandle); };
    table[kPlayerLoopResetGraphicsFrameStatsAfterFrame] = &ResetGraphicsFrameStatsAfterFrame;
    table[kPlayerLoopVRPostPresent] = &VRPostPresent;
}

void RegisterPlayerLoopClasses()
{
    // Behaviour has pure virtual operations and cannot be created itself, hence isAbstract. Its
    // two hooks make and destroy the update managers that the script steps fetch.
    RegisterObjectClass<Behaviour>("Behaviour", Behaviour::kClassID,
                                   ObjectClassOptions{ .isAbstract = true, .initializeClass = &Behaviour::InitializeClass,
                                                       .cleanupClass = &Behaviour::CleanupClass });
    RegisterObjectClass<TimeManager>("TimeManager", TimeManager::kClassID);
    RegisterObjectClass<DelayedCallManager>("DelayedCallManager", DelayedCallManager::kClassID);
    // InputManager also has class-wide set-up and clean-up, so it passes hooks; the two classes
    // above register without options.
    RegisterObjectClass<InputManager>("InputManager", InputManager::kClassID,
                                      ObjectClassOptions{ .initializeClass = &InputManager::InitializeClass,
                                                          .cleanupClass = &InputManager::CleanupClass });
}
