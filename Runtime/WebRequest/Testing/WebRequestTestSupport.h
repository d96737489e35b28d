// Helpers for the web request module's tests: the module initialised for a scope (with the
// background worker it makes), a bounded pump of the main-thread queue, and a request with the
// test's reference released at the end of the scope.
#pragma once

#include "Runtime/Mono/ScriptHostModules.h"
#include "Runtime/Threads/BackgroundWorker.h"
#include "Runtime/WebRequest/OrvexWebRequest.h"
#include "Runtime/WebRequest/WebRequestModule.h"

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

// Runs the main-thread queue (as the player loop's main-thread jobs do) until done() holds,
// for at most the given time. Answers done().
inline bool PumpUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = std::chrono::seconds(10))
{
    const auto until = std::chrono::steady_clock::now() + limit;
    while (!done() && std::chrono::steady_clock::now() < until)
    {
        if (HasBackgroundWorker())
            GetBackgroundWorker().RunMainThreadCallbacks();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    if (HasBackgroundWorker())
        GetBackgroundWorker().RunMainThreadCallbacks();
    return done();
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
