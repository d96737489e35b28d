/*
 * Keeps one process-wide hash table of texture records behind a spin lock whose single word holds
 * the reader count, or kWriter while a writer is in. Lookups, inserts and erases do nothing when
 * there is no table or the ID is one of its two reserved keys.
 */
#include "Runtime/GfxDevice/TextureIdMap.h"

#include "Runtime/Threads/ProcessorYield.h"

namespace textureidmap_detail
{
TextureIdMapTable* s_Table = nullptr;
TextureIdMapLock s_Lock;
} // namespace textureidmap_detail

void TextureIdMapLock::LockRead()
{
    uint64_t expected = 0;
    while (!m_Word.compare_exchange_weak(expected, expected + 1, std::memory_order_acq_rel))
    {
        // A failed exchange loads the current word into expected, so with two readers in, the next
        // try is 2 to 3. The writer mark must not be counted up, hence the restart from 0.
        if (expected == kWriter)
        {
            ProcessorYield();
            expected = 0;
        }
    }
}

void TextureIdMapLock::LockWrite()
{
    uint64_t expected = 0;
    while (!m_Word.compare_exchange_weak(expected, kWriter, std::memory_order_acq_rel))
    {
        // Only a free lock may be taken; keeping the loaded reader count would let the next try
        // overwrite it with kWriter.
        expected = 0;
        ProcessorYield();
    }
}

void CreateTextureIdMap()
{
    using namespace textureidmap_detail;
    if (s_Table != nullptr)
        return;
    void* block = AllocateLabelled(sizeof(TextureIdMapTable), kMemRenderer, alignof(TextureIdMapTable), __FILE__, __LINE__);
    s_Table = new (block) TextureIdMapTable();
    // These two keys mark free and erased slots, so neither can be stored as an ID.
    s_Table->set_empty_key(-1);
    s_Table->set_deleted_key(-2);
}

void DestroyTextureIdMap()
{
    using namespace textureidmap_detail;
    if (s_Table == nullptr)
        return;
    s_Table->~TextureIdMapTable();
    FreeLabelled(s_Table, kMemRenderer);
    s_Table = nullptr;
}

TextureIdMapTable* GetTextureIdMapTable() { return textureidmap_detail::s_Table; }
TextureIdMapLock& GetTextureIdMapLock() { return textureidmap_detail::s_Lock; }

void* QueryTextureRecord(TextureID id)
{
    using namespace textureidmap_detail;
    if (s_Table == nullptr || id == -1 || id == -2)
        return nullptr;
    s_Lock.LockRead();
    auto it = s_Table->find(id);
    void* record = it != s_Table->end() ? it->second : nullptr;
    s_Lock.UnlockRead();
    return record;
}

void SetTextureRecord(TextureID id, void* record)
{
    using namespace textureidmap_detail;
    if (s_Table == nullptr || id == -1 || id == -2)
        return;
    s_Lock.LockWrite();
    (*s_Table)[id] = record;
    s_Lock.UnlockWrite();
}

void EraseTextureRecord(TextureID id)
{
    using namespace textureidmap_detail;
    if (s_Table == nullptr || id == -1 || id == -2)
        return;
    s_Lock.LockWrite();
    s_Table->erase(id);
    s_Lock.UnlockWrite();
}
