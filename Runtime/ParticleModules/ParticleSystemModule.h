// The particle modules' common base: the enabled flag every module carries, transferred first
// in each of the six binary back ends ("enabled", one byte, then alignment to 4), and the
// declarations the modules' operations share. A module's operations are plain member functions
// the particle system calls on the concrete module at fixed points of its step; they touch only
// their own system's data and take no lock (the step may run on a worker thread).
#pragma once

#include <cstddef>
#include <cstdint>

class Matrix4x4f;
class ParticleSystem;
class ParticleStorage;
struct ParticleSystemSettings;
struct ParticleSystemRuntimeState;
struct ParticleUpdateJob;
struct EmissionState;
struct DeferredEmissionBatch;
struct Vector3f;
namespace transfer
{
class SafeRead;
class RemapPPtr;
class StreamedWrite;
class StreamedRead;
class TypeTree;
class StreamedReadSwapped;
template<bool kSwap>
class StreamedReadBase;
}

class ParticleSystemModule
{
public:
    ParticleSystemModule() : enabled(false) {}
    virtual ~ParticleSystemModule() = default;

    bool GetEnabled() const { return enabled; }
    void SetEnabled(bool value) { enabled = value; }

    // Stored data without "enabled" keeps the flag as it is.
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(enabled, "enabled");
        transfer.Align();
    }

    bool enabled;
};

// A value type's Transfer template defined in its own source for the six binary back ends (the
// streamed readers hand nested values their common base).
#define ORVEX_INSTANTIATE_VALUE_TRANSFERS(Type)                                \
    template void Type::Transfer(transfer::SafeRead&);                         \
    template void Type::Transfer(transfer::RemapPPtr&);                        \
    template void Type::Transfer(transfer::StreamedWrite&);                    \
    template void Type::Transfer(transfer::StreamedRead&);                     \
    template void Type::Transfer(transfer::TypeTree&);                         \
    template void Type::Transfer(transfer::StreamedReadSwapped&);              \
    template void Type::Transfer(transfer::StreamedReadBase<false>&);          \
    template void Type::Transfer(transfer::StreamedReadBase<true>&);
#define ORVEX_INSTANTIATE_MODULE_TRANSFERS(Module) ORVEX_INSTANTIATE_VALUE_TRANSFERS(Module)
