/*
 * Turns a C++20 coroutine into a managed enumerator object that the runtime can drive by method
 * name. ToEnumerator moves the coroutine handle into the object, and each MoveNext resumes the
 * frame up to its next yield, where the promise holds the value that Current returns. An exception
 * in the coroutine is parked in the promise and rethrown by MoveNext after the frame is freed. A
 * null handle marks an enumerator that is over, which each entry point checks first.
 */
#include "Platform/ScriptRuntime/ScriptEnumerator.h"

#include "Runtime/Memory/MemoryManager.h"

ScriptEnumerator::~ScriptEnumerator()
{
    if (m_Coroutine)
        m_Coroutine.destroy();
}

void* ScriptCoroutine::promise_type::operator new(size_t size)
{
    return AllocateMemory(size, 16, kMemMono, 0, __FILE__, __LINE__);
}

void ScriptCoroutine::promise_type::operator delete(void* memory) noexcept
{
    FreeMemory(memory, kMemMono);
}

ScriptClass* ScriptEnumeratorClass()
{
    // The static initializer registers the class on the first call, and later calls return the
    // same pointer.
    static ScriptClass* klass = [] {
        const ScriptCorlibClasses& c = ScriptGetCorlibClasses();
        ScriptClass* k = ScriptRegisterClass(ScriptGetCorlib(), "System.Runtime.CompilerServices", "ScriptIterator",
                                             c.object, 0);
        ScriptBindNativeClass<ScriptEnumerator>(k);
        k->typeFlags |= kScriptTypeAttrSealed;
        k->interfaces.push_back(c.ienumerator);
        k->interfaces.push_back(c.idisposable);
        ScriptMethod* moveNext = ScriptAddMethod(k, "MoveNext", {}, ScriptTypeOf(c.boolean), kScriptMethodVirtual, [](void* target, void**) {
            bool more = ScriptEnumeratorMoveNext(static_cast<ScriptEnumerator*>(target));
            return ScriptValueBox(ScriptGetCorlibClasses().boolean, &more);
        });
        // Gives the answer as a plain bool, without the boxed object the invoker above has to
        // create.
        moveNext->plainBoolCall = [](void* target) { return ScriptEnumeratorMoveNext(static_cast<ScriptEnumerator*>(target)); };
        ScriptAddMethod(k, "get_Current", {}, ScriptTypeOf(c.object), kScriptMethodVirtual, [](void* target, void**) {
            return ScriptEnumeratorCurrent(static_cast<ScriptEnumerator*>(target));
        });
        // A routine cannot start over: its frame has run past its beginning.
        ScriptAddMethod(k, "Reset", {}, ScriptTypeOf(c.voidClass), kScriptMethodVirtual, [](void*, void**) -> ScriptRef<ScriptObject> {
            ScriptRaise(ScriptExceptionFromName(ScriptGetCorlib(), "System", "NotSupportedException", "Specified method is not supported."));
        });
        ScriptAddMethod(k, "Dispose", {}, ScriptTypeOf(c.voidClass), kScriptMethodVirtual, [](void* target, void**) -> ScriptRef<ScriptObject> {
            ScriptEnumeratorDispose(static_cast<ScriptEnumerator*>(target));
            return nullptr;
        });
        return k;
    }();
    return klass;
}

ScriptRef<ScriptEnumerator> ScriptCoroutine::ToEnumerator() &&
{
    ScriptRef<ScriptObject> object = ScriptObjectNew(ScriptEnumeratorClass());
    ScriptRef<ScriptEnumerator> enumerator(static_cast<ScriptEnumerator*>(object.Get()));
    enumerator->m_Coroutine = m_Handle;
    // The enumerator keeps a type-erased handle that cannot reach the promise, so the addresses of
    // its two members are kept. They lie inside the frame and die with it.
    enumerator->m_Current = &m_Handle.promise().current;
    enumerator->m_Failure = &m_Handle.promise().failure;
    m_Handle = nullptr;
    return enumerator;
}

void ScriptEnumeratorDispose(ScriptEnumerator* enumerator)
{
    if (enumerator == nullptr || !enumerator->m_Coroutine)
        return;
    // Disposed from inside its own step: the frame is running, so it is freed once the step
    // returns to MoveNext.
    if (enumerator->m_Resuming)
    {
        enumerator->m_DisposeRequested = true;
        return;
    }
    enumerator->m_Coroutine.destroy();
    enumerator->m_Coroutine = nullptr;
}

bool ScriptEnumeratorMoveNext(ScriptEnumerator* enumerator)
{
    if (enumerator == nullptr || !enumerator->m_Coroutine || enumerator->m_Coroutine.done())
        return false;
    // Drops the previous value before resuming, so Current is null once the routine runs to its
    // end.
    enumerator->m_Current->Reset();
    // An exception in the routine does not leave resume, because the promise stores it, so the
    // flag is cleared again after a failed step too.
    enumerator->m_Resuming = true;
    enumerator->m_Coroutine.resume();
    enumerator->m_Resuming = false;
    // If the step both disposed and failed, the failure wins: the code below frees the frame and
    // rethrows.
    if (enumerator->m_DisposeRequested && !*enumerator->m_Failure)
    {
        enumerator->m_DisposeRequested = false;
        ScriptEnumeratorDispose(enumerator);
        return false;
    }
    enumerator->m_DisposeRequested = false;
    if (*enumerator->m_Failure)
    {
        // Copied out first, because destroying the frame also destroys the promise that holds the
        // original.
        std::exception_ptr failure = *enumerator->m_Failure;
        *enumerator->m_Failure = nullptr;
        // The frame is at its final suspend: free it now, the enumerator is over.
        enumerator->m_Coroutine.destroy();
        enumerator->m_Coroutine = nullptr;
        std::rethrow_exception(failure);
    }
    return !enumerator->m_Coroutine.done();
}

ScriptRef<ScriptObject> ScriptEnumeratorCurrent(ScriptEnumerator* enumerator)
{
    if (enumerator == nullptr || !enumerator->m_Coroutine)
        return nullptr;
    return *enumerator->m_Current;
}
