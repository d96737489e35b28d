// Packages and their linked data: SubstanceArchive (the stored package, an engine object),
// SubstanceArchiveData (its bytes and the linked bytes saved per prototype, shared by the archive
// and every material using it), SharedBinaryData (a reference-counted block) and LinkedSubstance
// (the linked bytes and the kit handle made from them, shared by the materials linked together).
// Reference counts are atomic: the main thread drops references while the generation thread
// holds others. The saved-data map and the pushed state are the generation thread's.
#pragma once

#include "Runtime/Core/CoreString.h"
#include "Runtime/Core/DynamicArray.h"
#include "Runtime/Objects/Component.h"
#include "Runtime/Threads/ThreadSharedObject.h"

#include <atomic>
#include <cstdint>
#include <map>
#include <set>

struct SubstanceHandle;
class SubstanceSystem;

// A block of bytes under the substance label, 32-byte aligned; created with one reference.
class SharedBinaryData : public ThreadSharedObject
{
public:
    // Null when the block cannot be allocated.
    static SharedBinaryData* Create(const void* bytes, size_t size);
    ~SharedBinaryData() override;
    const uint8_t* GetData() const { return m_Data; }
    size_t GetSize() const { return m_Size; }
    void Release() { ThreadSharedObject::Release(kMemSubstance); }

private:
    SharedBinaryData() = default;
    uint8_t* m_Data = nullptr;
    size_t m_Size = 0;
};

class SubstanceArchiveData : public ThreadSharedObject
{
public:
    static SubstanceArchiveData* Create();
    ~SubstanceArchiveData() override;
    void Release() { ThreadSharedObject::Release(kMemSubstance); }

    // Linked data saved under a prototype name (the map holds one reference each).
    SharedBinaryData* FindLinkedData(const core::string& prototype) const;
    void StoreLinkedData(const core::string& prototype, SharedBinaryData* data);
    bool HasLinkedData(const core::string& prototype) const { return FindLinkedData(prototype) != nullptr; }

    int32_t archiveID = 0;
    dynamic_array<uint8_t> packageBytes = dynamic_array<uint8_t>(kMemSubstance);
    // Scratch of one pack.
    bool pushed = false;
    std::set<core::string> pushedPrototypes;

private:
    SubstanceArchiveData() = default;
    std::map<core::string, SharedBinaryData*> m_LinkedByPrototype;
};

// The linked graph set of one pack. One reference per snapshot or material pointing at it.
struct LinkedSubstance
{
    SubstanceSystem* system = nullptr; // the system whose pack made it
    SharedBinaryData* linkedData = nullptr;
    SubstanceHandle* kitHandle = nullptr;
    std::atomic<int32_t> refCount{ 1 };
    int32_t budgetLevel = 0;

    static LinkedSubstance* Create(SubstanceSystem* system); // null when it cannot be allocated
    void Retain() { refCount.fetch_add(1, std::memory_order_relaxed); }
    // At zero: the handle's users are forgotten, the budget holder let go, the kit handle
    // released (on the generation thread when it may be in use) and the linked data dropped.
    void Release();
    void SetLinkedData(SharedBinaryData* data);
};

class SubstanceArchive : public NamedObject
{
    ORVEX_DECLARE_OBJECT_CLASS(SubstanceArchive, NamedObject)
public:
    static constexpr int32_t kClassID = 184;

    explicit SubstanceArchive(MemLabelIdentifier label, ObjectCreationMode mode = kCreateObjectDefault);
    ~SubstanceArchive() override;

    void AwakeAfterLoad(int32_t mode) override;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
    void TransferSafeRead(transfer::SafeRead& t) override;
    void TransferRemapPPtr(transfer::RemapPPtr& t) override;
    void TransferStreamedWrite(transfer::StreamedWrite& t) override;
    void TransferStreamedRead(transfer::StreamedRead& t) override;
    void TransferTypeTree(transfer::TypeTree& t) override;
    void TransferStreamedReadSwapped(transfer::StreamedReadSwapped& t) override;

    SubstanceArchiveData* GetData() const { return m_Data; }

private:
    SubstanceArchiveData* m_Data;
};
