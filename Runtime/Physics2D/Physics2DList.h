// The intrusive doubly linked lists of the 2D physics manager (bodies by depth, interpolated
// bodies, effectors, breakable joints): each member carries one node per list it can be in,
// with a back pointer to itself; a node in no list has null links. Main thread only.
#pragma once

#include <cstddef>

template<class T>
struct Physics2DListNode
{
    Physics2DListNode* previous = nullptr;
    Physics2DListNode* next = nullptr;
    T* owner = nullptr;

    explicit Physics2DListNode(T* self = nullptr) : owner(self) {}
    Physics2DListNode(const Physics2DListNode&) = delete;
    Physics2DListNode& operator=(const Physics2DListNode&) = delete;
    ~Physics2DListNode() { Unlink(); }

    bool IsLinked() const { return next != nullptr; }
    void Unlink()
    {
        if (next == nullptr)
            return;
        previous->next = next;
        next->previous = previous;
        previous = nullptr;
        next = nullptr;
    }
};

template<class T>
class Physics2DList
{
public:
    Physics2DList()
    {
        m_Head.previous = &m_Head;
        m_Head.next = &m_Head;
    }
    Physics2DList(const Physics2DList&) = delete;
    Physics2DList& operator=(const Physics2DList&) = delete;
    ~Physics2DList() { Clear(); }

    bool IsEmpty() const { return m_Head.next == &m_Head; }
    // Links the node at the front, leaving any list it was in.
    void PushFront(Physics2DListNode<T>& node)
    {
        node.Unlink();
        node.next = m_Head.next;
        node.previous = &m_Head;
        m_Head.next->previous = &node;
        m_Head.next = &node;
    }
    void PushBack(Physics2DListNode<T>& node)
    {
        node.Unlink();
        node.previous = m_Head.previous;
        node.next = &m_Head;
        m_Head.previous->next = &node;
        m_Head.previous = &node;
    }
    // Unlinks every member.
    void Clear()
    {
        while (!IsEmpty())
            m_Head.next->Unlink();
    }
    // Calls f(T&) for each member; the next link is read first, so f may unlink its member.
    template<class F>
    void ForEach(F&& f)
    {
        for (Physics2DListNode<T>* n = m_Head.next; n != &m_Head;)
        {
            Physics2DListNode<T>* next = n->next;
            f(*n->owner);
            n = next;
        }
    }
    size_t Count() const
    {
        size_t n = 0;
        for (const Physics2DListNode<T>* node = m_Head.next; node != &m_Head; node = node->next)
            ++n;
        return n;
    }

private:
    // The head is a sentinel: a linked member's links are never null, so IsLinked holds.
    Physics2DListNode<T> m_Head;
};
