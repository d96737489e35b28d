// VideoPlayer (namespace OrvexEngine.Video) from the script side: the engine's video player
// component reports its events through seven static entry points, each running one callback list
// of the player's handle. The player is otherwise driven from native code. Main thread.
#pragma once

#include "ScriptApi/Core/Component.h"

#include <cstdint>

namespace OrvexEngine
{
struct VideoPlayer : Behaviour
{
    // (source) -> nothing: prepare completed, loop point reached, started, frame dropped, seek
    // completed.
    struct EventCallback : ScriptDelegate
    {
        static ScriptClass* GetScriptClass();
        void Invoke(VideoPlayer* source);
    };
    // (source, message) -> nothing.
    struct ErrorCallback : ScriptDelegate
    {
        static ScriptClass* GetScriptClass();
        void Invoke(VideoPlayer* source, ScriptString* message);
    };
    // (source, frame index) -> nothing.
    struct FrameReadyCallback : ScriptDelegate
    {
        static ScriptClass* GetScriptClass();
        void Invoke(VideoPlayer* source, int64_t frame);
    };

    // Each list is a chain replaced whole on every change, so a running invocation keeps the chain
    // it began with; earlier-added callbacks run first.
    ScriptRef<EventCallback> prepareCompleted;
    ScriptRef<EventCallback> loopPointReached;
    ScriptRef<EventCallback> started;
    ScriptRef<EventCallback> frameDropped;
    ScriptRef<ErrorCallback> errorReceived;
    ScriptRef<EventCallback> seekCompleted;
    ScriptRef<FrameReadyCallback> frameReady;

    void add_prepareCompleted(EventCallback* callback);
    void remove_prepareCompleted(EventCallback* callback);
    void add_loopPointReached(EventCallback* callback);
    void remove_loopPointReached(EventCallback* callback);
    void add_started(EventCallback* callback);
    void remove_started(EventCallback* callback);
    void add_frameDropped(EventCallback* callback);
    void remove_frameDropped(EventCallback* callback);
    void add_errorReceived(ErrorCallback* callback);
    void remove_errorReceived(ErrorCallback* callback);
    void add_seekCompleted(EventCallback* callback);
    void remove_seekCompleted(EventCallback* callback);
    void add_frameReady(FrameReadyCallback* callback);
    void remove_frameReady(FrameReadyCallback* callback);

    // The engine's entry points, with the player's own handle as source. A null source raises
    // NullReferenceException before any callback runs; a callback that raises ends the list and
    // its error reaches the engine's call.
    static void InvokePrepareCompletedCallback_Internal(VideoPlayer* source);
    static void InvokeFrameReadyCallback_Internal(VideoPlayer* source, int64_t frameIdx);
    static void InvokeLoopPointReachedCallback_Internal(VideoPlayer* source);
    static void InvokeStartedCallback_Internal(VideoPlayer* source);
    static void InvokeFrameDroppedCallback_Internal(VideoPlayer* source);
    static void InvokeErrorReceivedCallback_Internal(VideoPlayer* source, ScriptString* errorStr);
    static void InvokeSeekCompletedCallback_Internal(VideoPlayer* source);
};

void RegisterVideoPlayerClasses(ScriptImage* engineImage);
} // namespace OrvexEngine
