// The video player's entry points as the engine calls them: found by name, each running one
// callback list of the player handle it passes.
#include "ScriptApi/Platform/VideoPlayer.h"

#include "Runtime/Mono/ScriptingBridge.h"
#include "Runtime/Objects/AddComponent.h"
#include "Runtime/Video/VideoPlayer.h"
#include "ScriptApi/Core/ScriptBinding.h"
#include "ScriptApi/Testing/ScriptApiTestSupport.h"

#include <functional>
#include <string>
#include <vector>

namespace videoplayertests
{
ORVEX_TEST_CLASS_REGISTRATION(RegisterVideoPlayerClasses);

using namespace scriptapitest;
namespace api = OrvexEngine;

// A behaviour of the game listening to a player: what each method received.
struct VideoListenerObject : ScriptObject
{
    // Borrowed from the VideoScope and shared by both listeners, so the order of entries shows the
    // order of calls across them.
    std::vector<std::string>* log;
    const char* label;
    // When set, the listener raises after it has logged.
    bool fail;
    void Say(const std::string& what, api::VideoPlayer* source)
    {
        // The address is cut to its last five digits to keep entries short: a player at 1234567
        // makes the first listener write "first event @34567". VideoScope::At uses the same
        // formula, and the comparisons depend on the two staying alike.
        log->push_back(std::string(label) + " " + what + (source != nullptr ? " @" + std::to_string(reinterpret_cast<uintptr_t>(source) % 100000) : " <null>"));
        // Raising comes after the log entry, so a test can tell a callback that ran and failed
        // from one that was never reached.
        if (fail)
            api::RaiseScriptException(ScriptGetCorlibClasses().invalidOperationException, "listener failed");
    }
    void OnEvent(api::VideoPlayer* source) { Say("event", source); }
    void OnError(api::VideoPlayer* source, ScriptString* message) { Say("error " + Utf8(message), source); }
    void OnFrame(api::VideoPlayer* source, int64_t frame) { Say("frame " + std::to_string(frame), source); }
};

// The methods are registered by name because Callback finds them that way. The class sits in the
// game's own assembly image, apart from the engine's.
ScriptClass* VideoListenerClass()
{
    ScriptClass* k = api::RegisterScriptClassOf<VideoListenerObject>(ScriptRegisterImage("Assembly-CSharp.dll"), "Game", "IntroVideoListener", nullptr);
    api::EnsureScriptMethod<&VideoListenerObject::OnEvent>(k, "OnEvent", 1);
    api::EnsureScriptMethod<&VideoListenerObject::OnError>(k, "OnError", 2);
    api::EnsureScriptMethod<&VideoListenerObject::OnFrame>(k, "OnFrame", 2);
    return k;
}

template<class D>
ScriptRef<D> Callback(VideoListenerObject* listener, const char* method, int arguments)
{
    // The argument count is part of the lookup and must match the registration: 1 for OnEvent, 2
    // for OnError and OnFrame. The listener becomes the delegate's target, so two delegates on one
    // listener and method compare equal.
    ScriptRef<ScriptDelegate> d = ScriptDelegateCreate(D::GetScriptClass(), listener, ScriptClassGetMethod(listener->m_Class, method, arguments));
    return ScriptRef<D>(static_cast<D*>(d.Get()));
}

// The engine's call of the entry point: the error it got back, if any.
std::string EngineCalls(const char* entryPoint, api::VideoPlayer* source, const std::function<void(ScriptMethodCall&)>& more = {})
{
    ScriptMethod* method = FindScriptingMethod(kEngineAssemblyName, "OrvexEngine.Video", "VideoPlayer", entryPoint);
    // A missing entry point comes back as text, so the comparison in the test fails with a
    // readable message and no call is made on a null method.
    if (method == nullptr)
        return std::string("no entry point ") + entryPoint;
    ScriptMethodCall call(method);
    // Arguments are added in parameter order: the source first, then whatever the lambda adds,
    // such as the message or the frame index.
    call.AddObject(source);
    if (more)
        more(call);
    ScriptRef<ScriptException> exception;
    call.Invoke(&exception);
    // An empty string means the call came back without an error; otherwise the result is the full
    // type name of the exception.
    return exception ? ScriptExceptionTypeName(exception.Get()) : std::string();
}

// One player and two listeners, "first" and "second", writing to one log. No native component is
// attached to this player, so its events come only from EngineCalls.
class VideoScope : public ApiScope
{
public:
    VideoScope()
    {
        // The listener class must be registered before the loop below creates objects of it.
        VideoListenerClass();
        player = api::NewScriptObject<api::VideoPlayer>();
        for (const char* label : { "first", "second" })
        {
            ScriptRef<VideoListenerObject> listener = api::NewScriptObject<VideoListenerObject>();
            // Taking the address is fine although log is declared last, since all members are
            // constructed before the constructor body starts.
            listener->log = &log;
            listener->label = label;
            listeners.push_back(listener);
        }
    }
    std::string At(const api::VideoPlayer* p) const { return " @" + std::to_string(reinterpret_cast<uintptr_t>(p) % 100000); }

