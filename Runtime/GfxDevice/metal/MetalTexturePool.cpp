/*
 * Hands out fixed 16-byte slots for texture records from 4 KiB pages, where a page threads its
 * free slots into a list through their first bytes. Allocate pops a slot from a page with room,
 * and Free pushes it back onto the page that PageOf finds, both steered by a shared hint to the
 * page used last. The public methods take the lock, so the private helpers NewPage and PageOf rely
 * on their callers holding it.
 */
#include "Runtime/GfxDevice/metal/MetalTexturePool.h"

#include "Runtime/Core/StaticInitialize.h"
#include "Runtime/GfxDevice/metal/GfxDeviceMetal.h"
#include "Runtime/Memory/MemoryManager.h"

#include <cstring>
#include <new>

namespace metal
{
struct TexturePool::Page
{
    // 255 slots of 16 bytes take 4080 bytes; the link, two byte counters and padding fill the last
    // 16. A slot index thus fits one byte, with 255 left over as the end mark.
    unsigned char records[kRecordsPerPage][kRecordBytes];
    Page* next;
    uint8_t head;
    uint8_t freeCount;
    uint8_t padding[kRecordBytes - sizeof(Page*) - 2];
};
static_assert(sizeof(TexturePool::Page) == TexturePool::kPageBytes, "a page is exactly 4 KiB");
static_assert(sizeof(TextureMetal) == TexturePool::kRecordBytes, "a texture record fills one pool slot");

TexturePool::Page* TexturePool::NewPage()
{
    void* block = AllocateLabelled(kPageBytes, kMemGfxDevice, 16, __FILE__, __LINE__);
    if (block == nullptr)
        return nullptr;
    Page* page = new (block) Page();
    for (uint32_t i = 0; i < kRecordsPerPage; ++i)
        page->records[i][0] = static_cast<unsigned char>(i + 1); // 255 past the last: none
    page->next = nullptr;
    page->head = 0;
    page->freeCount = static_cast<uint8_t>(kRecordsPerPage);
    Page** link = &m_First;
    while (*link != nullptr)
        link = &(*link)->next;
    *link = page;
    return page;
}

TextureMetal* TexturePool::Allocate()
{
    std::lock_guard<std::mutex> lock(m_Lock);
    Page* page = m_LastUsed != nullptr && m_LastUsed->freeCount > 0 ? m_LastUsed : nullptr;
    for (Page* p = m_First; page == nullptr && p != nullptr; p = p->next)
        if (p->freeCount > 0)
            page = p;
    if (page == nullptr && (page = NewPage()) == nullptr)
        return nullptr;
    unsigned char* slot = page->records[page->head];
    // The next index must be read before the slot is cleared, as it lives in the slot's byte 0.
    page->head = slot[0];
    page->freeCount--;
    m_LastUsed = page;
    std::memset(slot, 0, kRecordBytes);
    return new (slot) TextureMetal();
}

TexturePool::Page* TexturePool::PageOf(const void* record) const
{
    const auto inside = [record](const Page* p) {
        const unsigned char* r = static_cast<const unsigned char*>(record);
        const unsigned char* first = p->records[0];
        // sizeof(p->records) leaves out the page's last 16 bytes, and the remainder test rejects
        // pointers into the middle of a slot.
        return r >= first && r < first + sizeof(p->records) && (r - first) % kRecordBytes == 0;
    };
    if (m_LastUsed != nullptr && inside(m_LastUsed))
        return m_LastUsed;
    for (Page* p = m_First; p != nullptr; p = p->next)
        if (inside(p))
            return p;
    return nullptr;
}

bool TexturePool::Free(TextureMetal* record)
{
    if (record == nullptr)
        return false;
    std::lock_guard<std::mutex> lock(m_Lock);
    Page* page = PageOf(record);
    if (page == nullptr)
        return false;
    // The destructor has to run before byte 0 is overwritten with the old head. With slots 7 and
    // then 200 freed on a full page, slot 7 holds 255, slot 200 holds 7 and the head is 200.
    record->~TextureMetal();
    unsigned char* slot = reinterpret_cast<unsigned char*>(record);
    slot[0] = page->head;
    page->head = static_cast<uint8_t>((slot - page->records[0]) / kRecordBytes);
    page->freeCount++;
    m_LastUsed = page;
    return true;
}

void TexturePool::Clear()
{
    std::lock_guard<std::mutex> lock(m_Lock);
    for (Page* p = m_First; p != nullptr;)
    {
        Page* next = p->next;
        p->~Page();
        FreeLabelled(p, kMemGfxDevice);
        p = next;
    }
    // The hint must go along with the chain, or Allocate would look into a freed page.
    m_First = m_LastUsed = nullptr;
}

size_t TexturePool::PageCount() const
{
    std::lock_guard<std::mutex> lock(m_Lock);
    size_t n = 0;
    for (const Page* p = m_First; p != nullptr; p = p->next)
        ++n;
    return n;
}

size_t TexturePool::FreeCount() const
{
    std::lock_guard<std::mutex> lock(m_Lock);
    size_t n = 0;
    for (const Page* p = m_First; p != nullptr; p = p->next)
        n += p->freeCount;
    return n;
}

namespace texturepool_detail
{
TexturePool* s_Pool = nullptr;
std::once_flag s_Made;

void Make(void*)
{
    std::call_once(s_Made, [] { s_Pool = new TexturePool(); });
}
// Shutdown gives the pages back; records still registered are the texture map's, which is
// gone by then.
void Clean(void*)
{
    // The pages go but the pool object stays, because call_once will not make another and
    // GetTexturePool still hands out this one.
    if (s_Pool != nullptr)
        s_Pool->Clear();
}
const StaticInitCleanupRegistration s_Registration(&Make, &Clean, 0);
} // namespace texturepool_detail

TexturePool& GetTexturePool()
{
    texturepool_detail::Make(nullptr); // programs that skip the static pass make it here
    return *texturepool_detail::s_Pool;
}
} // namespace metal
