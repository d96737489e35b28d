/*
 * Keeps one process-wide copy of the host's hooks, with null entries until they are installed, and
 * swaps the calling thread's script context out and back around a scope.
 */
#include "Runtime/Serialize/ScriptLoadingHooks.h"

namespace scriptloadinghooks_detail
{
ScriptLoadingHooks s_Hooks;
}

void SetScriptLoadingHooks(const ScriptLoadingHooks& hooks) { scriptloadinghooks_detail::s_Hooks = hooks; }
const ScriptLoadingHooks& GetScriptLoadingHooks() { return scriptloadinghooks_detail::s_Hooks; }

ScopedScriptContextClear::ScopedScriptContextClear() : m_Saved(nullptr), m_Active(false)
{
    if (auto exchange = scriptloadinghooks_detail::s_Hooks.exchangeThreadContext)
    {
        m_Saved = exchange(nullptr);
        m_Active = true;
    }
}

ScopedScriptContextClear::~ScopedScriptContextClear()
{
    // Restores only what the constructor swapped out, so hooks installed in mid-scope do not
    // overwrite the context with null.
    if (m_Active)
        if (auto exchange = scriptloadinghooks_detail::s_Hooks.exchangeThreadContext)
            exchange(m_Saved);
}
