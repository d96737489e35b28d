/*
 * Keeps the callback lists of a script-side video player and runs them when the engine reports an
 * event. Subscribing and unsubscribing replace a list with a newly combined chain; an entry point
 * checks its source, picks the matching list and invokes it through the typed delegate wrappers.
 * RegisterVideoPlayerClasses has to run before callbacks are created, because it fills the
 * delegate classes that GetScriptClass returns, and it publishes the entry points under the names
 * by which the engine finds them.
 */
#include "ScriptApi/Platform/VideoPlayer.h"

#include "ScriptApi/Core/ScriptBinding.h"

namespace OrvexEngine
{
namespace videoplayer_detail
{
const char kVideoNamespace[] = "OrvexEngine.Video";

// Null until RegisterVideoPlayerClasses fills them; creating a delegate from GetScriptClass before
// that has no class to work with.
ScriptClass* s_EventCallback = nullptr;
ScriptClass* s_ErrorCallback = nullptr;
ScriptClass* s_FrameReadyCallback = nullptr;

// Combining builds a chain from the current list and the new callback, then stores it in place of
// the old one. The list may still be null, as it is before the first subscription.
template<class D>
void AddTo(ScriptRef<D>& list, D* callback)
{
    ScriptRef<ScriptDelegate> chain = ScriptDelegateCombine(list.Get(), callback);
    // The cast holds because the parameter types allow only callbacks of type D into the list, so
    // the combined chain is a D as well.
    list = ScriptRef<D>(static_cast<D*>(chain.Get()));
}

// Takes out a callback that equals the given one, so a fresh delegate with the same target and
// method is enough to unsubscribe. A null chain as result simply leaves the list empty.
template<class D>
void RemoveFrom(ScriptRef<D>& list, D* callback)
{
    ScriptRef<ScriptDelegate> chain = ScriptDelegateRemove(list.Get(), callback);
    list = ScriptRef<D>(static_cast<D*>(chain.Get()));
}

// Turns the engine's pointer into a reference, raising on null. The entry points call it while
// forming the argument for InvokeList, so the check comes before a list member is read.
VideoPlayer& Source(VideoPlayer* source)
{
    if (source == nullptr)
        ScriptRaiseNullReference();
    return *source;
}

// The chain as it was when the event arrived: a callback changing the list affects the next event.
template<class D, class... A>
void InvokeList(const ScriptRef<D>& list, A... args)
{
    // The copy also holds its own reference, so a callback that unsubscribes itself cannot free
    // the chain while it is running. An empty list is skipped, which makes an event without
    // subscribers a quiet no-op.
    if (ScriptRef<D> chain = list)
        chain->Invoke(args...);
}
} // namespace videoplayer_detail

using namespace videoplayer_detail;

ScriptClass* VideoPlayer::EventCallback::GetScriptClass() { return s_EventCallback; }
ScriptClass* VideoPlayer::ErrorCallback::GetScriptClass() { return s_ErrorCallback; }
ScriptClass* VideoPlayer::FrameReadyCallback::GetScriptClass() { return s_FrameReadyCallback; }

void VideoPlayer::EventCallback::Invoke(VideoPlayer* source)
{
    // Object arguments go into the array as the pointers themselves, in the order of the
    // delegate's parameters.
    void* args[] = { source };
    ScriptDelegateInvoke(this, args);
}

void VideoPlayer::ErrorCallback::Invoke(VideoPlayer* source, ScriptString* message)
{
    void* args[] = { source, message };
    ScriptDelegateInvoke(this, args);
}

void VideoPlayer::FrameReadyCallback::Invoke(VideoPlayer* source, int64_t frame)
{
    // A value type is passed by address, unlike the source object beside it. The parameter is a
    // local copy that lives until the invocation returns, so the address stays valid.
    void* args[] = { source, &frame };
    ScriptDelegateInvoke(this, args);
}

// The add and remove pairs differ only in the list they name. Each pair must use the same member
// as the matching Invoke..._Internal function, or subscribers would hear the wrong event.
void VideoPlayer::add_prepareCompleted(EventCallback* callback) { AddTo(prepareCompleted, callback); }
void VideoPlayer::remove_prepareCompleted(EventCallback* callback) { RemoveFrom(prepareCompleted, callback); }
void VideoPlayer::add_loopPointReached(EventCallback* callback) { AddTo(loopPointReached, callback); }
void VideoPlayer::remove_loopPointReached(EventCallback* callback) { RemoveFrom(loopPointReached, callback); }
void VideoPlayer::add_started(EventCallback* callback) { AddTo(started, callback); }
void VideoPlayer::remove_started(EventCallback* callback) { RemoveFrom(started, callback); }
void VideoPlayer::add_frameDropped(EventCallback* callback) { AddTo(frameDropped, callback); }
void VideoPlayer::remove_frameDropped(EventCallback* callback) { RemoveFrom(frameDropped, callback); }
void VideoPlayer::add_errorReceived(ErrorCallback* callback) { AddTo(errorReceived, callback); }
void VideoPlayer::remove_errorReceived(ErrorCallback* callback) { RemoveFrom(errorReceived, callback); }
void VideoPlayer::add_seekCompleted(EventCallback* callback) { AddTo(seekCompleted, callback); }
void VideoPlayer::remove_seekCompleted(EventCallback* callback) { RemoveFrom(seekCompleted, callback); }
void VideoPlayer::add_frameReady(FrameReadyCallback* callback) { AddTo(frameReady, callback); }
void VideoPlayer::remove_frameReady(FrameReadyCallback* callback) { RemoveFrom(frameReady, callback); }

void VideoPlayer::InvokePrepareCompletedCallback_Internal(VideoPlayer* source) { InvokeList(Source(source).prepareCompleted, source); }
void VideoPlayer::InvokeFrameReadyCallback_Internal(VideoPlayer* source, int64_t frameIdx)
{
    // The source is used twice: to find the list and as the first argument each callback receives.
    InvokeList(Source(source).frameReady, source, frameIdx);
}
void VideoPlayer::InvokeLoopPointReachedCallback_Internal(VideoPlayer* source) { InvokeList(Source(source).loopPointReached, source); }
void VideoPlayer::InvokeStartedCallback_Internal(VideoPlayer* source) { InvokeList(Source(source).started, source); }
void VideoPlayer::InvokeFrameDroppedCallback_Internal(VideoPlayer* source) { InvokeList(Source(source).frameDropped, source); }
void VideoPlayer::InvokeErrorReceivedCallback_Internal(VideoPlayer* source, ScriptString* errorStr)
{
    InvokeList(Source(source).errorReceived, source, errorStr);
}
void VideoPlayer::InvokeSeekCompletedCallback_Internal(VideoPlayer* source) { InvokeList(Source(source).seekCompleted, source); }

void RegisterVideoPlayerClasses(ScriptImage* image)
{
    const ScriptCorlibClasses& c = ScriptGetCorlibClasses();
    // The player class comes first because its type is the first parameter of the three delegate
    // signatures below.
    ScriptClass* player = RegisterScriptClassOf<VideoPlayer>(image, kVideoNamespace, "VideoPlayer", ScriptClassOf<Behaviour>());
    player->typeFlags |= kScriptTypeAttrSealed;
    const ScriptType self = ScriptTypeOf(player), voidType = ScriptTypeOf(c.voidClass);
    s_EventCallback = ScriptRegisterDelegateType(image, kVideoNamespace, "VideoPlayerEventCallback", { self }, voidType);
    s_ErrorCallback = ScriptRegisterDelegateType(image, kVideoNamespace, "VideoPlayerErrorCallback", { self, ScriptTypeOf(c.string) }, voidType);
    s_FrameReadyCallback = ScriptRegisterDelegateType(image, kVideoNamespace, "VideoPlayerFrameReadyCallback", { self, ScriptTypeOf(c.int64) }, voidType);
    // The same class is kept in two places, the static behind GetScriptClass and the slot of the
    // template, and both must agree. They are filled before the add and remove methods that take
    // these delegates are registered.
    ScriptClassSlot<VideoPlayer::EventCallback>::klass = s_EventCallback;
    ScriptClassSlot<VideoPlayer::ErrorCallback>::klass = s_ErrorCallback;
    ScriptClassSlot<VideoPlayer::FrameReadyCallback>::klass = s_FrameReadyCallback;

    EnsureScriptMethod<&VideoPlayer::add_prepareCompleted>(player, "add_prepareCompleted", 1);
    EnsureScriptMethod<&VideoPlayer::remove_prepareCompleted>(player, "remove_prepareCompleted", 1);
    EnsureScriptMethod<&VideoPlayer::add_loopPointReached>(player, "add_loopPointReached", 1);
    EnsureScriptMethod<&VideoPlayer::remove_loopPointReached>(player, "remove_loopPointReached", 1);
    EnsureScriptMethod<&VideoPlayer::add_started>(player, "add_started", 1);
    EnsureScriptMethod<&VideoPlayer::remove_started>(player, "remove_started", 1);
    EnsureScriptMethod<&VideoPlayer::add_frameDropped>(player, "add_frameDropped", 1);
    EnsureScriptMethod<&VideoPlayer::remove_frameDropped>(player, "remove_frameDropped", 1);
    EnsureScriptMethod<&VideoPlayer::add_errorReceived>(player, "add_errorReceived", 1);
    EnsureScriptMethod<&VideoPlayer::remove_errorReceived>(player, "remove_errorReceived", 1);
    EnsureScriptMethod<&VideoPlayer::add_seekCompleted>(player, "add_seekCompleted", 1);
    EnsureScriptMethod<&VideoPlayer::remove_seekCompleted>(player, "remove_seekCompleted", 1);
    EnsureScriptMethod<&VideoPlayer::add_frameReady>(player, "add_frameReady", 1);
    EnsureScriptMethod<&VideoPlayer::remove_frameReady>(player, "remove_frameReady", 1);

    // The strings are a contract with the engine, which looks the entry points up by name. The
    // number is the count of script arguments: 1 for the source alone, 2 where a frame index or
    // message follows.
    EnsureScriptMethod<&VideoPlayer::InvokePrepareCompletedCallback_Internal>(player, "InvokePrepareCompletedCallback_Internal", 1);
    EnsureScriptMethod<&VideoPlayer::InvokeFrameReadyCallback_Internal>(player, "InvokeFrameReadyCallback_Internal", 2);
    EnsureScriptMethod<&VideoPlayer::InvokeLoopPointReachedCallback_Internal>(player, "InvokeLoopPointReachedCallback_Internal", 1);
    EnsureScriptMethod<&VideoPlayer::InvokeStartedCallback_Internal>(player, "InvokeStartedCallback_Internal", 1);
    EnsureScriptMethod<&VideoPlayer::InvokeFrameDroppedCallback_Internal>(player, "InvokeFrameDroppedCallback_Internal", 1);
    EnsureScriptMethod<&VideoPlayer::InvokeErrorReceivedCallback_Internal>(player, "InvokeErrorReceivedCallback_Internal", 2);
    EnsureScriptMethod<&VideoPlayer::InvokeSeekCompletedCallback_Internal>(player, "InvokeSeekCompletedCallback_Internal", 1);
}
} // namespace OrvexEngine
