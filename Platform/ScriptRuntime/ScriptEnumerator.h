// Coroutines behind the runtime's enumerator interface: a script method returning IEnumerator is
// a C++20 coroutine returning ScriptCoroutine; each co_yield hands one managed object (or null)
// to Current, and MoveNext resumes it. Main thread, like every script call.
#pragma once

#include "Platform/ScriptRuntime/ScriptRuntime.h"

#include <coroutine>
#include <exception>

// The managed enumerator object: owns the coroutine frame; destroying the object destroys it.
struct ScriptEnumerator : ScriptObject
{
    std::coroutine_handle<> m_Coroutine;
    ScriptRef<ScriptObject>* m_Current; // the promise's yielded value, valid while m_Coroutine is
    std::exception_ptr* m_Failure;
    bool m_Resuming = false;         // inside MoveNext's resume
    bool m_DisposeRequested = false; // Dispose called from the routine's own step
    ~ScriptEnumerator();
};

class ScriptCoroutine
{
public:
    struct promise_type
    {
        ScriptRef<ScriptObject> current;
        std::exception_ptr failure;

        ScriptCoroutine get_return_object() { return ScriptCoroutine(std::coroutine_handle<promise_type>::from_promise(*this)); }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        std::suspend_always yield_value(ScriptRef<ScriptObject> value) noexcept
        {
            current = std::move(value);
            return {};
        }
        void return_void() noexcept {}
        void unhandled_exception() noexcept { failure = std::current_exception(); }
        // Coroutine frames live on the script heap like the objects that own them.
        static void* operator new(size_t size);
        static void operator delete(void* memory) noexcept;
    };

    ScriptCoroutine(ScriptCoroutine&& o) noexcept : m_Handle(o.m_Handle) { o.m_Handle = nullptr; }
    ScriptCoroutine(const ScriptCoroutine&) = delete;
    ~ScriptCoroutine() { if (m_Handle) m_Handle.destroy(); }

    // The managed IEnumerator object that takes over the coroutine.
    ScriptRef<ScriptEnumerator> ToEnumerator() &&;

private:
    explicit ScriptCoroutine(std::coroutine_handle<promise_type> h) : m_Handle(h) {}
    std::coroutine_handle<promise_type> m_Handle;
};

// The enumerator class (implements System.Collections.IEnumerator and System.IDisposable;
// registers "MoveNext", "get_Current", "Reset" and "Dispose", so the host can call them by name).
// Reset raises System.NotSupportedException; Dispose ends the routine: MoveNext answers false
// from then on and Current null.
ScriptClass* ScriptEnumeratorClass();
// Resumes to the next yield: true with Current set, false once the coroutine has finished.
// An exception the coroutine raised propagates (a ScriptExceptionError), and the enumerator ends.
bool ScriptEnumeratorMoveNext(ScriptEnumerator* enumerator);
ScriptRef<ScriptObject> ScriptEnumeratorCurrent(ScriptEnumerator* enumerator);
// Ends the routine without running the rest of it (its frame is freed).
void ScriptEnumeratorDispose(ScriptEnumerator* enumerator);
