// An internal call answered by a test's function while alive: a scriptapitest::FakedNative under
// the call's full name (the call sites look the fake up, then the real native and its kinds come
// back however the test ends), typed by the call's signature so that a fake of another shape does
// not compile. Needs a running host (gametest::GameScope).
#pragma once

#include "ScriptApi/Core/InternalCall.h"
#include "ScriptApi/Testing/ScriptApiTestSupport.h"

#include <string>
#include <type_traits>
#include <vector>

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

// The pages the game asked the system to open while a PagesOpened lived, in order.
inline std::vector<std::string>& OpenedPages()
{
    static std::vector<std::string> pages;
    return pages;
}

// Pages recorded (from none) instead of handed to the system (OrvexEngine.Application::OpenURL)
// while it lives; the real call comes back however the test ends.
class PagesOpened
{
public:
    PagesOpened() { OpenedPages().clear(); }

private:
    static void Record(ScriptString* url) { OpenedPages().push_back(ScriptStringToUtf8(url)); }
    FakedCall<"OrvexEngine.Application::OpenURL(System.String)", void(ScriptString*)> m_Call{ &Record };
};
} // namespace gametest