    ScriptRef<api::VideoPlayer> player;
    std::vector<ScriptRef<VideoListenerObject>> listeners;
    std::vector<std::string> log;
};
} // namespace videoplayertests

using namespace videoplayertests;

// Calls each event entry point with an empty list and then with two callbacks, so both the quiet
// case and the order are checked.
TEST(ScriptApiVideoPlayer, EachEntryPointRunsItsOwnListInTheOrderTheCallbacksWereAdded)
{
    VideoScope host;
    api::VideoPlayer* p = host.player.Get();
    using Event = api::VideoPlayer::EventCallback;
    // Pairs an entry point with the add method that should feed it; a mix-up between two lists
    // shows as a missing log entry.
    struct Case
    {
        const char* entryPoint;
        void (api::VideoPlayer::*add)(Event*);
    };
    const Case cases[] = {
        { "InvokePrepareCompletedCallback_Internal", &api::VideoPlayer::add_prepareCompleted },
        { "InvokeLoopPointReachedCallback_Internal", &api::VideoPlayer::add_loopPointReached },
        { "InvokeStartedCallback_Internal", &api::VideoPlayer::add_started },
        { "InvokeFrameDroppedCallback_Internal", &api::VideoPlayer::add_frameDropped },
        { "InvokeSeekCompletedCallback_Internal", &api::VideoPlayer::add_seekCompleted },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.entryPoint);
        host.log.clear();
        EXPECT_EQ("", EngineCalls(c.entryPoint, p));
        EXPECT_TRUE(host.log.empty()) << "no callbacks: nothing runs";
        (p->*c.add)(Callback<Event>(host.listeners[0].Get(), "OnEvent", 1).Get());
        (p->*c.add)(Callback<Event>(host.listeners[1].Get(), "OnEvent", 1).Get());
        EXPECT_EQ("", EngineCalls(c.entryPoint, p));
        EXPECT_EQ((std::vector<std::string>{ "first event" + host.At(p), "second event" + host.At(p) }), host.log);
    }
    // Every list above now holds two callbacks; the ones below are still empty.
    host.log.clear();
    // With the five event lists filled, a silent log proves that the error and frame entry points
    // do not run one of those by mistake.
    EXPECT_EQ("", EngineCalls("InvokeErrorReceivedCallback_Internal", p, [](ScriptMethodCall& call) { call.AddString("codec"); }));
    EXPECT_EQ("", EngineCalls("InvokeFrameReadyCallback_Internal", p, [](ScriptMethodCall& call) { call.AddInt64(1); }));
    EXPECT_TRUE(host.log.empty());

    p->add_errorReceived(Callback<api::VideoPlayer::ErrorCallback>(host.listeners[0].Get(), "OnError", 2).Get());
    p->add_frameReady(Callback<api::VideoPlayer::FrameReadyCallback>(host.listeners[1].Get(), "OnFrame", 2).Get());
    EXPECT_EQ("", EngineCalls("InvokeErrorReceivedCallback_Internal", p, [](ScriptMethodCall& call) { call.AddString("Cannot read file."); }));
    // 1 << 40 is 1099511627776, which needs more than 32 bits. A frame index narrowed on the way
    // would arrive as 0.
    EXPECT_EQ("", EngineCalls("InvokeFrameReadyCallback_Internal", p, [](ScriptMethodCall& call) { call.AddInt64(int64_t(1) << 40); }));
    EXPECT_EQ((std::vector<std::string>{ "first error Cannot read file." + host.At(p), "second frame 1099511627776" + host.At(p) }), host.log);

    // A new delegate, not the one that was added: removal has to go by target and method, not by
    // identity.
    ScriptRef<Event> second = Callback<Event>(host.listeners[1].Get(), "OnEvent", 1);
    p->remove_started(second.Get());
    host.log.clear();
    EXPECT_EQ("", EngineCalls("InvokeStartedCallback_Internal", p));
    EXPECT_EQ((std::vector<std::string>{ "first event" + host.At(p) }), host.log) << "removed by an equal callback";
}

