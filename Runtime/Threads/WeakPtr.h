// Weak pointers: the owner of an object and every WeakPtr to it share one control block
// (WeakPtrSharedData). The owner clears the object pointer in the block when the object
// dies; a WeakPtr then reads null. The block lives until the last holder releases it, and
// is freed under the label it was created with. The object pointer is written by the owner
// on its own thread; holders on other threads only learn that it is gone.
#pragma once

#include "Runtime/Threads/ThreadSharedObject.h"

#include <atomic>
#include <utility>

class WeakPtrSharedData : public ThreadSharedObject
{
public:
    explicit WeakPtrSharedData(MemLabelIdentifier label) : ThreadSharedObject(label) {}
    ~WeakPtrSharedData() override = default;

    virtual void* Get() const = 0;
    void Release() { ThreadSharedObject::Release(GetMemoryLabel()); }
};

template<class T>
class WeakPtr
{
public:
    class SharedData : public WeakPtrSharedData
    {
    public:
        SharedData(T* object, MemLabelIdentifier label) : WeakPtrSharedData(label), m_Object(object) {}
        void* Get() const override { return m_Object.load(std::memory_order_relaxed); }
        // Called by the owner when the object dies.
        void Clear() { m_Object.store(nullptr, std::memory_order_relaxed); }

        // A block holding the creator's reference.
        static SharedData* Create(T* object, MemLabelIdentifier label) { return ORVEX_NEW(SharedData, label)(object, label); }

    private:
        std::atomic<T*> m_Object;
    };

    WeakPtr() = default;
    // Takes a reference of its own to the block.
    explicit WeakPtr(SharedData* data) : m_Data(data)
    {
        if (m_Data != nullptr)
            m_Data->Retain();
    }
    WeakPtr(const WeakPtr& other) : WeakPtr(other.m_Data) {}
    WeakPtr(WeakPtr&& other) noexcept : m_Data(std::exchange(other.m_Data, nullptr)) {}
    WeakPtr& operator=(WeakPtr other) noexcept
    {
        std::swap(m_Data, other.m_Data);
        return *this;
    }
    ~WeakPtr()
    {
        if (m_Data != nullptr)
            m_Data->Release();
    }

    T* Get() const { return m_Data != nullptr ? static_cast<T*>(m_Data->Get()) : nullptr; }

private:
    SharedData* m_Data = nullptr;
};
