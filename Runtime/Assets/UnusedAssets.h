// Unused-asset collection: a stop-the-world mark-and-delete pass over the instance-ID map
// that frees every loaded engine object nothing reachable refers to. Roots are scene
// components, objects with the do-not-unload hide flag, the global managers, the ids the
// asset bundle operations hold, the script heap and what the didUnloadUnusedAssets
// callbacks mark. Main thread, while the preload queue holds the world still.
#pragma once

#include "Runtime/Core/DenseHashMap.h"
#include "Runtime/Core/DynamicArray.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Serialize/RemapPPtrTransfer.h"

struct CollectedObjectRecord
{
    static constexpr uint32_t kTypeIndexMask = 0x1FFFFFFF;
    static constexpr uint32_t kMarkBit = 1u << 29;
    static constexpr uint32_t kPersistentBit = 1u << 30;
    static constexpr uint32_t kDoNotUnloadBit = 1u << 31;

    Object* object;
    uint32_t bits;
    uint32_t unused;

    uint32_t TypeIndex() const { return bits & kTypeIndexMask; }
    bool IsMarked() const { return (bits & kMarkBit) != 0; }
    bool IsPersistent() const { return (bits & kPersistentBit) != 0; }
    bool IsDoNotUnload() const { return (bits & kDoNotUnloadBit) != 0; }
};

// The reference visitor handed to the remapping transfer of each scanned object.
class GenericSlowGarbageCollector : public GenerateIDFunctor
{
public:
    GenericSlowGarbageCollector();
    int32_t GenerateInstanceID(int32_t instanceID, uint32_t metaFlags) override;

    dynamic_array<CollectedObjectRecord> records;
    DenseHashMap<int32_t, int32_t> objectMapping; // instance ID -> record index
    dynamic_array<int32_t> markStack;

    // Leaf types are marked but never scanned; decided once per runtime type index for the
    // whole collection instead of comparing names at every mark.
    bool IsLeafTypeIndex(uint32_t typeIndex) const { return typeIndex < leafTypes.size() && leafTypes[typeIndex] != 0; }
    dynamic_array<uint8_t> leafTypes;

    // The direct marking of a runtime type index (null: none registered), looked up once per
    // collection like the leaf types.
    typedef void (*MarkFunction)(Object& object, GenericSlowGarbageCollector& collector);
    MarkFunction MarkFunctionOf(uint32_t typeIndex) const { return typeIndex < markFunctions.size() ? markFunctions[typeIndex] : nullptr; }
    dynamic_array<MarkFunction> markFunctions;
};

// The types every scene holds in numbers register how to mark their references directly, so
// that marking reads their fields instead of walking their serialized data (exact type; a
// second registration for a type replaces the first). The function marks at least every
// object reference the type serializes, but for a component's game object, which the
// collection marks itself.
void RegisterUnusedAssetMarkFunction(const RuntimeTypeInfo* type, GenericSlowGarbageCollector::MarkFunction function);

// What the script host offers the collection; all optional.
struct UnusedAssetScriptHooks
{
    // The managed-heap scan: marks the engine object of every live script wrapper; it ends
    // after the marking loop, which scanBehaviour runs in.
    void (*beginHeapScan)(GenericSlowGarbageCollector& collector) = nullptr;
    void (*waitForHeapScan)() = nullptr;
    void (*endHeapScan)() = nullptr;
    // Marks what a script behaviour's managed objects refer to (its script included); the
    // behaviour's serialized references are walked after it.
    void (*scanBehaviour)(Object& behaviour, GenericSlowGarbageCollector& collector) = nullptr;
    // Runs the script host's unload step on a behaviour about to be deleted.
    void (*unloadBehaviour)(Object& behaviour) = nullptr;
    // Instance IDs held by asset bundle operations in progress.
    void (*collectAssetBundleRoots)(dynamic_array<int32_t>& ids) = nullptr;
};
void SetUnusedAssetScriptHooks(const UnusedAssetScriptHooks& hooks);
// The hooks in force, so that one installer can change its entries and keep the others.
const UnusedAssetScriptHooks& GetUnusedAssetScriptHooks();

void CollectUnusedAssets(bool memoryHooks);
void MarkInstanceID(int32_t instanceID, GenericSlowGarbageCollector& collector);
void MarkObjectEntry(int32_t recordIndex, GenericSlowGarbageCollector& collector);
void MarkObjectReferences(GenericSlowGarbageCollector& collector, int32_t recordIndex);
