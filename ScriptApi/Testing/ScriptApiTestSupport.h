// Helpers for the script API's tests: a running script host with the API's classes registered
// first and every binding after them, fake natives for the calls whose natives belong to modules
// not built yet (registered once the runtime runs, so they win over nothing), script behaviours
// written against the API, and managed exceptions caught with their class and text.
#pragma once

#include "Runtime/Bindings/BindingsTestSupport.h"
#include "ScriptApi/Core/AsyncInvoke.h"
#include "ScriptApi/Core/GameObject.h"
#include "ScriptApi/Core/InternalCall.h"
#include "ScriptApi/Core/MonoBehaviour.h"
#include "ScriptApi/Core/ScriptCollections.h"
#include "ScriptApi/Core/Transform.h"
#include "ScriptApi/ScriptApi.h"

#include <gtest/gtest.h>

#include <string>

namespace scriptapitest
{
struct RegisterApiFirst
{
    RegisterApiFirst() { RegisterScriptApiClasses(); }
};

// The bindings' host with the script API's classes registered before anything else.
class ApiScope : private RegisterApiFirst, public bindingstest::BindingsScope
{
public:
    // An asynchronous call's thread lets go of its result after EndInvoke has returned: the
    // scope waits for it, so that no thread of this test still touches script objects while the
    // next test registers the classes again.
    ~ApiScope() { OrvexEngine::WaitUntilNoAsyncInvokeRuns(); }

    // A game object and the managed handle of it.
    ScriptRef<OrvexEngine::GameObject> MakeObject(const char* name, ::GameObject* parent = nullptr)
    {
        ::GameObject* go = Make(name, parent);
        return ScriptRef<OrvexEngine::GameObject>(static_cast<OrvexEngine::GameObject*>(GetOrCreateScriptingWrapper(go)));
    }
};

using bindingstest::Raised;
using bindingstest::Catch;

inline ScriptRef<ScriptString> Text(const char* utf8)
{
    return ScriptStringNew(utf8);
}

inline std::string Utf8(const ScriptString* text)
{
    return text ? ScriptStringToUtf8(text) : std::string("<null>");
}

inline std::string Utf8(const ScriptRef<ScriptString>& text)
{
    return Utf8(text.Get());
}

// A List`1 of T holding count zeroed elements.
template<class T>
ScriptRef<ScriptList> ListOf(size_t count)
{
    ScriptRef<ScriptList> list = OrvexEngine::NewScriptValueList(OrvexEngine::ScriptClassOf<T>(), count);
    for (size_t i = 0; i < count; ++i)
        OrvexEngine::ValueListAdd(list.Get(), T{});
    return list;
}

// Registers (or replaces) a native under its name; the runtime must already run. Call sites
// that bound the native before (an earlier test in the same program) look it up again.
template<class F>
void FakeNative(const char* name, F* function)
{
    RegisterInternalCall(name, reinterpret_cast<const void*>(function), ScriptInternalCallKinds<F>());
    OrvexEngine::ForgetBoundInternalCalls();
}

// FakeNative while alive: the native the name resolved to before, with its kinds, comes back
// however the test ends.
class FakedNative
{
public:
    template<class F>
    FakedNative(const char* name, F* function)
        : m_Name(name), m_Real(ScriptResolveInternalCall(name)), m_RealKinds(ScriptGetInternalCallKinds(m_Real))
    {
        FakeNative(name, function);
    }
    ~FakedNative()
    {
        RegisterInternalCall(m_Name, m_Real, m_RealKinds);
        OrvexEngine::ForgetBoundInternalCalls();
    }
    FakedNative(const FakedNative&) = delete;
    FakedNative& operator=(const FakedNative&) = delete;

private:
    const char* m_Name;
    ScriptInternalCall m_Real;
    const char* m_RealKinds;
};
} // namespace scriptapitest
