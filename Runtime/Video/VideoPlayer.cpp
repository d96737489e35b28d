#include "Runtime/Video/VideoPlayer.h"

#include "Runtime/Mono/ScriptingBridge.h"
#include "Runtime/Mono/ScriptingClassTables.h"

namespace video
{
ORVEX_DEFINE_OBJECT_CLASS(VideoPlayer)
}

using video::VideoPlayer;

namespace videoplayer_detail
{
// The script entry points, looked up together when the first event is raised and again with
// every script domain. The frame-dropped entry point is looked up too; nothing raises it.
struct VideoPlayerScriptCallbacks
{
    ScriptMethod* started = nullptr;
    ScriptMethod* prepareCompleted = nullptr;
    ScriptMethod* loopPointReached = nullptr;
    ScriptMethod* seekCompleted = nullptr;
    ScriptMethod* frameReady = nullptr;
    ScriptMethod* errorReceived = nullptr;
    ScriptMethod* frameDropped = nullptr;
    bool built = false;
};
VideoPlayerScriptCallbacks s_Callbacks;

ScriptMethod* Find(const char* method) { return FindRequiredScriptingMethod("OrvexEngine.dll", "OrvexEngine.Video", "VideoPlayer", method); }

void Build()
{
    s_Callbacks.started = Find("InvokeStartedCallback_Internal");
    s_Callbacks.prepareCompleted = Find("InvokePrepareCompletedCallback_Internal");
    s_Callbacks.loopPointReached = Find("InvokeLoopPointReachedCallback_Internal");
    s_Callbacks.seekCompleted = Find("InvokeSeekCompletedCallback_Internal");
    s_Callbacks.frameReady = Find("InvokeFrameReadyCallback_Internal");
    s_Callbacks.errorReceived = Find("InvokeErrorReceivedCallback_Internal");
    s_Callbacks.frameDropped = Find("InvokeFrameDroppedCallback_Internal");
    s_Callbacks.built = true;
}

void Clear() { s_Callbacks = VideoPlayerScriptCallbacks(); }

const VideoPlayerScriptCallbacks& Callbacks()
{
    if (!s_Callbacks.built)
    {
        RegisterScriptingClassCallbacks(&Build, &Clear);
        Build();
    }
    return s_Callbacks;
}

// Calls the entry point with the player's script object first; `more` adds the other arguments.
template<class More>
void Raise(VideoPlayer& player, ScriptMethod* VideoPlayerScriptCallbacks::*entry, More more)
{
    ScriptMethod* method = Callbacks().*entry;
    if (method == nullptr)
        return;
    ScriptObject* source = GetOrCreateScriptingWrapper(&player);
    if (source == nullptr)
        return;
    ScriptMethodCall call(method);
    call.AddObject(source);
    more(call);
    call.SetInstanceID(player.GetInstanceID());
    call.SetLogException(true);
    call.Invoke();
}

void NoMore(ScriptMethodCall&) {}
} // namespace videoplayer_detail

using namespace videoplayer_detail;

void VideoPlayer::RaiseStarted() { Raise(*this, &VideoPlayerScriptCallbacks::started, NoMore); }
void VideoPlayer::RaisePrepareCompleted() { Raise(*this, &VideoPlayerScriptCallbacks::prepareCompleted, NoMore); }
void VideoPlayer::RaiseLoopPointReached() { Raise(*this, &VideoPlayerScriptCallbacks::loopPointReached, NoMore); }
void VideoPlayer::RaiseSeekCompleted() { Raise(*this, &VideoPlayerScriptCallbacks::seekCompleted, NoMore); }

void VideoPlayer::RaiseFrameReady(int64_t frameIndex)
{
    if (!m_FrameReadyEventEnabled)
        return;
    Raise(*this, &VideoPlayerScriptCallbacks::frameReady, [frameIndex](ScriptMethodCall& call) { call.AddInt64(frameIndex); });
}

void VideoPlayer::RaiseErrorReceived(const char* message)
{
    Raise(*this, &VideoPlayerScriptCallbacks::errorReceived, [message](ScriptMethodCall& call) { call.AddString(message); });
}

void RegisterVideoPlayerClasses() { RegisterObjectClass<VideoPlayer>("VideoPlayer", VideoPlayer::kClassID); }
