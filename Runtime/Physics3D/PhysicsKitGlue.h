// The classes that connect the physics kit to the engine: the kit's error callback (into the
// engine's log), its allocator (engine memory under the physics label), its CPU dispatcher
// (one engine job per kit task), the completion task a step waits on while it runs pending
// jobs, and the memory stream kit data is cooked into and read from. One process-wide instance
// of the first four exists from static initialisation on. The error stream and the allocator
// may be called from any job worker; the rest from the main thread.
#pragma once

#include "Platform/PhysicsKit/PhysicsKit.h"
#include "Runtime/Memory/MemoryLabels.h"

#include <atomic>
#include <cstddef>
#include <cstdint>

class ErrorStream final : public physx::PxErrorCallback
{
public:
    void reportError(physx::PxErrorCode::Enum code, const char* message, const char* file, int line) override;
};

class NovodexAllocator final : public physx::PxAllocatorCallback
{
public:
    void* allocate(size_t size, const char* typeName, const char* filename, int line) override;
    void deallocate(void* ptr) override;
};

class PhysxJobDispatcher final : public physx::PxCpuDispatcher
{
public:
    void submitTask(physx::PxBaseTask& task) override;
    physx::PxU32 getWorkerCount() const override;
};

class CompletionTask final : public physx::PxLightCpuTask
{
public:
    // Binds the task to the scene for one step: reference count 1, not done.
    void Init(physx::PxScene& scene);
    // The step is over once the task runs: the waiter may bind it to the next step while the
    // kit's release still reads it, which the kit's task allows (its continuation is atomic).
    void run() override { m_Done.store(true, std::memory_order_release); }
    const char* getName() const override { return "Completion Task"; }
    bool IsDone() const { return m_Done.load(std::memory_order_acquire); }
    // Runs pending engine jobs (or yields) until the task has run.
    void WaitHelping();

    uint32_t eventID = 0xFFFF;

private:
    std::atomic<bool> m_Done{ false };
    physx::PxScene* m_Scene = nullptr;
};

// The kit's input and output stream in one: over a given buffer (read side, not owned) or over
// a buffer of its own that grows as it is written. An owned stream reads back what was written;
// one over a given buffer reads all of it.
class MemoryStream final : public physx::PxInputStream, public physx::PxOutputStream
{
public:
    MemoryStream(const void* data, uint32_t size);
    MemoryStream(MemLabelIdentifier label, uint32_t capacity);
    ~MemoryStream() override;
    MemoryStream(const MemoryStream&) = delete;
    MemoryStream& operator=(const MemoryStream&) = delete;

    physx::PxU32 read(void* dest, physx::PxU32 count) override;
    physx::PxU32 write(const void* src, physx::PxU32 count) override;

    const uint8_t* GetData() const { return m_Buffer; }
    uint32_t GetCapacity() const { return m_Capacity; }
    uint32_t GetWritePosition() const { return m_WritePosition; }
    uint32_t GetReadPosition() const { return m_ReadPosition; }
    bool OwnsBuffer() const { return m_OwnsBuffer; }

private:
    bool m_OwnsBuffer;
    MemLabelIdentifier m_Label;
    uint32_t m_ReadPosition = 0;
    uint32_t m_WritePosition = 0;
    uint32_t m_Capacity;
    uint8_t* m_Buffer;
};

ErrorStream& GetPhysicsErrorStream();
NovodexAllocator& GetPhysicsAllocator();
PhysxJobDispatcher& GetPhysicsJobDispatcher();
CompletionTask& GetPhysicsCompletionTask();
