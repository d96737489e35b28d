// An internal call answered by a test's function while alive: the fake is registered under the
// call's full name and the call site's cached slot is cleared (so it resolves the fake), then the
// real function and a fresh resolution come back. Needs a running host (gametest::GameScope).
#pragma once

#include "ScriptApi/Core/InternalCall.h"
#include "ScriptApi/Testing/ScriptApiTestSupport.h"

namespace gametest
{
template<OrvexEngine::InternalCallName Name, class Signature>
struct FakedCall
{
    using Slot = OrvexEngine::InternalCallSlot<Name, Signature>;
    const void* real = ScriptResolveInternalCall(Name.text);

    template<class F>
    explicit FakedCall(F* fake)
    {
        scriptapitest::FakeNative(Name.text, fake);
        Slot::s_Function.store(nullptr);
    }
    ~FakedCall()
    {
        RegisterInternalCall(Name.text, real);
        Slot::s_Function.store(nullptr);
    }
    FakedCall(const FakedCall&) = delete;
    FakedCall& operator=(const FakedCall&) = delete;
};
} // namespace gametest
