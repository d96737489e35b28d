// The internal-call binding of the script API: every call site names its native function by the
// full signature text ("OrvexEngine.Transform::GetChild(System.Int32)") and owns one slot, zero
// until the first call resolves the text through the script runtime (the full text, then the text
// before "("). A failed lookup raises System.MissingMethodException with the full text and leaves
// the slot empty, so every later call looks it up and raises again. Any thread; the slot is
// written with the same value by every writer.
//
// Calling convention of the natives (docs/bindings.md): plain functions, the receiver first,
// value types by address, booleans as 32-bit integers, a returned managed object with one
// reference for the caller.
#pragma once

#include "Platform/ScriptRuntime/ScriptInternalCallKinds.h"
#include "Platform/ScriptRuntime/ScriptRuntime.h"

#include <atomic>
#include <cstddef>

namespace OrvexEngine
{
// A signature text as a template argument, so each distinct text gets its own slot.
template<size_t N>
struct InternalCallName
{
    char text[N];
    constexpr InternalCallName(const char (&name)[N])
    {
        for (size_t i = 0; i < N; ++i)
            text[i] = name[i];
    }
};

// Raises System.MissingMethodException whose message is the text.
[[noreturn]] void RaiseMissingInternalCall(const char* fullName);

// Every slot that has bound its native is listed (by its forget function) once, so that a
// native registered again under its name (a test's fake) reaches the call sites that bound the
// one before: ForgetBoundInternalCalls empties them all, and each looks its native up again at
// its next call. Any thread.
void ListBoundInternalCallSlot(void (*forget)());
void ForgetBoundInternalCalls();

// Every call site of the program, listed at start-up with the kinds of the function type it
// calls its native through, so that a check can hold each against the native registered under
// its name (GetInternalCallKinds). Static nodes: listing allocates nothing.
struct InternalCallSite
{
    InternalCallSite(const char* name, const char* kinds);
    const char* name;
    const char* kinds;
    const InternalCallSite* next;
};
const InternalCallSite* GetFirstInternalCallSite();

template<InternalCallName Name, class Signature>
struct InternalCallSlot;

template<InternalCallName Name, class R, class... A>
struct InternalCallSlot<Name, R(A...)>
{
    using Function = R (*)(A...);

    // One load and a test after the first call; the lookup stays out of line.
    [[gnu::always_inline]] static Function Get()
    {
        Function function = s_Function.load(std::memory_order_relaxed);
        if (function == nullptr) [[unlikely]]
            function = Bind();
        return function;
    }

    [[gnu::noinline]] static Function Bind()
    {
        static_cast<void>(&s_Site); // names the site, so every slot the program holds is listed
        const void* found = ScriptResolveInternalCall(Name.text);
        if (found == nullptr)
            RaiseMissingInternalCall(Name.text);
        // The registry hands out functions as untyped constant addresses.
        Function function = reinterpret_cast<Function>(const_cast<void*>(found));
        s_Function.store(function, std::memory_order_relaxed);
        if (!s_Listed.exchange(true, std::memory_order_relaxed))
            ListBoundInternalCallSlot(&Forget);
        return function;
    }

    static void Forget() { s_Function.store(nullptr, std::memory_order_relaxed); }

    // For tests: what the slot holds.
    static Function Peek() { return s_Function.load(std::memory_order_relaxed); }
    static const char* GetName() { return Name.text; }

    static inline std::atomic<Function> s_Function{ nullptr };
    static inline std::atomic<bool> s_Listed{ false };
    static inline const InternalCallSite s_Site{ Name.text, ScriptInternalCallKinds<R(A...)>() };
};
// The by-reference conventions of value types: an INTERNAL_get_ call writes the property into
// a zeroed local that the getter returns; an INTERNAL_set_ call reads a copy of the argument.
template<InternalCallName Name, class T>
T GetByReference(ScriptObject* self)
{
    T value{};
    InternalCallSlot<Name, void(ScriptObject*, T*)>::Get()(self, &value);
    return value;
}

template<InternalCallName Name, class T>
void SetByReference(ScriptObject* self, T value)
{
    InternalCallSlot<Name, void(ScriptObject*, const T*)>::Get()(self, &value);
}
} // namespace OrvexEngine

// The native function of a call site: ORVEX_ICALL("Ns.Class::Method(Types)", R(A...))(args...).
#define ORVEX_ICALL(Name, ...) (::OrvexEngine::InternalCallSlot<Name, __VA_ARGS__>::Get())
