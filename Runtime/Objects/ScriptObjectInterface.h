// What the object model asks of the script host (a library above this one) about the
// script object that stands for a native object: take a strong handle on it, release a
// handle, resolve a handle to its object and clear the object's pointer back to the native
// one. The script host installs these at start-up; without them handles hold only the
// pointer they were given. Main thread.
#pragma once

#include <cstdint>

// The cached script object of an engine object: runtime handle (-1 none), kind (1 weak,
// 2 strong), and the object pointer (kept for strong handles). The runtime's handles are unsigned
// 32-bit values; the 64-bit word holds every one of them, those from 2^31 up included, apart from
// the -1 that means none.
struct ManagedObjectHandle
{
    int64_t handle = -1;
    int32_t kind = 0;
    void* object = nullptr;

    bool HasTarget() const { return handle != -1; }
};

struct ScriptObjectInterface
{
    // Fills handle with a strong handle on scriptObject.
    void (*acquire)(ManagedObjectHandle& handle, void* scriptObject) = nullptr;
    // Empties the handle (handle -1, kind 0, pointer null).
    void (*release)(ManagedObjectHandle& handle) = nullptr;
    void* (*resolve)(const ManagedObjectHandle& handle) = nullptr;
    void (*clearNativePointer)(void* scriptObject) = nullptr;
};

void SetScriptObjectInterface(const ScriptObjectInterface& functions);
const ScriptObjectInterface& GetScriptObjectInterface();
