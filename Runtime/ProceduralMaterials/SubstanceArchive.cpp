/*
 * Manages the lifetime of the reference-counted blocks behind a substance package. A
 * SubstanceArchive owns one SubstanceArchiveData, filled through Transfer, which keeps
 * SharedBinaryData blocks by prototype name. A LinkedSubstance holds one such block and a kit
 * handle, and its last Release lets go of both. These blocks are built by placement new in
 * labelled memory, so they must end through Release, not delete.
 */
#include "Runtime/ProceduralMaterials/SubstanceArchive.h"

#include "Platform/SubstanceKit/SubstanceKit.h"
#include "Runtime/ProceduralMaterials/SubstanceSystem.h"
#include "Runtime/Serialize/TransferUtility.h"

#include <cstring>
#include <new>

ORVEX_DEFINE_OBJECT_CLASS(SubstanceArchive)

// ---- SharedBinaryData

SharedBinaryData* SharedBinaryData::Create(const void* bytes, size_t size)
{
    void* memory = AllocateMemory(sizeof(SharedBinaryData), alignof(SharedBinaryData), kMemSubstance, 0, __FILE__, __LINE__);
    if (memory == nullptr)
        return nullptr;
    SharedBinaryData* data = new (memory) SharedBinaryData();
    // With null bytes the block is allocated but its contents stay unset; with size 0 the object
    // exists and m_Data stays null.
    if (size > 0)
    {
        data->m_Data = static_cast<uint8_t*>(AllocateMemory(size, 32, kMemSubstance, 0, __FILE__, __LINE__));
        if (data->m_Data == nullptr)
        {
            data->Release();
            return nullptr;
        }
        if (bytes != nullptr)
            std::memcpy(data->m_Data, bytes, size);
    }
    data->m_Size = size;
    return data;
}

SharedBinaryData::~SharedBinaryData()
{
    FreeMemory(m_Data, kMemSubstance);
}

// ---- SubstanceArchiveData

SubstanceArchiveData* SubstanceArchiveData::Create()
{
    void* memory = AllocateMemory(sizeof(SubstanceArchiveData), alignof(SubstanceArchiveData), kMemSubstance, 0, __FILE__, __LINE__);
    return memory != nullptr ? new (memory) SubstanceArchiveData() : nullptr;
}

SubstanceArchiveData::~SubstanceArchiveData()
{
    for (auto& entry : m_LinkedByPrototype)
        entry.second->Release();
}

SharedBinaryData* SubstanceArchiveData::FindLinkedData(const core::string& prototype) const
{
    auto it = m_LinkedByPrototype.find(prototype);
    return it != m_LinkedByPrototype.end() ? it->second : nullptr;
}

// Takes over the reference passed in, as nothing is retained here. The data must not be null,
// because the destructor releases each stored pointer without a test.
void SubstanceArchiveData::StoreLinkedData(const core::string& prototype, SharedBinaryData* data)
{
    SharedBinaryData*& slot = m_LinkedByPrototype[prototype];
    if (slot != nullptr)
        slot->Release();
    slot = data;
}

// ---- LinkedSubstance

LinkedSubstance* LinkedSubstance::Create(SubstanceSystem* system)
{
    void* memory = AllocateMemory(sizeof(LinkedSubstance), 32, kMemSubstance, 0, __FILE__, __LINE__);
    if (memory == nullptr)
        return nullptr;
    LinkedSubstance* linked = new (memory) LinkedSubstance();
    linked->system = system;
    return linked;
}

void LinkedSubstance::SetLinkedData(SharedBinaryData* data)
{
    // Retaining first makes it harmless to set the block already held: a count of 1 goes to 2 and
    // back to 1, where the other order would reach 0 and free it.
    if (data != nullptr)
        data->Retain();
    if (linkedData != nullptr)
        linkedData->Release();
    linkedData = data;
}

void LinkedSubstance::Release()
{
    // fetch_sub returns the count before the drop: with two holders the first sees 2 and leaves,
    // the second sees 1 and destroys.
    if (refCount.fetch_sub(1, std::memory_order_acq_rel) != 1)
        return;
    // The system can be gone before its last linked set, so the pointer is checked before any call
    // goes through it.
    if (!SubstanceSystem::IsLive(system))
        system = nullptr;
    if (kitHandle != nullptr)
    {
        if (system != nullptr)
        {
            system->ForgetHandleUsers(kitHandle);
            system->LetGoOfBudgetHolder(this);
            system->ReleaseKitHandle(kitHandle);
        }
        else
            substanceHandleRelease(kitHandle);
        kitHandle = nullptr;
    }
    else if (system != nullptr)
        system->LetGoOfBudgetHolder(this);
    SetLinkedData(nullptr);
    this->~LinkedSubstance();
    FreeMemory(this, kMemSubstance);
}

// ---- SubstanceArchive

SubstanceArchive::SubstanceArchive(MemLabelIdentifier label, ObjectCreationMode mode) : NamedObject(label, mode), m_Data(SubstanceArchiveData::Create())
{
}

SubstanceArchive::~SubstanceArchive()
{
    if (m_Data != nullptr)
        m_Data->Release();
}

void SubstanceArchive::AwakeAfterLoad(int32_t mode)
{
    NamedObject::AwakeAfterLoad(mode);
    if (m_Data != nullptr)
        m_Data->archiveID = GetInstanceID();
}

template<class TransferFunction>
void SubstanceArchive::Transfer(TransferFunction& transfer)
{
    TransferNamedObjectName(transfer, *this);
    if constexpr (!std::is_same_v<TransferFunction, transfer::RemapPPtr>)
    {
        // With no data a throwaway array is transferred, so the field and its alignment still pass
        // through the stream in order.
        dynamic_array<uint8_t> none(kMemSubstance);
        dynamic_array<uint8_t>& bytes = m_Data != nullptr ? m_Data->packageBytes : none;
        // One block of the stored count: the byte array's streamed form, aligned after it.
        transfer.Transfer(bytes, "m_PackageData");
        transfer.Align();
    }
}

ORVEX_DEFINE_BINARY_TRANSFERS(SubstanceArchive)