// Covers the two ways a call ends early: a callback that raises, and a null source that stops the
// call before a list is touched.
TEST(ScriptApiVideoPlayer, ANullSourceOrAFailingCallbackEndsTheCallAndTheEngineGetsTheError)
{
    VideoScope host;
    api::VideoPlayer* p = host.player.Get();
    using Event = api::VideoPlayer::EventCallback;
    host.listeners[0]->fail = true;
    p->add_started(Callback<Event>(host.listeners[0].Get(), "OnEvent", 1).Get());
    p->add_started(Callback<Event>(host.listeners[1].Get(), "OnEvent", 1).Get());
    // The type name is that of the exception raised in Say, so the listener's own error reaches
    // the engine unchanged.
    EXPECT_EQ("System.InvalidOperationException", EngineCalls("InvokeStartedCallback_Internal", p));
    EXPECT_EQ((std::vector<std::string>{ "first event" + host.At(p) }), host.log) << "the second callback never runs";

    host.log.clear();
    // The player's started list still has callbacks here, yet the log stays empty, because a null
    // source leads to no list at all.
    for (const char* entryPoint : { "InvokePrepareCompletedCallback_Internal", "InvokeStartedCallback_Internal", "InvokeSeekCompletedCallback_Internal" })
        EXPECT_EQ("System.NullReferenceException", EngineCalls(entryPoint, nullptr)) << entryPoint;
    EXPECT_EQ("System.NullReferenceException",
              EngineCalls("InvokeErrorReceivedCallback_Internal", nullptr, [](ScriptMethodCall& call) { call.AddString("x"); }));
    EXPECT_TRUE(host.log.empty());
}

// Goes through the real component instead of EngineCalls, so the native player's own choice of
// entry point and source is tested.
TEST(ScriptApiVideoPlayer, TheNativePlayerRaisesItsEventsAsCallsWithItsOwnScriptObject)
{
    VideoScope host;
    auto* native = static_cast<video::VideoPlayer*>(AddComponent(*host.Make("intro"), video::VideoPlayer::GetTypeStatic()));
    ASSERT_NE(native, nullptr);
    // Callbacks are added to the wrapper tied to the native component; host.player is a different
    // object and would receive none of these events.
    auto* p = static_cast<api::VideoPlayer*>(GetOrCreateScriptingWrapper(native));
    ASSERT_NE(p, nullptr);
    using Event = api::VideoPlayer::EventCallback;
    // The listeners alternate between consecutive events, so the label in each log entry helps to
    // tell which list ran.
    p->add_started(Callback<Event>(host.listeners[0].Get(), "OnEvent", 1).Get());
    p->add_prepareCompleted(Callback<Event>(host.listeners[1].Get(), "OnEvent", 1).Get());
    p->add_loopPointReached(Callback<Event>(host.listeners[0].Get(), "OnEvent", 1).Get());
    p->add_seekCompleted(Callback<Event>(host.listeners[1].Get(), "OnEvent", 1).Get());
    p->add_errorReceived(Callback<api::VideoPlayer::ErrorCallback>(host.listeners[0].Get(), "OnError", 2).Get());
    p->add_frameReady(Callback<api::VideoPlayer::FrameReadyCallback>(host.listeners[1].Get(), "OnFrame", 2).Get());

    native->RaiseStarted();
    native->RaisePrepareCompleted();
    native->RaiseLoopPointReached();
    native->RaiseSeekCompleted();
    native->RaiseErrorReceived("Cannot read file.");
    native->RaiseFrameReady(7); // not sent: the player is not set to send frame-ready events
    native->SetFrameReadyEventEnabled(true);
    native->RaiseFrameReady(8);
    const std::string at = host.At(p);
    EXPECT_EQ((std::vector<std::string>{ "first event" + at, "second event" + at, "first event" + at, "second event" + at,
                                         "first error Cannot read file." + at, "second frame 8" + at }),
              host.log);

    // A failing callback is logged by the call and the player goes on raising.
    host.listeners[0]->fail = true;
    host.log.clear();
    // The first listener logs and raises here. The entry from the second listener shows that the
    // failure did not keep the next event from being sent.
    native->RaiseStarted();
    native->RaiseSeekCompleted();
    EXPECT_EQ((std::vector<std::string>{ "first event" + at, "second event" + at }), host.log);
}
