#include "ScriptApi/Core/DelegateChain.h"

// Lifetime of a replaced chain. An operation loads the current chain and then reads it (to
// combine from it, or to take a reference for invoking), while another thread may swap it out
// in between. So a change does not release the chain it replaced: it retires it. Every
// operation counts itself running for as long as it may touch a chain it loaded. On leaving,
// an operation first takes the whole retired list and only then stops counting itself; if it
// was the last one running, no operation that could have loaded those chains is still running
// (each was retired before the list was taken, hence before any later operation's load), and
// the list is released. Otherwise the list goes back for a later operation to release.
//
// Putting the list back races with the others leaving: another operation may have taken the
// list while it was out (finding it empty) and left last before it came back, and then no
// operation would be left to release it until the event's next change or read, which for the
// low-memory event may never come, keeping the removed callbacks' targets alive. So an
// operation that put a list back and then finds none running makes one more pass (counts
// itself in, takes, leaves), as does one that left last and finds a list put back meanwhile.
// A pass is an operation like any other: the chains it takes were retired before it started,
// so no operation that starts after it can load them. Each pass ends with the list released,
// or with another operation running, which leaves after the list came back and so sees it.

namespace OrvexEngine
{
class DelegateChain::Operation
{
public:
    explicit Operation(DelegateChain& chain) : m_Chain(chain) { m_Chain.m_Running.fetch_add(1); }
    ~Operation()
    {
        for (;;)
        {
            Retired* taken = m_Chain.m_Retired.exchange(nullptr);
            if (m_Chain.m_Running.fetch_sub(1) == 1)
            {
                ReleaseRetired(taken);
                if (m_Chain.m_Retired.load() == nullptr)
                    return;
            }
            else
            {
                if (taken == nullptr)
                    return;
                Retired* last = taken;
                while (last->next != nullptr)
                    last = last->next;
                m_Chain.PushRetired(taken, last);
                if (m_Chain.m_Running.load() != 0)
                    return;
            }
            m_Chain.m_Running.fetch_add(1); // one more pass
        }
    }
    Operation(const Operation&) = delete;
    Operation& operator=(const Operation&) = delete;

private:
    DelegateChain& m_Chain;
};

DelegateChain::~DelegateChain()
{
    ReleaseRetired(m_Retired.exchange(nullptr));
    if (ScriptDelegate* chain = m_Chain.exchange(nullptr))
        chain->Release();
}

// Read, combine, swap if unchanged, else combine again from the chain that came first. A
// combine that raises leaves the chain as it was.
void DelegateChain::Change(ScriptDelegate* callback, Combine combine)
{
    Operation running(*this);
    ScriptDelegate* current = m_Chain.load();
    for (;;)
    {
        ScriptRef<ScriptDelegate> next = combine(current, callback);
        if (m_Chain.compare_exchange_weak(current, next.Get()))
        {
            next.Detach(); // the chain's reference now
            break;
        }
    }
    if (current != nullptr)
        Retire(current);
}

ScriptRef<ScriptDelegate> DelegateChain::Read()
{
    Operation running(*this);
    return ScriptRef<ScriptDelegate>(m_Chain.load());
}

void DelegateChain::Retire(ScriptDelegate* chain)
{
    Retired* entry = new Retired{ chain, nullptr };
    PushRetired(entry, entry);
}

void DelegateChain::PushRetired(Retired* first, Retired* last)
{
    Retired* head = m_Retired.load();
    do
        last->next = head;
    while (!m_Retired.compare_exchange_weak(head, first));
}

void DelegateChain::ReleaseRetired(Retired* list)
{
    while (list != nullptr)
    {
        Retired* next = list->next;
        list->chain->Release();
        delete list;
        list = next;
    }
}
} // namespace OrvexEngine
