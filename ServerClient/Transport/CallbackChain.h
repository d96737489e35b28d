// CallbackChain: an ordered list of callbacks invoked one after another, each tagged with the
// object that added it so that object can take its own callbacks out again. The transport's
// callback slots and queued calls are chains. Not synchronised: a chain is copied by value
// into whoever holds it.
#pragma once

#include <functional>
#include <utility>
#include <vector>

template <class... Args>
class CallbackChain
{
public:
    using Function = std::function<void(Args...)>;

    CallbackChain() = default;
    CallbackChain(Function function, const void* owner = nullptr) { Append(std::move(function), owner); }

    void Append(Function function, const void* owner = nullptr)
    {
        if (function)
            m_Entries.push_back(Entry{owner, std::move(function)});
    }
    // Takes out every callback that owner added.
    void Remove(const void* owner)
    {
        std::erase_if(m_Entries, [owner](const Entry& entry) { return entry.owner == owner; });
    }
    bool Empty() const { return m_Entries.empty(); }
    size_t Size() const { return m_Entries.size(); }

    void operator()(Args... args) const
    {
        for (const Entry& entry : m_Entries)
            entry.function(args...);
    }

private:
    struct Entry
    {
        const void* owner;
        Function function;
    };
    std::vector<Entry> m_Entries;
};
