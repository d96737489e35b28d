// The texture ID map: the one process-wide table from TextureID to the back end's texture
// record, with its reader/writer spin lock (readers run side by side, a writer excludes all).
// Exists from the main device's creation to its destruction. Any thread, under the lock.
#pragma once

#include "Runtime/Core/DenseHashMap.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"

#include <atomic>
#include <cstdint>

typedef DenseHashMap<TextureID, void*> TextureIdMapTable;

class TextureIdMapLock
{
public:
    static constexpr uint64_t kWriter = 0xFFFFFFF1u; // the 32-bit pattern of -15
    void LockRead();
    void UnlockRead() { m_Word.fetch_sub(1, std::memory_order_acq_rel); }
    void LockWrite();
    void UnlockWrite() { m_Word.store(0, std::memory_order_release); }
    uint64_t Peek() const { return m_Word.load(); }
    std::atomic<uint64_t> m_Word{ 0 };
};

void CreateTextureIdMap();
void DestroyTextureIdMap();
TextureIdMapTable* GetTextureIdMapTable();
TextureIdMapLock& GetTextureIdMapLock();

// Reader protocol: the record of an ID, or null.
void* QueryTextureRecord(TextureID id);
// Writer protocol: insert or replace; erase.
void SetTextureRecord(TextureID id, void* record);
void EraseTextureRecord(TextureID id);

template<class T>
T* QueryTextureRecordAs(TextureID id)
{
    return static_cast<T*>(QueryTextureRecord(id));
}
