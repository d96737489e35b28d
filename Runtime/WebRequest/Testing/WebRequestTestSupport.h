// Helpers for the web request module's tests: the module initialised for a scope (with the
// background worker it makes), pumps of the main-thread queue until a condition holds or every
// web answer under way has been delivered, and a request with the test's reference released at
// the end of the scope.
#pragma once

#include "Runtime/Mono/ScriptHostModules.h"
#include "Runtime/Threads/BackgroundWorker.h"
#include "Runtime/WebRequest/OrvexWebRequest.h"
#include "Runtime/WebRequest/WebRequestModule.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>

namespace webrequesttest
{
struct WebRequestModuleScope
{
    WebRequestModuleScope() { InitializeWebRequestModule(); }
    ~WebRequestModuleScope() { CleanupWebRequestModule(); }
};

// The module's script-host services (a WWW that a coroutine yields resumes it once done), one
// for the whole test program: the first call installs the module and keeps what it set. Every
// fixture that puts them in place takes them from here, so none keeps another fixture's
// restored services instead (the module installs once, whoever asks first).
inline const WebRequestModuleInterface* ModuleServices()
{
    static const WebRequestModuleInterface* services = [] {
        InstallWebRequestModule();
        return GetWebRequestServices();
    }();
    return services;
}

// The bound of every wait here: generous, only so that a broken test ends instead of hanging.
constexpr std::chrono::milliseconds kWebWaitBound = std::chrono::seconds(60);

// One pass of the main-thread queue, as the player loop's main-thread jobs run it.
inline void RunMainThreadQueue()
{
    if (HasBackgroundWorker())
        GetBackgroundWorker().RunMainThreadCallbacks();
}

namespace detail
{
// The one deadline-and-sleep loop of the waits here: looks at done() until it holds or the
// limit passes, running between (when given) before each sleep and once more at the end.
inline bool Poll(const std::function<bool()>& done, std::chrono::milliseconds limit, void (*between)())
{
    const auto until = std::chrono::steady_clock::now() + limit;
    while (!done() && std::chrono::steady_clock::now() < until)
    {
        if (between != nullptr)
            between();
        std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
    if (between != nullptr)
        between();
    return done();
}
} // namespace detail

// Runs the main-thread queue until done() holds, for at most the given time. Answers done().
inline bool PumpUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = kWebWaitBound)
{
    return detail::Poll(done, limit, &RunMainThreadQueue);
}

// Waits, without running the main-thread queue, until done() holds, for at most the given
// time. Answers done().
inline bool WaitWithoutPumping(const std::function<bool()>& done, std::chrono::milliseconds limit = kWebWaitBound)
{
    return detail::Poll(done, limit, nullptr);
}

// Waits, without running the main-thread queue, until the requests' steps and every transfer
// have ended (what they hand back to the main thread then waits there). A wait that reaches
// the bound fails the test.
inline bool WaitUntilStepsEnd()
{
    const bool ended = WaitWithoutPumping([] { return !AreWebRequestStepsRunning(); });
    if (!ended)
        ADD_FAILURE() << "a web request's steps still ran after " << kWebWaitBound.count() << " ms";
    return ended;
}

// Runs the main-thread queue until no web request or WWW begun is still under way and every
// finished step (each completion notice) has been handed to the main thread: what a test then
// reads was answered, however slow the machine. A wait that reaches the bound fails the test.
inline bool PumpUntilSettled()
{
    const bool settled = PumpUntil([] { return !IsWebRequestWorkPending(); });
    if (!settled)
        ADD_FAILURE() << "a web request was still under way after " << kWebWaitBound.count() << " ms";
    return settled;
}

// Frames of the caller (each one a frame of the player loop, say) with every web answer the
// one before started settled first: a request a frame starts is answered before the next
// frame reads it, and none is under way after the last.
template<class Frame> void FramesSettled(int frames, Frame&& frame)
{
    for (int i = 0; i < frames; ++i)
    {
        PumpUntilSettled();
        frame();
    }
    PumpUntilSettled();
}

template<class T> struct Released
{
    T* object;
    ~Released()
    {
        if (object != nullptr)
            object->Release();
    }
    T* operator->() const { return object; }
    T* get() const { return object; }
};

// A request begun with an operation attached, done (main thread pumped) within the limit.
inline bool RunToCompletion(OrvexWebRequest* request)
{
    return PumpUntil([&] { return request->IsDone(); });
}
} // namespace webrequesttest
