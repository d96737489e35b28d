// A callback list emptied for a test's scope: what other units hang on it stays out of the test
// and goes back when the scope ends, however the test leaves it.
#pragma once

#include "Runtime/Core/CallbackList.h"
#include "Runtime/Core/EngineCallbacks.h"

namespace testsupport
{
class SavedCallbackList
{
public:
    explicit SavedCallbackList(CallbackList<>& list) : m_List(list), m_Saved(list) { list = CallbackList<>(); }
    ~SavedCallbackList() { m_List = m_Saved; }
    SavedCallbackList(const SavedCallbackList&) = delete;
    SavedCallbackList& operator=(const SavedCallbackList&) = delete;

private:
    CallbackList<>& m_List;
    const CallbackList<> m_Saved;
};

// The engine's module lists (type registration, initialise, clean-up, in that order in lists),
// each emptied for a test's scope and put back when it ends.
struct SavedEngineModuleLists
{
    explicit SavedEngineModuleLists(EngineCallbacks& callbacks)
        : lists{ &callbacks.moduleTypeRegistration, &callbacks.initializeModules, &callbacks.cleanupModules },
          registration(callbacks.moduleTypeRegistration), initialize(callbacks.initializeModules), cleanup(callbacks.cleanupModules)
    {
    }
    CallbackList<>* const lists[3];
    SavedCallbackList registration;
    SavedCallbackList initialize;
    SavedCallbackList cleanup;
};
} // namespace testsupport
