// What every file of the audio library shares: the one report of a failed kit call, the
// main-thread check of the sound layer, the records allocated under the audio label with
// 16-byte alignment, and the intrusive lists that tie sources, listeners, sounds and channels
// to their owners. Main thread, except ReportFMODError (any thread).
#pragma once

#include "Platform/AudioKit/AudioKit.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Threads/CurrentThread.h"

#include <cstdint>
#include <utility>

// A failed kit call: logs the error "<source>(<line>) : Error executing <call> (<kit text>)" and
// answers false; a result of 0 answers true and logs nothing.
// (The check of the result is inline: every kit call of the frame goes through it.)
bool ReportFMODFailure(FMOD_RESULT result, const char* sourcePath, int line, const char* callText);
inline bool ReportFMODError(FMOD_RESULT result, const char* sourcePath, int line, const char* callText)
{
    return result == FMOD_OK || ReportFMODFailure(result, sourcePath, line, callText);
}
#define ORVEX_FMOD_REPORT(sourcePath, result, callText) ReportFMODError((result), (sourcePath), __LINE__, (callText))

// The kit's text for a result ("Unknown error." past the known codes).
const char* FMODErrorText(FMOD_RESULT result);

// The sound layer's operations belong to the main thread: anywhere else this logs "Function
// <signature> may only be called from main thread!" and stops the program.
// (Inline too: every channel operation begins with it.)
[[noreturn]] void AbortOffAudioMainThread(const char* signature);
inline void CheckAudioMainThread(const char* signature)
{
    if (!CurrentThreadIsMainThread()) [[unlikely]]
        AbortOffAudioMainThread(signature);
}

// Audio records: the audio label (26), 16-byte aligned. A record another subsystem feeds (the
// video playback's sample feed) is counted under that subsystem's label instead.
template<class T, class... Args>
T* NewAudioRecordUnder(MemLabelIdentifier label, Args&&... args)
{
    void* memory = AllocateMemory(sizeof(T), alignof(T) > 16 ? alignof(T) : 16, label, 0, __FILE__, __LINE__);
    return new (memory) T(std::forward<Args>(args)...);
}
template<class T, class... Args>
T* NewAudioRecord(Args&&... args)
{
    void* memory = AllocateMemory(sizeof(T), alignof(T) > 16 ? alignof(T) : 16, kMemAudio, 0, __FILE__, __LINE__);
    return new (memory) T(std::forward<Args>(args)...);
}
template<class T>
void DeleteAudioRecordUnder(MemLabelIdentifier label, T* record)
{
    if (record == nullptr)
        return;
    record->~T();
    FreeMemory(const_cast<void*>(static_cast<const void*>(record)), label);
}
template<class T>
void DeleteAudioRecord(T* record)
{
    if (record == nullptr)
        return;
    record->~T();
    FreeMemory(const_cast<void*>(static_cast<const void*>(record)), kMemAudio);
}

// A member's place in one intrusive list: two links and the owner. A node in no list has null
// links; destroying a node takes it out of its list.
template<class T>
class AudioListNode
{
public:
    explicit AudioListNode(T* owner = nullptr) : m_Owner(owner) {}
    ~AudioListNode() { Unlink(); }
    AudioListNode(const AudioListNode&) = delete;
    AudioListNode& operator=(const AudioListNode&) = delete;

    bool IsLinked() const { return m_Next != nullptr; }
    void Unlink()
    {
        if (m_Next == nullptr)
            return;
        m_Prev->m_Next = m_Next;
        m_Next->m_Prev = m_Prev;
        m_Prev = m_Next = nullptr;
    }
    T* GetOwner() const { return m_Owner; }
    void SetOwner(T* owner) { m_Owner = owner; }

private:
    template<class>
    friend class AudioList;
    AudioListNode* m_Prev = nullptr;
    AudioListNode* m_Next = nullptr;
    T* m_Owner;
};

// The list head. Adding a member first takes it out of any list it is in. Iteration runs from
// the first added to the last and reads the next member before handing out the current one, so
// a member may leave the list while it is being visited (a successor that leaves then ends the
// walk).
template<class T>
class AudioList
{
public:
    AudioList() { m_Root.m_Prev = m_Root.m_Next = &m_Root; }
    ~AudioList() { clear(); m_Root.m_Prev = m_Root.m_Next = nullptr; }
    AudioList(const AudioList&) = delete;
    AudioList& operator=(const AudioList&) = delete;

    void push_back(AudioListNode<T>& node) { InsertBefore(&m_Root, node); }
    void push_front(AudioListNode<T>& node) { InsertBefore(m_Root.m_Next, node); }
    bool empty() const { return m_Root.m_Next == &m_Root; }
    size_t size() const
    {
        size_t n = 0;
        for (const AudioListNode<T>* node = m_Root.m_Next; node != &m_Root; node = node->m_Next)
            ++n;
        return n;
    }
    // Unlinks every member.
    void clear()
    {
        while (!empty())
            m_Root.m_Next->Unlink();
    }
    T* front() const { return empty() ? nullptr : m_Root.m_Next->m_Owner; }
    T* back() const { return empty() ? nullptr : m_Root.m_Prev->m_Owner; }
    AudioListNode<T>* FirstNode() const { return empty() ? nullptr : m_Root.m_Next; }
    bool Contains(const AudioListNode<T>& node) const
    {
        for (const AudioListNode<T>* n = m_Root.m_Next; n != &m_Root; n = n->m_Next)
            if (n == &node)
                return true;
        return false;
    }

    class iterator
    {
    public:
        iterator(AudioListNode<T>* node, const AudioListNode<T>* root) : m_Node(node), m_Next(node != root ? node->m_Next : node), m_Root(root) {}
        T& operator*() const { return *m_Node->m_Owner; }
        T* operator->() const { return m_Node->m_Owner; }
        AudioListNode<T>* Node() const { return m_Node; }
        iterator& operator++()
        {
            AudioListNode<T>* next = m_Next;
            // A successor that left the list while the current member was visited ends the walk.
            if (next != m_Root && next->m_Next == nullptr)
                next = const_cast<AudioListNode<T>*>(m_Root);
            m_Node = next;
            m_Next = m_Node != m_Root ? m_Node->m_Next : m_Node;
            return *this;
        }
        bool operator!=(const iterator& other) const { return m_Node != other.m_Node; }
        bool operator==(const iterator& other) const { return m_Node == other.m_Node; }

    private:
        AudioListNode<T>* m_Node;
        AudioListNode<T>* m_Next;
        const AudioListNode<T>* m_Root;
    };
    iterator begin() { return iterator(m_Root.m_Next, &m_Root); }
    iterator end() { return iterator(&m_Root, &m_Root); }

private:
    static void InsertBefore(AudioListNode<T>* position, AudioListNode<T>& node)
    {
        if (&node == position)
            return;
        node.Unlink();
        node.m_Next = position;
        node.m_Prev = position->m_Prev;
        position->m_Prev->m_Next = &node;
        position->m_Prev = &node;
    }

    AudioListNode<T> m_Root;
};
