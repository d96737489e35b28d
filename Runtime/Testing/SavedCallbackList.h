// A callback list emptied for a test's scope: what other units hang on it stays out of the test
// and goes back when the scope ends, however the test leaves it.
#pragma once

#include "Runtime/Core/CallbackList.h"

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
} // namespace testsupport
