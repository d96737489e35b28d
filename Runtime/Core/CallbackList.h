// CallbackList: a fixed array of at most kMaxCallback functions that modules register into
// and an event's owner invokes in registration order. One layout for every list; the
// template argument only types the invoker's arguments. Never allocates; not locked (main
// thread, except lists whose owner says otherwise).
#pragma once

#include <cstdint>

enum { kMaxCallback = 64 };

class CallbackListBase
{
public:
    typedef void (*GenericFunction)();

    struct Entry
    {
        GenericFunction function = nullptr;
        const void* userData = nullptr;
        bool takesUserData = false; // the user data is passed first, before the list's arguments
    };

    uint32_t GetCount() const { return m_Count; }
    const Entry& GetEntry(uint32_t index) const { return m_Entries[index]; }

protected:
    constexpr CallbackListBase() : m_Entries(), m_Count(0) {}

    void RegisterGeneric(GenericFunction function, GenericFunction functionWithUserData, const void* userData);
    void UnregisterGeneric(GenericFunction function, const void* userData);

    Entry m_Entries[kMaxCallback];
    uint32_t m_Count;
};

template<class... Args>
class CallbackList : public CallbackListBase
{
public:
    typedef void (*Function)(Args...);
    typedef void (*FunctionWithUserData)(const void* userData, Args...);

    constexpr CallbackList() = default;

    // Appends one entry: function when not null (called without user data), otherwise
    // functionWithUserData (called with it). No duplicate test. A full list logs
    // "Callback registration failed. Increase kMaxCallback." and stays unchanged.
    void Register(Function function, FunctionWithUserData functionWithUserData = nullptr, const void* userData = nullptr)
    {
        RegisterGeneric(reinterpret_cast<GenericFunction>(function), reinterpret_cast<GenericFunction>(functionWithUserData), userData);
    }

    // Removes the first entry whose function and user data both match; later entries move
    // down, keeping their order. No match: nothing happens.
    void Unregister(Function function, const void* userData = nullptr)
    {
        UnregisterGeneric(reinterpret_cast<GenericFunction>(function), userData);
    }
    void Unregister(FunctionWithUserData function, const void* userData)
    {
        UnregisterGeneric(reinterpret_cast<GenericFunction>(function), userData);
    }

    // The count is read again before every call: an entry registered during the pass runs
    // in it; when an entry removes itself, the one that moves into its index is skipped.
    void Invoke(Args... args)
    {
        for (uint32_t i = 0; i < m_Count; ++i)
        {
            const Entry entry = m_Entries[i];
            if (entry.takesUserData)
                reinterpret_cast<FunctionWithUserData>(entry.function)(entry.userData, args...);
            else
                reinterpret_cast<Function>(entry.function)(args...);
        }
    }
};
