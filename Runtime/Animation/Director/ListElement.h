// The intrusive doubly linked list of the director's records (a graph's playables and outputs,
// the director's playing and stopped graphs): an element links itself, a head is an element
// whose neighbours are itself when the list is empty. Main thread.
#pragma once

struct ListElement
{
    ListElement* m_Previous = nullptr;
    ListElement* m_Next = nullptr;

    ListElement() = default;
    ListElement(const ListElement&) = delete;
    ListElement& operator=(const ListElement&) = delete;

    bool IsInList() const { return m_Next != nullptr; }
    void RemoveFromList()
    {
        if (m_Next == nullptr)
            return;
        m_Previous->m_Next = m_Next;
        m_Next->m_Previous = m_Previous;
        m_Previous = m_Next = nullptr;
    }
};

// T derives from ListElement; elements are appended at the end.
template<class T>
class ListHead
{
public:
    ListHead()
    {
        m_Head.m_Previous = &m_Head;
        m_Head.m_Next = &m_Head;
    }
    ListHead(const ListHead&) = delete;
    ListHead& operator=(const ListHead&) = delete;

    bool IsEmpty() const { return m_Head.m_Next == &m_Head; }
    void PushBack(T& element)
    {
        ListElement& e = element;
        e.RemoveFromList();
        e.m_Previous = m_Head.m_Previous;
        e.m_Next = &m_Head;
        m_Head.m_Previous->m_Next = &e;
        m_Head.m_Previous = &e;
    }
    T* First() const { return IsEmpty() ? nullptr : static_cast<T*>(m_Head.m_Next); }
    // The element after e, null at the end.
    T* Next(const T& e) const
    {
        const ListElement* n = static_cast<const ListElement&>(e).m_Next;
        return n == &m_Head ? nullptr : static_cast<T*>(const_cast<ListElement*>(n));
    }
    template<class F>
    void ForEach(F&& f) const
    {
        for (ListElement* n = m_Head.m_Next; n != &m_Head;)
        {
            ListElement* next = n->m_Next;
            f(*static_cast<T*>(n));
            n = next;
        }
    }

private:
    ListElement m_Head;
};
