// An internal call answered by a test's function while alive: a scriptapitest::FakedNative under
// the call's full name (the call sites look the fake up, then the real native and its kinds come
// back however the test ends), typed by the call's signature so that a fake of another shape does
// not compile. Needs a running host (gametest::GameScope).
#pragma once

#include "ScriptApi/Core/InternalCall.h"
#include "ScriptApi/Testing/ScriptApiTestSupport.h"

#include <type_traits>

namespace gametest
{
template<OrvexEngine::InternalCallName Name, class Signature>
class FakedCall
{
public:
    template<class F>
    explicit FakedCall(F* fake)
        : m_Native(Name.text, fake)
    {
        static_assert(std::is_same_v<F, Signature>, "the fake takes and returns what the call does");
    }

private:
    scriptapitest::FakedNative m_Native;
};
} // namespace gametest
