#include "Runtime/Core/CallbackList.h"

#include "Runtime/Core/CallbackInvocationGuard.h"
#include "Runtime/Core/FormatString.h"
#include "Runtime/Core/Logging.h"

#include <atomic>
#include <thread>

namespace callbacklist_detail
{
std::atomic<uint32_t> s_Invoking{ 0 }; // threads inside a pass of a guarded list
std::atomic<bool> s_Changing{ false };
thread_local uint32_t t_Depth = 0; // this thread's nested passes

// A change of a list other threads invoke runs under the guard.
class ChangeScope
{
public:
    explicit ChangeScope(const CallbackListBase& list) : m_Guarded(IsListInvokedFromAnyThread(list))
    {
        if (m_Guarded)
            CallbackInvocationGuard::BeginChange();
    }
    ~ChangeScope()
    {
        if (m_Guarded)
            CallbackInvocationGuard::EndChange();
    }
    ChangeScope(const ChangeScope&) = delete;
    ChangeScope& operator=(const ChangeScope&) = delete;

private:
    bool m_Guarded;
};
} // namespace callbacklist_detail

using namespace callbacklist_detail;

void CallbackListBase::RegisterGeneric(GenericFunction function, GenericFunction functionWithUserData, const void* userData)
{
    if (m_Count >= kMaxCallback)
    {
        // The message invokes the log list: no change is under way here.
        const core::string message = FormatString("Callback registration failed. Increase kMaxCallback.");
        LogMessage(message.c_str(), 0, "", __LINE__, kLogModeError | kLogModeFatal);
        return;
    }
    ChangeScope change(*this);
    Entry& entry = m_Entries[m_Count];
    if (function != nullptr)
        entry = Entry{ function, userData, false };
    else
        entry = Entry{ functionWithUserData, userData, true };
    ++m_Count;
}

void CallbackListBase::UnregisterGeneric(GenericFunction function, const void* userData)
{
    ChangeScope change(*this);
    for (uint32_t i = 0; i < m_Count; ++i)
    {
        if (m_Entries[i].function == function && m_Entries[i].userData == userData)
        {
            for (uint32_t j = i + 1; j < m_Count; ++j)
                m_Entries[j - 1] = m_Entries[j];
            --m_Count;
            m_Entries[m_Count] = Entry{};
            return;
        }
    }
}

void CallbackInvocationGuard::BeginInvoke()
{
    if (t_Depth++ > 0)
        return; // a pass inside this thread's pass: already counted
    for (;;)
    {
        while (s_Changing.load())
            std::this_thread::yield();
        s_Invoking.fetch_add(1);
        // A change that began after the wait sees the count and waits for this pass; one that
        // began before it is seen here, and the pass steps back until it is done.
        if (!s_Changing.load())
            return;
        s_Invoking.fetch_sub(1);
    }
}

void CallbackInvocationGuard::EndInvoke()
{
    if (--t_Depth == 0)
        s_Invoking.fetch_sub(1);
}

void CallbackInvocationGuard::BeginChange()
{
    bool expected = false;
    while (!s_Changing.compare_exchange_weak(expected, true))
    {
        expected = false;
        std::this_thread::yield();
    }
    const uint32_t own = t_Depth > 0 ? 1u : 0u;
    while (s_Invoking.load() > own)
        std::this_thread::yield();
}

void CallbackInvocationGuard::EndChange() { s_Changing.store(false); }
